// The completion step: finishing a trade with its visit and points, sending it back, cancelling it.

#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Money.h"
#include "trade/Completion.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"

#include <QSqlQuery>

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// Runs f and gives back the text of the AppError it throws, or the fixed text "(no error)" when it
// returns normally, so a test can compare success and refusal in one QCOMPARE. An exception that
// is not an AppError passes through and fails the test.
template <typename F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

// Turns a decimal text into Money. The result of parse is dereferenced unchecked, so text has to
// be a valid amount; that holds for the literals and data rows used here.
Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// A shop on 2005-03-17 whose trade JY-1 of customer buyer1 (张三) waits for completion.
struct Shop : ShopFixture {
    // The dates expected for completions, visits and stock-outs come from this clock. A test that
    // needs a later day moves it with clock.set, as visitAddedOnce does.
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};
    ScriptedMsg msg;

    // The base class is built first, so the database is ready for these statements. Visits and
    // points start switched off, and a test turns on what it needs with settings(). The customer
    // starts with zero points and zero amounts.
    Shop() : ShopFixture({u"李四"_s, AllRights})
    {
        settings(false, false, "100");
        trade(u"JY-1"_s, StateWaiting, "80");
        db().exec(u"INSERT INTO 客户 (网名, 姓名, 积分, 交易额, 已换算金额) VALUES ('buyer1', '张三', 0, 0, 0)"_s);
    }

    // Overwrites both switches and the purchase amount that earns one point. It is an UPDATE, so
    // it relies on the 基本信息 row being there already, and it can be called again at any time to
    // replace the earlier values.
    void settings(bool visits, bool points, const char* rate)
    {
        db().exec(u"UPDATE 基本信息 SET 开启回访功能 = ?, 开启积分功能 = ?, 购物金额 = ?"_s,
                  {visits ? 1 : 0, points ? 1 : 0, M(rate).toDb()});
    }

    // Paid and shipped, as the payment and shipping step leaves a trade.
    void trade(const QString& no, const QString& state, const char* charged)
    {
        // Money columns hold ten-thousandths, so 300000 is a cost of 30 and 200000 a profit of 20,
        // which is how diff prints them. 已经发货 is set to 1 but no 出库单 row is written; a test that
        // wants the goods really issued has to add that with issued().
        db().exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 交易状态, 实际收费, 收到货款, 已经发货, "
                  "收到货款时间, 发货时间, 交易费用, 毛利) VALUES (?, 'buyer1', '张三', ?, ?, 1, 1, "
                  "'2005-03-10', '2005-03-11', 300000, 200000)"_s,
                  {no, state, M(charged).toDb()});
    }

    // Adds one goods line at a unit price of 1 (raw 10000), so the total in money equals the
    // quantity. It neither reserves nor issues stock. The name is always 品 plus the code, which
    // the expected stock-out and stock rows rely on.
    void line(const QString& no, const QString& code, qint64 quantity)
    {
        db().exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 单价, 合计) VALUES (?, ?, ?, ?, 10000, ?)"_s,
                  {no, code, u"品"_s + code, quantity, quantity * 10000});
    }

    // Writes the stock-out row alone: the stock quantities stay as they are and no 出库成本 row is
    // made. A test using it must therefore set stock figures that already suit goods that have
    // left.
    void issued(const QString& no, const QString& code, qint64 quantity)
    {
        db().exec(u"INSERT INTO 出库单 (单据编号, 填单时间, 出库原因, 商品编号, 数量) VALUES (?, '2005-03-11', '出售', ?, ?)"_s,
                  {no, code, quantity});
    }
};

// The two changes a first completion on the fixture's day makes to the trade, kept as one text and
// split at | by the tests. It fits only a trade whose 交易完成时间 is still NULL; a repeated completion
// shows the old date instead and needs its own lines.
const QString CompletedLines = u"交易#1 交易状态: 等待完成 -> 交易完成|交易#1 交易完成时间: NULL -> 2005-03-17"_s;

} // namespace

// Runs the completion operations against a real test database and checks their whole effect. The
// usual pattern is to build a Shop, take a snapshot once the setup is done, call the operation,
// and compare diff with the complete list of expected changes, so an unexpected write anywhere in
// the snapshot fails too. Qt Test calls each private slot as a test and takes the rows for X from
// X_data. Each run builds its own Shop, so no test depends on another's data.
class TestCompletion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void completeWithSwitchesOff()
    {
        Shop shop;
        const ShopFixture::Snapshot before = shop.snapshot();
        const CompletionResult result = CompleteTrade(shop.db(), shop.session, u"JY-1"_s);
        QCOMPARE(shop.diff(before), ShopFixture::Sorted(CompletedLines.split(u'|')));
        QVERIFY(!result.visitAdded);
        // An empty points result means that conversion was switched off. That differs from a rate
        // of 0 with the switch on, which gives NoRate.
        QVERIFY(!result.points);
        QCOMPARE(shop.msg.texts(), QStringList{});
    }

    // A trade moved here by force without its stock-out: the completion issues its goods as the shipping
    // would (no trade is finished holding a reservation), or refuses with the shipping's shortage text.
    void completionIssuesGoodsNeverIssued()
    {
        // The trade is marked 已经发货 = 1 but has no 出库单 row, so this shows that the completion goes
        // by the stock-out rows and not by the flag. The line needs 2 while 1 is on hand, and
        // negative stock is forbidden below, so the first attempt has to fail.
        Shop shop;
        shop.db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 订货量, 进货单价) VALUES "
                       "('A', '品A', '文具', 1, 5, 100000)"_s);
        shop.line(u"JY-1"_s, u"A"_s, 2);
        shop.db().exec(u"UPDATE 基本信息 SET 允许负库存 = 0"_s);
        const ShopFixture::Snapshot before = shop.snapshot();
        QVERIFY(ErrorOf([&] { CompleteTrade(shop.db(), shop.session, u"JY-1"_s); })
                    .startsWith(u"品A:该商品库存不足，出库失败，操作被取消。"_s));
        // The refusal must leave nothing half done: the state, the stock and the stock-out rows
        // are all as before, so the same completion can simply be tried again.
        QCOMPARE(shop.diff(before), QStringList{});

        shop.db().exec(u"UPDATE 库存 SET 库存 = 6"_s);
        // A fresh snapshot keeps the top-up to 6 out of the diff. Issuing 2 at a purchase price of
        // 10 gives a cost of 20, which replaces the old 30, and the profit becomes 80 - 20 = 60.
        // The reservation falls by the same 2 as the stock.
        const ShopFixture::Snapshot ready = shop.snapshot();
        CompleteTrade(shop.db(), shop.session, u"JY-1"_s);
        QCOMPARE(shop.diff(ready),
                 ShopFixture::Sorted(CompletedLines.split(u'|') + QStringList{
                     u"库存#1 库存: 6 -> 4"_s,
                     u"库存#1 订货量: 5 -> 3"_s,
                     u"交易#1 交易费用: 30 -> 20"_s,
                     u"交易#1 毛利: 20 -> 60"_s,
                     u"交易#1 毛利计算: NULL -> 60(毛利)=80(实际收款)-20(货品成本)-0(实际邮资)-0(其它开销)"_s,
                     u"出库单#1 added: 单据编号=JY-1, 填单时间=2005-03-17, 经办人=李四, 出库原因=出售, 商品编号=A, "
                     "商品名称=品A, 所属类别=文具, 规格=, 单位=, 数量=2, 单价=1, 合计=2, 备注="_s,
                     u"出库成本#1 added: 出库单=1, 进货单价=10"_s,
                 }));
    }

    void visitAddedOnce()
    {
        Shop shop;
        shop.settings(true, true, "100");
        ShopFixture::Snapshot before = shop.snapshot();
        const CompletionResult result = CompleteTrade(shop.db(), shop.session, u"JY-1"_s);
        QVERIFY(result.visitAdded);
        // Converted does not mean that a point was earned. At 100 per point the charge of 80 only
        // raises 交易额 and is recorded in 交易积分; 积分 and 已换算金额 stay 0 and so do not appear in the
        // diff.
        QVERIFY(result.points == customers::PointsResult::Converted);
        QCOMPARE(shop.diff(before),
                 ShopFixture::Sorted(CompletedLines.split(u'|')
                     + QStringList{u"客户#1 交易额: 0 -> 80"_s, u"交易积分#1 added: 交易编号=JY-1, 换算金额=80"_s,
                                   u"回访#1 added: 网名=buyer1, 姓名=张三, 业务编号=JY-1, 业务名称=邮购销售, "
                                   "业务发生时间=2005-03-17, 业务结束时间=2005-03-17, 当前状态=计划中"_s}));

        // A second completion (a double click, another station) finds the trade moved on.
        before = shop.snapshot();
        QVERIFY_THROWS_EXCEPTION(StateMoved, CompleteTrade(shop.db(), shop.session, u"JY-1"_s));
        QCOMPARE(shop.diff(before), QStringList{});

        // Set back to waiting by the search window and completed again a day later: the date moves,
        // but no second visit and no second conversion of the same purchase.
        ChangeTradeState(shop.db(), shop.session, u"JY-1"_s, StateCompleted, StateWaiting, StateRoute::Search);
        shop.clock.set(QDateTime(QDate(2005, 3, 18), QTime(9, 0)));
        before = shop.snapshot();
        const CompletionResult again = CompleteTrade(shop.db(), shop.session, u"JY-1"_s);
        QVERIFY(!again.visitAdded);
        // Conversion ran again and reports Converted, yet it found no difference between the
        // charge of 80 and the 80 already recorded for this trade, so no customer row changes.
        QVERIFY(again.points == customers::PointsResult::Converted);
        QCOMPARE(shop.diff(before),
                 ShopFixture::Sorted({u"交易#1 交易状态: 等待完成 -> 交易完成"_s, u"交易#1 交易完成时间: 2005-03-17 -> 2005-03-18"_s}));
    }

    // The rule behind the rows: the charge is added to 交易额, then the part above 已换算金额 is turned
    // into whole points, and 已换算金额 moves by points times rate. In the first row 250 + 80 = 330,
    // which is 130 above 200, giving one point and leaving 30 for later.
    void points_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("netName"); // the trade's 客户编码
        QTest::addColumn<QString>("charged");
        QTest::addColumn<QStringList>("customerBefore"); // 积分, 交易额, 已换算金额
        QTest::addColumn<QStringList>("customerAfter");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("one point, remainder kept") << u"100"_s << u"buyer1"_s << u"80"_s
                                                   << QStringList{u"2"_s, u"250"_s, u"200"_s}
                                                   << QStringList{u"3"_s, u"330"_s, u"300"_s} << none;
        QTest::newRow("99.99 makes no point yet") << u"100"_s << u"buyer1"_s << u"99.99"_s
                                                  << QStringList{u"0"_s, u"0"_s, u"0"_s}
                                                  << QStringList{u"0"_s, u"99.99"_s, u"0"_s} << none;
        QTest::newRow("carried remainder completes a point") << u"100"_s << u"buyer1"_s << u"0.01"_s
                                                             << QStringList{u"0"_s, u"99.99"_s, u"0"_s}
                                                             << QStringList{u"1"_s, u"100"_s, u"100"_s} << none;
        // 1 / 0.3 gives 3 whole points, and 3 x 0.3 = 0.9 is marked as converted. The remaining
        // 0.1 counts towards the next point, which needs exact decimal arithmetic.
        QTest::newRow("several points at a fractional rate") << u"0.3"_s << u"buyer1"_s << u"1"_s
                                                             << QStringList{u"0"_s, u"0"_s, u"0"_s}
                                                             << QStringList{u"3"_s, u"1"_s, u"0.9"_s} << none;
        QTest::newRow("a refund takes points back in whole steps") << u"100"_s << u"buyer1"_s << u"-150"_s
                                                                   << QStringList{u"2"_s, u"250"_s, u"200"_s}
                                                                   << QStringList{u"1"_s, u"100"_s, u"100"_s} << none;
        // The customer has no points left to take, so 已换算金额 stays at 200 while 交易额 still falls to
        // 50. The converted amount moves only together with points, so later purchases must first
        // pass 200 again before they earn one.
        QTest::newRow("a refund never takes points below zero") << u"100"_s << u"buyer1"_s << u"-150"_s
                                                                << QStringList{u"0"_s, u"200"_s, u"200"_s}
                                                                << QStringList{u"0"_s, u"50"_s, u"200"_s} << none;
        // No 客户 row has the name "gone", so neither a customer change nor a 交易积分 row is expected,
        // and the trade itself still completes.
        QTest::newRow("customer gone: nothing, no box") << u"100"_s << u"gone"_s << u"80"_s
                                                        << QStringList{u"0"_s, u"0"_s, u"0"_s}
                                                        << QStringList{u"0"_s, u"0"_s, u"0"_s} << none;
        QTest::newRow("rate 0: the box, trade still completes") << u"0"_s << u"buyer1"_s << u"80"_s
                                                                << QStringList{u"0"_s, u"0"_s, u"0"_s}
                                                                << QStringList{u"0"_s, u"0"_s, u"0"_s}
                                                                << customers::PointsRateMessage;
    }

    void points()
    {
        QFETCH(QString, rate);
        QFETCH(QString, netName);
        QFETCH(QString, charged);
        QFETCH(QStringList, customerBefore);
        QFETCH(QStringList, customerAfter);
        QFETCH(QString, message);
        Shop shop;
        // The temporary byte array lives until the end of the full statement, so the pointer is
        // valid during the call. It must not be kept in a variable for later use.
        shop.settings(false, true, rate.toUtf8().constData());
        // These updates have no WHERE because the shop holds exactly one trade and one customer.
        shop.db().exec(u"UPDATE 交易 SET 客户编码 = ?, 实际收费 = ?"_s, {netName, M(charged.toUtf8().constData()).toDb()});
        shop.db().exec(u"UPDATE 客户 SET 积分 = ?, 交易额 = ?, 已换算金额 = ?"_s,
                       {customerBefore[0].toLongLong(), M(customerBefore[1].toUtf8().constData()).toDb(),
                        M(customerBefore[2].toUtf8().constData()).toDb()});
        const ShopFixture::Snapshot before = shop.snapshot();
        const CompletionResult done = CompleteTrade(shop.db(), shop.session, u"JY-1"_s);

        QStringList expected = CompletedLines.split(u'|');
        // A changed 交易额 stands for a conversion that took place, and each such conversion leaves a
        // 交易积分 row. The rows with a missing customer or a rate of 0 keep 交易额 as it was and expect
        // none. A new data row with a charge of 0 would not fit this shortcut.
        if (customerBefore[1] != customerAfter[1])
            expected << u"交易积分#1 added: 交易编号=JY-1, 换算金额=%1"_s.arg(charged);
        const QStringList columns{u"积分"_s, u"交易额"_s, u"已换算金额"_s};
        for (int i = 0; i < columns.size(); ++i)
            if (customerBefore[i] != customerAfter[i])
                expected << u"客户#1 %1: %2 -> %3"_s.arg(columns[i], customerBefore[i], customerAfter[i]);
        QCOMPARE(shop.diff(before), ShopFixture::Sorted(expected));
        // The service tells nothing; the window shows the box from the result, after the commit.
        QCOMPARE(shop.msg.texts(), QStringList{});
        // Maps the result to the text to be shown: NoRate gives the rate message, and any other
        // result, including a missing customer, gives an empty text.
        QCOMPARE(done.points == customers::PointsResult::NoRate ? customers::PointsRateMessage : QString(), message);
    }

    // Every real completion converts what the trade's 实际收费 changed by since its last conversion: a
    // forced completion converts nothing, so the real one after it converts the whole amount; a trade
    // refunded after its completion gives back the points of what was refunded; an unchanged trade
    // converts nothing again.
    void pointsFollowEveryRealCompletion()
    {
        Shop shop;
        shop.settings(false, true, "100");
        Db& db = shop.db();
        db.exec(u"UPDATE 交易 SET 实际收费 = ?"_s, {M("200").toDb()});
        // Reads points, total amount and converted amount fresh from the database as one text, so
        // each step below is checked against all three at once.
        const auto customer = [&db] {
            QSqlQuery q = db.exec(u"SELECT 积分, 交易额, 已换算金额 FROM 客户 WHERE 网名 = 'buyer1'"_s);
            q.next();
            return u"%1 %2 %3"_s.arg(q.value(0).toString(), Money::fromDb(q.value(1)).toString(),
                                     Money::fromDb(q.value(2)).toString());
        };
        // Puts the completed trade back to waiting so it can be completed again. It must follow a
        // completion, since it names StateCompleted as the state to leave.
        const auto back = [&] { ForceTradeState(db, shop.session, u"JY-1"_s, StateCompleted, StateWaiting); };

        ForceCompleteTrade(db, shop.session, u"JY-1"_s, StateWaiting);
        QCOMPARE(customer(), u"0 0 0"_s);
        back();
        CompleteTrade(db, shop.session, u"JY-1"_s);
        QCOMPARE(customer(), u"2 200 200"_s);

        back();
        CompleteTrade(db, shop.session, u"JY-1"_s);
        QCOMPARE(customer(), u"2 200 200"_s); // the same amount is not converted twice

        back();
        db.exec(u"UPDATE 交易 SET 实际收费 = ?"_s, {M("50").toDb()}); // 150 of it refunded
        CompleteTrade(db, shop.session, u"JY-1"_s);
        // The charge went from 200 to 50, so -150 is converted and 交易额 becomes 50. Since 50 no
        // longer covers a single step of 100, both points go and 已换算金额 falls to 0: a started step
        // is taken back whole, and the 50 is left as remainder.
        QCOMPARE(customer(), u"0 50 0"_s);

        back();
        db.exec(u"UPDATE 交易 SET 实际收费 = ?"_s, {M("160").toDb()}); // more goods taken since
        ForceCompleteTrade(db, shop.session, u"JY-1"_s, StateWaiting);
        QCOMPARE(customer(), u"0 50 0"_s);
        back();
        CompleteTrade(db, shop.session, u"JY-1"_s);
        // The last real conversion was at 50, and the forced completion at 160 recorded nothing,
        // so 110 is added now. The total of 160 gives one point, with 100 converted and 60
        // carried.
        QCOMPARE(customer(), u"1 160 100"_s);
        // 交易积分 keeps the trade's full converted charge, 160, and not the last difference of 110.
        // The next completion measures its difference from this figure.
        QCOMPARE(db.scalar(u"SELECT 换算金额 FROM 交易积分 WHERE 交易编号 = 'JY-1'"_s).toLongLong(), M("160").raw());
    }

    // Shipped goods come back at what they cost when they left, also when their stock row and their
    // catalogue row were deleted meanwhile (the row is made again): a later sale of them is not all profit.
    void cancelledGoodsComeBackAtTheirCost()
    {
        Shop shop;
        Db& db = shop.db();
        db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 进货价) VALUES ('A', '品A', 300000)"_s);
        db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量, 进货单价) VALUES ('A', '品A', 2, 2, 300000)"_s);
        // Undoes the shipped mark and the cost that Shop sets, so that IssueStockOut below does
        // the real shipping and records the cost of the goods itself.
        db.exec(u"UPDATE 交易 SET 已经发货 = 0, 交易费用 = 0"_s);
        shop.line(u"JY-1"_s, u"A"_s, 2);
        IssueStockOut(db, shop.session, u"JY-1"_s);
        QCOMPARE(db.scalar(u"SELECT 库存 || '/' || 订货量 FROM 库存"_s).toString(), u"0/0"_s);
        // With the stock and catalogue rows gone, the price of 30 can only come from what the
        // stock-out recorded. The sale price on the line is 1, so a mix-up of the two would show
        // in the result.
        db.exec(u"DELETE FROM 库存"_s);
        db.exec(u"DELETE FROM 商品目录"_s);

        CancelWaitingTrade(db, shop.session, u"JY-1"_s);
        QSqlQuery q = db.exec(u"SELECT 商品编号, 库存, 订货量, 进货单价 FROM 库存"_s);
        QVERIFY(q.next());
        QCOMPARE(u"%1 %2/%3 at %4"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                         Money::fromDb(q.value(3)).toString()),
                 u"A 2/0 at 30"_s);
    }

    void backToPaymentShipping()
    {
        Shop shop;
        shop.line(u"JY-1"_s, u"A"_s, 2);
        shop.stock(u"A"_s, 5, 0);
        shop.issued(u"JY-1"_s, u"A"_s, 2);
        const ShopFixture::Snapshot before = shop.snapshot();
        ReturnToPaymentShipping(shop.db(), shop.session, u"JY-1"_s);
        // Payment, shipping, stock-out and profit stay as they are.
        QCOMPARE(shop.diff(before), QStringList{u"交易#1 交易状态: 等待完成 -> 收款发货"_s});
        // The trade is now in the payment and shipping state, so a second call no longer finds it
        // waiting.
        QVERIFY_THROWS_EXCEPTION(StateMoved, ReturnToPaymentShipping(shop.db(), shop.session, u"JY-1"_s));
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QStringList>("changes");
        // Lines: A 2 and A 1 (summed), B 4, C 1 whose stock row is gone: shipped, C comes back into a
        // row made again; never shipped, it had nothing reserved.
        QTest::newRow("shipped: quantities back on hand, reservations stay")
            << true
            << QStringList{u"交易#1 交易状态: 等待完成 -> 交易取消"_s, u"库存#1 库存: 7 -> 10"_s, u"库存#2 库存: 2 -> 6"_s,
                           u"库存#3 added: 商品编号=C, 商品名称=品C, 所属类别=, 规格=, 单位=, 库存=1, 订货量=0, 警戒库存=0, "
                           "进货单价=0, flag=0"_s};
        // The reservations fall by the line quantities: A from 3 to 0 and B from 5 to 1, where the
        // 1 left belongs to other trades. C has no stock row to release from, and none is made for
        // it.
        QTest::newRow("never shipped: reservations released, nothing on hand")
            << false
            << QStringList{u"交易#1 交易状态: 等待完成 -> 交易取消"_s, u"库存#1 订货量: 3 -> 0"_s, u"库存#2 订货量: 5 -> 1"_s};
    }

    void cancel()
    {
        QFETCH(bool, shipped);
        QFETCH(QStringList, changes);
        Shop shop;
        shop.line(u"JY-1"_s, u"A"_s, 2);
        shop.line(u"JY-1"_s, u"B"_s, 4);
        shop.line(u"JY-1"_s, u"A"_s, 1);
        shop.line(u"JY-1"_s, u"C"_s, 1);
        shop.stock(u"A"_s, 7, 3);
        shop.stock(u"B"_s, 2, 5);
        // Another trade's stock-out under a similar number does not count as this trade's.
        shop.issued(u"JY-10"_s, u"A"_s, 1);
        // The rows of 出库单 alone make the difference between the two cases; the trade's 已经发货 is 1
        // in both. The two lines of A are issued here as a single row of 3.
        if (shipped)
            for (const auto& [code, n] : {std::pair{u"A"_s, 3}, {u"B"_s, 4}, {u"C"_s, 1}})
                shop.issued(u"JY-1"_s, code, n);
        const ShopFixture::Snapshot before = shop.snapshot();
        CancelWaitingTrade(shop.db(), shop.session, u"JY-1"_s);
        QCOMPARE(shop.diff(before), ShopFixture::Sorted(changes));
        QCOMPARE(shop.msg.texts(), QStringList{});

        // Cancelled already: the state moved, the stock is not touched twice.
        const ShopFixture::Snapshot after = shop.snapshot();
        // A repeat that got through would add or release the same quantities again, so the state
        // check has to stop it before the stock is touched.
        QVERIFY_THROWS_EXCEPTION(StateMoved, CancelWaitingTrade(shop.db(), shop.session, u"JY-1"_s));
        QCOMPARE(shop.diff(after), QStringList{});
    }

    void rights_data()
    {
        QTest::addColumn<int>("operation"); // 0 complete, 1 back, 2 cancel
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<bool>("allowed");
        // Cancelling needs AllRights itself: a user with all 24 single rights, or with the
        // completion right alone, is refused. Completing and sending back need just
        // ConfirmCompletion, and the mask without that bit shows that no other right replaces it.
        const quint32 all24 = 0x00FFFFFFu; // every right column ticked, yet not the super user
        QTest::newRow("cancel: super user") << 2 << AllRights << true;
        QTest::newRow("cancel: all 24 rights refused") << 2 << all24 << false;
        QTest::newRow("cancel: completion right refused") << 2 << quint32(rights::ConfirmCompletion) << false;
        QTest::newRow("complete: completion right") << 0 << quint32(rights::ConfirmCompletion) << true;
        QTest::newRow("complete: without it") << 0 << (all24 & ~rights::ConfirmCompletion) << false;
        QTest::newRow("back: completion right") << 1 << quint32(rights::ConfirmCompletion) << true;
        QTest::newRow("back: without it") << 1 << quint32(rights::PaymentShipping) << false;
    }

    void rights()
    {
        QFETCH(int, operation);
        QFETCH(quint32, rights);
        QFETCH(bool, allowed);
        Shop shop;
        shop.line(u"JY-1"_s, u"A"_s, 2);
        // The goods are on the line but not issued, so an allowed completion has to issue them
        // first. The 5 on hand cover the 2 needed, which leaves the right as the one thing that
        // can cause a refusal.
        shop.stock(u"A"_s, 5, 2);
        // Set after the Shop is built, since its constructor signs in with AllRights. The
        // operations read the rights from the session passed to them.
        shop.session.rights = rights;
        const ShopFixture::Snapshot before = shop.snapshot();
        const QString error = ErrorOf([&] {
            if (operation == 0)
                CompleteTrade(shop.db(), shop.session, u"JY-1"_s);
            else if (operation == 1)
                ReturnToPaymentShipping(shop.db(), shop.session, u"JY-1"_s);
            else
                CancelWaitingTrade(shop.db(), shop.session, u"JY-1"_s);
        });
        QCOMPARE(error, allowed ? u"(no error)"_s : u"您没有此项操作权限！"_s);
        // A refusal must come before any write. The allowed cases check just that no error came;
        // their changes are covered by the other tests.
        if (!allowed)
            QCOMPARE(shop.diff(before), QStringList{});
    }

    void onlyFromWaiting()
    {
        Shop shop;
        shop.trade(u"JY-2"_s, StatePaymentShipping, "50");
        shop.line(u"JY-2"_s, u"A"_s, 2);
        shop.stock(u"A"_s, 5, 2);
        // With both switches on, a visit or a points conversion written before the state check
        // would show up in the diff.
        shop.settings(true, true, "100");
        const ShopFixture::Snapshot before = shop.snapshot();
        QVERIFY_THROWS_EXCEPTION(StateMoved, ReturnToPaymentShipping(shop.db(), shop.session, u"JY-2"_s));
        QVERIFY_THROWS_EXCEPTION(StateMoved, CancelWaitingTrade(shop.db(), shop.session, u"JY-2"_s));
        // JY-9 does not exist. A missing trade is reported in the same way as one in another
        // state, so callers have a single case to handle.
        QVERIFY_THROWS_EXCEPTION(StateMoved, CompleteTrade(shop.db(), shop.session, u"JY-9"_s));
        QCOMPARE(shop.diff(before), QStringList{});
    }
};

QUORVEL_TEST(completion, TestCompletion)
#include "tst_completion.moc"
