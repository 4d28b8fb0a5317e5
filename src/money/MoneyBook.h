#pragma once
// The money book: the bank ledger 银行帐 and the cash book 日常收支. Every row of either table is
// written here, by the ledger and cash-book windows and by the documents that book money (payment,
// shipping, direct sale, stock-in, purchase receipt).
//
// Bank balances: 当前结余 of a row is the running balance of its account in (业务日期, id) order: the
// sum of its "收" minus its "支" rows up to and including that row (the direction is 类型, never the
// sign of 金额). Every write here recomputes the account's balances from the earliest row it affects,
// inside its own transaction, so a deleted, changed or back-dated row never leaves a stale balance
// behind. Nobody types a balance.
//
// Each operation is one Transaction (a savepoint when the caller holds one already): checks first,
// then the writes, all or nothing. Errors are AppError (refusals, with the operator's text),
// RightDenied and DbError.

#include "data/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace money {

// The pseudo-account of the account lists standing for all accounts together; never stored.
inline const QString AllAccounts = QStringLiteral("全部帐户");

// 银行帐.类型 and 日常收支.收支类型.
enum class Direction { In, Out };
QString DirectionText(Direction direction);                     // "收" / "支"
std::optional<Direction> DirectionFromText(const QString& text); // blanks around it ignored

// ---- References tying a row to its document (银行帐.备注, 日常收支.摘要) ---------------------------

QString TradeRef(const QString& number);        // "业务编号:" + trade or sale number
QString ShippingRef(const QString& tradeNumber); // TradeRef + "邮资和其它费用支出"
QString StockInRef(const QString& billNumber);   // "入库单号:" + bill number

// The 项目 a document writes into its cash-book row.
inline const QString ItemGoodsSold = QStringLiteral("商品售出");
inline const QString ItemShipping = QStringLiteral("邮资/其它费用");
inline const QString ItemDirectSale = QStringLiteral("直接销售");
inline const QString ItemStockIn = QStringLiteral("入库/进货");

// ---- Accounts: the payment methods of 汇款方式 flagged 银行帐 ---------------------------------------

QStringList BankAccounts(Db& db);                               // in the table's order
bool IsBankAccount(Db& db, const QString& method);              // ticks "计入银行帐" by itself
bool IsPaymentMethod(Db& db, const QString& name);              // the ledger's account check

// ---- Balances -------------------------------------------------------------------------------------

// Σ 收 − Σ 支 of the account's rows (AllAccounts: of every row); 0 for an account without rows.
Money AccountBalance(Db& db, const QString& account);
// The same over the rows dated up to and including asOf.
Money AccountBalance(Db& db, const QString& account, const QDate& asOf);
// The net movement of the account (or AllAccounts) within from..to, both days included.
Money RangeBalance(Db& db, const QString& account, const QDate& from, const QDate& to);

// ---- Writers called by document services: their callers check the rights -------------------------

// The money step of a payment or a direct sale. Nothing is booked when the amount is 0; otherwise, as
// ticked, the bank row ("收", 备注 TradeRef, 往来对象 "客户：" + customer) and then the cash-book row
// ("收", 摘要 TradeRef). Each is found again by its exact reference and direction and rewritten,
// else appended: a document has at most one row per table and direction.
struct DocumentIncome {
    QString number;          // trade or sale number
    QDate date;              // 业务日期 / 日期
    Money amount;            // received
    bool toBank = false;     // 计入银行帐
    QString account;         // 帐户 of the bank row (required when toBank)
    QString customer;        // the name after "客户：" in 往来对象
    bool toCashBook = false; // 计入收支帐
};
void BookTradePayment(Db& db, const DocumentIncome& income); // 项目 "商品售出"
void BookDirectSale(Db& db, const DocumentIncome& income);   // 项目 "直接销售"

// The shipping dialog's expense, when "计入收支帐" is ticked: the trade's "支" row (摘要 ShippingRef,
// 项目 "邮资/其它费用") rewritten or appended; nothing when costs is 0.
void BookShippingCosts(Db& db, const QString& tradeNumber, const QDate& date, Money costs);

// Take a document's earlier rows out of the books when it is confirmed again without them (an amount
// of 0, or its box unticked), so the books keep no stale amount. Rows are found as the writers find
// them: exact reference and direction; every such row goes, and the balances of a bank row's account
// are recomputed from its place. Nothing happens for a book without such a row.
// The trade's payment rows: the bank row ("收", 备注 TradeRef) and/or the cash-book row ("收", 摘要
// TradeRef).
void RemoveTradePayment(Db& db, const QString& tradeNumber, bool fromBank = true, bool fromCashBook = true);
// The trade's shipping expense ("支", 摘要 ShippingRef).
void RemoveShippingCosts(Db& db, const QString& tradeNumber);

// A stock-in's total as an expense: always a new "支" row dated today (摘要 StockInRef of the trimmed
// number, 项目 "入库/进货"), also for a total of 0. Fits stock::ExpenseBooking.
void BookStockInExpense(Db& db, const QString& billNumber, Money total);
// A deleted stock-in's expense rows ("支", 摘要 StockInRef of the trimmed number): every such row goes.
// Fits stock::ExpenseReversal.
void RemoveStockInExpense(Db& db, const QString& billNumber);

// Every account's balances from its first row, for rows that came in from outside (the migration).
void RecomputeBalances(Db& db);

// ---- The bank ledger window, right 银行帐 -----------------------------------------------------------

struct BankEntry {
    QDate date;               // 业务日期
    QString account;          // 帐户: a payment method's name
    Direction direction = Direction::In;
    Money amount;             // 金额
    QString counterParty;     // 往来对象
    QString note;             // 备注
    bool unverified = false;  // 未核实
};

// The 当前结余 saving the entry would give it: the balance of its account before its place plus its own
// movement. A new entry (id 0) comes after every row of its day; an existing one keeps its id.
Money ProjectedBalance(Db& db, const BankEntry& entry, qint64 id = 0);

// Refusals: "请选择帐户！", "请选择日期!", "该帐户不存在,请重新输入!"; a row gone meanwhile.
qint64 AddBankEntry(Db& db, const Session& session, const BankEntry& entry);
void ChangeBankEntry(Db& db, const Session& session, qint64 id, const BankEntry& entry);
// False when the row was gone already.
bool DeleteBankEntry(Db& db, const Session& session, qint64 id);

// ---- The cash book window, right 日常收支 ------------------------------------------------------------

struct CashEntry {
    QDate date;               // 日期
    Direction direction = Direction::In;
    Money amount;             // 金额
    QString summary;          // 摘要
    QString item;             // 项目, may be empty
};

// Refusals: "请选择日期!"; a row gone meanwhile.
qint64 AddCashEntry(Db& db, const Session& session, const CashEntry& entry);
void ChangeCashEntry(Db& db, const Session& session, qint64 id, const CashEntry& entry);
bool DeleteCashEntry(Db& db, const Session& session, qint64 id);

struct CashTotals {
    Money income;
    Money expense;
    bool operator==(const CashTotals&) const = default;
};
// Income and expense of the entries within from..to, both days included.
CashTotals CashRangeTotals(Db& db, const QDate& from, const QDate& to);
// The same per day, one element for every day from..to (empty when to lies before from).
QList<CashTotals> CashDayTotals(Db& db, const QDate& from, const QDate& to);

} // namespace money
