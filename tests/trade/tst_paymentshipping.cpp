// The payment and shipping step: the rows every confirmation writes, rewrites and removes, the
// stock-out with its gross profit, the notices, the moves on and back, and nothing half written.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeLifecycle.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// The default trade number of the helpers below. It is also a prefix of JY-240320-10, which
// neighbourNumbersKeepTheirRows relies on.
const QString No = u"JY-240320-1"_s;

// The parse result is dereferenced unchecked, so the text must be a valid amount. It is written as
// a literal in each test.
Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// The listed columns of the rows that match, in row order, joined by '|'; currency in its general form.
QStringList rows(Db& db, const QString& table, const QStringList& columns, const QString& where = u"1 = 1"_s,
                 const QVariantList& params = {})
{
    // The schema entry supplies the column types that decide how a cell is printed. The table must
    // be known to the schema, because t is used without a null check.
    const schema::Table* t = schema::FindTable(table);
    // Table, columns and condition are spliced into the SQL as text, and only the values for '?'
    // are bound through params. Sorting by the key column makes the row order fixed, so whole
    // lists can be compared.
    QSqlQuery q = db.exec(u"SELECT %1 FROM %2 WHERE %3 ORDER BY %4"_s.arg(columns.join(u", "_s), table, where, KeyColumn(table)),
                          params);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            // A column the schema doesn't know gives null and is printed as it comes. Currency is
            // stored as a scaled integer and goes through Money, so a stored 5000000 prints as
            // 500.
            const schema::Column* c = t->column(columns[i]);
            cells << (c && c->type == schema::ColType::Currency ? Money::fromDb(q.value(i)).toString()
                                                                  : q.value(i).toString());
        }
        out << cells.join(u'|');
    }
    return out;
}

// The column order here fixes the field order in the expected strings. The id is included on
// purpose: it shows whether a second confirmation rewrote the row in place or replaced it with a
// new one.
const QStringList BankColumns{u"id"_s, u"帐户"_s, u"业务日期"_s, u"类型"_s, u"金额"_s, u"当前结余"_s, u"往来对象"_s, u"备注"_s};
const QStringList CashColumns{u"id"_s, u"日期"_s, u"收支类型"_s, u"金额"_s, u"摘要"_s, u"项目"_s};
const QStringList StockOutColumns{u"单据编号"_s, u"经办人"_s, u"填单时间"_s, u"出库原因"_s, u"商品编号"_s, u"商品名称"_s,
                                  u"所属类别"_s, u"规格"_s, u"单位"_s, u"数量"_s, u"单价"_s, u"合计"_s, u"备注"_s};
const QStringList PaymentColumns{u"货款合计"_s, u"应收邮资"_s, u"最后成交价"_s, u"实际收费"_s, u"接受汇款方式"_s,
                                 u"收到货款时间"_s, u"收到货款"_s, u"备注"_s};
const QStringList ShippingColumns{u"实际邮资"_s, u"其他费用"_s, u"发货时间"_s, u"发货方式"_s, u"邮寄包裹编号"_s,
                                  u"备注"_s, u"已经发货"_s, u"交易费用"_s, u"毛利"_s, u"毛利计算"_s};

QStringList bank(Db& db) { return rows(db, u"银行帐"_s, BankColumns); }
QStringList cash(Db& db) { return rows(db, u"日常收支"_s, CashColumns); }
// Returns an empty string when no trade has that number, because value(0) on an empty list gives a
// default QString.
QString tradeCols(Db& db, const QStringList& columns, const QString& no = No)
{
    return rows(db, u"交易"_s, columns, u"交易编号 = ?"_s, {no}).value(0);
}
QStringList stockRows(Db& db) { return rows(db, u"库存"_s, {u"商品编号"_s, u"库存"_s, u"订货量"_s}); }

// The tables a step-3 operation may touch.
const QStringList Touched{u"交易"_s, u"货品列表"_s, u"库存"_s, u"出库单"_s, u"银行帐"_s, u"日常收支"_s};

void addTrade(Db& db, const QString& no, const QString& state = StatePaymentShipping, const QString& customer = u"buyer1"_s)
{
    // Inserted directly, so a test can start in whatever state it needs without walking through
    // the earlier steps. 联系情况 starts empty, which lets the notices test compare the whole log
    // text. The amounts agree with addLines: 110 for goods plus 10 postage is 120.
    db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 所在店铺, 交易状态, 货款合计, 应收邮资, 最后成交价, 联系情况) "
            "VALUES (?, ?, '张三', '小店', ?, ?, ?, ?, '')"_s,
            {no, customer, state, m("110").toDb(), m("10").toDb(), m("120").toDb()});
}

// Two goods items; the lines' goods cost at the moving-average prices is 25 × 2 + 20 × 1 = 70.
void addLines(Db& db, const QString& no, qint64 onHandA = 10)
{
    // Line A is 50 × 0.9 × 2 = 90 and line B is 20 × 1 × 1 = 20, together the 110 of the trade.
    // The list price and the discounted total differ for A, so a mix-up of the two would show in
    // the stock-out rows.
    db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) VALUES "
            "(?, 'A', '围巾', 'L', '条', ?, 2, ?, ?), (?, 'B', '手套', '', '双', ?, 1, ?, ?)"_s,
            {no, m("50").toDb(), m("0.9").toDb(), m("90").toDb(), no, m("20").toDb(), m("1").toDb(), m("20").toDb()});
    // The ordered quantities 2 and 1 equal the quantities sold, so a correct stock-out brings both
    // to 0. The purchase prices 25 and 20 are the source of the goods cost.
    db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 订货量, 进货单价) VALUES "
            "('A', '围巾', '服饰', ?, 2, ?), ('B', '手套', '服饰', 5, 1, ?)"_s,
            {onHandA, m("25").toDb(), m("20").toDb()});
}

// Both booking flags default to true, so a test that expects no rows in a book must either switch
// the flag off or pay 0.
Payment payment(Money received, const QString& method = u"工行"_s, bool toBank = true, bool toCash = true,
                const QString& no = No)
{
    Payment p;
    p.tradeNo = no;
    p.goodsTotal = m("110");
    p.postageDue = m("10");
    p.amountDue = m("120");
    p.amountReceived = received;
    p.paymentMethod = method;
    // Two days before the fixture's clock. The trade keeps this entered date, while the rows in
    // the books carry the clock's date, so the tests can tell the two apart.
    p.paymentDate = QDate(2024, 3, 18);
    p.remarks = u"已到账"_s;
    p.toBank = toBank;
    p.toCashBook = toCash;
    return p;
}

Shipping shipping(Money postage, Money other, bool toCash = true, const QString& no = No)
{
    Shipping s;
    s.tradeNo = no;
    s.postagePaid = postage;
    s.otherCosts = other;
    // Again different from the clock's 20 March: it belongs in 发货时间 on the trade, not in the
    // expense or stock-out rows.
    s.shipDate = QDate(2024, 3, 19);
    s.remarks = u"易碎"_s;
    s.shippingMethod = u"快递"_s;
    s.parcelNo = u"P123"_s;
    s.toCashBook = toCash;
    return s;
}

// Gives the AppError text, or an empty string when the operation went through, so a test can
// compare with QString() to demand success. Exceptions of other types pass on to the caller.
template <typename F>
QString refusal(F&& operation)
{
    try {
        operation();
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestPaymentShipping : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> shop;
    // Both objects are rebuilt for every test by init(), so no rows, rights or clock changes carry
    // over from one test to the next.
    std::unique_ptr<FixedClock> clock;

private Q_SLOTS:
    void init()
    {
        // The session has just the one right for this step. 小李 is the name expected as 经办人 in the
        // stock-out rows.
        shop = std::make_unique<ShopFixture>(Session{u"小李"_s, rights::PaymentShipping});
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        // One method with the bank flag and one without, matching the methods named in the
        // payments below.
        shop->db().exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('工行', 1), ('邮局汇款', 0)"_s);
        // buyer1 is the one customer on file, with the address that the payment notice must return
        // as its recipient.
        shop->db().exec(u"INSERT INTO 客户 (网名, 姓名, 电子邮件地址) VALUES ('buyer1', '张三', 'zs@example.com')"_s);
    }

    void cleanup()
    {
        // Reset in the reverse order of creation, so the clock goes while the shop still exists.
        clock.reset();
        shop.reset();
    }

    // Confirmed, confirmed again with another amount, then without the bank, then with 0: each time
    // the trade's columns and exactly its rows in both books.
    void paymentBookedRewrittenAndRemoved()
    {
        Db& db = shop->db();
        addTrade(db, No);
        // 收 500 and 200, 支 100: a payment of 50 brings the account to 650.
        db.exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余) VALUES ('2024-03-01', '工行', '收', 5000000, 5000000), "
                "('2024-03-02', '工行', '收', 2000000, 7000000), ('2024-03-03', '工行', '支', 1000000, 6000000)"_s);
        // Kept as printed text, so each later comparison also proves that the three older entries
        // were not touched.
        const QStringList earlier = bank(db);

        RecordPayment(db, shop->session, payment(m("50")));
        QCOMPARE(tradeCols(db, PaymentColumns), u"110|10|120|50|工行|2024-03-18|1|已到账"_s);
        // The balance is the previous 600 plus 50. The row is dated 20 March by the clock, while
        // the trade above keeps the entered 18 March.
        QCOMPARE(bank(db), earlier + QStringList{u"4|工行|2024-03-20|收|50|650|客户：buyer1|业务编号:JY-240320-1"_s});
        QCOMPARE(cash(db), QStringList{u"1|2024-03-20|收|50|业务编号:JY-240320-1|商品售出"_s});

        // The same trade is confirmed again with 120. The ids stay 4 and 1, so the rows are
        // rewritten, and the balance is 600 + 120 = 720. Adding to the old balance of 650 would
        // give 770.
        RecordPayment(db, shop->session, payment(m("120")));
        QCOMPARE(bank(db), earlier + QStringList{u"4|工行|2024-03-20|收|120|720|客户：buyer1|业务编号:JY-240320-1"_s});
        QCOMPARE(cash(db), QStringList{u"1|2024-03-20|收|120|业务编号:JY-240320-1|商品售出"_s});

        // With toBank off, the bank row of the earlier confirmation must go, while the cash row
        // stays as it was.
        RecordPayment(db, shop->session, payment(m("120"), u"邮局汇款"_s, false, true));
        QCOMPARE(tradeCols(db, PaymentColumns), u"110|10|120|120|邮局汇款|2024-03-18|1|已到账"_s);
        QCOMPARE(bank(db), earlier);
        QCOMPARE(cash(db), QStringList{u"1|2024-03-20|收|120|业务编号:JY-240320-1|商品售出"_s});

        // An amount of 0 removes the cash row and writes no bank row, although both flags are on.
        // The trade still counts as paid: 收到货款 stays 1 with 0 received.
        RecordPayment(db, shop->session, payment(Money()));
        QCOMPARE(tradeCols(db, PaymentColumns), u"110|10|120|0|工行|2024-03-18|1|已到账"_s);
        QCOMPARE(bank(db), earlier);
        QVERIFY(cash(db).isEmpty());
    }

    // "…-1" and "…-10" of one day: each confirmation finds only its own trade's rows.
    void neighbourNumbersKeepTheirRows()
    {
        Db& db = shop->db();
        const QString ten = u"JY-240320-10"_s;
        addTrade(db, No);
        addTrade(db, ten);
        // The longer number is booked first, so its rows already exist when the shorter one looks
        // for its own. A search by prefix for "…-1" would find the rows of "…-10" and overwrite
        // them.
        RecordPayment(db, shop->session, payment(m("10"), u"工行"_s, true, true, ten));
        RecordShipping(db, shop->session, shipping(m("5"), Money(), true, ten));
        RecordPayment(db, shop->session, payment(m("1")));
        RecordShipping(db, shop->session, shipping(m("1"), Money()));
        // The second round must find the rows written just above. The bank row goes from 1 to 2
        // with a balance of 10 + 2 = 12, and the expense goes from 1 to 12 + 3 = 15.
        RecordPayment(db, shop->session, payment(m("2")));
        RecordShipping(db, shop->session, shipping(m("12"), m("3")));
        QCOMPARE(bank(db), (QStringList{u"1|工行|2024-03-20|收|10|10|客户：buyer1|业务编号:JY-240320-10"_s,
                                        u"2|工行|2024-03-20|收|2|12|客户：buyer1|业务编号:JY-240320-1"_s}));
        QCOMPARE(cash(db), (QStringList{u"1|2024-03-20|收|10|业务编号:JY-240320-10|商品售出"_s,
                                        u"2|2024-03-20|支|5|业务编号:JY-240320-10邮资和其它费用支出|邮资/其它费用"_s,
                                        u"3|2024-03-20|收|2|业务编号:JY-240320-1|商品售出"_s,
                                        u"4|2024-03-20|支|15|业务编号:JY-240320-1邮资和其它费用支出|邮资/其它费用"_s}));
        // Zero amounts remove this trade's payment and expense rows. The rows of "…-10" must
        // remain with their ids, amounts and balance unchanged.
        RecordPayment(db, shop->session, payment(Money()));
        RecordShipping(db, shop->session, shipping(Money(), Money()));
        QCOMPARE(bank(db), QStringList{u"1|工行|2024-03-20|收|10|10|客户：buyer1|业务编号:JY-240320-10"_s});
        QCOMPARE(cash(db), (QStringList{u"1|2024-03-20|收|10|业务编号:JY-240320-10|商品售出"_s,
                                        u"2|2024-03-20|支|5|业务编号:JY-240320-10邮资和其它费用支出|邮资/其它费用"_s}));
    }

    // 12 + 3: one expense row of 15, the goods out of stock once, cost and profit on the trade; confirmed
    // again with 0 + 0 the expense row goes and no stock moves.
    void shippingIssuesStockOnce()
    {
        Db& db = shop->db();
        addTrade(db, No);
        addLines(db, No);
        // Books nothing, but stores the 120 received on the trade, where the profit calculation
        // takes it from. It also leaves the cash book empty, so the expense row below gets id 1.
        RecordPayment(db, shop->session, payment(m("120"), u"工行"_s, false, false));

        const StockOutResult first = RecordShipping(db, shop->session, shipping(m("12"), m("3")));
        // 120 − 70 − 12 − 3 = 35. The text carries each term with its label and is stored
        // unchanged in 毛利计算.
        const QString profit = u"35(毛利)=120(实际收款)-70(货品成本)-12(实际邮资)-3(其它开销)"_s;
        QVERIFY(first.issued);
        QCOMPARE(first.cost, m("70"));
        QCOMPARE(first.profit.text, profit);
        QCOMPARE(tradeCols(db, ShippingColumns), u"12|3|2024-03-19|快递|P123|易碎|1|70|35|"_s + profit);
        QCOMPARE(cash(db), QStringList{u"1|2024-03-20|支|15|业务编号:JY-240320-1邮资和其它费用支出|邮资/其它费用"_s});
        QVERIFY(bank(db).isEmpty());
        // A's row carries the unit price 50 and the discounted total 90, and the category comes
        // from the stock table. The trailing bar is the empty remarks column.
        const QStringList issued{u"JY-240320-1|小李|2024-03-20|出售|A|围巾|服饰|L|条|2|50|90|"_s,
                                 u"JY-240320-1|小李|2024-03-20|出售|B|手套|服饰||双|1|20|20|"_s};
        QCOMPARE(rows(db, u"出库单"_s, StockOutColumns), issued);
        // A falls from 10 to 8 and B from 5 to 4. The ordered quantities 2 and 1 drop to 0 in the
        // same step.
        QCOMPARE(stockRows(db), (QStringList{u"A|8|0"_s, u"B|4|0"_s}));

        // The second confirmation updates the trade's columns and the expense, but issued is
        // false: goods already out of stock must not be taken out twice.
        const StockOutResult again = RecordShipping(db, shop->session, shipping(Money(), Money()));
        QVERIFY(!again.issued);
        QVERIFY(cash(db).isEmpty());
        QCOMPARE(rows(db, u"出库单"_s, StockOutColumns), issued);
        QCOMPARE(stockRows(db), (QStringList{u"A|8|0"_s, u"B|4|0"_s}));
        // The profit stays as the stock-out left it until the trade moves on.
        QCOMPARE(tradeCols(db, ShippingColumns), u"0|0|2024-03-19|快递|P123|易碎|1|70|35|"_s + profit);

        // Moving on recomputes the profit from what is stored now.
        const GrossProfit moved = MoveToWaiting(db, shop->session, No);
        // The second confirmation set postage and other costs to 0, so the result is 120 − 70 − 0
        // − 0 = 50. Both the figure and its text on the trade are replaced along with the state.
        QCOMPARE(moved.text, u"50(毛利)=120(实际收款)-70(货品成本)-0(实际邮资)-0(其它开销)"_s);
        QCOMPARE(tradeCols(db, {u"交易状态"_s, u"毛利"_s, u"毛利计算"_s}), u"等待完成|50|"_s + moved.text);
    }

    // Two lines of one goods item are tested on their sum; a refusal writes nothing at all.
    void stockTestedOnTheSum_data()
    {
        QTest::addColumn<int>("onHand");
        QTest::addColumn<bool>("negativeAllowed");
        QTest::addColumn<QString>("stockAfter");
        // Each line of 3 would fit into a stock of 5, but together they need 6. An empty
        // stockAfter marks the case that must be refused.
        QTest::newRow("short: refused") << 5 << false << QString();
        QTest::newRow("exactly enough") << 6 << false << u"0|0"_s;
        // The same shortage passes when the setting permits it: 5 − 6 leaves −1 on hand, and the
        // ordered 6 drop to 0.
        QTest::newRow("negative stock allowed") << 5 << true << u"-1|0"_s;
    }

    void stockTestedOnTheSum()
    {
        QFETCH(int, onHand);
        QFETCH(bool, negativeAllowed);
        QFETCH(QString, stockAfter);
        Db& db = shop->db();
        // The setting is stored in the database, so it is changed there before the operation runs.
        // This is the switch that the refusal text tells the user about.
        db.exec(u"UPDATE 基本信息 SET 允许负库存 = ?"_s, {negativeAllowed ? 1 : 0});
        addTrade(db, No);
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 单价, 合计) VALUES (?, 'A', '围巾', 3, 0, 0), "
                "(?, 'A', '围巾', 3, 0, 0)"_s, {No, No});
        db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量) VALUES ('A', '围巾', ?, 6)"_s, {onHand});
        const ShopFixture::Snapshot before = shop->snapshot(Touched);

        const QString refused = refusal([&] { RecordShipping(db, shop->session, shipping(m("12"), m("3"))); });
        if (stockAfter.isEmpty()) {
            QCOMPARE(refused, u"围巾:该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，可以在系统设置中设置“允许负库存。”"_s);
            // The 12 + 3 would have made an expense row and filled the shipping columns. An empty
            // difference over all the touched tables shows that neither was left behind.
            QCOMPARE(shop->diff(before), QStringList{});
        } else {
            QCOMPARE(refused, QString());
            QCOMPARE(rows(db, u"库存"_s, {u"库存"_s, u"订货量"_s}), QStringList{stockAfter});
            // The quantities are summed for the test of the stock, yet each goods line still gets
            // its own stock-out row.
            QCOMPARE(rows(db, u"出库单"_s, {u"数量"_s}), (QStringList{u"3"_s, u"3"_s}));
            QCOMPARE(tradeCols(db, {u"已经发货"_s}), u"1"_s);
        }
        // Holds for both outcomes: a refusal must close its transaction too, or the next operation
        // would run inside it.
        QVERIFY(!db.inTransaction());
    }

    // A failure while the stock-out rows are written takes the shipping columns and the expense back.
    void failedStockOutLeavesNothing()
    {
        Db& db = shop->db();
        addTrade(db, No);
        addLines(db, No);
        const ShopFixture::Snapshot before = shop->snapshot(Touched);
        // Makes the insert into 出库单 fail. The stock is sufficient here, so the operation gets past
        // the stock test and fails while it is writing.
        FailWrites(db, u"refuse"_s, u"BEFORE INSERT ON 出库单"_s);
        // The database error must reach the caller as DbError. The checks below then show that the
        // rollback has already taken place by that time.
        QVERIFY_THROWS_EXCEPTION(DbError, RecordShipping(db, shop->session, shipping(m("12"), m("3"))));
        QCOMPARE(shop->diff(before), QStringList{});
        QVERIFY(!db.inTransaction());
    }

    void grossProfitText_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("postage");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("text");
        QTest::newRow("profit") << u"120"_s << u"70"_s << u"12"_s << u"3"_s
                                << u"35(毛利)=120(实际收款)-70(货品成本)-12(实际邮资)-3(其它开销)"_s;
        // 10 − 12.5 − 2 − 0 = −4.5: a negative profit is an ordinary result, printed with its
        // sign.
        QTest::newRow("loss") << u"10"_s << u"12.5"_s << u"2"_s << u"0"_s
                              << u"-4.5(毛利)=10(实际收款)-12.5(货品成本)-2(实际邮资)-0(其它开销)"_s;
        // In binary floating point, 0.3 − 0.1 − 0.1 − 0.1 leaves a tiny remainder. Money must give
        // exactly 0.
        QTest::newRow("exact decimals") << u"0.3"_s << u"0.1"_s << u"0.1"_s << u"0.1"_s
                                        << u"0(毛利)=0.3(实际收款)-0.1(货品成本)-0.1(实际邮资)-0.1(其它开销)"_s;
    }

    void grossProfitText()
    {
        QFETCH(QString, received);
        QFETCH(QString, cost);
        QFETCH(QString, postage);
        QFETCH(QString, other);
        QFETCH(QString, text);
        const GrossProfit p = ComputeGrossProfit(*Money::parse(received), *Money::parse(cost), *Money::parse(postage),
                                                 *Money::parse(other));
        QCOMPARE(p.text, text);
        // The part of the text before the first bracket is the profit itself, so the numeric value
        // and the explanation can't drift apart.
        QCOMPARE(p.value.toString(), text.section(u'(', 0, 0));
    }

    // "等待完成" needs the payment and the goods out of stock (a trade without goods needs only the flag).
    void moveToWaitingGuarded_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("shipped"); // "dialog": confirmed; "flag": 已经发货 without a stock-out
        QTest::addColumn<bool>("moves");
        QTest::newRow("paid and shipped") << true << true << u"dialog"_s << true;
        QTest::newRow("not paid") << false << true << u"dialog"_s << false;
        QTest::newRow("not shipped") << true << true << u""_s << false;
        // The flag says shipped, but the goods lines have no matching stock-out rows. The flag
        // alone must not let such a trade pass.
        QTest::newRow("flag without stock-out rows") << true << true << u"flag"_s << false;
        // Without goods lines there is nothing to take out of stock, so the confirmed shipping is
        // enough.
        QTest::newRow("no goods lines") << true << false << u"dialog"_s << true;
    }

    void moveToWaitingGuarded()
    {
        QFETCH(bool, paid);
        QFETCH(bool, lines);
        QFETCH(QString, shipped);
        QFETCH(bool, moves);
        Db& db = shop->db();
        addTrade(db, No);
        if (lines)
            addLines(db, No);
        // Payment comes before shipping, as in the usual course. In the unpaid case the shipping
        // is still confirmed, so only the missing payment can cause the refusal.
        if (paid)
            RecordPayment(db, shop->session, payment(m("120")));
        if (shipped == u"dialog"_s)
            RecordShipping(db, shop->session, shipping(m("12"), m("3")));
        // No WHERE is needed, since the test has a single trade. The flag is set past
        // RecordShipping, so no stock-out rows come into being.
        if (shipped == u"flag"_s)
            db.exec(u"UPDATE 交易 SET 已经发货 = 1"_s);
        const ShopFixture::Snapshot before = shop->snapshot(Touched);

        const QString refused = refusal([&] { MoveToWaiting(db, shop->session, No); });
        if (moves) {
            QCOMPARE(refused, QString());
            // With goods the cost is 70 and the profit 120 − 70 − 12 − 3 = 35. Without goods the
            // cost is 0 and the profit 120 − 0 − 12 − 3 = 105.
            const QString cost = lines ? u"70"_s : u"0"_s;
            const QString profit = lines ? u"35"_s : u"105"_s;
            QCOMPARE(tradeCols(db, {u"交易状态"_s, u"毛利"_s, u"毛利计算"_s}),
                     u"等待完成|%1|%1(毛利)=120(实际收款)-%2(货品成本)-12(实际邮资)-3(其它开销)"_s.arg(profit, cost));
        } else {
            // All three refused cases give the same text, which names the customer and points to
            // both buttons, whichever part is unfinished.
            QCOMPARE(refused, u"客户[张三]的交易收款、发货尚未完成，不能转入下个阶段！\n点击“收到货款”填写相关收款信息\n"
                              "点击“已经发货”填写相关发货信息"_s);
            QCOMPARE(shop->diff(before), QStringList{});
        }
    }

    // Back to "联系客户" changes the state only; brought forward again the trade moves on at once.
    void moveBackUndoesNothing()
    {
        Db& db = shop->db();
        addTrade(db, No);
        addLines(db, No);
        RecordPayment(db, shop->session, payment(m("120")));
        RecordShipping(db, shop->session, shipping(m("12"), m("3")));
        const ShopFixture::Snapshot before = shop->snapshot(Touched);
        MoveBackToContact(db, shop->session, No);
        // One difference in all the touched tables: the payment, the expense, the stock-out and
        // both flags stay as they were.
        QCOMPARE(shop->diff(before), QStringList{u"交易#1 交易状态: %1 -> %2"_s.arg(StatePaymentShipping, StateContact)});
        QCOMPARE(MoveBackQuestion(u"张三"_s), u"确定要将张三的业务转回上一阶段“联系客户”吗？"_s);

        // The trade has already left this step, so a second move back finds the wrong state and
        // throws instead of changing anything.
        QVERIFY_THROWS_EXCEPTION(StateMoved, MoveBackToContact(db, shop->session, No));
        // Bringing the trade forward belongs to the contact step and needs that step's right,
        // which the shop's session lacks. A separate session is passed for this one call.
        ChangeTradeState(db, Session{.rights = rights::ContactCustomer}, No, StateContact, StatePaymentShipping);
        // No new payment or shipping is recorded in between. The rows kept from before satisfy the
        // guard.
        MoveToWaiting(db, shop->session, No);
        QCOMPARE(tradeCols(db, {u"交易状态"_s}), StateWaiting);
    }

    // The notices write the trade and the log, never money rows or stock; shipping's leaves 已经发货.
    void notices()
    {
        Db& db = shop->db();
        addTrade(db, No);
        addLines(db, No);
        // The customer 'ghost' has no row in 客户, so the last check of this test can look up an
        // address that doesn't exist.
        addTrade(db, u"JY-240320-2"_s, StatePaymentShipping, u"ghost"_s);
        const QStringList stockBefore = stockRows(db);

        const NoticeMail paid = RecordPaymentNotice(db, shop->session, payment(m("120")));
        QCOMPARE(paid.kind, u"SKTZ"_s);
        QCOMPARE(paid.subject, u"来自“小店”的收到货款通知"_s);
        QCOMPARE(paid.recipient, u"zs@example.com"_s);
        QCOMPARE(paid.tradeNo, No);
        QCOMPARE(tradeCols(db, PaymentColumns), u"110|10|120|120|工行|2024-03-18|1|已到账"_s);

        // Moves the clock between the two notices, so the log must show 09:00:00 and 09:05:07.
        // Each entry has to take the time of its own call.
        clock->set(QDateTime(QDate(2024, 3, 20), QTime(9, 5, 7)));
        const NoticeMail sent = RecordShippingNotice(db, shop->session, shipping(m("12"), m("3")));
        QCOMPARE(sent.kind, u"FHTZ"_s);
        QCOMPARE(sent.subject, u"来自“小店”的发货通知"_s);
        // The entered shipping data is stored, but 已经发货, the cost and the profit stay 0 and the
        // calculation text stays empty, because a notice issues no goods.
        QCOMPARE(tradeCols(db, ShippingColumns), u"12|3|2024-03-19|快递|P123|易碎|0|0|0|"_s);
        QCOMPARE(tradeCols(db, {u"联系情况"_s}),
                 u"\n[2024-03-20 09:00:00]发送收款通知\n \n[2024-03-20 09:05:07]发送发货通知\n "_s);
        // Both requests had their booking flags on. A notice ignores them, so the books stay empty
        // until the real confirmation.
        QVERIFY(bank(db).isEmpty());
        QVERIFY(cash(db).isEmpty());
        QVERIFY(rows(db, u"出库单"_s, {u"id"_s}).isEmpty());
        QCOMPARE(stockRows(db), stockBefore);

        // A customer who is not on file: an empty address.
        QCOMPARE(RecordShippingNotice(db, shop->session, shipping(Money(), Money(), true, u"JY-240320-2"_s)).recipient,
                 QString());
    }

    // Without the step's right, or on a trade that left the step, nothing is written.
    void refusals_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("hasRight");
        // The position in this list is the operation number used by the switch in refusals(). A
        // new entry needs its case at the same index.
        const QStringList names{u"payment"_s, u"payment notice"_s, u"shipping"_s, u"shipping notice"_s, u"on"_s, u"back"_s};
        for (int i = 0; i < names.size(); ++i) {
            QTest::addRow("%s: no right", qPrintable(names[i])) << i << false;
            QTest::addRow("%s: trade moved", qPrintable(names[i])) << i << true;
        }
    }

    void refusals()
    {
        QFETCH(int, operation);
        QFETCH(bool, hasRight);
        Db& db = shop->db();
        // Exactly one condition is broken per row: either the trade is already in StateWaiting or
        // the right is missing. Otherwise it would be unclear which check refused.
        addTrade(db, No, hasRight ? StateWaiting : StatePaymentShipping);
        // Both flags are set and the trade has no goods lines, so the move to waiting can't be
        // refused as unfinished. What remains is the right or the state.
        db.exec(u"UPDATE 交易 SET 收到货款 = 1, 已经发货 = 1"_s);
        // The session without the right holds all the others, which shows that no other right
        // stands in for this one.
        shop->session.rights = hasRight ? rights::PaymentShipping : AllRights & ~rights::PaymentShipping;
        const ShopFixture::Snapshot before = shop->snapshot(Touched);
        const QString refused = refusal([&] {
            switch (operation) {
            case 0: RecordPayment(db, shop->session, payment(m("120"))); break;
            case 1: RecordPaymentNotice(db, shop->session, payment(m("120"))); break;
            case 2: RecordShipping(db, shop->session, shipping(m("12"), m("3"))); break;
            case 3: RecordShippingNotice(db, shop->session, shipping(m("12"), m("3"))); break;
            case 4: MoveToWaiting(db, shop->session, No); break;
            default: MoveBackToContact(db, shop->session, No); break;
            }
        });
        // The expected texts come from the exception types themselves, so the test follows their
        // wording and checks which of the two refusals occurred.
        QCOMPARE(refused, hasRight ? StateMoved(No).message() : RightDenied().message());
        QCOMPARE(shop->diff(before), QStringList{});
    }

    // Money received below zero is refused, by the payment and by its notice, with nothing written.
    void negativeAmountRefused()
    {
        Db& db = shop->db();
        addTrade(db, No, StatePaymentShipping);
        const ShopFixture::Snapshot before = shop->snapshot(Touched);
        // The right and the state are in order here, so the amount is the sole reason for the
        // refusal. The unchanged snapshot covers the trade's columns as well as both books.
        QCOMPARE(refusal([&] { RecordPayment(db, shop->session, payment(m("-3"))); }), u"实收款不能小于0！"_s);
        QCOMPARE(refusal([&] { RecordPaymentNotice(db, shop->session, payment(m("-3"))); }), u"实收款不能小于0！"_s);
        QCOMPARE(shop->diff(before), QStringList{});
    }

    void amountTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount"); // empty: refused
        // A blank field counts as 0 and is not an error, so the user can leave an amount out.
        QTest::newRow("empty is 0") << u"  "_s << u"0"_s;
        QTest::newRow("decimals") << u" 12.50 "_s << u"12.5"_s;
        // Parsing accepts the sign. Refusing a negative payment is left to the operations, as
        // negativeAmountRefused checks.
        QTest::newRow("negative") << u"-3"_s << u"-3"_s;
        QTest::newRow("letters") << u"12元"_s << QString();
        QTest::newRow("thousands separator") << u"1,200"_s << QString();
    }

    void amountTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        const std::optional<Money> parsed = ParseAmount(text);
        // Refused text becomes an empty string here, while a blank field becomes "0", so the two
        // outcomes can't be confused.
        QCOMPARE(parsed ? parsed->toString() : QString(), amount);
    }
};

QUORVEL_TEST(paymentshipping, TestPaymentShipping)
#include "tst_paymentshipping.moc"
