#pragma once
// The test double of the message gateway: records every box and question, answers questions and
// dialogs from a script, and fails the running test on a question nobody scripted.

#include "common/Msg.h"

#include <QList>
#include <QString>
#include <QStringList>

class ScriptedMsg final : public MessageGateway {
public:
    struct Shown {
        QString kind; // "info", "okcancel", "yesno", "open", "save", "input", "colour"
        QString caption;
        QString text;
        bool noByDefault = false; // a question whose default answer is Cancel or No
        QString dir;              // the folder a file dialog starts in
        QString filter;           // the file dialog's filter
        bool dialogAsksOverwrite = false; // a save dialog that asks itself before replacing a file
    };

    // Installs itself as the gateway for its lifetime.
    ScriptedMsg();
    ~ScriptedMsg() override;

    // Answers for the next questions (true: OK or Yes), in order.
    ScriptedMsg& answer(bool okOrYes);
    // Answers for the next file or input dialogs (an empty text: cancelled).
    ScriptedMsg& answerText(const QString& text);

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    QStringList infoTexts() const;
    void clear() { m_shown.clear(); }

    void information(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text, Buttons buttons, Default answer) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter, Overwrite overwrite) override;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& text) override;
    std::optional<unsigned> colour(const QString& caption, unsigned initial) override;

private:
    QString nextText(const QString& kind, const QString& caption, const QString& dir = {}, const QString& filter = {});

    QList<Shown> m_shown;
    QList<bool> m_answers;
    QStringList m_texts;
};
