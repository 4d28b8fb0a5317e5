// The books across the trade's steps, the stock view, the exchange and the counter sale: each case is
// the shortest walk through the real services that once left the books wrong.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Money.h"
#include "money/MoneyBook.h"
#include "sales/DirectSale.h"
#include "stock/StockLedger.h"
#include "stock/StockView.h"
#include "trade/Completion.h"
#include "trade/Exchange.h"
#include "trade/PaymentShipping.h"
#include "trade/Registration.h"
#include "trade/TradeEditing.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// A on hand 2 at cost 10 (sold at 50), B 5 at cost 15 (sold at 20); negative stock not allowed;
// points on, one point per 100.
struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2012, 4, 9), QTime(10, 0))};

    Shop() : ShopFixture({u"李四"_s, AllRights})
    {
        db().exec(u"UPDATE 基本信息 SET 允许负库存 = 0, 开启积分功能 = 1, 购物金额 = ?"_s, {M("100").toDb()});
        goods(u"A"_s, u"围巾"_s, 2, "10", "50");
        goods(u"B"_s, u"手套"_s, 5, "15", "20");
        db().exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('工行', 1)"_s);
    }

    void goods(const QString& code, const QString& name, qint64 onHand, const char* cost, const char* price)
    {
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位, 零售价, 进货价) VALUES (?, ?, '服饰', '件', ?, ?)"_s,
                  {code, name, M(price).toDb(), M(cost).toDb()});
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 进货单价) "
                  "VALUES (?, ?, '服饰', '件', ?, 0, ?)"_s,
                  {code, name, onHand, M(cost).toDb()});
    }

    static GoodsLine line(const QString& code, int quantity, const char* price)
    {
        GoodsLine l;
        l.code = code;
        l.name = code == u"A"_s ? u"围巾"_s : u"手套"_s;
        l.unit = u"件"_s;
        l.quantity = quantity;
        l.price = M(price);
        l.discount = M("1");
        l.total = l.price.times(quantity);
        return l;
    }

    QString registered(const QList<GoodsLine>& lines)
    {
        RegistrationInput in;
        in.buyer.netName = u"老王"_s;
        in.buyer.name = u"王五"_s;
        in.shop = u"小店"_s;
        in.tradeMethod = u"款到发货"_s;
        in.dealDate = u"2012-04-09"_s;
        in.lines = lines;
        const QString no = RegisterTrade(db(), session, in);
        MoveToPaymentStep(db(), session, no);
        return no;
    }

    void pay(const QString& no, const char* amount)
    {
        const PaymentShippingValues shown = *ReadPaymentShipping(db(), no);
        Payment p;
        p.tradeNo = no;
        p.goodsTotal = shown.goodsTotal;
        p.postageDue = shown.postageDue;
        p.amountDue = shown.amountDue;
        p.amountReceived = M(amount);
        p.paymentMethod = u"工行"_s;
        p.paymentDate = session.today();
        p.toBank = true;
        p.toCashBook = true;
        RecordPayment(db(), session, p);
    }

    void ship(const QString& no)
    {
        Shipping s;
        s.tradeNo = no;
        s.shipDate = session.today();
        s.shippingMethod = u"快递"_s;
        RecordShipping(db(), session, s);
    }

    // A trade of the lines, paid and shipped, waiting for its completion.
    QString waiting(const QList<GoodsLine>& lines, const char* paid)
    {
        const QString no = registered(lines);
        pay(no, paid);
        ship(no);
        MoveToWaiting(db(), session, no);
        return no;
    }

    qint64 onHand(const QString& code)
    {
        return db().scalar(u"SELECT 库存 FROM 库存 WHERE 商品编号 = ?"_s, {code}).toLongLong();
    }

    Money column(const QString& no, const QString& name)
    {
        return Money::fromDb(db().scalar(u"SELECT %1 FROM 交易 WHERE 交易编号 = ?"_s.arg(name), {no}));
    }

    QString stockOut(const QString& no)
    {
        QStringList out;
        for (QSqlQuery q = db().exec(u"SELECT 出库原因, 商品编号, 数量 FROM 出库单 WHERE 单据编号 = ? ORDER BY id"_s, {no});
             q.next();)
            out << u"%1 %2 ×%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out.join(u"; "_s);
    }

    void deleteStockRow(const QString& code)
    {
        const qint64 id = db().scalar(u"SELECT 流水号 FROM 库存 WHERE 商品编号 = ?"_s, {code}).toLongLong();
        QVERIFY(stock::DeleteStockRow(db(), session, id));
    }

    void stockIn(const QString& code, qint64 quantity, const char* price)
    {
        stock::StockInBill bill;
        bill.handledBy = u"李四"_s;
        bill.reason = u"进货"_s;
        stock::StockInLine l;
        l.code = code;
        l.name = code == u"A"_s ? u"围巾"_s : u"手套"_s;
        l.unit = u"件"_s;
        l.quantity = quantity;
        l.unitPrice = M(price);
        l.amount = l.unitPrice.times(quantity);
        bill.lines << l;
        stock::SaveStockInBill(db(), session, bill);
    }
};

} // namespace

class TestCrossBooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A's row is deleted at 0/0 after its trade took both pieces; goods that come back afterwards make
    // the row again, so a later stock-in of 1 counts on top of them.
    void goodsComeBackToADeletedStockRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("back"); // A on hand after the goods came back
        QTest::newRow("cancelled") << u"cancel"_s << qint64(2);
        QTest::newRow("returned in an exchange") << u"exchange"_s << qint64(1);
        QTest::newRow("stock-in bill deleted") << u"stock-in deleted"_s << qint64(-3);
    }

    void goodsComeBackToADeletedStockRow()
    {
        QFETCH(QString, how);
        QFETCH(qint64, back);
        Shop shop;
        if (how == u"stock-in deleted"_s)
            shop.stockIn(u"A"_s, 3, "10"); // A 5 on hand
        const QList<GoodsLine> lines{Shop::line(u"A"_s, how == u"stock-in deleted"_s ? 5 : 2, "50"),
                                     Shop::line(u"B"_s, 1, "20")};
        const QString no = shop.registered(lines);
        shop.pay(no, "120");
        shop.ship(no);
        QCOMPARE(shop.onHand(u"A"_s), qint64(0));
        shop.deleteStockRow(u"A"_s);

        if (how == u"cancel"_s) {
            CancelOpenTrade(shop.db(), shop.session, no, StatePaymentShipping);
        } else if (how == u"exchange"_s) {
            MoveToWaiting(shop.db(), shop.session, no);
            // One A goes back; the A kept keeps its shipment cost 10, B its 15.
            sales::SaveExchange(shop.db(), shop.session, {no, {Shop::line(u"A"_s, 1, "50"), Shop::line(u"B"_s, 1, "20")}, {}, {}});
            QCOMPARE(shop.column(no, u"交易费用"_s), M("25"));
        } else {
            const QString bill = shop.db().scalar(u"SELECT 单据编号 FROM 入库单"_s).toString();
            QCOMPARE(stock::DeleteStockInBill(shop.db(), shop.session, bill), 1);
        }
        QCOMPARE(shop.onHand(u"A"_s), back);
        QCOMPARE(shop.db().scalar(u"SELECT 商品名称 FROM 库存 WHERE 商品编号 = 'A'"_s).toString(), u"围巾"_s);
        shop.stockIn(u"A"_s, 1, "10");
        QCOMPARE(shop.onHand(u"A"_s), back + 1);
    }

    // A trade shipped while it had no goods, moved back and given goods: they have not left the stock,
    // so the trade is not shipped until the shipping step issues them.
    void goodsAddedAfterAnEmptyShipment()
    {
        Shop shop;
        const QString no = shop.registered({Shop::line(u"B"_s, 1, "20")});
        MoveBackToContact(shop.db(), shop.session, no);
        const auto edit = [&](const QList<GoodsLine>& lines) {
            const TradeData before = *LoadTrade(shop.db(), no);
            TradeData after = before;
            after.lines = lines;
            SaveTradeEdit(shop.db(), shop.session, before, after);
        };
        edit({});
        MoveToPaymentStep(shop.db(), shop.session, no);
        shop.ship(no);
        QCOMPARE(shop.db().scalar(u"SELECT 已经发货 FROM 交易 WHERE 交易编号 = ?"_s, {no}).toInt(), 1);
        MoveBackToContact(shop.db(), shop.session, no);
        edit({Shop::line(u"B"_s, 2, "20")});
        QCOMPARE(shop.db().scalar(u"SELECT 已经发货 FROM 交易 WHERE 交易编号 = ?"_s, {no}).toInt(), 0);
        QVERIFY(!stock::TradeIssued(shop.db(), no));
        MoveToPaymentStep(shop.db(), shop.session, no);
        shop.ship(no);
        QCOMPARE(shop.stockOut(no), u"出售 B ×2"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 已经发货 FROM 交易 WHERE 交易编号 = ?"_s, {no}).toInt(), 1);
    }

    // Shipped before the payment (毛利 −10 −15), paid 50, then put into 等待完成 by force and completed:
    // the profit is the paid amount's.
    void forcedMoveToWaitingComputesTheProfit()
    {
        Shop shop;
        const QString no = shop.registered({Shop::line(u"A"_s, 1, "50"), Shop::line(u"B"_s, 1, "20")});
        shop.ship(no);
        QCOMPARE(shop.column(no, u"毛利"_s), M("-25"));
        shop.pay(no, "50");
        ForceTradeState(shop.db(), shop.session, no, StatePaymentShipping, StateWaiting);
        QCOMPARE(shop.column(no, u"毛利"_s), M("25"));
        CompleteTrade(shop.db(), shop.session, no);
        QCOMPARE(shop.column(no, u"毛利"_s), M("25"));
        QCOMPARE(shop.db().scalar(u"SELECT 毛利计算 FROM 交易 WHERE 交易编号 = ?"_s, {no}).toString(),
                 u"25(毛利)=50(实际收款)-25(货品成本)-0(实际邮资)-0(其它开销)"_s);
    }

    // A counter-sale line typed without a discount is worth its 单价 × 数量 also to a later exchange.
    void emptyDiscountIsNoDiscount()
    {
        Shop shop;
        sales::SaleForm f;
        f.buyer.netName = u"老王"_s;
        f.buyer.name = u"王五"_s;
        f.buyer.customerClass = shop.db().scalar(u"SELECT 类别 FROM 客户类别目录 ORDER BY 1 LIMIT 1"_s).toString();
        if (f.buyer.customerClass.isEmpty()) {
            shop.db().exec(u"INSERT INTO 客户类别目录 (类别) VALUES ('普通')"_s);
            f.buyer.customerClass = u"普通"_s;
        }
        f.date = u"2012-04-09"_s;
        f.method = u"现金"_s;
        f.lines << sales::SaleLineText{u"B"_s, u"手套"_s, u"件"_s, {}, u"2"_s, u"20"_s, QString(), u"40"_s};
        f.due = u"40"_s;
        f.received = u"40"_s;
        const QString no = sales::PostDirectSale(shop.db(), shop.session, f, false).number;
        QCOMPARE(Money::fromDb(shop.db().scalar(u"SELECT 折扣 FROM 货品列表 WHERE 交易编号 = ?"_s, {no})), M("1"));

        ForceTradeState(shop.db(), shop.session, no, StateCompleted, StateWaiting);
        QList<GoodsLine> lines = sales::ExchangeLinesOf(shop.db(), no);
        lines[0].quantity = 1;
        sales::SaveExchange(shop.db(), shop.session, {no, lines, {}, {}});
        QCOMPARE(Money::fromDb(shop.db().scalar(u"SELECT 合计 FROM 货品列表 WHERE 交易编号 = ?"_s, {no})), M("20"));
        QCOMPARE(shop.column(no, u"货款合计"_s), M("20"));
        QCOMPARE(shop.column(no, u"最后成交价"_s), M("20"));
    }

    // A refund gives back at most what was paid: beyond it the exchange is refused with nothing
    // written; up to it 实际收费 goes down to 0 and its income rows go with it.
    void refundBeyondThePaymentIsRefused()
    {
        Shop shop;
        const QString no = shop.waiting({Shop::line(u"A"_s, 2, "50")}, "100");
        const ShopFixture::Snapshot before = shop.snapshot();
        try {
            sales::SaveExchange(shop.db(), shop.session, {no, {}, M("-150"), {}});
            QFAIL("a refund beyond the payment was saved");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"退款不能超过已收的货款（100）！"_s);
        }
        QCOMPARE(shop.diff(before), QStringList{});

        sales::SaveExchange(shop.db(), shop.session, {no, {}, M("-100"), {}});
        QCOMPARE(shop.column(no, u"实际收费"_s), Money());
        QVERIFY(!shop.db().exists(u"SELECT 1 FROM 银行帐 WHERE 备注 = ?"_s, {money::TradeRef(no)}));
        QVERIFY(!shop.db().exists(u"SELECT 1 FROM 日常收支 WHERE 摘要 = ?"_s, {money::TradeRef(no)}));
        CompleteTrade(shop.db(), shop.session, no);
        QCOMPARE(shop.db().scalar(u"SELECT 积分 FROM 客户 WHERE 网名 = '老王'"_s).toLongLong(), qint64(0));
    }

    // Only goods that move write stock rows: a new price alone moves nothing and keeps the cost; a
    // quantity raised takes only the difference at today's price.
    void exchangeMovesOnlyChangedQuantities()
    {
        Shop shop;
        const QString no = shop.waiting({Shop::line(u"A"_s, 1, "50"), Shop::line(u"B"_s, 2, "20")}, "90");
        QCOMPARE(shop.column(no, u"交易费用"_s), M("40"));
        shop.stockIn(u"B"_s, 5, "23"); // B's average rises to 20

        sales::SaveExchange(shop.db(), shop.session, {no, {Shop::line(u"A"_s, 1, "50"), Shop::line(u"B"_s, 2, "18")}, {}, {}});
        QCOMPARE(shop.stockOut(no), u"出售 A ×1; 出售 B ×2"_s);
        QCOMPARE(shop.onHand(u"B"_s), qint64(8));
        QCOMPARE(shop.column(no, u"交易费用"_s), M("40"));
        QCOMPARE(shop.column(no, u"货款合计"_s), M("86"));

        sales::SaveExchange(shop.db(), shop.session, {no, {Shop::line(u"A"_s, 1, "50"), Shop::line(u"B"_s, 3, "18")}, {}, {}});
        QCOMPARE(shop.stockOut(no), u"出售 A ×1; 出售 B ×2; 换货 B ×1"_s);
        QCOMPARE(shop.onHand(u"B"_s), qint64(7));
        QCOMPARE(shop.column(no, u"交易费用"_s), M("60"));
    }
};

QUORVEL_TEST(crossbooks, TestCrossBooks)
#include "tst_crossbooks.moc"
