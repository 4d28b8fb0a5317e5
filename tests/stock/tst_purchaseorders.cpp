// Purchase orders: generation from the stock levels, the order lines as the order window writes them,
// a stock-in bill saved as an order, deleting an order, and the way from shortage to stock.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/PurchaseOrders.h"
#include "stock/StockLedger.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

Money M(const char* text) { return Money::parse(QString::fromUtf8(text)).value(); }

QStringList Rows(Db& db, const QString& sql)
{
    QStringList rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? u"~"_s : q.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList OrderTable(Db& db)
{
    return Rows(db, u"SELECT 单据编号, 填单时间, 经办人, 供应商, 商品编号, 商品名称, 所属类别, 规格, 单位, 数量, "
                    " %1, %2, 入库, 备注 FROM 采购单 ORDER BY id"_s.arg(MoneySql(u"进货单价"_s), MoneySql(u"总金额"_s)));
}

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

const QStringList Tables{u"库存"_s, u"入库单"_s, u"商品目录"_s, u"采购单"_s, u"日常收支"_s};

struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};

    Shop() : ShopFixture({u"张三"_s, AllRights}) {}

    void stock(const QString& code, qint64 onHand, qint64 reserved, qint64 warn, const char* price)
    {
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 规格, 单位, 供应商, 库存, 订货量, 警戒库存, 进货单价) "
                  "VALUES (?, ?, '文具', '大', '个', '华光', ?, ?, ?, ?)"_s,
                  {code, u"品"_s + code, onHand, reserved, warn, M(price).toDb()});
    }
};

} // namespace

class TestPurchaseOrders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generationQuantities_data()
    {
        QTest::addColumn<bool>("warn");
        QTest::addColumn<bool>("reserved");
        QTest::addColumn<qint64>("ordered");
        QTest::addColumn<QStringList>("lines"); // code=quantity
        // A: 2 on hand, 5 reserved, warning level 10; B: 2, 12, 10; C: 4, 0, 5; D: 9, 10, 0; E: 5, 5, 5.
        QTest::newRow("both") << true << true << 0LL << QStringList{u"A=8"_s, u"B=10"_s, u"C=1"_s, u"D=1"_s};
        QTest::newRow("warning level") << true << false << 0LL << QStringList{u"A=8"_s, u"B=8"_s, u"C=1"_s};
        QTest::newRow("reservations") << false << true << 0LL << QStringList{u"A=3"_s, u"B=10"_s, u"D=1"_s};
    }

    // Each line orders the shortfall (the larger one when both rules apply); its amount is quantity ×
    // the stock's price; everything is copied from the stock row; stock itself does not change.
    void generationQuantities()
    {
        QFETCH(bool, warn);
        QFETCH(bool, reserved);
        QFETCH(QStringList, lines);
        Shop shop;
        shop.stock(u"A"_s, 2, 5, 10, "1.5");
        shop.stock(u"B"_s, 2, 12, 10, "2");
        shop.stock(u"C"_s, 4, 0, 5, "3");
        shop.stock(u"D"_s, 9, 10, 0, "1");
        shop.stock(u"E"_s, 5, 5, 5, "1");
        const GenerationResult r = GeneratePurchaseOrder(shop.db(), shop.session, {warn, reserved});
        QCOMPARE(r.number, u"CG050317-1"_s);
        QCOMPARE(r.lines, int(lines.size()));
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号 || '=' || 数量 FROM 采购单 ORDER BY id"_s), lines);
        QCOMPARE(OrderTable(shop.db()).first(),
                 u"CG050317-1|2005-03-17|张三|华光|A|品A|文具|大|个|%1|1.5000|%2|否|~"_s.arg(
                     lines.first().mid(2), M("1.5").times(lines.first().mid(2).toLongLong()).toFixed(4)));
        QCOMPARE(shop.db().scalar(u"SELECT SUM(库存) FROM 库存"_s).toInt(), 22);
    }

    void generationRefusals()
    {
        Shop shop;
        shop.stock(u"A"_s, 5, 0, 5, "1");
        const ShopFixture::Snapshot before = shop.snapshot(Tables);
        QCOMPARE(ErrorOf([&] { GeneratePurchaseOrder(shop.db(), shop.session, {false, false}); }), NoGenerationRule);
        // Nothing short: no number is drawn and nothing written.
        QCOMPARE(GeneratePurchaseOrder(shop.db(), shop.session, {true, true}).number, QString());
        shop.session.rights = rights::StockQuery;
        QCOMPARE(ErrorOf([&] { GeneratePurchaseOrder(shop.db(), shop.session, {true, true}); }),
                 u"您没有此项操作权限！"_s);
        QCOMPARE(shop.diff(before), QStringList{});
        for (quint32 right : {rights::PurchaseOrders, rights::StockInOut}) {
            shop.session.rights = right;
            shop.db().exec(u"UPDATE 库存 SET 库存 = 库存 - 1"_s);
            QVERIFY(!GeneratePurchaseOrder(shop.db(), shop.session, {true, false}).number.isEmpty());
        }
    }

    // Goods already on an open order are counted for the question; pressing twice gives two orders.
    void goodsOnOpenOrders()
    {
        Shop shop;
        shop.stock(u"A"_s, 2, 0, 10, "1");
        shop.stock(u"B"_s, 2, 0, 10, "1");
        QCOMPARE(GoodsOnOpenOrders(shop.db(), {true, false}), 0);
        QCOMPARE(GeneratePurchaseOrder(shop.db(), shop.session, {true, false}).number, u"CG050317-1"_s);
        QCOMPARE(GoodsOnOpenOrders(shop.db(), {true, false}), 2);
        QCOMPARE(GeneratePurchaseOrder(shop.db(), shop.session, {true, false}).number, u"CG050317-2"_s);
        shop.db().exec(u"UPDATE 采购单 SET 入库='是' WHERE 商品编号='A'"_s);
        QCOMPARE(GoodsOnOpenOrders(shop.db(), {true, false}), 1);
        QCOMPARE(OpenOrderNumbers(shop.db()), (QStringList{u"CG050317-1"_s, u"CG050317-2"_s}));
    }

    // Two items below their warning level, ordered, received: the stock rises with the moving average,
    // the order is no longer open, and a second receipt is refused.
    void fromShortageToStock()
    {
        Shop shop;
        shop.stock(u"A"_s, 10, 0, 15, "3");
        shop.stock(u"B"_s, 0, 0, 2, "1");
        const QString number = GeneratePurchaseOrder(shop.db(), shop.session, {true, false}).number;
        const OrderLine a = OrderLines(shop.db(), number).first();
        QCOMPARE(a.quantity, qint64(5));
        OrderLine priced = a;
        priced.price = M("4");
        QCOMPARE(SaveOrderLine(shop.db(), shop.session, a, priced).amount, M("20"));
        const ReceiptResult r = ReceivePurchaseOrder(shop.db(), shop.session, number);
        QCOMPARE(r.lines, 2);
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号, 库存, %1 FROM 库存 ORDER BY 流水号"_s.arg(MoneySql(u"进货单价"_s))),
                 (QStringList{u"A|15|3.3333"_s, u"B|2|1.0000"_s}));
        QVERIFY(OpenOrderNumbers(shop.db()).isEmpty());
        QCOMPARE(ErrorOf([&] { ReceivePurchaseOrder(shop.db(), shop.session, number); }), NothingToReceive);
    }

    void orderLines()
    {
        Shop shop;
        // A line added by number opens an order of that number.
        const OrderLine added = AddOrderLine(shop.db(), shop.session, u"CG-手工"_s);
        QCOMPARE(OrderTable(shop.db()), QStringList{u"CG-手工|2005-03-17|张三|||||||0|0.0000|0.0000|否|"_s});
        QCOMPARE(OpenOrderNumbers(shop.db()), QStringList{u"CG-手工"_s});

        // Quantity or price changed: the amount follows; the amount typed alone is kept.
        OrderLine typed = added;
        typed.code = u"A"_s;
        typed.quantity = 3;
        typed.price = M("1.5");
        const OrderLine saved = SaveOrderLine(shop.db(), shop.session, added, typed);
        QCOMPARE(saved.amount, M("4.5"));
        OrderLine amount = saved;
        amount.amount = M("4");
        QCOMPARE(SaveOrderLine(shop.db(), shop.session, saved, amount).amount, M("4"));
        QCOMPARE(OrderLines(shop.db(), u"CG-手工"_s), QList<OrderLine>{amount});
        QCOMPARE(OrderTotal(shop.db(), u"CG-手工"_s), M("4"));

        const ShopFixture::Snapshot before = shop.snapshot(Tables);
        shop.session.rights = rights::PurchaseOrders;
        QCOMPARE(ErrorOf([&] { AddOrderLine(shop.db(), shop.session, u"CG-手工"_s); }), u"您没有此项操作权限！"_s);
        QCOMPARE(ErrorOf([&] { DeletePurchaseOrder(shop.db(), shop.session, u"CG-手工"_s); }), u"您没有此项操作权限！"_s);
        QCOMPARE(shop.diff(before), QStringList{});

        shop.session.rights = AllRights;
        DeleteOrderLine(shop.db(), shop.session, amount.id);
        QCOMPARE(ErrorOf([&] { SaveOrderLine(shop.db(), shop.session, amount, typed); }),
                 u"该采购单记录已被删除，请重新打开后再修改。"_s);
        AddOrderLine(shop.db(), shop.session, u"CG-手工"_s);
        AddOrderLine(shop.db(), shop.session, u"CG-手工"_s);
        QCOMPARE(DeletePurchaseOrder(shop.db(), shop.session, u"CG-手工"_s), 2);
        QVERIFY(OrderTable(shop.db()).isEmpty());
    }

    // A stock-in bill's lines saved as an order: one new number, every column from the bill, goods
    // the operator agreed to add go into the catalogue without a mnemonic code; no stock moves.
    void savedFromABill()
    {
        Shop shop;
        OrderDraft draft;
        draft.date = QDate(2005, 3, 16);
        draft.handledBy = u" 王五 "_s;
        draft.supplier = u"华光"_s;
        StockInLine l;
        l.code = u"N"_s;
        l.name = u"新品"_s;
        l.goodsClass = u"文具"_s;
        l.spec = u"大"_s;
        l.unit = u"个"_s;
        l.quantity = 2;
        l.unitPrice = M("1.5");
        l.amount = M("2.9"); // as the bill shows it
        l.remark = u"急"_s;
        l.addToCatalogue = true;
        StockInLine empty;
        draft.lines = {l, empty};
        const ShopFixture::Snapshot before = shop.snapshot(Tables);
        QCOMPARE(SaveAsPurchaseOrder(shop.db(), shop.session, draft), u"CG050317-1"_s);
        const QStringList diff = shop.diff(before);
        QCOMPARE(diff.size(), 2);
        QVERIFY(diff[0].startsWith(u"商品目录#1 added"_s) && diff[1].startsWith(u"采购单#1 added"_s));
        QCOMPARE(OrderTable(shop.db()),
                 QStringList{u"CG050317-1|2005-03-16|王五|华光|N|新品|文具|大|个|2|1.5000|2.9000|否|急"_s});
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号, 商品名称, 类别, coalesce(助记码, '~') FROM 商品目录"_s),
                 QStringList{u"N|新品|文具|~"_s});
        draft.lines = {empty};
        QCOMPARE(ErrorOf([&] { SaveAsPurchaseOrder(shop.db(), shop.session, draft); }), NoBillLines);
    }
};

QUORVEL_TEST(purchaseorders, TestPurchaseOrders)
#include "tst_purchaseorders.moc"
