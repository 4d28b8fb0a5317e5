#include "ScriptedMsg.h"

#include <QTest>

ScriptedMsg::ScriptedMsg() { Msg::InstallGateway(this); }

ScriptedMsg::~ScriptedMsg() { Msg::InstallGateway(nullptr); }

ScriptedMsg& ScriptedMsg::answer(bool okOrYes)
{
    m_answers.append(okOrYes);
    return *this;
}

ScriptedMsg& ScriptedMsg::answerText(const QString& text)
{
    m_texts.append(text);
    return *this;
}

QStringList ScriptedMsg::texts() const
{
    QStringList result;
    for (const Shown& s : m_shown)
        result.append(s.text);
    return result;
}

QStringList ScriptedMsg::infoTexts() const
{
    QStringList result;
    for (const Shown& s : m_shown)
        if (s.kind == QLatin1String("info"))
            result.append(s.text);
    return result;
}

void ScriptedMsg::information(const QString& caption, const QString& text)
{
    m_shown.append({QStringLiteral("info"), caption, text});
}

bool ScriptedMsg::question(const QString& caption, const QString& text, Buttons buttons)
{
    m_shown.append({buttons == Buttons::OkCancel ? QStringLiteral("okcancel") : QStringLiteral("yesno"),
                    caption, text});
    if (m_answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("question without a scripted answer: ") + text),
                     __FILE__, __LINE__);
        return false;
    }
    return m_answers.takeFirst();
}

QString ScriptedMsg::nextText(const QString& kind, const QString& caption)
{
    m_shown.append({kind, caption, QString()});
    if (m_texts.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("dialog without a scripted answer: ") + caption),
                     __FILE__, __LINE__);
        return {};
    }
    return m_texts.takeFirst();
}

QString ScriptedMsg::openFileName(const QString& caption, const QString&, const QString&)
{
    return nextText(QStringLiteral("open"), caption);
}

QString ScriptedMsg::saveFileName(const QString& caption, const QString&, const QString&)
{
    return nextText(QStringLiteral("save"), caption);
}

std::optional<QString> ScriptedMsg::inputText(const QString& caption, const QString&, const QString&)
{
    const QString text = nextText(QStringLiteral("input"), caption);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<unsigned> ScriptedMsg::colour(const QString& caption, unsigned)
{
    const QString text = nextText(QStringLiteral("colour"), caption);
    bool ok = false;
    const unsigned value = text.toUInt(&ok, 0);
    if (!ok)
        return std::nullopt;
    return value;
}
