// The trade search's corrections: forced state changes with their stock, and the profit refresh.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Money.h"
#include "sales/DirectSale.h"
#include "trade/Completion.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeActions.h"
#include "trade/TradeEditing.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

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

Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// A shop on 2005-03-17: 围巾 (A) 10 on hand at 30, 手套 (B) 4 at 12; negative stock off. Its trades
// were received 120 with postage 12 and other costs 3; each line sells at 50.
struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};

    Shop() : ShopFixture({u"李四"_s, AllRights})
    {
        db().exec(u"UPDATE 基本信息 SET 允许负库存 = 0"_s);
        item(u"A"_s, u"围巾"_s, 10, "30");
        item(u"B"_s, u"手套"_s, 4, "12");
    }

    void item(const QString& code, const QString& name, qint64 onHand, const char* price)
    {
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 进货单价) VALUES (?, ?, '服饰', '件', ?, 0, ?)"_s,
                  {code, name, onHand, M(price).toDb()});
    }

    // A trade in the state with its lines reserved, and issued as the shipping issues it when asked.
    void trade(const QString& no, const QString& state, const QList<std::pair<QString, int>>& lines, bool issued)
    {
        db().exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 交易状态, 实际收费, 实际邮资, 其他费用) "
                  "VALUES (?, 'buyer1', '张三', ?, ?, ?, ?)"_s,
                  {no, state, M("120").toDb(), M("12").toDb(), M("3").toDb()});
        for (const auto& [code, quantity] : lines) {
            db().exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 单位, 单价, 数量, 折扣, 合计) "
                      "SELECT ?, 商品编号, 商品名称, '件', ?, ?, ?, ? FROM 库存 WHERE 商品编号 = ?"_s,
                      {no, M("50").toDb(), quantity, M("1").toDb(), M("50").times(quantity).toDb(), code});
            db().exec(u"UPDATE 库存 SET 订货量 = 订货量 + ? WHERE 商品编号 = ?"_s, {quantity, code});
        }
        if (issued) {
            IssueStockOut(db(), session, no);
            db().exec(u"UPDATE 交易 SET 已经发货 = 1, 收到货款 = 1 WHERE 交易编号 = ?"_s, {no});
        }
    }

    QString stock()
    {
        QStringList items;
        QSqlQuery q = db().exec(u"SELECT 商品编号, 库存, 订货量 FROM 库存 ORDER BY 商品编号"_s);
        while (q.next())
            items << u"%1:%2/%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return items.join(u' ');
    }

    QString value(const QString& column, const QString& no = u"JY-1"_s)
    {
        const QVariant v = db().scalar(u"SELECT %1 FROM 交易 WHERE 交易编号 = ?"_s.arg(column), {no});
        return column == u"毛利"_s || column == u"交易费用"_s ? Money::fromDb(v).toString() : v.toString();
    }

    // Two 围巾 sold over the counter for 100, posted as the sale window posts it: its stock-out rows
    // carry a "ck-" number of their own and the sale's number in their remark.
    QString counterSale()
    {
        db().exec(u"INSERT INTO 客户类别目录 (类别) VALUES ('零售')"_s);
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位) VALUES ('A', '围巾', '服饰', '件')"_s);
        sales::SaleForm f;
        f.buyer.netName = u"王五"_s;
        f.buyer.name = u"王五"_s;
        f.buyer.customerClass = u"零售"_s;
        f.date = u"2005-03-16"_s;
        f.due = u"100"_s;
        f.received = u"100"_s;
        f.method = u"现金"_s;
        f.toCashBook = false;
        sales::SaleLineText l;
        l.code = u"A"_s;
        l.name = u"围巾"_s;
        l.unit = u"件"_s;
        l.quantity = u"2"_s;
        l.price = u"50"_s;
        l.discount = u"1"_s;
        l.amount = u"100"_s;
        f.lines = {l};
        return sales::PostDirectSale(db(), session, f, false).number;
    }

    int stockOutRows(const QString& no = u"JY-1"_s)
    {
        return db().scalar(u"SELECT count(*) FROM 出库单 WHERE 单据编号 = ?"_s, {no}).toInt();
    }
};

using Lines = QList<std::pair<QString, int>>;
const Lines TwoLines{{u"A"_s, 2}, {u"B"_s, 3}};

} // namespace

class TestForcedStates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the state changes (and, into 等待完成, the profit), and only where the books allow it; the
    // refusals leave everything as it was.
    void forcedMoves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<QString>("error");
        const quint32 forced = rights::ChangeTradeState;
        const QString ok = u"(no error)"_s;
        QTest::newRow("a finished trade reopened") << StateCompleted << StatePaymentShipping << forced << ok;
        QTest::newRow("a jump in the open steps") << StateContact << StateWaiting << forced << ok;
        QTest::newRow("the same state") << StateContact << StateContact << forced
                                        << u"交易不能从“联系客户”转到“联系客户”。"_s;
        QTest::newRow("a cancelled trade stays cancelled") << StateCancelled << StateContact << forced
                                                           << u"该交易已经取消，不能再转到联系客户阶段！"_s;
        QTest::newRow("without 改变交易状态") << StateContact << StateWaiting
                                           << quint32(rights::ContactCustomer | rights::ConfirmCompletion)
                                           << u"您没有此项操作权限！"_s;
    }

    void forcedMoves()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(quint32, rights);
        QFETCH(QString, error);
        Shop shop;
        shop.trade(u"JY-1"_s, from, TwoLines, from == StateCompleted);
        const ShopFixture::Snapshot before = shop.snapshot();
        const Session clerk{u"王二"_s, rights};
        QCOMPARE(ErrorOf([&] { ForceTradeState(shop.db(), clerk, u"JY-1"_s, from, to); }), error);
        QStringList expected;
        if (error == u"(no error)"_s)
            expected << u"交易#1 交易状态: %1 -> %2"_s.arg(from, to);
        // Into 等待完成 the profit is computed from the trade's amounts, as the step list's move does.
        if (error == u"(no error)"_s && to == StateWaiting)
            expected << u"交易#1 毛利: 0 -> 105"_s
                     << u"交易#1 毛利计算: NULL -> 105(毛利)=120(实际收款)-0(货品成本)-12(实际邮资)-3(其它开销)"_s;
        QCOMPARE(shop.diff(before), expected);
    }

    // A finished trade moved back keeps its stock-out rows: cancelled afterwards, its goods go back
    // once, and a further correction finds it cancelled.
    void reopenedThenCancelledReturnsStockOnce()
    {
        Shop shop;
        shop.trade(u"JY-1"_s, StateCompleted, TwoLines, true);
        QCOMPARE(shop.stock(), u"A:8/0 B:1/0"_s);
        ForceTradeState(shop.db(), shop.session, u"JY-1"_s, StateCompleted, StatePaymentShipping);
        QCOMPARE(shop.stock(), u"A:8/0 B:1/0"_s);
        ForceCancelTrade(shop.db(), shop.session, u"JY-1"_s, StatePaymentShipping);
        QCOMPARE(shop.stock(), u"A:10/0 B:4/0"_s);
        QCOMPARE(shop.stockOutRows(), 2);
        QCOMPARE(ErrorOf([&] { ForceCancelTrade(shop.db(), shop.session, u"JY-1"_s, StateCancelled); }),
                 u"交易不能从“交易取消”转到“交易取消”。"_s);
        QCOMPARE(ErrorOf([&] { ForceTradeState(shop.db(), shop.session, u"JY-1"_s, StateCancelled, StateWaiting); }),
                 u"该交易已经取消，不能再转到等待完成阶段！"_s);
        QCOMPARE(shop.stock(), u"A:10/0 B:4/0"_s);
    }

    // A contact-step trade completed by force is issued here, as the shipping would issue it.
    void forceCompleteIssues()
    {
        Shop shop;
        shop.trade(u"JY-1"_s, StateContact, TwoLines, false);
        QCOMPARE(shop.stock(), u"A:10/2 B:4/3"_s);
        const ShopFixture::Snapshot before = shop.snapshot({u"交易"_s, u"出库单"_s});
        const ForcedCompletion done = ForceCompleteTrade(shop.db(), shop.session, u"JY-1"_s, StateContact);
        QVERIFY(done.issued);
        QCOMPARE(shop.stock(), u"A:8/0 B:1/0"_s);
        // cost 2 × 30 + 3 × 12 = 96; profit 120 − (96 + 3 + 12) = 9
        QCOMPARE(done.profit.text, u"9(毛利)=120(实际收款)-96(货品成本)-12(实际邮资)-3(其它开销)"_s);
        QCOMPARE(shop.diff(before),
                 ShopFixture::Sorted({
                     u"交易#1 交易状态: 联系客户 -> 交易完成"_s,
                     u"交易#1 交易完成时间: NULL -> 2005-03-17"_s,
                     u"交易#1 交易费用: 0 -> 96"_s,
                     u"交易#1 毛利: 0 -> 9"_s,
                     u"交易#1 毛利计算: NULL -> 9(毛利)=120(实际收款)-96(货品成本)-12(实际邮资)-3(其它开销)"_s,
                     u"交易#1 已经发货: 0 -> 1"_s,
                     u"出库单#1 added: 单据编号=JY-1, 填单时间=2005-03-17, 经办人=李四, 出库原因=出售, 商品编号=A, "
                     "商品名称=围巾, 所属类别=服饰, 规格=, 单位=件, 数量=2, 单价=50, 合计=100, 备注="_s,
                     u"出库单#2 added: 单据编号=JY-1, 填单时间=2005-03-17, 经办人=李四, 出库原因=出售, 商品编号=B, "
                     "商品名称=手套, 所属类别=服饰, 规格=, 单位=件, 数量=3, 单价=50, 合计=150, 备注="_s,
                 }));
    }

    // The shortage test of the shipping holds here too, unless negative stock is allowed.
    void forceCompleteShortStock()
    {
        Shop shop;
        shop.trade(u"JY-1"_s, StatePaymentShipping, {{u"B"_s, 5}}, false);
        const ShopFixture::Snapshot before = shop.snapshot();
        QVERIFY(ErrorOf([&] { ForceCompleteTrade(shop.db(), shop.session, u"JY-1"_s, StatePaymentShipping); })
                    .startsWith(u"手套:该商品库存不足，出库失败，操作被取消。"_s));
        QCOMPARE(shop.diff(before), QStringList{});

        shop.db().exec(u"UPDATE 基本信息 SET 允许负库存 = 1"_s);
        ForceCompleteTrade(shop.db(), shop.session, u"JY-1"_s, StatePaymentShipping);
        QCOMPARE(shop.stock(), u"A:10/0 B:-1/0"_s);
        QCOMPARE(shop.value(u"交易状态"_s), StateCompleted);
    }

    // Issued before (shipped, then moved back by force): nothing is issued again; the profit comes
    // from the goods cost fixed at the stock-out.
    void forceCompleteIssuedBefore()
    {
        Shop shop;
        shop.trade(u"JY-1"_s, StateContact, TwoLines, true);
        shop.db().exec(u"UPDATE 库存 SET 进货单价 = ? WHERE 商品编号 = 'A'"_s, {M("40").toDb()});
        const ForcedCompletion done = ForceCompleteTrade(shop.db(), shop.session, u"JY-1"_s, StateContact);
        QVERIFY(!done.issued);
        QCOMPARE(shop.stockOutRows(), 2);
        QCOMPARE(shop.stock(), u"A:8/0 B:1/0"_s);
        QCOMPARE(shop.value(u"交易费用"_s), u"96"_s);
        QCOMPARE(shop.value(u"毛利"_s), u"9"_s);
    }

    void forceCancel_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("issued");
        QTest::newRow("contact: reservation released") << StateContact << false;
        QTest::newRow("waiting: goods back") << StateWaiting << true;
        QTest::newRow("step 3, shipped: goods back") << StatePaymentShipping << true;
        // Moved to waiting by force without its stock-out: still only reserved.
        QTest::newRow("waiting, never issued") << StateWaiting << false;
    }

    void forceCancel()
    {
        QFETCH(QString, state);
        QFETCH(bool, issued);
        Shop shop;
        shop.trade(u"JY-1"_s, state, TwoLines, issued);
        shop.trade(u"JY-2"_s, StateContact, {{u"A"_s, 1}}, false); // another trade's reservation stays
        ForceCancelTrade(shop.db(), shop.session, u"JY-1"_s, state);
        QCOMPARE(shop.stock(), u"A:10/1 B:4/0"_s);
        QCOMPARE(shop.value(u"交易状态"_s), StateCancelled);
        QCOMPARE(shop.stockOutRows(), issued ? 2 : 0);
    }

    // A counter sale moved back from "交易完成" is a trade whose goods have left the stock, on every
    // path that asks: cancelled, its goods come back and no other trade's reservation is touched;
    // completed or shipped again, nothing is issued a second time; its lines stay as sold.
    void counterSaleReopened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("error");
        const QString ok = u"(no error)"_s;
        QTest::newRow("forced cancel") << u"forced cancel"_s << u"A:10/3 B:4/0"_s << ok;
        QTest::newRow("forced completion") << u"forced completion"_s << u"A:8/3 B:4/0"_s << ok;
        QTest::newRow("cancelled in step 3") << u"step 3 cancel"_s << u"A:10/3 B:4/0"_s << ok;
        QTest::newRow("shipped again") << u"shipping"_s << u"A:8/3 B:4/0"_s << ok;
        QTest::newRow("to waiting, cancelled") << u"waiting cancel"_s << u"A:10/3 B:4/0"_s << ok;
        QTest::newRow("to waiting, completed") << u"waiting completion"_s << u"A:8/3 B:4/0"_s << ok;
        QTest::newRow("lines edited") << u"editor"_s << u"A:8/3 B:4/0"_s << IssuedLinesMessage;
    }

    void counterSaleReopened()
    {
        QFETCH(QString, path);
        QFETCH(QString, stock);
        QFETCH(QString, error);
        Shop shop;
        shop.trade(u"JY-2"_s, StateContact, {{u"A"_s, 3}}, false);
        const QString no = shop.counterSale();
        QCOMPARE(shop.stock(), u"A:8/3 B:4/0"_s);
        const int rows = shop.db().scalar(u"SELECT count(*) FROM 出库单"_s).toInt();
        const QString back = path == u"editor"_s ? StateContact : StatePaymentShipping;
        ForceTradeState(shop.db(), shop.session, no, StateCompleted, back);
        const auto run = [&] {
            if (path == u"forced cancel"_s)
                ForceCancelTrade(shop.db(), shop.session, no, back);
            else if (path == u"forced completion"_s)
                ForceCompleteTrade(shop.db(), shop.session, no, back);
            else if (path == u"step 3 cancel"_s)
                CancelOpenTrade(shop.db(), shop.session, no, back);
            else if (path == u"shipping"_s)
                RecordShipping(shop.db(), shop.session, {no, {}, {}, QDate(2005, 3, 17), {}, {}, {}, false});
            else if (path == u"waiting cancel"_s) {
                MoveToWaiting(shop.db(), shop.session, no);
                CancelWaitingTrade(shop.db(), shop.session, no);
            } else if (path == u"waiting completion"_s) {
                MoveToWaiting(shop.db(), shop.session, no);
                CompleteTrade(shop.db(), shop.session, no);
            } else {
                const TradeData before = *LoadTrade(shop.db(), no);
                TradeData after = before;
                after.lines[0].quantity = 1;
                SaveTradeEdit(shop.db(), shop.session, before, after);
            }
        };
        QCOMPARE(ErrorOf(run), error);
        QCOMPARE(shop.stock(), stock);
        QCOMPARE(shop.db().scalar(u"SELECT count(*) FROM 出库单"_s).toInt(), rows);
    }

    // A bill typed by hand under the trade's number (an older file may hold one) is no stock-out of it.
    void handMadeBillIsNoStockOut()
    {
        Shop shop;
        shop.trade(u"JY-1"_s, StateContact, TwoLines, false);
        shop.db().exec(u"INSERT INTO 出库单 (单据编号, 出库原因, 商品编号, 数量) VALUES ('JY-1', '赠送', 'A', 1)"_s);
        ForceCancelTrade(shop.db(), shop.session, u"JY-1"_s, StateContact);
        QCOMPARE(shop.stock(), u"A:10/0 B:4/0"_s);
    }

    void forceCompleteAndCancelRefusals()
    {
        Shop shop;
        shop.trade(u"JY-1"_s, StateCancelled, TwoLines, false);
        shop.trade(u"JY-2"_s, StateCompleted, {}, false);
        const ShopFixture::Snapshot before = shop.snapshot();
        QCOMPARE(ErrorOf([&] { ForceCompleteTrade(shop.db(), shop.session, u"JY-1"_s, StateCancelled); }),
                 u"该交易被取消，不能完成"_s);
        QCOMPARE(ErrorOf([&] { ForceCancelTrade(shop.db(), shop.session, u"JY-2"_s, StateCompleted); }),
                 u"该交易已经完成，不能被取消！"_s);
        const Session clerk{u"王二"_s, rights::TradeSearch};
        QCOMPARE(ErrorOf([&] { ForceCancelTrade(shop.db(), clerk, u"JY-1"_s, StateContact); }),
                 u"您没有此项操作权限！"_s);
        QCOMPARE(ErrorOf([&] { RefreshGrossProfit(shop.db(), clerk, u"JY-1"_s); }), u"您没有此项操作权限！"_s);
        // The list showed a state the trade has left meanwhile.
        QVERIFY_THROWS_EXCEPTION(StateMoved, ForceCompleteTrade(shop.db(), shop.session, u"JY-1"_s, StateWaiting));
        QCOMPARE(shop.diff(before), QStringList{});
    }

    void refreshGrossProfit_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<bool>("issued");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("profit");
        // Today A costs 40: an open trade is costed at today's prices, an issued one keeps its cost.
        QTest::newRow("open: today's prices") << TwoLines << false << u"116"_s << u"-11"_s;
        QTest::newRow("issued: cost of the stock-out") << TwoLines << true << u"96"_s << u"9"_s;
        QTest::newRow("no goods lines") << Lines{} << false << u"0"_s << u"105"_s;
    }

    void refreshGrossProfit()
    {
        QFETCH(Lines, lines);
        QFETCH(bool, issued);
        QFETCH(QString, cost);
        QFETCH(QString, profit);
        Shop shop;
        shop.trade(u"JY-1"_s, StateWaiting, lines, issued);
        shop.db().exec(u"UPDATE 库存 SET 进货单价 = ? WHERE 商品编号 = 'A'"_s, {M("40").toDb()});
        const GrossProfit p = RefreshGrossProfit(shop.db(), shop.session, u"JY-1"_s);
        QCOMPARE(shop.value(u"交易费用"_s), cost);
        QCOMPARE(shop.value(u"毛利"_s), profit);
        QCOMPARE(shop.value(u"毛利计算"_s), p.text);
        QCOMPARE(GrossProfitText(p.value), u"本笔交易毛利："_s + profit);
    }
};

QUORVEL_TEST(forcedstates, TestForcedStates)
#include "tst_forcedstates.moc"
