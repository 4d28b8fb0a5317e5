/*
 * Reads and writes the notes in 记事本 and the notepad's font and colours in the single row of 基本信息,
 * through the Db the caller passes in. Queries on 记事本 share one column list, which a helper turns
 * into Note values by position. Writes run in a Transaction of their own, committed after the last
 * statement. A reminder is checked against the session's clock before it is stored, and its state
 * afterwards is the combination of three flags. The export and colour conversions work on values
 * alone and need no database.
 */
#include "admin/Notes.h"

#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/Gbk.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace notes {

namespace {

// NoteOf reads these columns by position, 0 to 8, so a column added or moved here must be changed
// there too.
const QString Columns = u"流水号, 记事时间, 时间, 记事人, 内容, 设置提醒, 撤销提醒, 已经提醒, 提醒时间"_s;

// The query must already stand on a row. A flag column that is null reads as 0, so it counts as
// not set.
Note NoteOf(const QSqlQuery& q)
{
    Note n;
    n.id = q.value(0).toLongLong();
    n.day = q.value(1).toString();
    n.savedAt = q.value(2).toString();
    n.author = q.value(3).toString();
    n.content = q.value(4).toString();
    n.reminderSet = q.value(5).toInt() != 0;
    n.revoked = q.value(6).toInt() != 0;
    n.reminded = q.value(7).toInt() != 0;
    n.remindAt = q.value(8).toString();
    return n;
}

// The settings row is the shop's one row; a notepad set up before anything else was saved creates it.
void WriteSettings(Db& db, const QStringList& columns, const QVariantList& values)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << c + u"=?"_s;
    // Creating the row and filling it are committed together.
    Transaction tx(db);
    if (!db.exists(u"SELECT 1 FROM 基本信息"_s))
        db.exec(u"INSERT INTO 基本信息 (标志) VALUES ('OK')"_s);
    // There is no WHERE, since the table is expected to hold one row. The values are bound by
    // position, so columns and values must have the same length and order.
    db.exec(u"UPDATE 基本信息 SET "_s + sets.join(u", "_s), values);
    tx.commit();
}

} // namespace

QList<Note> NoteRows(Db& db, const QString& keyword)
{
    QList<Note> rows;
    // 记事时间 holds only the day, so notes of the same day are ordered by their number, the highest
    // first.
    QSqlQuery q = keyword.isEmpty()
        ? db.exec(u"SELECT "_s + Columns + u" FROM 记事本 ORDER BY 记事时间 DESC, 流水号 DESC"_s)
        : db.exec(u"SELECT "_s + Columns +
                      u" FROM 记事本 WHERE 内容 LIKE ? ESCAPE '\\' ORDER BY 记事时间 DESC, 流水号 DESC"_s,
                  {LikeContains(keyword)});
    while (q.next())
        rows.append(NoteOf(q));
    return rows;
}

std::optional<Note> NoteById(Db& db, qint64 id)
{
    QSqlQuery q = db.exec(u"SELECT "_s + Columns + u" FROM 记事本 WHERE 流水号=?"_s, {id});
    if (!q.next())
        return std::nullopt;
    return NoteOf(q);
}

qint64 SaveNote(Db& db, const Session& session, qint64 id, const QString& content)
{
    const QDateTime now = session.now();
    // The order matches the placeholders of both statements below; the UPDATE only appends the id
    // for its WHERE.
    const QVariantList stamp{DateText(now.date()), DateTimeText(now), session.operatorName, content};
    Transaction tx(db);
    // The count of affected rows tells whether the note still exists. With id 7 deleted elsewhere
    // the UPDATE touches 0 rows, control falls through to the INSERT, and the caller must go on
    // with the number returned, not with 7.
    if (id > 0 && db.exec(u"UPDATE 记事本 SET 记事时间=?, 时间=?, 记事人=?, 内容=? WHERE 流水号=?"_s,
                          stamp + QVariantList{id})
                          .numRowsAffected() > 0) {
        tx.commit();
        return id;
    }
    const qint64 added = db.insert(u"记事本"_s, u"INSERT INTO 记事本 (记事时间, 时间, 记事人, 内容) VALUES (?, ?, ?, ?)"_s, stamp);
    tx.commit();
    return added;
}

void DeleteNote(Db& db, qint64 id)
{
    Transaction tx(db);
    db.exec(u"DELETE FROM 记事本 WHERE 流水号=?"_s, {id});
    tx.commit();
}

ReminderCheck CheckReminder(const QDateTime& now, const QDate& date, const QTime& time)
{
    const qint64 days = now.date().daysTo(date);
    if (days < 0)
        return ReminderCheck::DateInvalid;
    // The pickers show whole seconds: a time equal to now, to the second, passes.
    const QTime nowTime = now.time();
    // The time matters only when the reminder is for today; on a later day any time of day is
    // accepted.
    if (days == 0 && time < QTime(nowTime.hour(), nowTime.minute(), nowTime.second()))
        return ReminderCheck::TimeInvalid;
    return ReminderCheck::Accepted;
}

QString ReminderMessage(ReminderCheck check)
{
    switch (check) {
    case ReminderCheck::DateInvalid:
        return u"设置的提醒日期无效！"_s;
    case ReminderCheck::TimeInvalid:
        return u"设置的提醒时间无效！"_s;
    case ReminderCheck::Accepted:
        break;
    }
    return {};
}

ReminderCheck SetReminder(Db& db, const Session& session, qint64 id, const QDate& date, const QTime& time)
{
    const ReminderCheck check = CheckReminder(session.now(), date, time);
    if (check != ReminderCheck::Accepted)
        return check;
    const QTime whole(time.hour(), time.minute(), time.second());
    Transaction tx(db);
    // 已经提醒 goes back to 0 because HasPendingReminder would otherwise go on treating the note as
    // already reminded.
    db.exec(u"UPDATE 记事本 SET 提醒时间=?, 已经提醒=0, 设置提醒=1 WHERE 流水号=?"_s,
            {DateTimeText(QDateTime(date, whole)), id});
    tx.commit();
    return check;
}

void RevokeReminder(Db& db, qint64 id)
{
    Transaction tx(db);
    // Clearing 设置提醒 is enough to make HasPendingReminder false; the stored 提醒时间 stays in the row.
    db.exec(u"UPDATE 记事本 SET 设置提醒=0 WHERE 流水号=?"_s, {id});
    tx.commit();
}

bool HasPendingReminder(const Note& note) { return note.reminderSet && !note.revoked && !note.reminded; }

QDateTime ParseReminderTime(const QString& text)
{
    if (const QDateTime exact = ParseDateTimeText(text); exact.isValid())
        return exact;
    // The seconds are an optional group: when they are left out, captured(6) is empty and toInt
    // gives 0, so "2024-3-5 8:05" becomes 2024-03-05 08:05:00.
    static const QRegularExpression loose(
        u"^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"_s);
    const QRegularExpressionMatch m = loose.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern only counts digits: "2024-2-30 8:00" matches it, but is no real date and is
    // refused here.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString ExportFileName(const Note& note)
{
    // A save time that cannot be read falls back to the note's day text, used as it stands.
    const QDateTime saved = ParseDateTimeText(note.savedAt);
    const QString day = saved.isValid() ? DateText(saved.date()) : note.day;
    return day + u"_记事.txt"_s;
}

QByteArray ExportBytes(const QString& text)
{
    QString lines = text;
    // The order matters: all line ends become a single LF first, then CR LF. If lone CRs were
    // replaced before the pairs, "a\r\nb" would turn into two line breaks.
    lines.replace(u"\r\n"_s, u"\n"_s);
    lines.replace(u'\r', u'\n');
    lines.replace(u"\n"_s, u"\r\n"_s);
    return ToGbk(lines);
}

// A round trip finds the loss: a character outside GBK comes back as something else, while a "?"
// the user typed comes back equal.
bool FitsGbk(const QString& text) { return FromGbk(ToGbk(text)) == text; }

Look ReadLook(Db& db)
{
    Look look;
    QSqlQuery q = db.exec(u"SELECT 记事本字体, 记事本文字大小, 记事本文字颜色, 记事本背景颜色, 记事本粗体, "
                          "记事本斜体, 记事本下划线, 记事本删除线 FROM 基本信息"_s);
    if (!q.next())
        return look;
    if (const QString family = q.value(0).toString(); !family.isEmpty())
        look.family = family;
    bool ok = false;
    // The size is stored as text; anything that is not a whole number above 0 leaves pointSize
    // empty.
    if (const int size = q.value(1).toString().trimmed().toInt(&ok); ok && size > 0)
        look.pointSize = size;
    look.textColour = ColourFromText(q.value(2).toString());
    look.background = ColourFromText(q.value(3).toString());
    look.bold = q.value(4).toInt() != 0;
    look.italic = q.value(5).toInt() != 0;
    look.underline = q.value(6).toInt() != 0;
    look.strikeOut = q.value(7).toInt() != 0;
    return look;
}

void SaveFont(Db& db, const QFont& font, const QColor& colour)
{
    // pointSize() is -1 for a font sized in pixels, so at least 1 is stored, the smallest size
    // ReadLook accepts.
    WriteSettings(db,
                  {u"记事本字体"_s, u"记事本文字大小"_s, u"记事本文字颜色"_s, u"记事本粗体"_s, u"记事本斜体"_s,
                   u"记事本下划线"_s, u"记事本删除线"_s},
                  {font.family(), QString::number(qMax(1, font.pointSize())), ColourText(colour),
                   font.bold() ? 1 : 0, font.italic() ? 1 : 0, font.underline() ? 1 : 0, font.strikeOut() ? 1 : 0});
}

void SaveBackground(Db& db, const QColor& colour)
{
    WriteSettings(db, {u"记事本背景颜色"_s}, {ColourText(colour)});
}

QString ColourText(const QColor& colour)
{
    // Converted to RGB first, as the colour may be held in another model. Red goes in the lowest
    // byte: red 255, green 128, blue 0 gives 128 * 256 + 255 = "33023". Transparency is not kept.
    const QColor c = colour.toRgb();
    return QString::number((quint32(c.blue()) << 16) | (quint32(c.green()) << 8) | quint32(c.red()));
}

std::optional<QColor> ColourFromText(const QString& text)
{
    // Empty or non-numeric text fails the conversion and gives no colour. Unpacking starts from
    // the low byte: 33023 gives back red 255, green 128, blue 0.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Only plain colours: the old platform's system-colour codes (high byte set) have no meaning here.
    if (!ok || value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace notes
