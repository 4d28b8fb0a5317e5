/*
 * Moves return visits through their states and writes what the operator records about them. The
 * sweep counts the days since each visit's business ended and turns planned visits due, then due
 * ones expired. Closing and cancelling share ChangeVisitState, which compares the stored state
 * with the one the list showed. Mail and other contacts are logged against the visit's trade, so
 * that trade must still exist. Writes run inside a transaction, and a refusal is thrown before its
 * commit.
 */
#include "customers/ReturnVisits.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/SettingsRow.h"
#include "customers/ContactLog.h"
#include "customers/CustomerRecords.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace customers {

const QStringList& SatisfactionChoices()
{
    static const QStringList choices{u"很满意"_s, u"比较满意"_s, u"不满意"_s, u"很不满意"_s};
    return choices;
}

std::optional<qint64> DaysSinceEnd(const QString& endDate, const QDateTime& now)
{
    // Text that is not a plain date gives an invalid QDateTime, which leads to the second attempt
    // with a time of day; a plain date counts from midnight.
    QDateTime end(ParseDateText(endDate), QTime(0, 0));
    if (!end.isValid())
        end = ParseDateTimeText(endDate);
    if (!end.isValid())
        return std::nullopt;
    // From midnight on the 1st to 18:00 on the 3rd is 237600 seconds, which gives 2 days; an end
    // 12 hours ahead gives 0, not -1.
    return end.secsTo(now) / 86400; // integer division cuts toward zero, both ways
}

namespace {

QString DaysText(qint64 days)
{
    return QString::number(days) + u"天"_s;
}

// Each visit of one state gets its day count and, when `next` says so, its new state.
// `unreadable`, when given, receives the 业务编号 of the rows whose end date cannot be read, which are
// moved on to next.to; without it they stay as they are.
template <typename Next>
int SweepState(Db& db, const QString& state, const QDateTime& now, Next next, QStringList* unreadable = nullptr)
{
    struct Row {
        qint64 id;
        QString end;
        QString tradeNo;
    };
    // The rows are collected first, so the query is read to its end before the updates change the
    // same table.
    QList<Row> rows;
    QSqlQuery q = db.exec(u"SELECT id, COALESCE(业务结束时间, ''), COALESCE(业务编号, '') FROM 回访 WHERE 当前状态 = ?"_s,
                          {state});
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    int moved = 0;
    for (const Row& r : rows) {
        const std::optional<qint64> days = DaysSinceEnd(r.end, now);
        if (!days) {
            // No end date to count from: a planned visit would wait for ever unseen.
            if (unreadable) {
                // The old state in the WHERE clause leaves a row alone if it has left that state
                // since it was read.
                db.exec(u"UPDATE 回访 SET 当前状态 = ? WHERE id = ? AND 当前状态 = ?"_s, {next.to, r.id, state});
                unreadable->append(r.tradeNo);
            }
            // Rows without a day count skip the counter below, so those moved on here appear in
            // `unreadable` but not in the returned number.
            continue;
        }
        const bool move = next(*days);
        // The day count is written even when the visit stays; its state is then set to the value
        // it already has.
        db.exec(u"UPDATE 回访 SET 距离业务结束时间 = ?, 当前状态 = ? WHERE id = ? AND 当前状态 = ?"_s,
                {DaysText(*days), move ? next.to : state, r.id, state});
        moved += move ? 1 : 0;
    }
    return moved;
}

// The first day is included: with `first` at 7, a visit at 6 days stays planned and one at 7
// becomes due. SweepState also reads `to` for rows it moves without a day count.
struct ToDue {
    qint64 first;
    QString to = VisitDue;
    bool operator()(qint64 days) const { return days >= first; }
};
// The last day still counts as due: with `last` at 30, a visit at 30 days stays and one at 31
// expires. With `on` false no visit moves, but the sweep still refreshes the day counts.
struct ToExpired {
    qint64 last;
    bool on;
    QString to = VisitExpired;
    bool operator()(qint64 days) const { return on && days > last; }
};

void RequireVisitRight(const Session& session)
{
    RequireRight(session, rights::ReturnVisit);
}

QString CurrentState(Db& db, qint64 id)
{
    // COALESCE turns a NULL state into empty text, so an invalid result means that the row itself
    // is gone.
    const QVariant state = db.scalar(u"SELECT COALESCE(当前状态, '') FROM 回访 WHERE id = ?"_s, {id});
    if (!state.isValid())
        throw AppError(VisitMovedText);
    return state.toString();
}

// A null QString would be bound as SQL NULL; this makes it empty text, so a cleared field is
// stored as empty.
QString Stored(const QString& text)
{
    return text.isNull() ? u""_s : text;
}

struct VisitRow {
    QString netName;
    QString tradeNo;
};

VisitRow ReadVisit(Db& db, qint64 id)
{
    QSqlQuery q = db.exec(u"SELECT COALESCE(网名, ''), COALESCE(业务编号, '') FROM 回访 WHERE id = ?"_s, {id});
    if (!q.next())
        throw AppError(VisitMovedText);
    return {q.value(0).toString(), q.value(1).toString()};
}

// The visit's trade number; AppError when its trade is gone (no contact log is written anywhere else).
QString RequireVisitTrade(Db& db, const VisitRow& visit)
{
    // An empty trade number is refused without a lookup, so it cannot match a trade row whose own
    // number is empty.
    if (visit.tradeNo.isEmpty() || !db.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 = ?"_s, {visit.tradeNo}))
        throw AppError(VisitTradeMissingText);
    return visit.tradeNo;
}

} // namespace

QString UnreadableEndDatesText(const QStringList& tradeNos)
{
    return u"以下回访的业务结束时间无法识别，已列入待回访，请手工处理：\n"_s + tradeNos.join(u'\n');
}

SweepResult SweepReturnVisits(Db& db, const Session& session)
{
    Transaction tx(db);
    // The values are used by position, in the order of the names asked for: first day, last day,
    // expiry switch.
    const QVariantList s = ReadSettings(db, {u"回访起始天"_s, u"回访截止天"_s, u"过期取消"_s});
    // Both passes measure against this one moment, so a visit gets the same day count in each.
    const QDateTime now = session.now();
    SweepResult result;
    result.due = SweepState(db, VisitPlanned, now, ToDue{s.at(0).toLongLong()}, &result.unreadable);
    // Runs after the planned pass, so an old visit can go through both states in one sweep: with
    // limits 7 and 30 and expiry on, a planned visit at 40 days becomes due, then expired, and
    // counts in both totals. Visits just made due for an unreadable date stay due, as this pass
    // passes no list.
    result.expired = SweepState(db, VisitDue, now, ToExpired{s.at(1).toLongLong(), s.at(2).toInt() != 0});
    tx.commit();
    return result;
}

namespace {

// A visit leaves the state the list shows for `to`, with the extra columns set alongside; refused when it
// is in `to` already, and AppError when it moved elsewhere meanwhile.
VisitChange ChangeVisitState(Db& db, const Session& session, qint64 id, const QString& shownState, const QString& to,
                             VisitChange already, const QString& extraSet = {}, const QVariantList& extra = {})
{
    RequireVisitRight(session);
    Transaction tx(db);
    const QString state = CurrentState(db, id);
    // Tested before the shown state, so a visit that someone else has already brought to `to` is
    // reported as such and not as moved. Nothing is written in that case.
    if (state == to)
        return already;
    if (state != shownState)
        throw AppError(VisitMovedText);
    // `extraSet` is spliced into the SQL and must begin with a comma; its values in `extra` must
    // follow the order of its placeholders. For a closing the bound order is new state, date,
    // satisfaction, remarks, id, shown state.
    db.exec(u"UPDATE 回访 SET 当前状态 = ?%1 WHERE id = ? AND 当前状态 = ?"_s.arg(extraSet),
            QVariantList{to} + extra + QVariantList{id, shownState});
    tx.commit();
    return VisitChange::Done;
}

} // namespace

VisitChange CloseReturnVisit(Db& db, const Session& session, qint64 id, const QString& shownState,
                             const QString& satisfaction, const QString& remarks)
{
    // The visit date and notes go into the same UPDATE as the state, so a refused closing leaves
    // the notes unwritten too.
    return ChangeVisitState(db, session, id, shownState, VisitClosed, VisitChange::AlreadyClosed,
                            u", 回访时间 = ?, 客户满意度 = ?, 备注 = ?"_s,
                            {DateText(session.today()), Stored(satisfaction), Stored(remarks)});
}

VisitChange CancelReturnVisit(Db& db, const Session& session, qint64 id, const QString& shownState)
{
    // No extra columns are passed, so satisfaction and remarks keep their stored values.
    return ChangeVisitState(db, session, id, shownState, VisitCancelled, VisitChange::AlreadyCancelled);
}

void SaveVisitNotes(Db& db, const Session& session, qint64 id, const QString& satisfaction, const QString& remarks)
{
    RequireVisitRight(session);
    Transaction tx(db);
    // The state is not part of the condition, so notes can be saved for a visit in any state; no
    // affected row is reported as a moved visit.
    if (!db.exec(u"UPDATE 回访 SET 客户满意度 = ?, 备注 = ? WHERE id = ?"_s, {Stored(satisfaction), Stored(remarks), id})
             .numRowsAffected())
        throw AppError(VisitMovedText);
    tx.commit();
}

void SaveVisitMemos(Db& db, const Session& session, qint64 id, const QString& opinion, const QString& remarks)
{
    RequireVisitRight(session);
    Transaction tx(db);
    // Differs from SaveVisitNotes in writing the customer's opinion and leaving the satisfaction
    // alone.
    if (!db.exec(u"UPDATE 回访 SET 客户意见 = ?, 备注 = ? WHERE id = ?"_s, {Stored(opinion), Stored(remarks), id})
             .numRowsAffected())
        throw AppError(VisitMovedText);
    tx.commit();
}

VisitMail StartVisitMail(Db& db, const Session& session, qint64 id, const QString& satisfaction,
                         const QString& remarks)
{
    RequireVisitRight(session);
    Transaction tx(db);
    const VisitRow visit = ReadVisit(db, id);
    VisitMail mail;
    // Comes before the first write, so a missing trade is refused with the notes still unchanged.
    mail.tradeNo = RequireVisitTrade(db, visit);
    const QString shop =
        db.scalar(u"SELECT COALESCE(所在店铺, '') FROM 交易 WHERE 交易编号 = ?"_s, {mail.tradeNo}).toString();
    mail.subject = u"来自“"_s + shop + u"”的业务回访"_s;
    mail.recipient =
        db.scalar(u"SELECT COALESCE(电子邮件地址, '') FROM 客户 WHERE 网名 = ?"_s, {visit.netName}).toString();
    db.exec(u"UPDATE 回访 SET 客户满意度 = ?, 备注 = ? WHERE id = ?"_s, {Stored(satisfaction), Stored(remarks), id});
    // Nothing is sent here: the log entry is committed together with the notes before the caller
    // receives the mail's data.
    trade::AppendContactLog(db, session, mail.tradeNo, u"发送业务回访邮件"_s);
    tx.commit();
    return mail;
}

void LogOtherVisit(Db& db, const Session& session, qint64 id)
{
    RequireVisitRight(session);
    Transaction tx(db);
    // A missing visit is refused by ReadVisit, a missing trade by RequireVisitTrade, each with its
    // own text.
    const QString tradeNo = RequireVisitTrade(db, ReadVisit(db, id));
    trade::AppendContactLog(db, session, tradeNo, u"其他回访"_s);
    tx.commit();
}

QString VisitMobileNumber(Db& db, const QString& netName)
{
    QSqlQuery q = db.exec(u"SELECT COALESCE(电话号码, '') FROM 客户 WHERE 网名 = ?"_s, {netName});
    if (!q.next())
        throw AppError(VisitCustomerMissingText);
    const QString phone = q.value(0).toString();
    // A phone of blanks only is refused like an empty one; other text goes on to the extraction,
    // which may find no number in it.
    if (phone.trimmed().isEmpty())
        throw AppError(VisitPhoneMissingText);
    return ExtractMobileNumber(phone);
}

std::optional<VisitTrade> ReadVisitTrade(Db& db, const QString& tradeNo)
{
    QSqlQuery q = db.exec(u"SELECT 交易编号, 网上成交时间, 收到货款时间, 货款合计, 实际收费, 所在店铺, 邮寄包裹编号, "
                          "发货方式, 收货人, 接受汇款方式 FROM 交易 WHERE 交易编号 = ?"_s,
                          {tradeNo});
    if (tradeNo.isEmpty() || !q.next())
        return std::nullopt;
    auto text = [&](int i) { return q.value(i).toString(); };
    // The fields are filled by position, so the SELECT's column order must match the order in
    // VisitTrade. The two amounts pass through Money to get its text form.
    return VisitTrade{text(0), text(1), text(2), Money::fromDb(q.value(3)).toString(),
                      Money::fromDb(q.value(4)).toString(), text(5), text(6), text(7), text(8), text(9)};
}

void SaveVisitCustomerField(Db& db, const Session& session, const QString& netName, const QString& column,
                            const QString& text)
{
    // This changes the customer's record, so it asks for the customer right and not the visit
    // right used above.
    RequireRight(session, rights::EditCustomer);
    static const QStringList writable{u"姓名"_s, u"电话号码"_s, u"地址"_s, u"城市"_s,
                                      u"邮编"_s, u"电子邮件地址"_s, u"QQ"_s};
    if (!writable.contains(column))
        throw DbError(u"客户.%1 is not written from the visit list"_s.arg(column));
    const QString value = Stored(text.trimmed());
    // The check sees the trimmed text that will be stored, so surrounding blanks do not count
    // toward a limit.
    if (const auto refused = CheckCustomerField(column, value))
        throw AppError(refused->message);
    Transaction tx(db);
    // The column name comes from the list above, never from input.
    QString sql = u"UPDATE 客户 SET %1 = ?"_s.arg(column);
    QVariantList values{value};
    // 助记码 is derived from the name, so both change in one UPDATE. The values are then bound as
    // name, initials, 网名.
    if (column == u"姓名"_s) {
        sql += u", 助记码 = ?"_s;
        values << PinyinInitials(value);
    }
    values << netName;
    if (!db.exec(sql + u" WHERE 网名 = ?"_s, values).numRowsAffected())
        throw AppError(VisitCustomerMissingText);
    tx.commit();
}

} // namespace customers
