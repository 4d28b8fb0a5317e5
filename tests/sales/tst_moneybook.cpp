// The money book: running balances of the bank ledger, the documents' rows found again by their exact
// reference and direction, all-or-nothing writes, and the rights of the two windows.

#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DbError.h"
#include "money/MoneyBook.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using money::Direction;

namespace {

// The day most entries of the rights and cash tests carry.
const QDate March1(2024, 3, 1);

QDate march(int day) { return QDate(2024, 3, day); }

// Every column of every row, in id order: "id|帐户|业务日期|类型|金额|当前结余|往来对象|备注|未核实".
QStringList bankRows(Db& db)
{
    // Rows are read in id order, not date order, so an expected list keeps its sequence when a
    // change moves a row to another day. The date order shows only in the balances. NULL columns
    // come out as empty text.
    QStringList rows;
    QSqlQuery q = db.exec(u"SELECT id, 帐户, 业务日期, 类型, 金额, 当前结余, 往来对象, 备注, 未核实 FROM 银行帐 ORDER BY id"_s);
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            Money::fromDb(q.value(4)).toString(), Money::fromDb(q.value(5)).toString(),
                            q.value(6).toString(), q.value(7).toString(), q.value(8).toString()}
                    .join(u'|');
    return rows;
}

// "id|日期|收支类型|金额|摘要|项目".
QStringList cashRows(Db& db)
{
    // As with the bank rows, id order shows whether a row was rewritten in place (same id) or
    // added anew (next id).
    QStringList rows;
    QSqlQuery q = db.exec(u"SELECT id, 日期, 收支类型, 金额, 摘要, 项目 FROM 日常收支 ORDER BY id"_s);
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            Money::fromDb(q.value(3)).toString(), q.value(4).toString(), q.value(5).toString()}
                    .join(u'|');
    return rows;
}

// The operator of the ledger windows, holding every right.
const Session Bookkeeper{.rights = AllRights};

// Payment methods: two bank accounts and one that is not.
void addMethods(Db& db)
{
    // Here 现金 is flagged as a bank account, which gives the tests a second account to move rows
    // to. 邮局汇款 is the method without the flag.
    db.exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('工行', 1), ('邮局汇款', 0), ('现金', 1)"_s);
}

// Builds an entry dated in March 2024 from whole currency units. The type must be one that
// DirectionFromText knows, since its result is dereferenced unchecked; customer and note keep
// their defaults.
money::BankEntry entry(const QString& account, int day, const QString& type, qint64 amount)
{
    money::BankEntry e;
    e.account = account;
    e.date = march(day);
    e.direction = *money::DirectionFromText(type);
    e.amount = Money::fromUnits(amount);
    return e;
}

// Runs ledger-window operations: "add 工行 5 收 100", "chg 1 现金 5 收 100" (day of March), "del 2".
void runScript(Db& db, const QStringList& script)
{
    // The words are split at single spaces and read by position, so an account name in a script
    // cannot contain a space. Ids in "chg" and "del" are those given by the database, counting
    // from 1 in a fresh one. QVERIFY returns from the function it stands in, hence the void
    // result.
    for (const QString& line : script) {
        const QStringList w = line.split(u' ');
        if (w[0] == u"add"_s)
            money::AddBankEntry(db, Bookkeeper, entry(w[1], w[2].toInt(), w[3], w[4].toLongLong()));
        else if (w[0] == u"chg"_s)
            money::ChangeBankEntry(db, Bookkeeper, w[1].toLongLong(),
                                   entry(w[2], w[3].toInt(), w[4], w[5].toLongLong()));
        else if (w[0] == u"del"_s)
            QVERIFY(money::DeleteBankEntry(db, Bookkeeper, w[1].toLongLong()));
    }
}

// A document's income dated 2 March for the customer 小王. The two flags choose the books: toBank
// asks for a row in the bank ledger, toCash for one in the cash book, so a test can look at either
// alone.
money::DocumentIncome payment(const QString& number, qint64 amount, const QString& account, bool toBank = true,
                              bool toCash = true)
{
    money::DocumentIncome p;
    p.number = number;
    p.date = march(2);
    p.amount = Money::fromUnits(amount);
    p.toBank = toBank;
    p.account = account;
    p.customer = u"小王"_s;
    p.toCashBook = toCash;
    return p;
}

// The operator's text of the refusal, empty when nothing was refused.
template <typename F>
QString refusal(F&& operation)
{
    // Only AppError and what derives from it is turned into text. Any other exception passes
    // through and fails the test instead of looking like a refusal.
    try {
        operation();
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestMoneyBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case is a script for an empty ledger, the rows it must leave with their stored
    // balances, and the balances asked for per account. The ids in the expected rows follow the
    // sequence of the "add" lines.
    void balances_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("balances"); // "account=balance"

        QTest::newRow("empty ledger") << QStringList{} << QStringList{}
                                      << QStringList{u"工行=0"_s, u"全部帐户=0"_s};
        // An account without rows has the balance 0, whether it is no payment method (招行), one
        // that is unused (现金) or an empty name. The empty name does not stand for all accounts;
        // that takes 全部帐户.
        QTest::newRow("unknown account") << QStringList{u"add 工行 1 收 100"_s}
                                         << QStringList{u"1|工行|2024-03-01|收|100|100|||0"_s}
                                         << QStringList{u"招行=0"_s, u"现金=0"_s, u"=0"_s, u"全部帐户=100"_s};
        // The name " 工行 " with spaces around it must find the same account, so the balance query
        // trims it.
        QTest::newRow("收 100 then 支 30")
            << QStringList{u"add 工行 1 收 100"_s, u"add 工行 2 支 30"_s}
            << QStringList{u"1|工行|2024-03-01|收|100|100|||0"_s, u"2|工行|2024-03-02|支|30|70|||0"_s}
            << QStringList{u"工行=70"_s, u" 工行 =70"_s, u"全部帐户=70"_s};
        // A row dated before others lands before them; on the same day rows keep their entry order.
        QTest::newRow("back-dated row")
            << QStringList{u"add 工行 5 收 100"_s, u"add 工行 10 支 30"_s, u"add 工行 1 收 50"_s, u"add 工行 5 支 5"_s}
            << QStringList{u"1|工行|2024-03-05|收|100|150|||0"_s, u"2|工行|2024-03-10|支|30|115|||0"_s,
                           u"3|工行|2024-03-01|收|50|50|||0"_s, u"4|工行|2024-03-05|支|5|145|||0"_s}
            << QStringList{u"工行=115"_s};
        // Without the first income the rest starts from 0: -30, then -30 + 20 = -10. A negative
        // balance is allowed, and the remaining rows keep their ids.
        QTest::newRow("deleted older row")
            << QStringList{u"add 工行 1 收 100"_s, u"add 工行 2 支 30"_s, u"add 工行 3 收 20"_s, u"del 1"_s}
            << QStringList{u"2|工行|2024-03-02|支|30|-30|||0"_s, u"3|工行|2024-03-03|收|20|-10|||0"_s}
            << QStringList{u"工行=-10"_s, u"全部帐户=-10"_s};
        // Moving row 1 has to recompute two accounts. 现金 gains it at the front and runs 100, 150,
        // 140; 工行 loses it and is left with -30. Recomputing only the new account would leave row
        // 3 at 70.
        QTest::newRow("account changed: both accounts right")
            << QStringList{u"add 工行 1 收 100"_s, u"add 现金 2 收 50"_s, u"add 工行 3 支 30"_s, u"add 现金 4 支 10"_s,
                           u"chg 1 现金 1 收 100"_s}
            << QStringList{u"1|现金|2024-03-01|收|100|100|||0"_s, u"2|现金|2024-03-02|收|50|150|||0"_s,
                           u"3|工行|2024-03-03|支|30|-30|||0"_s, u"4|现金|2024-03-04|支|10|140|||0"_s}
            << QStringList{u"工行=-30"_s, u"现金=140"_s, u"全部帐户=110"_s};
        // Row 1 moves to the day of row 2 and sorts before it because its id is lower, no matter
        // that it was edited last: -40, -40 + 50 = 10, 10 + 20 = 30.
        QTest::newRow("date moved later, type and amount changed")
            << QStringList{u"add 工行 1 收 100"_s, u"add 工行 2 收 50"_s, u"add 工行 3 收 20"_s, u"chg 1 工行 2 支 40"_s}
            << QStringList{u"1|工行|2024-03-02|支|40|-40|||0"_s, u"2|工行|2024-03-02|收|50|10|||0"_s,
                           u"3|工行|2024-03-03|收|20|30|||0"_s}
            << QStringList{u"工行=30"_s};
        // Row 3 moves to the day of row 1 and lands after it by id, so it gets 100 + 20 = 120. Row
        // 2, now the latest, ends at 120 - 50 = 70.
        QTest::newRow("date moved earlier")
            << QStringList{u"add 工行 1 收 100"_s, u"add 工行 2 支 50"_s, u"add 工行 3 收 20"_s, u"chg 3 工行 1 收 20"_s}
            << QStringList{u"1|工行|2024-03-01|收|100|100|||0"_s, u"2|工行|2024-03-02|支|50|70|||0"_s,
                           u"3|工行|2024-03-01|收|20|120|||0"_s}
            << QStringList{u"工行=70"_s};
    }

    void balances()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, balances);
        // Each case opens its own database, which is what makes the ids start at 1 again.
        TestAppDir dir;
        addMethods(dir.db());
        runScript(dir.db(), script);
        QCOMPARE(bankRows(dir.db()), rows);
        for (const QString& b : balances) {
            // The text before the equals sign goes to the query exactly as written, so a case can
            // pass an empty name or one with spaces.
            const QStringList kv = b.split(u'=');
            QCOMPARE(money::AccountBalance(dir.db(), kv[0]).toString(), kv[1]);
        }
    }

    // What the ledger window shows before saving is what saving stores, for new and changed rows.
    void projectedBalanceIsStored()
    {
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        // 工行 gets the ids 1 to 3 with the balances 100, 70 and 75; the row of 现金 is id 4.
        runScript(db, {u"add 工行 1 收 100"_s, u"add 工行 3 支 30"_s, u"add 工行 3 收 5"_s, u"add 现金 2 收 7"_s});

        const money::BankEntry backDated = entry(u"工行"_s, 3, u"收"_s, 40);
        // The projection has to be asked for before saving, while the new row is not yet part of
        // the ledger; afterwards it would be counted twice.
        const Money projected = money::ProjectedBalance(db, backDated);
        // A new row counts as the last of its day, so it builds on 75: 75 + 40 = 115.
        QCOMPARE(projected.toString(), u"115"_s); // after both rows of the 3rd
        const qint64 id = money::AddBankEntry(db, Bookkeeper, backDated);
        QCOMPARE(Money::fromDb(db.scalar(u"SELECT 当前结余 FROM 银行帐 WHERE id = ?"_s, {id})), projected);

        // Row 2 changed in place, then moved to the other account.
        for (const money::BankEntry& e : {entry(u"工行"_s, 3, u"支"_s, 60), entry(u"现金"_s, 1, u"支"_s, 60)}) {
            // Passing the id 2 leaves the stored version of that row out and keeps its place
            // within the day. In the first round the balance is 100 - 60 = 40, built on row 1
            // alone, although rows 3 and 5 share the date. In the second the row opens 现金 with
            // -60.
            const Money p = money::ProjectedBalance(db, e, 2);
            money::ChangeBankEntry(db, Bookkeeper, 2, e);
            QCOMPARE(Money::fromDb(db.scalar(u"SELECT 当前结余 FROM 银行帐 WHERE id = 2"_s)), p);
        }
        // With row 2 gone, 工行 runs 100, 105, 145. In 现金 the row of 1 March comes first, so the
        // older row 4 becomes -60 + 7 = -53.
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-01|收|100|100|||0"_s, u"2|现金|2024-03-01|支|60|-60|||0"_s,
                                            u"3|工行|2024-03-03|收|5|105|||0"_s, u"4|现金|2024-03-02|收|7|-53|||0"_s,
                                            u"5|工行|2024-03-03|收|40|145|||0"_s}));
    }

    void rangeFigures()
    {
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        runScript(db, {u"add 工行 1 收 100"_s, u"add 工行 5 支 30"_s, u"add 现金 5 收 8"_s, u"add 工行 9 收 1"_s});
        // The balance up to a day includes that day: 100 - 30 = 70, without the income of the 9th.
        QCOMPARE(money::AccountBalance(db, u"工行"_s, march(5)).toString(), u"70"_s);
        // A range balance is the signed sum of the rows inside it, both end days included, and
        // does not carry over what came before: -30 + 1 = -29.
        QCOMPARE(money::RangeBalance(db, u"工行"_s, march(5), march(9)).toString(), u"-29"_s);
        // Over all accounts the rows of the 5th give -30 + 8 = -22; the 100 of 1 March lies before
        // the range.
        QCOMPARE(money::RangeBalance(db, money::AllAccounts, march(2), march(5)).toString(), u"-22"_s);
        QCOMPARE(money::RangeBalance(db, money::AllAccounts, march(10), march(31)).toString(), u"0"_s);

        // The fields of a cash entry are date, direction, amount, summary and item, in that order;
        // the last two may stay empty.
        money::AddCashEntry(db, Bookkeeper, {march(1), Direction::In, Money::fromUnits(100), {}, {}});
        money::AddCashEntry(db, Bookkeeper, {march(3), Direction::Out, *Money::parse(u"30.5"), {}, {}});
        money::AddCashEntry(db, Bookkeeper, {march(3), Direction::In, Money::fromUnits(2), {}, {}});
        money::AddCashEntry(db, Bookkeeper, {march(9), Direction::Out, Money::fromUnits(4), {}, {}});
        const money::CashTotals range = money::CashRangeTotals(db, march(1), march(3));
        // Income and expense are summed apart, both as positive figures: 100 + 2 on one side and
        // 30.5 on the other. The expense of the 9th is outside.
        QCOMPARE(range.income.toString(), u"102"_s);
        QCOMPARE(range.expense.toString(), u"30.5"_s);
        QCOMPARE(money::CashRangeTotals(db, march(4), march(8)), money::CashTotals{});

        const QList<money::CashTotals> days = money::CashDayTotals(db, march(2), march(4));
        // One element for each day of the range, days without rows included, so the index is the
        // distance from the first day. The 3rd stands in the middle with its income first and its
        // expense second.
        QCOMPARE(days, (QList<money::CashTotals>{{}, {Money::fromUnits(2), *Money::parse(u"30.5")}, {}}));
        QVERIFY(money::CashDayTotals(db, march(4), march(3)).isEmpty());
    }

    // Running the money step twice rewrites the document's rows (amount, account, date, customer).
    void documentRowRewritten()
    {
        // A document's rows are found through the reference in their note or summary. The second
        // booking must therefore update the rows of the first, keep their ids and bring the
        // balances of the old and the new account in line.
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        runScript(db, {u"add 工行 1 收 500"_s});
        money::BookTradePayment(db, payment(u"JY-080301-1"_s, 100, u"工行"_s));
        // A row dated after the payment, there to show that later balances follow when the payment
        // changes.
        runScript(db, {u"add 工行 3 支 50"_s});
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-01|收|500|500|||0"_s,
                                            u"2|工行|2024-03-02|收|100|600|客户：小王|业务编号:JY-080301-1|0"_s,
                                            u"3|工行|2024-03-03|支|50|550|||0"_s}));
        // Sets the mark directly in the table, to see that rewriting the row does not reset it.
        db.exec(u"UPDATE 银行帐 SET 未核实 = 1 WHERE id = 2"_s);

        // The spaces around the account are deliberate: the stored row must carry the trimmed
        // name.
        money::DocumentIncome again = payment(u"JY-080301-1"_s, 120, u" 现金 "_s);
        again.customer = u"老王"_s;
        // Row 3 drops from 550 to 500 - 50 = 450, as the 100 has left 工行; 现金 starts with the new
        // 120.
        money::BookTradePayment(db, again);
        // The row moved to 现金 (unverified mark kept); 工行's later row no longer counts it.
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-01|收|500|500|||0"_s,
                                            u"2|现金|2024-03-02|收|120|120|客户：老王|业务编号:JY-080301-1|1"_s,
                                            u"3|工行|2024-03-03|支|50|450|||0"_s}));
        // Still a single cash row with id 1, its amount changed from 100 to 120.
        QCOMPARE(cashRows(db), QStringList{u"1|2024-03-02|收|120|业务编号:JY-080301-1|商品售出"_s});

        // The direct sale books under its own item; nothing at all for an amount of 0.
        money::BookDirectSale(db, payment(u"sc-080302-1"_s, 0, u"工行"_s));
        // Money() is zero, and like the sale of 0 before it, it adds no row to either book.
        money::BookShippingCosts(db, u"JY-080301-1"_s, march(2), Money());
        QCOMPARE(bankRows(db).size(), 3);
        QCOMPARE(cashRows(db).size(), 1);
        // With toBank off the sale goes to the cash book alone. The account is still passed but
        // leads to no bank row, so the ledger stays at three.
        money::BookDirectSale(db, payment(u"sc-080302-1"_s, 30, u"工行"_s, false, true));
        QCOMPARE(cashRows(db).last(), u"2|2024-03-02|收|30|业务编号:sc-080302-1|直接销售"_s);
        QCOMPARE(bankRows(db).size(), 3);
    }

    // "…-1" must not take the row of "…-10", nor a row whose note merely contains the reference.
    void referenceMatchedExactly()
    {
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        // Two hand-typed rows act as decoys. The first note goes on after the reference, the
        // second has it in lower case; both must keep their amount of 7.
        money::BankEntry typed = entry(u"工行"_s, 1, u"收"_s, 7);
        typed.note = u"业务编号:JY-1 补款"_s;
        money::AddBankEntry(db, Bookkeeper, typed);
        typed.note = u"业务编号:jy-1"_s;
        money::AddBankEntry(db, Bookkeeper, typed);
        // Each reference is booked twice, with the longer one first. If "JY-1" matched the start
        // of "JY-10", it would overwrite that row instead of adding its own. If case were ignored,
        // it would take row 2.
        money::BookTradePayment(db, payment(u"JY-10"_s, 10, u"工行"_s));
        money::BookTradePayment(db, payment(u"JY-1"_s, 1, u"工行"_s));
        money::BookTradePayment(db, payment(u"JY-1"_s, 2, u"工行"_s));
        money::BookTradePayment(db, payment(u"JY-10"_s, 20, u"工行"_s));
        // Four rows remain, and the second bookings replaced the amounts: 7, 14, 14 + 20 = 34, 34
        // + 2 = 36.
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-01|收|7|7||业务编号:JY-1 补款|0"_s,
                                            u"2|工行|2024-03-01|收|7|14||业务编号:jy-1|0"_s,
                                            u"3|工行|2024-03-02|收|20|34|客户：小王|业务编号:JY-10|0"_s,
                                            u"4|工行|2024-03-02|收|2|36|客户：小王|业务编号:JY-1|0"_s}));
        QCOMPARE(cashRows(db), (QStringList{u"1|2024-03-02|收|20|业务编号:JY-10|商品售出"_s,
                                            u"2|2024-03-02|收|2|业务编号:JY-1|商品售出"_s}));
    }

    // A document confirmed again without its rows loses exactly its own rows (exact reference and
    // direction, per book), and the account's later balances no longer count the bank row.
    void documentRowsRemoved()
    {
        // Removal has to be as exact as rewriting. The setup puts near matches next to the rows of
        // JY-1: the longer reference JY-10, a lower-case note, and the trade's own shipping
        // expense.
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        runScript(db, {u"add 工行 1 收 500"_s});
        money::BookTradePayment(db, payment(u"JY-1"_s, 100, u"工行"_s));
        runScript(db, {u"add 工行 3 支 50"_s});
        money::BookTradePayment(db, payment(u"JY-10"_s, 10, u"工行"_s));
        money::BankEntry typed = entry(u"工行"_s, 4, u"收"_s, 7);
        typed.note = u"业务编号:jy-1"_s;
        money::AddBankEntry(db, Bookkeeper, typed);
        money::BookShippingCosts(db, u"JY-1"_s, march(2), Money::fromUnits(15));
        // By date the account runs 500, 600, 610, 560, 567. Row 4 is of 2 March and so comes
        // before row 3, even though it was booked later.
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-01|收|500|500|||0"_s,
                                            u"2|工行|2024-03-02|收|100|600|客户：小王|业务编号:JY-1|0"_s,
                                            u"3|工行|2024-03-03|支|50|560|||0"_s,
                                            u"4|工行|2024-03-02|收|10|610|客户：小王|业务编号:JY-10|0"_s,
                                            u"5|工行|2024-03-04|收|7|567||业务编号:jy-1|0"_s}));

        // The two flags name the books to clear, bank ledger first and cash book second; here only
        // the bank row goes.
        money::RemoveTradePayment(db, u"JY-1"_s, true, false);
        // All rows after the removed one drop by 100: 510, 460 and 467. The row with the
        // lower-case note stays.
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-01|收|500|500|||0"_s,
                                            u"3|工行|2024-03-03|支|50|460|||0"_s,
                                            u"4|工行|2024-03-02|收|10|510|客户：小王|业务编号:JY-10|0"_s,
                                            u"5|工行|2024-03-04|收|7|467||业务编号:jy-1|0"_s}));
        // Kept for the checks below, which pick the surviving rows by index. Removing a row does
        // not renumber the others.
        const QStringList cash{u"1|2024-03-02|收|100|业务编号:JY-1|商品售出"_s,
                               u"2|2024-03-02|收|10|业务编号:JY-10|商品售出"_s,
                               u"3|2024-03-02|支|15|业务编号:JY-1邮资和其它费用支出|邮资/其它费用"_s};
        QCOMPARE(cashRows(db), cash);

        money::RemoveTradePayment(db, u"JY-1"_s, false, true);
        // The shipping row mentions JY-1 too, but it is an expense with a longer summary, so
        // removing the payment leaves it alone.
        QCOMPARE(cashRows(db), (QStringList{cash[1], cash[2]}));
        money::RemoveShippingCosts(db, u"JY-1"_s);
        QCOMPARE(cashRows(db), QStringList{cash[1]});
        // Nothing left to remove: nothing changes.
        const QStringList bankAfter = bankRows(db);
        // Without flags both books are addressed. The rows of JY-1 are gone by now, so this must
        // pass quietly.
        money::RemoveTradePayment(db, u"JY-1"_s);
        // JY-10 has a payment row but no shipping row, and the payment must survive a removal of
        // shipping costs.
        money::RemoveShippingCosts(db, u"JY-10"_s);
        QCOMPARE(bankRows(db), bankAfter);
        QCOMPARE(cashRows(db), QStringList{cash[1]});
    }

    // One trade's payment (收) and shipping (支) rows never find each other; stock-ins always append.
    void paymentShippingAndStockInApart()
    {
        TestAppDir dir;
        // A stock-in is booked without a date argument and takes the day from the clock, so the
        // clock is pinned to 20 March.
        FixedClock clock(QDateTime(march(20), QTime(9, 0)));
        Db& db = dir.db();
        addMethods(db);
        // An expense row carrying the payment's very reference: the payment must not take it.
        db.exec(u"INSERT INTO 日常收支 (日期, 收支类型, 金额, 摘要, 项目) VALUES ('2024-03-01', '支', 10000, '业务编号:JY-1', '')"_s);
        // The decoy expense has id 1. The payment must add its own row as id 2, since the
        // direction has to match as well as the reference.
        money::BookTradePayment(db, payment(u"JY-1"_s, 100, u"工行"_s, false, true));
        money::BookShippingCosts(db, u"JY-1"_s, march(3), Money::fromUnits(15));
        // Second round: the payment and the shipping costs each rewrite their own row, ids 2 and
        // 3, the latter with its new date too.
        money::BookTradePayment(db, payment(u"JY-1"_s, 120, u"工行"_s, false, true));
        money::BookShippingCosts(db, u"JY-1"_s, march(4), Money::fromUnits(12));
        // The number is stored without the spaces around it.
        money::BookStockInExpense(db, u" rk-240320-1 "_s, Money::fromUnits(50));
        money::BookStockInExpense(db, u"rk-240320-2"_s, Money::fromUnits(50));
        // Unlike payments and shipping costs, a stock-in of 0 still gets its row.
        money::BookStockInExpense(db, u"RK240320-1"_s, Money());
        QCOMPARE(cashRows(db), (QStringList{u"1|2024-03-01|支|1|业务编号:JY-1|"_s,
                                            u"2|2024-03-02|收|120|业务编号:JY-1|商品售出"_s,
                                            u"3|2024-03-04|支|12|业务编号:JY-1邮资和其它费用支出|邮资/其它费用"_s,
                                            u"4|2024-03-20|支|50|入库单号:rk-240320-1|入库/进货"_s,
                                            u"5|2024-03-20|支|50|入库单号:rk-240320-2|入库/进货"_s,
                                            u"6|2024-03-20|支|0|入库单号:RK240320-1|入库/进货"_s}));
        // The payments were booked with toBank off, and shipping costs and stock-ins write to the
        // cash book only.
        QVERIFY(bankRows(db).isEmpty());
    }

    // A statement failing after the bank row was written leaves both books as they were, also as part
    // of a caller's transaction (whose own writes survive).
    void failureLeavesNothingWritten()
    {
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        runScript(db, {u"add 工行 5 收 500"_s});
        money::BookTradePayment(db, payment(u"JY-1"_s, 100, u"工行"_s));
        // The snapshots are taken after a complete booking of JY-1 and before writes to the cash
        // book are made to fail.
        const QStringList bankBefore = bankRows(db);
        const QStringList cashBefore = cashRows(db);
        // Two blocks are needed because a known reference updates its cash row and a new one
        // inserts it. The bank ledger is not blocked, so each booking fails only at its cash step.
        FailWrites(db, u"refuse_cash"_s, u"BEFORE UPDATE ON 日常收支"_s);
        FailWrites(db, u"refuse_new_cash"_s, u"BEFORE INSERT ON 日常收支"_s);

        // JY-1 takes the update path and would also move its bank row to another account, so
        // balances of two accounts have to be restored.
        QVERIFY_THROWS_EXCEPTION(DbError, money::BookTradePayment(db, payment(u"JY-1"_s, 300, u"现金"_s)));
        // JY-2 takes the insert path; its new bank row must vanish again.
        QVERIFY_THROWS_EXCEPTION(DbError, money::BookTradePayment(db, payment(u"JY-2"_s, 300, u"工行"_s)));
        QCOMPARE(bankRows(db), bankBefore);
        QCOMPARE(cashRows(db), cashBefore);
        // A transaction left open after the exception would swallow the writes that follow.
        QVERIFY(!db.inTransaction());

        {
            // Now the booking runs inside a transaction of its caller. Its failure may undo only
            // its own part: the new method 招行 is written before it and committed after it.
            Transaction outer(db);
            db.exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('招行', 1)"_s);
            QVERIFY_THROWS_EXCEPTION(DbError, money::BookDirectSale(db, payment(u"sc-1"_s, 300, u"工行"_s)));
            outer.commit();
        }
        QCOMPARE(bankRows(db), bankBefore);
        QCOMPARE(cashRows(db), cashBefore);
        // Proves that the caller's own insert outlived the failed booking.
        QVERIFY(money::IsBankAccount(db, u"招行"_s));
    }

    // The windows' writes need their rights and are checked before anything is written.
    void windowWritesChecked_data()
    {
        // The rights column is a bit mask. Its values are cast to quint32 because a data row must
        // supply exactly the type of its column.
        QTest::addColumn<quint32>("granted");
        QTest::addColumn<int>("which"); // 0: bank add, 1: bank change, 2: bank delete, 3: cash add, 4: cash delete
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("message");
        const quint32 both = rights::BankLedger | rights::CashBook;
        // Each of the five rights cases grants the right of the other book, which shows that one
        // does not stand in for the other.
        QTest::newRow("bank add without 银行帐") << quint32(rights::CashBook) << 0 << u"工行"_s << true << u"您没有此项操作权限！"_s;
        QTest::newRow("bank change without 银行帐") << quint32(rights::CashBook) << 1 << u"工行"_s << true << u"您没有此项操作权限！"_s;
        QTest::newRow("bank delete without 银行帐") << quint32(rights::CashBook) << 2 << u"工行"_s << true << u"您没有此项操作权限！"_s;
        QTest::newRow("cash add without 日常收支") << quint32(rights::BankLedger) << 3 << QString() << true << u"您没有此项操作权限！"_s;
        QTest::newRow("cash delete without 日常收支") << quint32(rights::BankLedger) << 4 << QString() << true << u"您没有此项操作权限！"_s;
        // A name of blanks counts as no account and gets its own message, different from that for
        // an unknown name.
        QTest::newRow("no account") << both << 0 << u"  "_s << true << u"请选择帐户！"_s;
        QTest::newRow("no date") << both << 1 << u"工行"_s << false << u"请选择日期!"_s;
        // 招行 is not among the payment methods added for this test.
        QTest::newRow("not a payment method") << both << 0 << u"招行"_s << true << u"该帐户不存在,请重新输入!"_s;
        QTest::newRow("cash entry without date") << both << 3 << QString() << false << u"请选择日期!"_s;
    }

    void windowWritesChecked()
    {
        QFETCH(quint32, granted);
        QFETCH(int, which);
        QFETCH(QString, account);
        QFETCH(bool, dated);
        QFETCH(QString, message);
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        // Gives the change and delete cases an existing row 1 in each book, so that a refusal
        // comes from the check under test and not from a missing record.
        runScript(db, {u"add 工行 1 收 100"_s});
        money::AddCashEntry(db, Bookkeeper, {March1, Direction::In, Money::fromUnits(1), u"x"_s, {}});
        const QStringList bankBefore = bankRows(db);
        const QStringList cashBefore = cashRows(db);

        const Session clerk{.rights = granted};
        money::BankEntry e = entry(account, 2, u"支"_s, 5);
        if (!dated)
            e.date = QDate();
        // A default QDate is invalid and stands for the date the operator left out.
        const money::CashEntry c{dated ? March1 : QDate(), Direction::Out, Money::fromUnits(3), {}, {}};
        // Runs just the one operation the case names and compares the text of its refusal. An
        // operation that goes through gives an empty text and fails the comparison.
        QCOMPARE(refusal([&] {
                     switch (which) {
                     case 0: money::AddBankEntry(db, clerk, e); break;
                     case 1: money::ChangeBankEntry(db, clerk, 1, e); break;
                     case 2: money::DeleteBankEntry(db, clerk, 1); break;
                     case 3: money::AddCashEntry(db, clerk, c); break;
                     default: money::DeleteCashEntry(db, clerk, 1); break;
                     }
                 }),
                 message);
        // The refusal has to come before the first write, so both books must equal their
        // snapshots, balances included.
        QCOMPARE(bankRows(db), bankBefore);
        QCOMPARE(cashRows(db), cashBefore);

        // The document writers take no session: their callers check the rights.
        money::BookTradePayment(db, payment(u"JY-1"_s, 9, u"邮局汇款"_s));
        // 邮局汇款 has no bank account flag, yet the payment gets its ledger row: the document writers
        // go by toBank, not by the flag.
        QCOMPARE(bankRows(db).size(), bankBefore.size() + 1);
    }

    void cashEntriesWritten()
    {
        TestAppDir dir;
        Db& db = dir.db();
        addMethods(db);
        // The new row's id is returned, and the change below uses it to address the row.
        const qint64 id
            = money::AddCashEntry(db, Bookkeeper, {March1, Direction::Out, Money::fromUnits(8), u"房租"_s, u"房租"_s});
        money::AddCashEntry(db, Bookkeeper, {March1, Direction::In, Money::fromUnits(2), {}, {}});
        // A change replaces the whole entry. The item is left out here, so the stored 房租 becomes
        // empty.
        money::ChangeCashEntry(db, Bookkeeper, id, {march(2), Direction::In, *Money::parse(u"8.5"), u"退款"_s, {}});
        QCOMPARE(cashRows(db), (QStringList{u"1|2024-03-02|收|8.5|退款|"_s, u"2|2024-03-01|收|2||"_s}));
        // Deleting reports whether a row was there: true the first time, false for the same id
        // again, with no exception.
        QVERIFY(money::DeleteCashEntry(db, Bookkeeper, 2));
        QVERIFY(!money::DeleteCashEntry(db, Bookkeeper, 2));
        const QString gone = u"该记录已被删除，请重新打开后再修改。"_s;
        // Changing a deleted row is refused with a message, where deleting one just returns false.
        // Nothing is inserted in its place.
        QCOMPARE(refusal([&] { money::ChangeCashEntry(db, Bookkeeper, 2, {March1, Direction::In, Money(), {}, {}}); }),
                 gone);
        // The account and date are valid, so the missing id 7 is the only reason left for the
        // refusal.
        QCOMPARE(refusal([&] { money::ChangeBankEntry(db, Bookkeeper, 7, entry(u"工行"_s, 1, u"收"_s, 1)); }), gone);
        QCOMPARE(cashRows(db), QStringList{u"1|2024-03-02|收|8.5|退款|"_s});
    }

    // Rows that came in from outside with old snapshots get their running balances.
    void recomputeAll()
    {
        TestAppDir dir;
        Db& db = dir.db();
        // All the balances are 999 and therefore wrong. The rows are out of date order and include
        // one without a date and one with the type 转, which is neither 收 nor 支. No payment methods
        // are added, so the recomputation has to manage without them.
        db.exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余) VALUES "
                "('2024-03-02', '工行', '收', 10000, 999), ('2024-03-01', '现金', '支', 20000, 999), "
                "('2024-03-01', '工行', '支', 30000, 999), (NULL, '工行', '收', 50000, 999), "
                "('2024-03-03', '工行', '转', 70000, 999)"_s);
        money::RecomputeBalances(db);
        // For 工行 the undated row comes first with 5, then 5 - 3 = 2 on the 1st and 2 + 1 = 3 on
        // the 2nd. The 转 row adds nothing and repeats the 3. 现金 is reckoned apart and gives -2.
        QCOMPARE(bankRows(db), (QStringList{u"1|工行|2024-03-02|收|1|3|||0"_s, u"2|现金|2024-03-01|支|2|-2|||0"_s,
                                            u"3|工行|2024-03-01|支|3|2|||0"_s, u"4|工行||收|5|5|||0"_s,
                                            u"5|工行|2024-03-03|转|7|3|||0"_s}));
    }
};

// As this test class is defined in a .cpp as well, its moc output is included right after this
// line.
QUORVEL_TEST(moneybook, TestMoneyBook)
#include "tst_moneybook.moc"
