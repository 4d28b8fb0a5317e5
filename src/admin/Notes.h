#pragma once
// The notepad "记事本": dated notes, each with an optional reminder, and the notepad's font and colours
// kept in the settings row. Every save stamps the note with today, now and the operator, so an edited
// note moves to the top of the list.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

class Db;
struct Session;

namespace notes {

struct Note {
    qint64 id = 0;       // 流水号
    QString day;         // 记事时间, yyyy-MM-dd of the last save
    QString savedAt;     // 时间, yyyy-MM-dd HH:mm:ss of the last save
    QString author;      // 记事人
    QString content;     // 内容
    bool reminderSet = false; // 设置提醒
    bool revoked = false;     // 撤销提醒
    bool reminded = false;    // 已经提醒
    QString remindAt;    // 提醒时间
};

// The notes, newest day first; with a keyword only those whose text holds it (a bound LIKE, so % and _
// and an apostrophe are searched as themselves).
QList<Note> NoteRows(Db& db, const QString& keyword = {});
std::optional<Note> NoteById(Db& db, qint64 id);

// Writes the note's text, stamped with today, now and the operator; id 0 adds a new note. Returns the
// note's number. A note deleted meanwhile (elsewhere) is written again as a new one rather than lost.
qint64 SaveNote(Db& db, const Session& session, qint64 id, const QString& content);
void DeleteNote(Db& db, qint64 id);

// The check of the reminder dialog, against the session's now.
enum class ReminderCheck { Accepted, DateInvalid, TimeInvalid };
ReminderCheck CheckReminder(const QDateTime& now, const QDate& date, const QTime& time);
// The message for a refused reminder ("设置的提醒日期无效！" / "设置的提醒时间无效！").
QString ReminderMessage(ReminderCheck check);
// Sets the note's reminder (pending again even when an earlier one was given). Checks first and
// returns the refusal without writing anything.
ReminderCheck SetReminder(Db& db, const Session& session, qint64 id, const QDate& date, const QTime& time);
// "撤销提醒": the reminder is dropped, so the timer never shows it.
void RevokeReminder(Db& db, qint64 id);
// Revoking is offered only for a reminder that is still to come.
bool HasPendingReminder(const Note& note);
// A reminder time as written here ("yyyy-MM-dd HH:mm:ss") or by older programs (parts without leading
// zeros, seconds left out); invalid for anything else.
QDateTime ParseReminderTime(const QString& text);

// The export: the note's file name "<yyyy-mm-dd of its last save>_记事.txt", and its bytes in GBK with
// CR LF line ends (a character outside GBK becomes "?"; FitsGbk tells beforehand whether any would).
QString ExportFileName(const Note& note);
QByteArray ExportBytes(const QString& text);
bool FitsGbk(const QString& text);

// The notepad's look from the settings row; an empty text keeps what the window has.
struct Look {
    std::optional<QString> family;
    std::optional<int> pointSize;
    std::optional<QColor> textColour;
    std::optional<QColor> background;
    bool bold = false, italic = false, underline = false, strikeOut = false;
};
Look ReadLook(Db& db);
void SaveFont(Db& db, const QFont& font, const QColor& colour);
void SaveBackground(Db& db, const QColor& colour);

// Colours are kept as the old platform wrote them: a decimal 0x00BBGGRR.
QString ColourText(const QColor& colour);
std::optional<QColor> ColourFromText(const QString& text);

} // namespace notes
