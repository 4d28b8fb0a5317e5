/*
 * Records each box or dialog the program shows, then takes its reply from the front of a queue.
 * Questions use one queue; file, input and colour dialogs share the other, so their texts must be
 * scripted in the order the dialogs appear. When a queue is empty the test is failed and the
 * caller gets No, or an empty text.
 */
#include "ScriptedMsg.h"

#include <QTest>

ScriptedMsg::ScriptedMsg() { Msg::InstallGateway(this); }

// Leaves no gateway installed; one that was there before this object is not put back.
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
    m_shown.append({QStringLiteral("info"), caption, text, false, {}, {}, false});
}

bool ScriptedMsg::question(const QString& caption, const QString& text, Buttons buttons, Default answer)
{
    m_shown.append({buttons == Buttons::OkCancel ? QStringLiteral("okcancel") : QStringLiteral("yesno"),
                    caption, text, answer == Default::No, {}, {}, false});
    if (m_answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("question without a scripted answer: ") + text),
                     __FILE__, __LINE__);
        // qFail records the failure but does not leave the function, so the code under test still
        // needs an answer and goes on as if declined.
        return false;
    }
    return m_answers.takeFirst();
}

QString ScriptedMsg::nextText(const QString& kind, const QString& caption, const QString& dir, const QString& filter)
{
    m_shown.append({kind, caption, QString(), false, dir, filter, false});
    if (m_texts.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("dialog without a scripted answer: ") + caption),
                     __FILE__, __LINE__);
        return {};
    }
    return m_texts.takeFirst();
}

QString ScriptedMsg::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return nextText(QStringLiteral("open"), caption, dir, filter);
}

QString ScriptedMsg::saveFileName(const QString& caption, const QString& dir, const QString& filter, Overwrite overwrite)
{
    const QString text = nextText(QStringLiteral("save"), caption, dir, filter);
    // The last entry is the one nextText has just added, which it does even when no text is
    // scripted, so the list is not empty here.
    m_shown.last().dialogAsksOverwrite = overwrite == Overwrite::DialogAsks;
    return text;
}

std::optional<QString> ScriptedMsg::inputText(const QString& caption, const QString&, const QString&)
{
    const QString text = nextText(QStringLiteral("input"), caption);
    // An empty text means cancelled, so a script cannot stand for an input accepted while empty.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<unsigned> ScriptedMsg::colour(const QString& caption, unsigned)
{
    const QString text = nextText(QStringLiteral("colour"), caption);
    bool ok = false;
    // Base 0 follows the prefix: "0xff" and "255" both give 255, while "010" is octal and gives 8.
    // An empty text does not parse and so counts as cancelled.
    const unsigned value = text.toUInt(&ok, 0);
    if (!ok)
        return std::nullopt;
    return value;
}
