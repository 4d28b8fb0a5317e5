/*
 * Keeps the bank ledger and the cash book, and answers balance queries on them. A writer checks
 * its input, opens a Transaction, goes through the row helpers of the unnamed namespace and
 * commits last. Bank rows store a running balance, so a bank write is followed by recomputeFrom,
 * starting at the place the row took or left. Documents find their rows again by the reference
 * text in 备注 or 摘要 together with the direction, so those texts work as keys. The balance queries
 * add up the movements afresh and do not read the stored balances.
 */
#include "money/MoneyBook.h"

#include "common/Clock.h"
#include "common/Rights.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace money {

namespace {

// A row's movement with its sign: the direction is 类型; a row of any other type moves nothing.
constexpr auto Movement = u"CASE 类型 WHEN '收' THEN 金额 WHEN '支' THEN -金额 ELSE 0 END";

const QString NoAccount = u"请选择帐户！"_s;
const QString NoDate = u"请选择日期!"_s;
const QString UnknownAccount = u"该帐户不存在,请重新输入!"_s;
const QString RowGone = u"该记录已被删除，请重新打开后再修改。"_s;

QString checkedDate(const QDate& date)
{
    // Refused before it becomes text, so a missing date never reaches a query as a parameter.
    if (!date.isValid())
        throw AppError(NoDate);
    return DateText(date);
}

QString checkedAccount(const QString& account)
{
    // A blank around the name would open an account that no account list finds.
    const QString name = account.trimmed();
    if (name.isEmpty())
        throw AppError(NoAccount);
    return name;
}

QString checkedNumber(const QString& number)
{
    // Without a number every such document would share one row.
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        throw AppError(u"单据编号不能为空！"_s);
    return trimmed;
}

// ---- Running balances ------------------------------------------------------------------------------

// Where a bank row stands in its account: (业务日期, id). A row without a date comes first.
struct Place {
    QString account;
    // Held as the column's own text, so the SQL compares like with like; nullopt stands for NULL.
    std::optional<QString> date;
    qint64 id = 0;
};

// 当前结余 of every row of the account at or after the place, as one statement: the balance of the last
// row before the place (which is right already) plus the running sum of the movements from there on.
// Rows without a date come first, as SQLite orders NULL (a server is told so).
void recomputeFrom(Db& db, const Place& from)
{
    // Example: an account holds (1st, id 3) with balance 100 and (2nd, id 7), an income of 50. A
    // new income of 20 on the 1st gets id 9. The opening is 100 from row 3, the range takes rows 9
    // and 7, and their balances become 120 and 170.
    QVariant opening = 0;
    QString range;
    QVariantList rangeParams;
    if (from.date) {
        // The condition is the pair comparison (业务日期, id) < (date, id) written out: an earlier
        // day, or the same day with a smaller id. The descending order with LIMIT 1 picks the
        // nearest such row.
        opening = db.scalar(u"SELECT 当前结余 FROM 银行帐 WHERE 帐户 = ? AND 业务日期 <= ? "
                            "AND (业务日期 < ? OR id < ?) ORDER BY 业务日期 DESC, id DESC LIMIT 1"_s,
                            {from.account, *from.date, *from.date, from.id});
        // No dated row stands before the place, so the last undated one supplies the opening; a
        // comparison with NULL is never true, which is why the first query cannot find it.
        if (!opening.isValid())
            opening = db.scalar(u"SELECT 当前结余 FROM 银行帐 WHERE 帐户 = ? AND 业务日期 IS NULL "
                                "ORDER BY id DESC LIMIT 1"_s,
                                {from.account});
        range = u"帐户 = ? AND 业务日期 >= ? AND (业务日期 > ? OR id >= ?)"_s;
        rangeParams = {from.account, *from.date, *from.date, from.id};
    } else {
        // A place without a date recomputes the whole account from 0, since undated rows stand at
        // its very beginning.
        range = u"帐户 = ?"_s;
        rangeParams = {from.account};
    }
    // The opening must be the first parameter: its placeholder stands in the select list, ahead of
    // those of the range.
    QVariantList params{Money::fromDb(opening).toDb()};
    params += rangeParams;
    // The window's order must match the order used to find the opening, or the sum would continue
    // from the wrong row. The last comparison leaves rows alone whose balance is already right.
    db.exec(u"UPDATE 银行帐 SET 当前结余 = r.bal FROM ("
            "SELECT id AS rid, ? + SUM(%1) OVER (ORDER BY 业务日期 NULLS FIRST, id ROWS UNBOUNDED PRECEDING) AS bal "
            "FROM 银行帐 WHERE %2) AS r "
            "WHERE 银行帐.id = r.rid AND 银行帐.当前结余 <> r.bal"_s.arg(QStringView(Movement), range),
            params);
}

// Callers must ask for the place before they delete or rewrite the row, because afterwards nothing
// tells where its old balance stood. An id that no longer exists gives nullopt.
std::optional<Place> placeOf(Db& db, qint64 id)
{
    QSqlQuery q = db.exec(u"SELECT 帐户, 业务日期 FROM 银行帐 WHERE id = ?"_s, {id});
    if (!q.next())
        return std::nullopt;
    Place p{q.value(0).toString(), std::nullopt, id};
    if (!q.value(1).isNull())
        p.date = q.value(1).toString();
    return p;
}

// ---- Bank rows -----------------------------------------------------------------------------------

// The columns a writer owns; 未核实 only when the ledger window writes.
struct BankValues {
    QString date;
    QString account;
    Direction direction = Direction::In;
    Money amount;
    QString counterParty;
    QString note;
    // Without a value an insert stores 0 and a rewrite leaves the column as it is, so booking a
    // document again keeps the mark set in the ledger window.
    std::optional<bool> unverified;
};

qint64 insertBankRow(Db& db, const BankValues& v)
{
    const qint64 id = db.insert(u"银行帐"_s, u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 往来对象, 备注, 未核实) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                {v.date, v.account, DirectionText(v.direction), v.amount.toDb(), v.counterParty,
                                 v.note, v.unverified.value_or(false) ? 1 : 0});
    // Starts at the new row itself, so a back-dated entry also shifts the balances of the later
    // rows of its account.
    recomputeFrom(db, {v.account, v.date, id});
    return id;
}

// Rewrites the row; both the account it leaves and the one it joins are recomputed from the row's old
// and new places (one account twice when it stays: the later pass builds on the earlier).
void rewriteBankRow(Db& db, qint64 id, const BankValues& v)
{
    // Read before the update, which overwrites the old account and date.
    const std::optional<Place> old = placeOf(db, id);
    if (!old)
        throw AppError(RowGone);
    QString sql = u"UPDATE 银行帐 SET 业务日期 = ?, 帐户 = ?, 类型 = ?, 金额 = ?, 往来对象 = ?, 备注 = ?"_s;
    QVariantList params{v.date, v.account, DirectionText(v.direction), v.amount.toDb(), v.counterParty, v.note};
    if (v.unverified) {
        sql += u", 未核实 = ?"_s;
        params.append(*v.unverified ? 1 : 0);
    }
    sql += u" WHERE id = ?"_s;
    params.append(id);
    db.exec(sql, params);
    // Within one account both directions work out. Moved from the 10th back to the 2nd, the row
    // makes this pass start from an outdated opening, and the next pass, from the 2nd, puts
    // everything right. Moved from the 2nd to the 10th, this pass already corrects all later rows.
    recomputeFrom(db, *old);
    recomputeFrom(db, {v.account, v.date, id});
}

// The rows of a document: its reference compared whole (never "contains": trade …-1 must not take the
// row of …-10) and exactly, and its direction; in id order.
QList<qint64> findDocumentRows(Db& db, const QString& table, const QString& refColumn, const QString& typeColumn,
                               const QString& reference, Direction direction)
{
    QSqlQuery q = db.exec(u"SELECT id, %2 FROM %1 WHERE %2 = ? AND %3 = ? ORDER BY id"_s.arg(table, refColumn, typeColumn),
                          {reference, DirectionText(direction)});
    // The ids are gathered completely before they are returned, so callers can delete or rewrite
    // rows without disturbing a query still being read.
    QList<qint64> ids;
    // The column compares without regard to case; the reference must match as written.
    while (q.next())
        if (q.value(1).toString() == reference)
            ids.append(q.value(0).toLongLong());
    return ids;
}

// The first such row when there are several.
std::optional<qint64> findDocumentRow(Db& db, const QString& table, const QString& refColumn,
                                      const QString& typeColumn, const QString& reference, Direction direction)
{
    const QList<qint64> ids = findDocumentRows(db, table, refColumn, typeColumn, reference, direction);
    if (ids.isEmpty())
        return std::nullopt;
    // The lowest id, so repeated bookings keep rewriting the same row.
    return ids.first();
}

void writeDocumentBankRow(Db& db, const BankValues& v)
{
    // The note is both the search key and the value stored; that is how the next booking of the
    // same document finds this row.
    if (const auto id = findDocumentRow(db, u"银行帐"_s, u"备注"_s, u"类型"_s, v.note, v.direction))
        rewriteBankRow(db, *id, v);
    else
        insertBankRow(db, v);
}

// ---- Cash-book rows ------------------------------------------------------------------------------

struct CashValues {
    QString date;
    Direction direction = Direction::In;
    Money amount;
    QString summary;
    QString item;
};

qint64 insertCashRow(Db& db, const CashValues& v)
{
    return db.insert(u"日常收支"_s, u"INSERT INTO 日常收支 (日期, 收支类型, 金额, 摘要, 项目) VALUES (?, ?, ?, ?, ?)"_s,
                     {v.date, DirectionText(v.direction), v.amount.toDb(), v.summary, v.item});
}

void rewriteCashRow(Db& db, qint64 id, const CashValues& v)
{
    const QSqlQuery q = db.exec(u"UPDATE 日常收支 SET 日期 = ?, 收支类型 = ?, 金额 = ?, 摘要 = ?, 项目 = ? WHERE id = ?"_s,
                                {v.date, DirectionText(v.direction), v.amount.toDb(), v.summary, v.item, id});
    // SQLite counts the rows matched, even when the values stay the same, so 0 means that the id
    // is gone.
    if (q.numRowsAffected() == 0)
        throw AppError(RowGone);
}

void writeDocumentCashRow(Db& db, const CashValues& v)
{
    if (const auto id = findDocumentRow(db, u"日常收支"_s, u"摘要"_s, u"收支类型"_s, v.summary, v.direction))
        rewriteCashRow(db, *id, v);
    else
        insertCashRow(db, v);
}

// ---- Documents -----------------------------------------------------------------------------------

void bookIncome(Db& db, const DocumentIncome& income, const QString& item)
{
    // This comes before the checks: an amount of 0, or neither box ticked, passes without a
    // complaint about a missing number or date. Rows booked earlier stay; taking them out is the
    // task of RemoveTradePayment.
    if (income.amount.isZero() || (!income.toBank && !income.toCashBook))
        return;
    const QString reference = TradeRef(checkedNumber(income.number));
    const QString date = checkedDate(income.date);
    // The account is required only for a bank row; a booking for the cash book alone may leave it
    // empty.
    const QString account = income.toBank ? checkedAccount(income.account) : QString();

    // One transaction spans both books, so a failure at the cash-book row also undoes the bank
    // row.
    Transaction tx(db);
    // The bank row first, then the cash-book row, as the documents have always booked them.
    if (income.toBank)
        writeDocumentBankRow(db, {date, account, Direction::In, income.amount, u"客户："_s + income.customer,
                                  reference, std::nullopt});
    if (income.toCashBook)
        writeDocumentCashRow(db, {date, Direction::In, income.amount, reference, item});
    tx.commit();
}

BankValues checkedBankEntry(Db& db, const BankEntry& entry)
{
    // The order of the checks decides which message the operator sees when several things are
    // wrong: account missing, then date, then account unknown.
    const QString account = checkedAccount(entry.account);
    const QString date = checkedDate(entry.date);
    if (!IsPaymentMethod(db, account))
        throw AppError(UnknownAccount);
    return {date, account, entry.direction, entry.amount, entry.counterParty, entry.note, entry.unverified};
}

CashValues checkedCashEntry(const CashEntry& entry)
{
    return {checkedDate(entry.date), entry.direction, entry.amount, entry.summary, entry.item};
}

// The account condition of a balance query: one account, or none for all of them.
QString accountCondition(const QString& account, QVariantList& params)
{
    const QString name = account.trimmed();
    // A condition that is always true lets callers append their " AND ..." parts the same way in
    // both cases. No parameter is added, as there is no placeholder for one.
    if (name == AllAccounts)
        return u"1 = 1"_s;
    params.append(name);
    return u"帐户 = ?"_s;
}

Money sumOf(Db& db, const QString& condition, const QVariantList& params)
{
    return Money::fromDb(db.scalar(u"SELECT SUM(%1) FROM 银行帐 WHERE %2"_s.arg(QStringView(Movement), condition), params));
}

// Takes a document's cash-book rows of one direction out.
void deleteCashRows(Db& db, const QString& reference, Direction direction)
{
    // The whole list goes, not just the first row, so duplicates of a reference do not survive a
    // removal.
    for (const qint64 id : findDocumentRows(db, u"日常收支"_s, u"摘要"_s, u"收支类型"_s, reference, direction))
        db.exec(u"DELETE FROM 日常收支 WHERE id = ?"_s, {id});
}

} // namespace

QString DirectionText(Direction direction) { return direction == Direction::In ? u"收"_s : u"支"_s; }

std::optional<Direction> DirectionFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t == u"收"_s)
        return Direction::In;
    if (t == u"支"_s)
        return Direction::Out;
    return std::nullopt;
}

// These texts are stored in the rows and compared whole; changing one would cut existing rows off
// from their documents. ShippingRef begins with the full TradeRef of the same trade, so a search
// by prefix would mix payments with shipping costs.
QString TradeRef(const QString& number) { return u"业务编号:"_s + number; }
QString ShippingRef(const QString& tradeNumber) { return TradeRef(tradeNumber) + u"邮资和其它费用支出"_s; }
QString StockInRef(const QString& billNumber) { return u"入库单号:"_s + billNumber; }

QStringList BankAccounts(Db& db)
{
    QStringList accounts;
    QSqlQuery q = db.exec(u"SELECT 汇款方式 FROM 汇款方式 WHERE 银行帐 = 1 ORDER BY id"_s);
    while (q.next())
        accounts.append(q.value(0).toString());
    return accounts;
}

bool IsBankAccount(Db& db, const QString& method)
{
    return db.exists(u"SELECT 1 FROM 汇款方式 WHERE 汇款方式 = ? AND 银行帐 = 1"_s, {method.trimmed()});
}

bool IsPaymentMethod(Db& db, const QString& name)
{
    return db.exists(u"SELECT 1 FROM 汇款方式 WHERE 汇款方式 = ?"_s, {name.trimmed()});
}

Money AccountBalance(Db& db, const QString& account)
{
    QVariantList params;
    const QString condition = accountCondition(account, params);
    return sumOf(db, condition, params);
}

Money AccountBalance(Db& db, const QString& account, const QDate& asOf)
{
    QVariantList params;
    // A row without a date is left out, since NULL fails the comparison. The date goes into the
    // parameters after the account, in the order of the placeholders.
    const QString condition = accountCondition(account, params) + u" AND 业务日期 <= ?"_s;
    params.append(DateText(asOf));
    return sumOf(db, condition, params);
}

Money RangeBalance(Db& db, const QString& account, const QDate& from, const QDate& to)
{
    QVariantList params;
    const QString condition = accountCondition(account, params) + u" AND 业务日期 >= ? AND 业务日期 <= ?"_s;
    params << DateText(from) << DateText(to);
    return sumOf(db, condition, params);
}

Money ProjectedBalance(Db& db, const BankEntry& entry, qint64 id)
{
    const Money own = entry.direction == Direction::In ? entry.amount : -entry.amount;
    const QString account = entry.account.trimmed();
    // An entry still lacking its date or account is not refused here; the result is then its own
    // movement alone.
    if (!entry.date.isValid() || account.isEmpty())
        return own;
    // An existing entry's stored version is excluded by id, and on its day only smaller ids count.
    // Entry 5, set to a day with rows 3 and 8, counts row 3 but not row 8. With 200 before it and
    // an expense of 50, the result is 150.
    const QString date = DateText(entry.date);
    // Rows without a date stand before every dated row.
    const Money before = id == 0
        ? sumOf(db, u"帐户 = ? AND (业务日期 IS NULL OR 业务日期 <= ?)"_s, {account, date})
        : sumOf(db, u"帐户 = ? AND id <> ? AND (业务日期 IS NULL OR 业务日期 < ? OR (业务日期 = ? AND id < ?))"_s,
                {account, id, date, date, id});
    return before + own;
}

void BookTradePayment(Db& db, const DocumentIncome& income) { bookIncome(db, income, ItemGoodsSold); }

void BookDirectSale(Db& db, const DocumentIncome& income) { bookIncome(db, income, ItemDirectSale); }

void BookShippingCosts(Db& db, const QString& tradeNumber, const QDate& date, Money costs)
{
    // Costs of 0 leave an expense booked earlier in place; RemoveShippingCosts is the call that
    // takes it out.
    if (costs.isZero())
        return;
    const CashValues v{checkedDate(date), Direction::Out, costs, ShippingRef(checkedNumber(tradeNumber)), ItemShipping};
    Transaction tx(db);
    writeDocumentCashRow(db, v);
    tx.commit();
}

void RemoveTradePayment(Db& db, const QString& tradeNumber, bool fromBank, bool fromCashBook)
{
    // With neither book asked for, even an empty number is accepted, because its check comes
    // later.
    if (!fromBank && !fromCashBook)
        return;
    const QString reference = TradeRef(checkedNumber(tradeNumber));
    Transaction tx(db);
    if (fromBank)
        for (const qint64 id : findDocumentRows(db, u"银行帐"_s, u"备注"_s, u"类型"_s, reference, Direction::In)) {
            // The place is read before the delete, and the account is recomputed after each one.
            // The next row of the list therefore finds balances that already fit the rows left.
            const std::optional<Place> old = placeOf(db, id);
            db.exec(u"DELETE FROM 银行帐 WHERE id = ?"_s, {id});
            recomputeFrom(db, *old);
        }
    if (fromCashBook)
        deleteCashRows(db, reference, Direction::In);
    tx.commit();
}

void RemoveShippingCosts(Db& db, const QString& tradeNumber)
{
    const QString reference = ShippingRef(checkedNumber(tradeNumber));
    Transaction tx(db);
    // Only expense rows carry this reference as the writer books it, hence Direction::Out.
    deleteCashRows(db, reference, Direction::Out);
    tx.commit();
}

void BookStockInExpense(Db& db, const QString& billNumber, Money total)
{
    // Every bill number is new: no earlier row to find.
    const CashValues v{DateText(Today()), Direction::Out, total, StockInRef(checkedNumber(billNumber)), ItemStockIn};
    Transaction tx(db);
    // Inserts without a search, so each call adds a row; RemoveStockInExpense takes out all rows
    // of the number.
    insertCashRow(db, v);
    tx.commit();
}

void RemoveStockInExpense(Db& db, const QString& billNumber)
{
    const QString reference = StockInRef(checkedNumber(billNumber));
    Transaction tx(db);
    deleteCashRows(db, reference, Direction::Out);
    tx.commit();
}

void RecomputeBalances(Db& db)
{
    Transaction tx(db);
    // Partitioning by account gives each one its own sum from its first row, so no opening balance
    // is needed. Movements of +100, -30 and +5 give 100, 70 and 75. The order must stay the same
    // as in recomputeFrom, or later writes would continue from different balances.
    db.exec(u"UPDATE 银行帐 SET 当前结余 = r.bal FROM ("
            "SELECT id AS rid, SUM(%1) OVER (PARTITION BY 帐户 ORDER BY 业务日期 NULLS FIRST, id ROWS UNBOUNDED PRECEDING) AS bal "
            "FROM 银行帐) AS r "
            "WHERE 银行帐.id = r.rid AND 银行帐.当前结余 <> r.bal"_s.arg(QStringView(Movement)));
    tx.commit();
}

qint64 AddBankEntry(Db& db, const Session& session, const BankEntry& entry)
{
    RequireRight(session, rights::BankLedger);
    Transaction tx(db);
    // The entry is checked inside the transaction because the check looks the account up in the
    // database.
    const qint64 id = insertBankRow(db, checkedBankEntry(db, entry));
    tx.commit();
    return id;
}

void ChangeBankEntry(Db& db, const Session& session, qint64 id, const BankEntry& entry)
{
    RequireRight(session, rights::BankLedger);
    Transaction tx(db);
    // A ledger entry always brings a value for 未核实, so unlike a document's booking this rewrite
    // sets the column too.
    rewriteBankRow(db, id, checkedBankEntry(db, entry));
    tx.commit();
}

bool DeleteBankEntry(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::BankLedger);
    Transaction tx(db);
    const std::optional<Place> old = placeOf(db, id);
    // Leaves without a commit, as nothing has been written yet.
    if (!old)
        return false;
    db.exec(u"DELETE FROM 银行帐 WHERE id = ?"_s, {id});
    recomputeFrom(db, *old);
    tx.commit();
    return true;
}

qint64 AddCashEntry(Db& db, const Session& session, const CashEntry& entry)
{
    RequireRight(session, rights::CashBook);
    // This check needs no database, so a bad date is refused before a transaction is opened.
    const CashValues v = checkedCashEntry(entry);
    Transaction tx(db);
    const qint64 id = insertCashRow(db, v);
    tx.commit();
    return id;
}

void ChangeCashEntry(Db& db, const Session& session, qint64 id, const CashEntry& entry)
{
    RequireRight(session, rights::CashBook);
    const CashValues v = checkedCashEntry(entry);
    Transaction tx(db);
    rewriteCashRow(db, id, v);
    tx.commit();
}

bool DeleteCashEntry(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::CashBook);
    Transaction tx(db);
    // No balance depends on a cash-book row here, so the delete needs no recomputing; a missing id
    // yields false rather than an error.
    const bool deleted = db.exec(u"DELETE FROM 日常收支 WHERE id = ?"_s, {id}).numRowsAffected() > 0;
    tx.commit();
    return deleted;
}

CashTotals CashRangeTotals(Db& db, const QDate& from, const QDate& to)
{
    // A row whose type is neither of the two adds to neither sum. Without rows in the range the
    // query still returns one row, with NULL in both sums.
    QSqlQuery q = db.exec(u"SELECT SUM(CASE 收支类型 WHEN '收' THEN 金额 ELSE 0 END), "
                          "SUM(CASE 收支类型 WHEN '支' THEN 金额 ELSE 0 END) "
                          "FROM 日常收支 WHERE 日期 >= ? AND 日期 <= ?"_s,
                          {DateText(from), DateText(to)});
    if (!q.next())
        return {};
    return {Money::fromDb(q.value(0)), Money::fromDb(q.value(1))};
}

QList<CashTotals> CashDayTotals(Db& db, const QDate& from, const QDate& to)
{
    QList<CashTotals> days;
    // An unusable range gives an empty list instead of an error; it also keeps the size below from
    // turning negative.
    if (!from.isValid() || !to.isValid() || to < from)
        return days;
    // Both ends count: from the 3rd to the 5th is 2 days apart, which makes 3 elements. Days
    // without entries keep their default element.
    days.resize(from.daysTo(to) + 1);
    // One grouped query for the whole range rather than two per day.
    QSqlQuery q = db.exec(u"SELECT 日期, SUM(CASE 收支类型 WHEN '收' THEN 金额 ELSE 0 END), "
                          "SUM(CASE 收支类型 WHEN '支' THEN 金额 ELSE 0 END) "
                          "FROM 日常收支 WHERE 日期 >= ? AND 日期 <= ? GROUP BY 日期"_s,
                          {DateText(from), DateText(to)});
    while (q.next()) {
        // The stored text is parsed back because the day determines the position in the list; text
        // that is no date is passed over.
        const QDate day = ParseDateText(q.value(0).toString());
        if (!day.isValid())
            continue;
        // The distance from the first day is the index: in a range starting on the 3rd, the 4th
        // lands at 1.
        days[from.daysTo(day)] = {Money::fromDb(q.value(1)), Money::fromDb(q.value(2))};
    }
    return days;
}

} // namespace money
