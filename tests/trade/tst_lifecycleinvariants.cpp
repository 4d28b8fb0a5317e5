// Trades walked through their whole life by the services, with the books checked after every step:
// reservations and stock on hand against the open and issued trades, one stock-out per trade, one
// money row per trade and kind with running bank balances, and points and return visits once per
// completed trade.

#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "money/MoneyBook.h"
#include "trade/Completion.h"
#include "trade/Exchange.h"
#include "trade/PaymentShipping.h"
#include "trade/Registration.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"

#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>
#include <QTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// The text must be a number Money::parse accepts, since the result is dereferenced without a
// check.
Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// A fixed hour in March 2005, so the dates written by a step depend on the day number alone and
// can be placed before or after the bank rows of the 1st and the 20th.
QDateTime day(int d) { return QDateTime(QDate(2005, 3, d), QTime(10, 0)); }

// Nothing is calculated here. The caller gives the total itself, so it has to agree with quantity,
// price and discount by hand: 3 at 50 with discount 0.9 is 135.
GoodsLine line(const QString& code, const QString& name, int quantity, const char* price, const char* discount,
               const char* total)
{
    GoodsLine l;
    l.code = code;
    l.name = name;
    l.unit = u"件"_s;
    l.quantity = quantity;
    l.price = m(price);
    l.discount = m(discount);
    l.total = m(total);
    return l;
}

// The goods of the shop: 围巾 (A) and 手套 (B, with a warning level), at fixed purchase prices.
struct Goods {
    // Serves as both seed and yardstick: the shop inserts its stock rows from these values, and
    // the checks work out the expected stock on hand and cost from the same values.
    QString code;
    QString name;
    qint64 onHand;
    qint64 warnLevel;
    Money price;
};
// Changing a figure here moves the seeded rows and the computed expectations together, but not the
// literals in the tests, such as "A:10/1 B:4/2" or the cost of 162.
const QList<Goods> ShopGoods{{u"A"_s, u"围巾"_s, 10, 0, m("30")}, {u"B"_s, u"手套"_s, 4, 3, m("12")}};

// A trade of 老王 with two lines of one goods item: A 2 + 3, B 1; goods 255, postage 10, due 265.
QList<GoodsLine> TradeLines()
{
    // Goods A stands on two lines so that work done per line and work done per goods item give
    // different results. At purchase prices the trade costs 5 × 30 + 1 × 12 = 162.
    return {line(u"A"_s, u"围巾"_s, 2, "50", "1", "100"), line(u"A"_s, u"围巾"_s, 3, "50", "0.9", "135"),
            line(u"B"_s, u"手套"_s, 1, "20", "1", "20")};
}

// One text serves as payment method and as account name. checkMoney relies on that when it
// compares the account of a bank row with the payment method of the trade.
const QString BankAccount = u"工行"_s;
const QString Regular = u"老王"_s;   // an existing customer with points and a remainder
const QString Passer = u"路人"_s;    // new with the bystander trade

// What a customer had before the trades of the test. converted is the part of purchases already
// turned into points, so 250 with 200 converted leaves 50 waiting for the next conversion. The
// zero defaults fit a customer who is created by a registration.
struct CustomerStart {
    qint64 points = 0;
    Money purchases;
    Money converted;
};

using TableRows = QMap<QString, QStringList>; // table → every row, all columns

// The shop on 2005-03-17: visits and points on (one point per 100), negative stock off, a bank-flagged
// payment method whose account holds an opening row and a row dated after today, 老王 with points,
// and a bystander trade of 路人 that stays in the contact step, reserving A 1 and B 2.
class Shop {
public:
    // Declared first, so it is built before the other members and destroyed after them; db() hands
    // out the database it holds.
    TestAppDir dir;
    FixedClock clock{day(17)};
    // Tests compare the collected texts with an empty list at their end, so a service that shows a
    // message where none is planned fails the test.
    ScriptedMsg msg;
    // checkTrades expects this session's operator name in the 经办人 column of the stock-out rows.
    Session session{u"李四"_s, AllRights};

    // The order matters: settings, goods, payment methods, the customer and the bank rows are in
    // place before the bystander trade is registered, because that registration already reserves
    // stock in the rows of 库存.
    Shop()
    {
        // The amount of 100 per point is repeated as the rate in checkCustomersAndVisits; the two
        // have to be changed together.
        db().exec(u"UPDATE 基本信息 SET 开启回访功能 = 1, 开启积分功能 = 1, 购物金额 = ?, 允许负库存 = 0"_s,
                  {m("100").toDb()});
        for (const Goods& g : ShopGoods)
            db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 警戒库存, 进货单价) "
                      "VALUES (?, ?, '服饰', '件', ?, 0, ?, ?)"_s,
                      {g.code, g.name, g.onHand, g.warnLevel, g.price.toDb()});
        // One method is flagged as a bank account and one is not. checkMoney reads this flag to
        // decide whether a payment needs a bank row besides its cash row.
        db().exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES (?, 1), ('现金', 0)"_s, {BankAccount});
        db().exec(u"INSERT INTO 客户 (网名, 姓名, 地址, 积分, 交易额, 已换算金额) VALUES (?, '王五', '杭州', 2, ?, ?)"_s,
                  {Regular, m("250").toDb(), m("200").toDb()});
        // The same three figures as in the inserted row, kept so that the checker can work out the
        // expected points from the start and the completed trades instead of trusting the table.
        m_customerStart[Regular] = {2, m("250"), m("200")};
        // The balances begin as 500 and, after the row of the 20th, 400. A payment dated in
        // between has to raise the later balance as well, which a ledger holding past rows alone
        // would not show.
        bank(QDate(2005, 3, 1), money::Direction::In, "500", u"开户"_s);
        bank(QDate(2005, 3, 20), money::Direction::Out, "100", u"预约转账"_s);
        // 路人 has no customer row yet. The checker wants one for the customer of each trade, so the
        // registration has to create it, and its points and amounts are then expected to be zero.
        registerTrade(Passer, {line(u"A"_s, u"围巾"_s, 1, "50", "1", "50"),
                               line(u"B"_s, u"手套"_s, 2, "20", "1", "40")});
    }

    Db& db() { return dir.db(); }

    // Trades a correction of the trade search moved: their completion date, payment and shipping
    // flags need not match their state (the search moves them whatever the step lists say), and only
    // a completion by the completion step gives a visit and points.
    QSet<QString> forced;
    // Reopening a completed trade leaves its visit and points in place. The checker therefore goes
    // on expecting exactly one visit for a trade listed here, even though its state is no longer
    // the completed one.
    QSet<QString> completedByStep; // of the forced ones: completed by the completion step before

    // The lines an exchange left on the trade.
    void setLines(const QString& no, const QList<GoodsLine>& lines) { m_lines[no] = lines; }

    // Writes a ledger row that belongs to no trade. checkMoney expects exactly the two made by the
    // constructor and tells them from trade rows by the note, so a note must not begin with 业务编号:
    // and a third call would be reported.
    void bank(const QDate& date, money::Direction direction, const char* amount, const QString& note)
    {
        money::BankEntry e;
        e.date = date;
        e.account = BankAccount;
        e.direction = direction;
        e.amount = m(amount);
        e.note = note;
        money::AddBankEntry(db(), session, e);
    }

    // Registers through the real service and remembers the lines under the number it returns. The
    // checker compares the stored goods lines with that memory, so a trade registered around this
    // method would be reported as having unexpected lines.
    QString registerTrade(const QString& netName, const QList<GoodsLine>& lines)
    {
        RegistrationInput in;
        in.buyer.netName = netName;
        // For 老王 this has to be the name in the seeded customer row; a refusal text in the short
        // stock test is also built from it.
        in.buyer.name = netName == Regular ? u"王五"_s : u"赵六"_s;
        in.buyer.address = u"杭州"_s;
        in.shop = u"小店"_s;
        in.tradeMethod = u"款到发货"_s;
        in.dealDate = DateText(Today());
        // The postage is the same for all trades made here, so the amount due is the goods total
        // plus 10: 255 becomes 265, and 550 becomes 560.
        in.postage = m("10");
        in.lines = lines;
        const QString no = RegisterTrade(db(), session, in);
        m_lines[no] = lines;
        return no;
    }

    // The payment of the trade's amounts as the dialog shows them, with what was received.
    Payment payment(const QString& no, const char* received)
    {
        // The amounts come from the stored trade, so the payment repeats what the books already
        // say and differs only in what was received. The trade must exist, and the read has to
        // give values for finished trades too, because NotRefusedOnFinal pays on those.
        const PaymentShippingValues shown = *ReadPaymentShipping(db(), no);
        Payment p;
        p.tradeNo = no;
        p.goodsTotal = shown.goodsTotal;
        p.postageDue = shown.postageDue;
        p.amountDue = shown.amountDue;
        p.amountReceived = m(received);
        // The bank-flagged method, so a payment is booked twice: as a bank row and as an income
        // row in 日常收支.
        p.paymentMethod = BankAccount;
        // The date decides where the bank row lands in the ledger, so a test sets the clock before
        // it pays.
        p.paymentDate = Today();
        return p;
    }

    // Postage and other costs end up in one expense row: 12 and 3 give 15, which is the sum
    // checkMoney looks for.
    static Shipping shipping(const QString& no, const char* postage, const char* other)
    {
        Shipping s;
        s.tradeNo = no;
        s.postagePaid = m(postage);
        s.otherCosts = m(other);
        s.shipDate = Today();
        s.shippingMethod = u"快递"_s;
        s.parcelNo = u"P1"_s;
        return s;
    }

    // "A:on hand/reserved B:on hand/reserved".
    QString stock()
    {
        QStringList items;
        // Sorting by goods code makes the text stable, so tests can compare it with a literal.
        QSqlQuery q = db().exec(u"SELECT 商品编号, 库存, 订货量 FROM 库存 ORDER BY 商品编号"_s);
        while (q.next())
            items << u"%1:%2/%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return items.join(u' ');
    }

    // The bank rows' 当前结余 in ledger order.
    QString balances()
    {
        QStringList out;
        // Date first, then id: a payment of the 18th entered after the row of the 20th still comes
        // before it. checkMoney adds up the ledger in the same order.
        QSqlQuery q = db().exec(u"SELECT 当前结余 FROM 银行帐 ORDER BY 业务日期, id"_s);
        while (q.next())
            out << Money::fromDb(q.value(0)).toString();
        return out.join(u'|');
    }

    // Gives "points|purchases|converted", for example 5|510|500, or "(none)" if there is no row
    // under that net name.
    QString customer(const QString& netName)
    {
        QSqlQuery q = db().exec(u"SELECT 积分, 交易额, 已换算金额 FROM 客户 WHERE 网名 = ?"_s, {netName});
        if (!q.next())
            return u"(none)"_s;
        return u"%1|%2|%3"_s.arg(q.value(0).toString(), Money::fromDb(q.value(1)).toString(),
                                 Money::fromDb(q.value(2)).toString());
    }

    QString state(const QString& no) { return db().scalar(u"SELECT 交易状态 FROM 交易 WHERE 交易编号 = ?"_s, {no}).toString(); }

    // Table and condition are pasted into the statement as text and the values are bound through
    // params. The condition cannot be empty, so callers pass 1 = 1 to count a whole table.
    int count(const QString& table, const QString& where, const QVariantList& params)
    {
        return db().scalar(u"SELECT COUNT(*) FROM %1 WHERE %2"_s.arg(table, where), params).toInt();
    }

    // Every row of every table of the main data file.
    TableRows snapshot()
    {
        TableRows all;
        // The table list comes from the schema and not from a list kept here, so a table added
        // there is compared without a change to this test.
        for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main)) {
            if (t->name == u"数据变更"_s) // the count of changes moves with every write; it is no row of the books
                continue;
            // Looking up the key creates an entry even when the table has no rows, so an empty
            // table is part of the snapshot too. Reading in key order keeps unchanged rows in the
            // same places.
            QStringList& rows = all[t->name];
            QSqlQuery q = db().exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(t->name, KeyColumn(t->name)));
            while (q.next()) {
                QStringList cells;
                // NULL is written out as a word, so a column that changes between null and an
                // empty text still counts as a change.
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.value(i).isNull() ? u"NULL"_s : q.value(i).toString());
                rows << cells.join(u'|');
            }
        }
        return all;
    }

    // Compares contents and not writes: a step that stores the values already there leaves its
    // table out of the result. The names come back sorted, which is why the expected lists go
    // through Sorted.
    QStringList changedSince(const TableRows& before)
    {
        const TableRows now = snapshot();
        QStringList tables;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (before.value(it.key()) != *it)
                tables << it.key();
        tables.sort();
        return tables;
    }

    // Every invariant of the books, computed from the tables; one line per violation.
    QStringList violations()
    {
        // An empty list means the books hold. The four checks share nothing but this list and read
        // the tables afresh, so they can be called after any step without preparing anything.
        QStringList v;
        checkTrades(v);
        checkStock(v);
        checkMoney(v);
        checkCustomersAndVisits(v);
        return v;
    }

private:
    // One row of 交易 with its amounts already turned into Money, so the checks can add and compare
    // them directly. customer holds 客户编码, which the checks match against the net name in 客户.
    struct TradeRow {
        QString no, customer, customerName, state, paymentMethod, completedOn;
        Money goodsTotal, postageDue, amountDue, received, postagePaid, otherCosts, cost, profit;
        bool paid = false, shipped = false;
    };

    // The values are taken by position, 0 to 15, in the order of the SELECT. A column added in the
    // middle shifts those behind it, so the query and the assignments have to be changed together.
    QList<TradeRow> trades()
    {
        QList<TradeRow> out;
        QSqlQuery q = db().exec(u"SELECT 交易编号, 客户编码, 客户姓名, 交易状态, 接受汇款方式, 交易完成时间, 货款合计, 应收邮资, "
                                "最后成交价, 实际收费, 实际邮资, 其他费用, 交易费用, 毛利, 收到货款, 已经发货 "
                                "FROM 交易 ORDER BY 流水号"_s);
        while (q.next()) {
            TradeRow t;
            t.no = q.value(0).toString();
            t.customer = q.value(1).toString();
            t.customerName = q.value(2).toString();
            t.state = q.value(3).toString();
            t.paymentMethod = q.value(4).toString();
            t.completedOn = q.value(5).toString();
            t.goodsTotal = Money::fromDb(q.value(6));
            t.postageDue = Money::fromDb(q.value(7));
            t.amountDue = Money::fromDb(q.value(8));
            t.received = Money::fromDb(q.value(9));
            t.postagePaid = Money::fromDb(q.value(10));
            t.otherCosts = Money::fromDb(q.value(11));
            t.cost = Money::fromDb(q.value(12));
            t.profit = Money::fromDb(q.value(13));
            t.paid = q.value(14).toInt() != 0;
            t.shipped = q.value(15).toInt() != 0;
            out << t;
        }
        return out;
    }

    // One spelling for registered lines, stored lines and stock-out rows, for example "A 围巾 ×3 @50
    // =135". Equal texts mean equal code, name, quantity, price and total; the discount is not
    // part of it, as the queries for stored rows do not read it.
    static QString lineText(const QString& code, const QString& name, qint64 quantity, Money price, Money total)
    {
        return u"%1 %2 ×%3 @%4 =%5"_s.arg(code, name).arg(quantity).arg(price.toString(), total.toString());
    }

    // In order of id, that is, of entry. The comparison with the registered lines is a list
    // comparison, so lines in another order count as a difference.
    QStringList storedLines(const QString& no)
    {
        QStringList out;
        QSqlQuery q = db().exec(u"SELECT 商品编号, 名称, 数量, 单价, 合计 FROM 货品列表 WHERE 交易编号 = ? ORDER BY id"_s, {no});
        while (q.next())
            out << lineText(q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                            Money::fromDb(q.value(3)), Money::fromDb(q.value(4)));
        return out;
    }

    // The price comes from the constant list and not from 库存, so a service that altered the stored
    // price cannot alter the expected cost. A code outside the list costs zero.
    Money purchasePrice(const QString& code)
    {
        for (const Goods& g : ShopGoods)
            if (g.code == code)
                return g.price;
        return Money();
    }

    // 交易, 货品列表 and 出库单 trade by trade.
    void checkTrades(QStringList& v)
    {
        // Both counters gather the rows found trade by trade. At the end they are held against the
        // size of the whole table, which exposes rows whose trade number matches no trade.
        int lines = 0;
        int stockOutRows = 0;
        for (const TradeRow& t : trades()) {
            const QString at = u"交易 "_s + t.no + u": "_s;
            QStringList registered;
            Money goodsTotal;
            Money cost;
            // The expectation comes from the remembered lines, not from the table. For the usual
            // trade it gives goods of 100 + 135 + 20 = 255 and a cost of 60 + 90 + 12 = 162.
            for (const GoodsLine& l : m_lines.value(t.no)) {
                registered << lineText(l.code, l.name, l.quantity, l.price, l.total);
                goodsTotal += l.total;
                cost += purchasePrice(l.code).times(l.quantity);
            }
            const QStringList stored = storedLines(t.no);
            lines += stored.size();
            if (stored != registered)
                v << u"货品列表 %1: expected [%2], actual [%3]"_s.arg(t.no, registered.join(u"; "_s), stored.join(u"; "_s));
            // The second half tests the stored columns against each other: 255 + 10 must be 265.
            // After a return of everything the goods total is zero and the amount due is the
            // postage alone.
            if (t.goodsTotal != goodsTotal || t.amountDue != t.goodsTotal + t.postageDue)
                v << at + u"货款合计 %1 (expected %2), 最后成交价 %3 (expected 货款合计 + 应收邮资)"_s.arg(
                         t.goodsTotal.toString(), goodsTotal.toString(), t.amountDue.toString());
            if (!OpenStates().contains(t.state) && t.state != StateCompleted && t.state != StateCancelled)
                v << at + u"unknown state "_s + t.state;
            // The two sides are equal when a completion date is present exactly in the completed
            // state, so this reports a missing date as well as a leftover one.
            if ((t.state == StateCompleted) != !t.completedOn.isEmpty() && !forced.contains(t.no))
                v << at + u"交易完成时间 '%1' in state %2"_s.arg(t.completedOn, t.state);
            if ((t.state == StateWaiting || t.state == StateCompleted) && !(t.paid && t.shipped)
                && !forced.contains(t.no))
                v << at + u"in %1 without 收到货款 and 已经发货"_s.arg(t.state);

            // Issued once: one stock-out row per goods line, none before the shipping, never a second set.
            // An exchange adds rows (returned goods negative, new goods positive) that keep the rows of
            // each goods item summing to its lines.
            QStringList issued;
            // Sums quantities with their sign, so a piece sold and later returned comes to zero: B
            // gives 1 − 1.
            QMap<QString, qint64> issuedByItem;
            bool exchanged = false;
            QSqlQuery q = db().exec(u"SELECT 商品编号, 商品名称, 数量, 单价, 合计, 出库原因, 经办人 FROM 出库单 "
                                    "WHERE 单据编号 = ? ORDER BY id"_s,
                                    {t.no});
            while (q.next()) {
                issued << lineText(q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                                   Money::fromDb(q.value(3)), Money::fromDb(q.value(4)));
                issuedByItem[q.value(0).toString()] += q.value(2).toLongLong();
                const QString reason = q.value(5).toString();
                // A single row with a reason other than 出售 marks the trade as exchanged. From then
                // on the strict comparison of one row per line no longer applies and the sums per
                // goods item are compared instead.
                exchanged = exchanged || reason != u"出售"_s;
                if (!QStringList{u"出售"_s, u"退货"_s, u"换货"_s}.contains(reason)
                    || q.value(6).toString() != session.operatorName)
                    v << u"出库单 %1: 出库原因 '%2', 经办人 '%3'"_s.arg(t.no, reason, q.value(6).toString());
            }
            stockOutRows += issued.size();
            QMap<QString, qint64> linesByItem;
            for (const GoodsLine& l : m_lines.value(t.no))
                linesByItem[l.code] += l.quantity;
            // Goods returned completely have the sum zero here but no entry at all in linesByItem.
            // Without removing the zeros the two maps would differ although the books are right.
            issuedByItem.removeIf([](const auto& item) { return item.value() == 0; });
            // Without an exchange the rows must repeat the stored lines one for one and in the
            // same order. A second issue of the same goods gives six rows against three lines and
            // is caught here.
            if (!issued.isEmpty() && !exchanged && issued != stored)
                v << u"出库单 %1: expected one row per line [%2], actual [%3]"_s.arg(t.no, stored.join(u"; "_s),
                                                                                 issued.join(u"; "_s));
            if (exchanged && issuedByItem != linesByItem)
                v << u"出库单 %1: the rows of a goods item do not sum to its lines"_s.arg(t.no);
            // The flag and the rows must agree in both directions. A trade whose goods were all
            // returned still counts as shipped, because its stock-out rows stay and are only
            // balanced by negative ones.
            if (t.shipped != !issued.isEmpty())
                v << at + u"已经发货 %1 with %2 出库单 rows"_s.arg(int(t.shipped)).arg(issued.size());
            // No cost is expected before the goods have left. Afterwards it follows the lines now
            // on the trade, so it falls from 162 to 150 once B is returned and to zero when
            // nothing is left.
            const Money expectedCost = issued.isEmpty() ? Money() : cost;
            if (t.cost != expectedCost)
                v << at + u"交易费用 expected %1, actual %2"_s.arg(expectedCost.toString(), t.cost.toString());
            if (t.state == StateWaiting || t.state == StateCompleted) {
                // Checked from the waiting step on, where the profit is settled: 260 − (162 + 3 +
                // 13) = 82.
                const Money profit = t.received - (t.cost + t.otherCosts + t.postagePaid);
                if (t.profit != profit)
                    v << at + u"毛利 expected %1, actual %2"_s.arg(profit.toString(), t.profit.toString());
            }
        }
        // Rows that belong to no trade escape the loop above, since it asks for the lines of known
        // trades. Comparing the totals finds them.
        const int allLines = count(u"货品列表"_s, u"1 = 1"_s, {});
        if (allLines != lines)
            v << u"货品列表: %1 rows, %2 belong to trades"_s.arg(allLines).arg(lines);
        const int allStockOut = count(u"出库单"_s, u"1 = 1"_s, {});
        if (allStockOut != stockOutRows)
            v << u"出库单: %1 rows, %2 belong to trades"_s.arg(allStockOut).arg(stockOutRows);
    }

    // 库存: reserved = the lines of open trades not issued yet; on hand = the start − the stock-outs of
    // trades not cancelled.
    void checkStock(QStringList& v)
    {
        // Kept as a list so that it can follow the goods code in the bound values. Its three
        // states fill the three placeholders of the IN list, so the number of both must stay
        // equal.
        const QVariantList open{StateContact, StatePaymentShipping, StateWaiting};
        for (const Goods& g : ShopGoods) {
            QSqlQuery q = db().exec(u"SELECT 库存, 订货量, 警戒库存, 进货单价, 商品名称 FROM 库存 WHERE 商品编号 = ?"_s, {g.code});
            if (!q.next()) {
                v << u"库存 %1: row gone"_s.arg(g.code);
                continue;
            }
            // A trade holds its goods either as a reservation or as a stock-out, never as both.
            // That is why the state alone is not enough: a shipped trade moved back to 联系客户 is
            // open again, but its goods have already left. COALESCE turns the sum over no rows
            // into zero.
            const qint64 reserved
                = db().scalar(u"SELECT COALESCE(SUM(l.数量), 0) FROM 货品列表 l JOIN 交易 t ON t.交易编号 = l.交易编号 "
                              "WHERE l.商品编号 = ? AND t.交易状态 IN (?, ?, ?) "
                              "AND NOT EXISTS (SELECT 1 FROM 出库单 o WHERE o.单据编号 = t.交易编号)"_s,
                              QVariantList{g.code} + open)
                      .toLongLong();
            // Cancelled trades are left out because their stock-out rows stay in the table while
            // the goods return to the shelf. Returned goods have negative rows, so they lower the
            // sum by themselves: B issued once and returned gives 0, and 4 are on hand again.
            const qint64 out
                = db().scalar(u"SELECT COALESCE(SUM(o.数量), 0) FROM 出库单 o JOIN 交易 t ON t.交易编号 = o.单据编号 "
                              "WHERE o.商品编号 = ? AND t.交易状态 <> ?"_s,
                              {g.code, StateCancelled})
                      .toLongLong();
            if (q.value(1).toLongLong() != reserved)
                v << u"库存 %1: 订货量 expected %2, actual %3"_s.arg(g.code).arg(reserved).arg(q.value(1).toLongLong());
            if (q.value(0).toLongLong() != g.onHand - out)
                v << u"库存 %1: 库存 expected %2, actual %3"_s.arg(g.code).arg(g.onHand - out).arg(q.value(0).toLongLong());
            if (q.value(2).toLongLong() != g.warnLevel || Money::fromDb(q.value(3)) != g.price || q.value(4).toString() != g.name)
                v << u"库存 %1: 警戒库存, 进货单价 or 商品名称 changed"_s.arg(g.code);
        }
        // The loop looks only at the goods of the fixture, so the count is what finds an
        // additional stock row made by a service.
        const int rows = count(u"库存"_s, u"1 = 1"_s, {});
        if (rows != ShopGoods.size())
            v << u"库存: %1 rows, expected %2"_s.arg(rows).arg(ShopGoods.size());
    }

    // 银行帐 and 日常收支: one row per trade and kind, present exactly when the trade's amounts call for
    // it, with those amounts; each bank row's balance the running sum of its account.
    void checkMoney(QStringList& v)
    {
        // Count the ledger rows found under the references of the trades, for the comparison with
        // all rows that carry such a reference further down.
        int bankRows = 0;
        int cashRows = 0;
        for (const TradeRow& t : trades()) {
            // The references are the only link between a trade and its money rows. Income and
            // shipping costs have one each, and both must begin with 业务编号: for the totals after
            // the loop to agree.
            const QString ref = money::TradeRef(t.no);
            const QString shippingRef = money::ShippingRef(t.no);
            // False for a payment method that is not flagged and also for a trade that names no
            // known method, as the bystander trade does; neither may have a bank row.
            const bool bankAccount = db().exists(u"SELECT 1 FROM 汇款方式 WHERE 汇款方式 = ? AND 银行帐 = 1"_s, {t.paymentMethod});
            // Being marked as paid is not enough: a payment of zero must leave no income row.
            // Cancelling does not reverse the booking, so this is asked without looking at the
            // state.
            const bool income = t.paid && !t.received.isZero();
            const Money costs = t.postagePaid + t.otherCosts;

            QSqlQuery b = db().exec(u"SELECT 金额, 帐户, 往来对象 FROM 银行帐 WHERE 备注 = ? AND 类型 = '收'"_s, {ref});
            int n = 0;
            while (b.next()) {
                ++n;
                // A bank row must follow the amount, method and customer now on the trade. A
                // payment recorded again, 260 after 265, has to rewrite the old row, otherwise the
                // old amount shows up here.
                if (Money::fromDb(b.value(0)) != t.received || b.value(1).toString() != t.paymentMethod
                    || b.value(2).toString() != u"客户："_s + t.customer)
                    v << u"银行帐 %1: 金额 %2, 帐户 %3, 往来对象 %4; expected %5, %6, 客户：%7"_s.arg(
                             ref, Money::fromDb(b.value(0)).toString(), b.value(1).toString(), b.value(2).toString(),
                             t.received.toString(), t.paymentMethod, t.customer);
            }
            bankRows += n;
            // Counting the rows separately from comparing them catches what the loop cannot see: a
            // missing row, or a second one with the right contents.
            if (n != ((income && bankAccount) ? 1 : 0))
                v << u"银行帐 %1: %2 收 rows, paid %3, received %4"_s.arg(ref).arg(n).arg(int(t.paid)).arg(t.received.toString());

            // Checks the cash rows of one reference and type. Rows are counted and compared even
            // when none is expected, so a row that should not be there is reported and still
            // enters the total.
            const auto cash = [&](const QString& reference, const QString& type, const QString& item, Money amount,
                                  bool expected) {
                QSqlQuery c = db().exec(u"SELECT 金额, 项目 FROM 日常收支 WHERE 摘要 = ? AND 收支类型 = ?"_s, {reference, type});
                int k = 0;
                while (c.next()) {
                    ++k;
                    if (Money::fromDb(c.value(0)) != amount || c.value(1).toString() != item)
                        v << u"日常收支 %1 %2: 金额 %3, 项目 %4; expected %5, %6"_s.arg(
                                 reference, type, Money::fromDb(c.value(0)).toString(), c.value(1).toString(),
                                 amount.toString(), item);
                }
                cashRows += k;
                if (k != (expected ? 1 : 0))
                    v << u"日常收支 %1 %2: %3 rows, expected %4"_s.arg(reference, type).arg(k).arg(expected ? 1 : 0);
            };
            cash(ref, u"收"_s, money::ItemGoodsSold, t.received, income);
            // An expense row is due only once the goods are shipped and if something was spent. A
            // shipping without postage or other costs must not leave a row of zero.
            cash(shippingRef, u"支"_s, money::ItemShipping, costs, t.shipped && !costs.isZero());
        }
        // No row of a trade besides those: nothing booked twice under another kind.
        const int tradeBank = count(u"银行帐"_s, u"备注 LIKE '业务编号:%'"_s, {});
        // Goes over the whole table by the prefix of the reference, so it also finds a trade row
        // of type 支, or one for a trade number that does not exist, which the loop did not ask
        // for.
        if (tradeBank != bankRows)
            v << u"银行帐: %1 rows carry a trade reference, %2 expected"_s.arg(tradeBank).arg(bankRows);
        const int tradeCash = count(u"日常收支"_s, u"摘要 LIKE '业务编号:%'"_s, {});
        if (tradeCash != cashRows)
            v << u"日常收支: %1 rows carry a trade reference, %2 expected"_s.arg(tradeCash).arg(cashRows);
        const int otherBank = count(u"银行帐"_s, u"备注 NOT LIKE '业务编号:%'"_s, {});
        // The two are the opening row and the transfer of the 20th entered by the Shop
        // constructor.
        if (otherBank != 2)
            v << u"银行帐: %1 rows of the ledger's own, expected 2"_s.arg(otherBank);

        // One running sum per account, beginning at zero. With a payment of 265 on the 18th the
        // balances must be 500, 765 and 665: the last row was entered before the payment and has
        // to be recalculated when the payment slips in ahead of it.
        QMap<QString, Money> running;
        QSqlQuery q = db().exec(u"SELECT id, 帐户, 类型, 金额, 当前结余 FROM 银行帐 ORDER BY 业务日期, id"_s);
        while (q.next()) {
            Money& balance = running[q.value(1).toString()];
            const Money amount = Money::fromDb(q.value(3));
            // 收 adds, and any other type is taken as money going out.
            balance += q.value(2).toString() == u"收"_s ? amount : -amount;
            if (Money::fromDb(q.value(4)) != balance)
                v << u"银行帐 id %1: 当前结余 expected %2, actual %3"_s.arg(q.value(0).toString(), balance.toString(),
                                                                             Money::fromDb(q.value(4)).toString());
        }
    }

    // 客户 and 回访: each completed trade converted into points once and given one planned visit.
    void checkCustomersAndVisits(QStringList& v)
    {
        // Must equal the 购物金额 set in the Shop constructor, since the expected points are worked
        // out from it.
        const Money rate = m("100");
        QMap<QString, Money> completedAmounts;
        int completed = 0;
        for (const TradeRow& t : trades()) {
            if (!db().exists(u"SELECT 1 FROM 客户 WHERE 网名 = ?"_s, {t.customer}))
                v << u"客户 %1 of %2 missing"_s.arg(t.customer, t.no);
            // A visit and points come with the completion step, once.
            const bool done = (t.state == StateCompleted && !forced.contains(t.no)) || completedByStep.contains(t.no);
            if (done) {
                ++completed;
                // The amount received counts, not the amount due: a trade of 265 that brought in
                // 260 adds 260 to the customer's purchases.
                completedAmounts[t.customer] += t.received;
            }
            QSqlQuery q = db().exec(u"SELECT 网名, 姓名, 业务名称, 业务发生时间, 业务结束时间, 当前状态 FROM 回访 "
                                    "WHERE 业务编号 = ?"_s,
                                    {t.no});
            int n = 0;
            while (q.next()) {
                ++n;
                const QStringList got{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                      q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
                // The visit carries the completion date twice, as start and as end of the
                // business, because both columns are compared with the one date of the trade.
                const QStringList want{t.customer, t.customerName, VisitBusinessMailOrder, t.completedOn, t.completedOn,
                                       VisitPlanned};
                // For a forced trade the contents are not compared, because its completion date
                // may have changed since the visit was made. The number of its visits is still
                // checked below.
                if (got != want && !forced.contains(t.no))
                    v << u"回访 %1: [%2], expected [%3]"_s.arg(t.no, got.join(u", "_s), want.join(u", "_s));
            }
            if (n != (done ? 1 : 0))
                v << u"回访 %1: %2 rows in state %3"_s.arg(t.no).arg(n).arg(t.state);
        }
        // Finds visits whose trade number matches no trade, which the loop above does not read.
        const int visits = count(u"回访"_s, u"1 = 1"_s, {});
        if (visits != completed)
            v << u"回访: %1 rows for %2 completed trades"_s.arg(visits).arg(completed);

        QSqlQuery q = db().exec(u"SELECT 网名, 积分, 交易额, 已换算金额 FROM 客户"_s);
        while (q.next()) {
            const QString name = q.value(0).toString();
            // A customer who is not in the map, such as 路人, starts from zero in all three figures.
            const CustomerStart start = m_customerStart.value(name);
            // Conversions one after another add up to one conversion of everything (the remainder carries).
            const Money purchases = start.purchases + completedAmounts.value(name);
            // Integer division keeps whole points only, and the scale of the raw values cancels
            // out. With 250 + 260 bought and 200 converted it is 310 / 100 = 3. The converted
            // amount then rises by 300 to 500, so 10 stay for later.
            const qint64 gained = (purchases - start.converted).raw() / rate.raw();
            const QString want = u"%1|%2|%3"_s.arg(start.points + gained)
                                     .arg(purchases.toString(), (start.converted + rate.times(gained)).toString());
            const QString got = u"%1|%2|%3"_s.arg(q.value(1).toLongLong())
                                    .arg(Money::fromDb(q.value(2)).toString(), Money::fromDb(q.value(3)).toString());
            if (got != want)
                v << u"客户 %1: 积分|交易额|已换算金额 expected %2, actual %3"_s.arg(name, want, got);
        }
    }

    // The lines each trade should have, by trade number. registerTrade fills it and setLines
    // replaces an entry after an exchange; the checks take a trade without an entry as one without
    // goods.
    QMap<QString, QList<GoodsLine>> m_lines;
    QMap<QString, CustomerStart> m_customerStart;
};

QStringList Sorted(QStringList tables)
{
    tables.sort();
    return tables;
}

// Returns the message of the refusal so that tests can compare it with the exact text. Exceptions
// other than AppError pass through and are not mistaken for a refusal.
template <typename F>
QString refusalOf(F&& operation)
{
    try {
        operation();
    } catch (const AppError& e) {
        return e.message();
    }
    return u"(not refused)"_s;
}

// Every step operation on a trade in a final state: each must find the trade moved on.
QStringList NotRefusedOnFinal(Shop& shop, const QString& no)
{
    // The operations are wrapped in functions so that they run inside the try below, including the
    // read that builds the payment. CancelOpenTrade appears twice, once for each step from which a
    // user could still be looking at an old view of the trade.
    const QList<std::pair<QString, std::function<void()>>> operations{
        {u"MoveToPaymentStep"_s, [&] { MoveToPaymentStep(shop.db(), shop.session, no); }},
        {u"CancelOpenTrade 联系客户"_s, [&] { CancelOpenTrade(shop.db(), shop.session, no, StateContact); }},
        {u"RecordPayment"_s, [&] { RecordPayment(shop.db(), shop.session, shop.payment(no, "265")); }},
        {u"RecordShipping"_s, [&] { RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3")); }},
        {u"MoveToWaiting"_s, [&] { MoveToWaiting(shop.db(), shop.session, no); }},
        {u"MoveBackToContact"_s, [&] { MoveBackToContact(shop.db(), shop.session, no); }},
        {u"CancelOpenTrade 收款发货"_s, [&] { CancelOpenTrade(shop.db(), shop.session, no, StatePaymentShipping); }},
        {u"CompleteTrade"_s, [&] { CompleteTrade(shop.db(), shop.session, no); }},
        {u"ReturnToPaymentShipping"_s, [&] { ReturnToPaymentShipping(shop.db(), shop.session, no); }},
        {u"CancelWaitingTrade"_s, [&] { CancelWaitingTrade(shop.db(), shop.session, no); }},
    };
    QStringList notRefused;
    for (const auto& [name, operation] : operations) {
        // Only StateMoved is the right answer. A different AppError is listed with its message, as
        // it means that the operation stumbled over something else before noticing that the trade
        // is finished.
        try {
            operation();
            notRefused << name;
        } catch (const StateMoved&) {
        } catch (const AppError& e) {
            notRefused << name + u": "_s + e.message();
        }
    }
    return notRefused;
}

} // namespace

// The books after a step, with the step named in the failure.
#define CHECK_BOOKS(shop, step)                                                                           \
    do {                                                                                                  \
        const QStringList broken_ = (shop).violations();                                                  \
        QVERIFY2(broken_.isEmpty(), qPrintable(QStringLiteral(step) + u": "_s + broken_.join(u"\n  "_s))); \
    } while (false)

// Each test builds its own Shop, so nothing carries over from one to the next. CHECK_BOOKS uses
// QVERIFY2, which leaves the function it stands in when it fails; it therefore belongs in the test
// functions themselves and not in helpers that return to them.
class TestLifecycleInvariants : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One trade is taken through all steps, with payment and shipping confirmed a second time. A
    // snapshot is taken before a step so that the list of changed tables shows what that step
    // wrote and nothing else.
    void registrationToCompletion()
    {
        Shop shop;
        CHECK_BOOKS(shop, "fixture");
        // The reservations come from the bystander trade, A 1 and B 2. They have to survive
        // whatever happens to the other trade.
        QCOMPARE(shop.stock(), u"A:10/1 B:4/2"_s);

        TableRows before = shop.snapshot();
        const QString no = shop.registerTrade(Regular, TradeLines());
        CHECK_BOOKS(shop, "registered");
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"库存"_s, u"货品列表"_s}));
        QCOMPARE(shop.state(no), StateContact);
        // The reservations add up with those of the bystander: A 1 + 5 and B 2 + 1. The stock on
        // hand does not move before the shipping.
        QCOMPARE(shop.stock(), u"A:10/6 B:4/3"_s);

        before = shop.snapshot();
        MoveToPaymentStep(shop.db(), shop.session, no);
        CHECK_BOOKS(shop, "to 收款发货");
        // Moving to the next step may write to the trade alone; stock and money stay as they are.
        QCOMPARE(shop.changedSince(before), QStringList{u"交易"_s});
        QCOMPARE(shop.state(no), StatePaymentShipping);

        // Paid on the 18th: the bank row goes in before the row of the 20th, whose balance follows.
        shop.clock.set(day(18));
        before = shop.snapshot();
        RecordPayment(shop.db(), shop.session, shop.payment(no, "265"));
        CHECK_BOOKS(shop, "paid");
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"日常收支"_s, u"银行帐"_s}));
        QCOMPARE(shop.balances(), u"500|765|665"_s);

        shop.clock.set(day(19));
        before = shop.snapshot();
        const StockOutResult issued = RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3"));
        CHECK_BOOKS(shop, "shipped");
        QVERIFY(issued.issued);
        // 5 × 30 for A and 1 × 12 for B, at purchase prices and not at the selling prices of the
        // lines.
        QCOMPARE(issued.cost, m("162"));
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"出库单"_s, u"出库成本"_s, u"日常收支"_s, u"库存"_s}));
        // The shipping turns the reservation into a stock-out: A goes from 10/6 to 5/1 and B from
        // 4/3 to 3/2. What stays reserved belongs to the bystander.
        QCOMPARE(shop.stock(), u"A:5/1 B:3/2"_s);

        // Confirmed again with other amounts: the rows are rewritten, the goods do not leave twice.
        before = shop.snapshot();
        RecordPayment(shop.db(), shop.session, shop.payment(no, "260"));
        CHECK_BOOKS(shop, "paid again");
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"日常收支"_s, u"银行帐"_s}));
        // The rewritten bank row lowers its own balance and the one after it by 5.
        QCOMPARE(shop.balances(), u"500|760|660"_s);

        before = shop.snapshot();
        // issued is false because the goods left with the first shipping. The new postage of 13
        // still has to reach the trade and its expense row.
        QVERIFY(!RecordShipping(shop.db(), shop.session, Shop::shipping(no, "13", "3")).issued);
        CHECK_BOOKS(shop, "shipped again");
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"日常收支"_s}));
        QCOMPARE(shop.stock(), u"A:5/1 B:3/2"_s);

        before = shop.snapshot();
        const GrossProfit profit = MoveToWaiting(shop.db(), shop.session, no);
        CHECK_BOOKS(shop, "to 等待完成");
        QCOMPARE(profit.text, u"82(毛利)=260(实际收款)-162(货品成本)-13(实际邮资)-3(其它开销)"_s);
        QCOMPARE(shop.changedSince(before), QStringList{u"交易"_s});

        shop.clock.set(day(21));
        before = shop.snapshot();
        const CompletionResult done = CompleteTrade(shop.db(), shop.session, no);
        CHECK_BOOKS(shop, "completed");
        QVERIFY(done.visitAdded);
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"交易积分"_s, u"回访"_s, u"客户"_s}));
        // 250 + 260 − 200 = 310 unconverted: 3 points, 10 carried over.
        QCOMPARE(shop.customer(Regular), u"5|510|500"_s);

        // A second completion finds the trade finished; so does every other step.
        before = shop.snapshot();
        // Checked once for the exact exception, and then together with the other steps. The
        // snapshot shows that none of the refused calls left a partial write behind.
        QVERIFY_THROWS_EXCEPTION(StateMoved, CompleteTrade(shop.db(), shop.session, no));
        QCOMPARE(NotRefusedOnFinal(shop, no), QStringList{});
        QCOMPARE(shop.changedSince(before), QStringList{});
        CHECK_BOOKS(shop, "completed twice");
        QCOMPARE(shop.msg.texts(), QStringList{});
    }

    void cancelAtEveryStep_data()
    {
        // Up to 3 the steps build on each other, while 4 and 5 are two separate ways on from a
        // shipped trade. The three kept columns count rows that must still be there after the
        // cancellation.
        QTest::addColumn<int>("reached"); // 0 contact, 1 收款发货, 2 paid, 3 shipped, 4 back in contact, 5 waiting
        QTest::addColumn<QString>("stockBefore");
        QTest::addColumn<int>("stockOutKept");
        QTest::addColumn<int>("bankKept");
        QTest::addColumn<int>("cashKept");

        QTest::newRow("in 联系客户") << 0 << u"A:10/6 B:4/3"_s << 0 << 0 << 0;
        QTest::newRow("in 收款发货, not paid") << 1 << u"A:10/6 B:4/3"_s << 0 << 0 << 0;
        // Cancelling does not undo the payment: its bank row and its income row stay in the books.
        QTest::newRow("paid") << 2 << u"A:10/6 B:4/3"_s << 0 << 1 << 1;
        // Three stock-out rows, one per goods line, although there are only two goods items. The
        // second cash row is the shipping expense.
        QTest::newRow("shipped") << 3 << u"A:5/1 B:3/2"_s << 3 << 1 << 2;
        QTest::newRow("shipped, back in 联系客户") << 4 << u"A:5/1 B:3/2"_s << 3 << 1 << 2;
        QTest::newRow("in 等待完成") << 5 << u"A:5/1 B:3/2"_s << 3 << 1 << 2;
    }

    void cancelAtEveryStep()
    {
        QFETCH(int, reached);
        QFETCH(QString, stockBefore);
        QFETCH(int, stockOutKept);
        QFETCH(int, bankKept);
        QFETCH(int, cashKept);

        Shop shop;
        const QString no = shop.registerTrade(Regular, TradeLines());
        CHECK_BOOKS(shop, "registered");
        if (reached >= 1) {
            MoveToPaymentStep(shop.db(), shop.session, no);
            CHECK_BOOKS(shop, "to 收款发货");
        }
        if (reached >= 2) {
            RecordPayment(shop.db(), shop.session, shop.payment(no, "265"));
            CHECK_BOOKS(shop, "paid");
        }
        if (reached >= 3) {
            RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3"));
            CHECK_BOOKS(shop, "shipped");
        }
        // Compared with == and not >=, because a trade cannot be back in 联系客户 and in 等待完成 in the
        // same walk.
        if (reached == 4) {
            MoveBackToContact(shop.db(), shop.session, no);
            CHECK_BOOKS(shop, "back to 联系客户");
        }
        if (reached == 5) {
            MoveToWaiting(shop.db(), shop.session, no);
            CHECK_BOOKS(shop, "to 等待完成");
        }
        QCOMPARE(shop.stock(), stockBefore);

        const QString shown = shop.state(no);
        TableRows before = shop.snapshot();
        // A waiting trade has its own cancel operation. For the open steps the state is passed
        // along, as the one the user has on the screen.
        if (shown == StateWaiting)
            CancelWaitingTrade(shop.db(), shop.session, no);
        else
            CancelOpenTrade(shop.db(), shop.session, no, shown);
        CHECK_BOOKS(shop, "cancelled");
        QCOMPARE(shop.state(no), StateCancelled);
        // Everything the trade held goes back, whichever way it is held; the bystander keeps its own.
        QCOMPARE(shop.stock(), u"A:10/1 B:4/2"_s);
        // The stock-out and money tables are missing from this list on purpose: a cancellation
        // gives the goods back in 库存 but does not touch the rows that record what happened.
        // checkStock leaves out cancelled trades for the same reason.
        QCOMPARE(shop.changedSince(before), Sorted({u"交易"_s, u"库存"_s}));
        QCOMPARE(shop.count(u"出库单"_s, u"单据编号 = ?"_s, {no}), stockOutKept);
        QCOMPARE(shop.count(u"银行帐"_s, u"备注 = ?"_s, {money::TradeRef(no)}), bankKept);
        QCOMPARE(shop.count(u"日常收支"_s, u"摘要 IN (?, ?)"_s, {money::TradeRef(no), money::ShippingRef(no)}), cashKept);

        before = shop.snapshot();
        QCOMPARE(NotRefusedOnFinal(shop, no), QStringList{});
        QCOMPARE(shop.changedSince(before), QStringList{});
        CHECK_BOOKS(shop, "cancelled twice");
        QCOMPARE(shop.msg.texts(), QStringList{});
    }

    // A trade waiting for completion: its goods exchanged (with a payment on top and costs), then all
    // returned, then completed; the books hold after each.
    void exchangeAndReturn()
    {
        Shop shop;
        const QString no = shop.registerTrade(Regular, TradeLines());
        MoveToPaymentStep(shop.db(), shop.session, no);
        RecordPayment(shop.db(), shop.session, shop.payment(no, "265"));
        RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3"));
        MoveToWaiting(shop.db(), shop.session, no);
        CHECK_BOOKS(shop, "to 等待完成");
        QCOMPARE(shop.stock(), u"A:5/1 B:3/2"_s);

        // 手套 goes back, the 围巾 lines stay; the customer pays 5 more, the exchange costs 2.
        const QList<GoodsLine> kept = TradeLines().mid(0, 2);
        // The expectation has to change before the next CHECK_BOOKS, otherwise the checker would
        // still ask for the line of B.
        shop.setLines(no, kept);
        TableRows before = shop.snapshot();
        sales::SaveExchange(shop.db(), shop.session, {no, kept, m("5"), m("2")});
        CHECK_BOOKS(shop, "exchanged");
        // Only B moves, from 3 back to 4. The lines of A are kept, so they must not be issued
        // again or returned and booked a second time.
        QCOMPARE(shop.stock(), u"A:5/1 B:4/2"_s);
        QCOMPARE(shop.changedSince(before),
                 Sorted({u"交易"_s, u"出库单"_s, u"出库成本"_s, u"库存"_s, u"货品列表"_s, u"日常收支"_s, u"银行帐"_s}));

        // With no lines left the checker expects a goods total and a cost of zero, and stock-out
        // rows that cancel each other out for both goods.
        shop.setLines(no, {});
        sales::SaveExchange(shop.db(), shop.session, {no, {}, {}, {}});
        CHECK_BOOKS(shop, "everything returned");
        QCOMPARE(shop.stock(), u"A:10/1 B:4/2"_s);

        // A trade without goods can still be completed. What was received counts towards the
        // customer's purchases, and the visit is planned as usual.
        CompleteTrade(shop.db(), shop.session, no);
        CHECK_BOOKS(shop, "completed");
        QCOMPARE(shop.msg.texts(), QStringList{});
    }

    // The search's forced completion and cancellation from every state a trade can be in.
    void forcedFromEveryState_data()
    {
        // Numbered like the steps of cancelAtEveryStep as far as they are shared. From 3 on the
        // walk includes payment and shipping together.
        QTest::addColumn<int>("reached"); // 0 contact, 1 收款发货, 3 shipped, 5 waiting, 6 completed, 7 reopened
        QTest::addColumn<bool>("complete"); // else cancel
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stockAfter");
        // An empty refusal means that the operation has to go through.
        const QString none;
        for (const bool complete : {true, false}) {
            const char* what = complete ? "complete" : "cancel";
            // The end is the same wherever the trade starts. Completing from 联系客户 has to issue the
            // goods itself, while completing a shipped trade must not issue them again; cancelling
            // gives back what was reserved or issued.
            const QString done = complete ? u"A:5/1 B:3/2"_s : u"A:10/1 B:4/2"_s;
            QTest::addRow("%s from 联系客户", what) << 0 << complete << none << done;
            QTest::addRow("%s from 收款发货", what) << 1 << complete << none << done;
            QTest::addRow("%s when shipped", what) << 3 << complete << none << done;
            QTest::addRow("%s from 等待完成", what) << 5 << complete << none << done;
            QTest::addRow("%s, reopened after completion", what) << 7 << complete << none << done;
        }
        // The one case that must be refused: the goods stay issued and the trade stays completed.
        QTest::newRow("cancel a completed trade") << 6 << false << CompletedCannotCancelText << u"A:5/1 B:3/2"_s;
    }

    void forcedFromEveryState()
    {
        QFETCH(int, reached);
        QFETCH(bool, complete);
        QFETCH(QString, refusal);
        QFETCH(QString, stockAfter);

        Shop shop;
        const QString no = shop.registerTrade(Regular, TradeLines());
        // Entered before the first step, so the checks on completion date and flags are relaxed
        // for the whole walk. Lines, stock, money, cost and profit are still checked in full.
        shop.forced.insert(no);
        if (reached >= 1)
            MoveToPaymentStep(shop.db(), shop.session, no);
        if (reached >= 3) {
            RecordPayment(shop.db(), shop.session, shop.payment(no, "265"));
            RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3"));
        }
        if (reached >= 5)
            MoveToWaiting(shop.db(), shop.session, no);
        // Also reached on the way to 7, since a trade must be completed before it can be reopened.
        // Noting the completion keeps its visit and points expected when the state changes later.
        if (reached >= 6) {
            CompleteTrade(shop.db(), shop.session, no);
            shop.completedByStep.insert(no);
        }
        // Reopens the completed trade in 收款发货. Its goods have already left, so neither of the two
        // operations that follow may treat them as reserved.
        if (reached == 7)
            ForceTradeState(shop.db(), shop.session, no, StateCompleted, StatePaymentShipping);
        CHECK_BOOKS(shop, "before");

        // The state is read just before the call and passed along as the one the user saw, so the
        // operation finds the trade where it expects it.
        const QString shown = shop.state(no);
        const TableRows before = shop.snapshot();
        const QString error = refusalOf([&] {
            if (complete)
                ForceCompleteTrade(shop.db(), shop.session, no, shown);
            else
                ForceCancelTrade(shop.db(), shop.session, no, shown);
        });
        // A refusal must come with the exact text and leave all compared tables as they were.
        // Otherwise the trade has to be in the target state.
        if (!refusal.isEmpty()) {
            QCOMPARE(error, refusal);
            QCOMPARE(shop.changedSince(before), QStringList{});
        } else {
            QCOMPARE(error, u"(not refused)"_s);
            QCOMPARE(shop.state(no), complete ? StateCompleted : StateCancelled);
        }
        CHECK_BOOKS(shop, "after");
        QCOMPARE(shop.stock(), stockAfter);
        QCOMPARE(shop.msg.texts(), QStringList{});
    }

    void shortStockRefusesTheShipping()
    {
        Shop shop;
        // 6 + 5 of 围巾 against 10 on hand: each line alone would fit, the trade does not.
        const QString no = shop.registerTrade(Regular, {line(u"A"_s, u"围巾"_s, 6, "50", "1", "300"),
                                                        line(u"A"_s, u"围巾"_s, 5, "50", "1", "250")});
        MoveToPaymentStep(shop.db(), shop.session, no);
        RecordPayment(shop.db(), shop.session, shop.payment(no, "560"));
        CHECK_BOOKS(shop, "paid");
        // The registration itself is not limited by the stock: 11 pieces are reserved on top of
        // the bystander's 1, with 10 on hand.
        QCOMPARE(shop.stock(), u"A:10/12 B:4/2"_s);

        TableRows before = shop.snapshot();
        QCOMPARE(refusalOf([&] { RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3")); }),
                 u"围巾:该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，可以在系统设置中设置“允许负库存。”"_s);
        // Nothing may remain of the first line, which would have fitted: the shipping is undone as
        // a whole and the flag of the trade stays unset.
        QCOMPARE(shop.changedSince(before), QStringList{});
        QVERIFY(!ReadPaymentShipping(shop.db(), no)->shipped);
        CHECK_BOOKS(shop, "shipping refused");

        // Not shipped, so not ready for completion.
        QCOMPARE(refusalOf([&] { MoveToWaiting(shop.db(), shop.session, no); }), NotReadyText(u"王五"_s));
        // Compared with the same snapshot as before, so it covers both refusals in a row.
        QCOMPARE(shop.changedSince(before), QStringList{});

        // With negative stock allowed the same shipping goes through, below zero.
        shop.db().exec(u"UPDATE 基本信息 SET 允许负库存 = 1"_s);
        QVERIFY(RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3")).issued);
        CHECK_BOOKS(shop, "shipped below zero");
        // 10 − 11 = −1 on hand, and the reservation is back to the bystander's 1.
        QCOMPARE(shop.stock(), u"A:-1/1 B:4/2"_s);
    }

    // The checker itself: a completed walk with one book broken behind the services' back.
    void checkerNoticesBrokenBooks_data()
    {
        QTest::addColumn<QString>("breakIt");
        // A piece of the message the checker must give. The texts are written out here, so
        // rewording a message in the check methods calls for a change in these rows too.
        QTest::addColumn<QString>("noticed");
        QTest::newRow("reservation") << u"UPDATE 库存 SET 订货量 = 订货量 + 1 WHERE 商品编号 = 'A'"_s << u"库存 A: 订货量"_s;
        QTest::newRow("stock on hand") << u"UPDATE 库存 SET 库存 = 库存 - 1 WHERE 商品编号 = 'B'"_s << u"库存 B: 库存"_s;
        // Doubles the whole table, which at this point holds the rows of the completed trade
        // alone, as the bystander has not been shipped.
        QTest::newRow("second stock-out") << u"INSERT INTO 出库单 (单据编号, 出库原因, 经办人, 商品编号, 商品名称, 数量, 单价, 合计) "
                                              "SELECT 单据编号, 出库原因, 经办人, 商品编号, 商品名称, 数量, 单价, 合计 FROM 出库单"_s
                                           << u"one row per line"_s;
        // Copies the payment row and leaves the ledger's own rows alone, so the doubled reference
        // is what has to be noticed.
        QTest::newRow("second bank row") << u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余, 往来对象, 备注) "
                                            "SELECT 业务日期, 帐户, 类型, 金额, 当前结余, 往来对象, 备注 FROM 银行帐 "
                                            "WHERE 备注 LIKE '业务编号:%'"_s
                                         << u"2 收 rows"_s;
        // Shifts a stored balance while the amounts stay right, which only adding up the ledger
        // can reveal.
        QTest::newRow("stale balance") << u"UPDATE 银行帐 SET 当前结余 = 当前结余 + 1 WHERE 业务日期 = '2005-03-20'"_s
                                       << u"当前结余 expected"_s;
        QTest::newRow("expense lost") << u"DELETE FROM 日常收支 WHERE 收支类型 = '支'"_s << u"0 rows, expected 1"_s;
        QTest::newRow("second visit") << u"INSERT INTO 回访 (网名, 姓名, 业务编号, 业务名称, 业务发生时间, 业务结束时间, 当前状态) "
                                         "SELECT 网名, 姓名, 业务编号, 业务名称, 业务发生时间, 业务结束时间, 当前状态 FROM 回访"_s
                                      << u"2 rows in state 交易完成"_s;
        // Points and converted amount rise together, as they would in a second conversion, so the
        // row looks plausible in itself. It shows only against the purchases, which allow 5 points
        // and not 8.
        QTest::newRow("points twice") << u"UPDATE 客户 SET 积分 = 积分 + 3, 已换算金额 = 已换算金额 + 3000000"_s
                                      << u"客户 老王"_s;
    }

    void checkerNoticesBrokenBooks()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, noticed);
        Shop shop;
        const QString no = shop.registerTrade(Regular, TradeLines());
        MoveToPaymentStep(shop.db(), shop.session, no);
        RecordPayment(shop.db(), shop.session, shop.payment(no, "265"));
        RecordShipping(shop.db(), shop.session, Shop::shipping(no, "12", "3"));
        MoveToWaiting(shop.db(), shop.session, no);
        CompleteTrade(shop.db(), shop.session, no);
        // The books must hold before they are broken; otherwise the message looked for could stem
        // from the walk and prove nothing about the checker.
        CHECK_BOOKS(shop, "completed");

        shop.db().exec(breakIt);
        // One break can upset several books, so the test looks for the expected piece within all
        // messages and does not demand that it is the only one.
        const QString found = shop.violations().join(u'\n');
        QVERIFY2(found.contains(noticed), qPrintable(found));
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QUORVEL_TEST(lifecycleinvariants, TestLifecycleInvariants)
#include "tst_lifecycleinvariants.moc"
