// The exchange and return of a trade's goods: stock, goods lines, stock-out rows, amounts and profit
// together, and the dialog around it.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Money.h"
#include "trade/Exchange.h"
#include "trade/GoodsLineEditorWidget.h"
#include "trade/PaymentShipping.h"
#include "trade/TForm_ChangeGoods.h"
#include "trade/TradeLifecycle.h"

#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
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

GoodsLine Line(const QString& code, const QString& name, int quantity, const char* price)
{
    GoodsLine l;
    l.code = code;
    l.name = name;
    l.unit = u"件"_s;
    l.quantity = quantity;
    l.price = M(price);
    l.discount = M("1");
    l.total = l.price.times(quantity);
    return l;
}

// A shop on 2005-03-17: 围巾 (A) 10 on hand at 30, 手套 (B) 4 at 12, 帽子 (C) 5 at 8, all in the
// catalogue; negative stock off. JY-1 waits for completion: A 2 × 50 and B 1 × 20, shipped (A 8,
// B 3), received 120, postage 12, other costs 3.
struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};
    ScriptedMsg msg;

    Shop() : ShopFixture({u"李四"_s, AllRights})
    {
        db().exec(u"UPDATE 基本信息 SET 允许负库存 = 0"_s);
        item(u"A"_s, u"围巾"_s, 10, "30");
        item(u"B"_s, u"手套"_s, 4, "12");
        item(u"C"_s, u"帽子"_s, 5, "8");
        trade(u"JY-1"_s, {Line(u"A"_s, u"围巾"_s, 2, "50"), Line(u"B"_s, u"手套"_s, 1, "20")}, true);
    }

    void item(const QString& code, const QString& name, qint64 onHand, const char* price)
    {
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位, 零售价, 进货价) VALUES (?, ?, '服饰', '件', ?, ?)"_s,
                  {code, name, M("60").toDb(), M(price).toDb()});
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 进货单价) VALUES (?, ?, '服饰', '件', ?, 0, ?)"_s,
                  {code, name, onHand, M(price).toDb()});
    }

    void trade(const QString& no, const QList<GoodsLine>& lines, bool issued)
    {
        Money total;
        for (const GoodsLine& l : lines)
            total += l.total;
        db().exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 交易状态, 货款合计, 应收邮资, 最后成交价, 实际收费, 实际邮资, "
                  "其他费用, 收到货款, 已经发货) VALUES (?, 'buyer1', '张三', ?, ?, ?, ?, ?, ?, ?, 1, 1)"_s,
                  {no, StateWaiting, total.toDb(), M("10").toDb(), (total + M("10")).toDb(), M("120").toDb(),
                   M("12").toDb(), M("3").toDb()});
        for (const GoodsLine& l : lines) {
            db().exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 单位, 单价, 数量, 折扣, 合计) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                      {no, l.code, l.name, l.unit, l.price.toDb(), l.quantity, l.discount.toDb(), l.total.toDb()});
            db().exec(u"UPDATE 库存 SET 订货量 = 订货量 + ? WHERE 商品编号 = ?"_s, {l.quantity, l.code});
        }
        if (issued)
            IssueStockOut(db(), session, no);
    }

    QString stock()
    {
        QStringList items;
        QSqlQuery q = db().exec(u"SELECT 商品编号, 库存, 订货量 FROM 库存 ORDER BY 商品编号"_s);
        while (q.next())
            items << u"%1:%2/%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return items.join(u' ');
    }

    // "code ×quantity =total" of the trade's goods lines, or of its stock-out rows with their reasons.
    QString lines(const QString& no = u"JY-1"_s)
    {
        QStringList out;
        QSqlQuery q = db().exec(u"SELECT 商品编号, 数量, 合计 FROM 货品列表 WHERE 交易编号 = ? ORDER BY id"_s, {no});
        while (q.next())
            out << u"%1 ×%2 =%3"_s.arg(q.value(0).toString(), q.value(1).toString(), Money::fromDb(q.value(2)).toString());
        return out.join(u"; "_s);
    }

    QString stockOut(const QString& no = u"JY-1"_s)
    {
        QStringList out;
        QSqlQuery q = db().exec(u"SELECT 出库原因, 商品编号, 数量, 合计 FROM 出库单 WHERE 单据编号 = ? ORDER BY id"_s, {no});
        while (q.next())
            out << u"%1 %2 ×%3 =%4"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                         Money::fromDb(q.value(3)).toString());
        return out.join(u"; "_s);
    }

    // 货款合计|最后成交价|实际收费|其他费用|交易费用|毛利
    QString amounts(const QString& no = u"JY-1"_s)
    {
        QSqlQuery q = db().exec(u"SELECT 货款合计, 最后成交价, 实际收费, 其他费用, 交易费用, 毛利 FROM 交易 WHERE 交易编号 = ?"_s, {no});
        q.next();
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out << Money::fromDb(q.value(i)).toString();
        return out.join(u'|');
    }

    sales::ExchangeResult save(const QList<GoodsLine>& lines, const char* payment = "0", const char* costs = "0",
                               const QString& no = u"JY-1"_s)
    {
        return sales::SaveExchange(db(), session, {no, lines, M(payment), M(costs)});
    }
};

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exchangeOneLine()
    {
        Shop shop;
        QCOMPARE(shop.stock(), u"A:8/0 B:3/0 C:5/0"_s);
        // B goes back, two C at 15 go out; the customer pays 10 more, the exchange costs 5.
        const sales::ExchangeResult r =
            shop.save({Line(u"A"_s, u"围巾"_s, 2, "50"), Line(u"C"_s, u"帽子"_s, 2, "15")}, "10", "5");
        QCOMPARE(shop.stock(), u"A:8/0 B:4/0 C:3/0"_s);
        QCOMPARE(shop.lines(), u"A ×2 =100; C ×2 =30"_s);
        QCOMPARE(shop.stockOut(), u"出售 A ×2 =100; 出售 B ×1 =20; 退货 B ×-1 =-20; 换货 C ×2 =30"_s);
        // cost 2 × 30 + 2 × 8 = 76; profit 130 − (76 + 8 + 12) = 34; goods 130, due 140.
        QCOMPARE(shop.amounts(), u"130|140|130|8|76|34"_s);
        QCOMPARE(r.profit.text, u"34(毛利)=130(实际收款)-76(货品成本)-12(实际邮资)-8(其它开销)"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 毛利计算 FROM 交易"_s).toString(), r.profit.text);
    }

    // Codes that hold a character that shows nothing are the goods they look like: nothing new leaves
    // the stock and the lines are stored with the catalogue's codes.
    void invisibleCharactersInCodes()
    {
        Shop shop;
        shop.save({Line(u"A\u200B"_s, u"围巾"_s, 2, "50"), Line(u"\u202EB"_s, u"手套"_s, 1, "20"),
                   Line(u"C\uFEFF"_s, u"帽子"_s, 1, "8")});
        QCOMPARE(shop.stock(), u"A:8/0 B:3/0 C:4/0"_s);
        QCOMPARE(shop.lines(), u"A ×2 =100; B ×1 =20; C ×1 =8"_s);
        QCOMPARE(shop.stockOut(), u"出售 A ×2 =100; 出售 B ×1 =20; 换货 C ×1 =8"_s);
        QCOMPARE(ErrorOf([&] { shop.save({Line(u"\u200B"_s, u"围巾"_s, 1, "50")}); }), u"商品编号不能为空!"_s);
    }

    void fullReturn()
    {
        Shop shop;
        shop.save({});
        QCOMPARE(shop.stock(), u"A:10/0 B:4/0 C:5/0"_s);
        QCOMPARE(shop.lines(), QString());
        QCOMPARE(shop.stockOut(), u"出售 A ×2 =100; 出售 B ×1 =20; 退货 A ×-2 =-100; 退货 B ×-1 =-20"_s);
        QCOMPARE(shop.amounts(), u"0|10|120|3|0|105"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 交易状态 FROM 交易"_s).toString(), StateWaiting);
    }

    // The same goods on an old and a new line: only the difference leaves the stock.
    void sameGoodsMovesTheDifference()
    {
        Shop shop;
        shop.save({Line(u"A"_s, u"围巾"_s, 5, "50"), Line(u"B"_s, u"手套"_s, 1, "20")});
        QCOMPARE(shop.stock(), u"A:5/0 B:3/0 C:5/0"_s);
        QCOMPARE(shop.stockOut(), u"出售 A ×2 =100; 出售 B ×1 =20; 换货 A ×3 =150"_s);
        // Saved again unchanged: nothing moves, nothing is written to the stock-out.
        const ShopFixture::Snapshot before = shop.snapshot({u"库存"_s, u"出库单"_s});
        shop.save({Line(u"A"_s, u"围巾"_s, 5, "50"), Line(u"B"_s, u"手套"_s, 1, "20")});
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // Lines saved as they are stored stay untouched, a typed total included: no stock-out row, no
    // rewritten goods line, no change to the trade's amounts. A real change moves only itself.
    void untouchedLinesStayAsStored()
    {
        Shop shop;
        GoodsLine typed = Line(u"A"_s, u"围巾"_s, 2, "50");
        typed.total = M("80"); // typed at registration instead of 100
        shop.trade(u"JY-4"_s, {typed, Line(u"B"_s, u"手套"_s, 1, "20")}, true);
        const QString before4 = shop.amounts(u"JY-4"_s);
        const ShopFixture::Snapshot before = shop.snapshot();
        shop.save(sales::ExchangeLinesOf(shop.db(), u"JY-4"_s), "0", "0", u"JY-4"_s);
        QCOMPARE(shop.diff(before), QStringList{});
        QCOMPARE(shop.amounts(u"JY-4"_s), before4);

        // B goes back for one C at 15: the A line keeps its typed total and writes nothing.
        QList<GoodsLine> lines = sales::ExchangeLinesOf(shop.db(), u"JY-4"_s);
        lines[1] = Line(u"C"_s, u"帽子"_s, 1, "15");
        shop.save(lines, "0", "0", u"JY-4"_s);
        QCOMPARE(shop.lines(u"JY-4"_s), u"A ×2 =80; C ×1 =15"_s);
        QCOMPARE(shop.stockOut(u"JY-4"_s), u"出售 A ×2 =80; 出售 B ×1 =20; 退货 B ×-1 =-20; 换货 C ×1 =15"_s);
        QCOMPARE(shop.amounts(u"JY-4"_s).section(u'|', 0, 1), u"95|105"_s);
    }

    // The goods cost fixed when the goods left (A 2 × 30 + B 1 × 12 = 72) stays with the lines kept,
    // whatever the purchase prices are today; only new lines are costed at today's prices.
    // Goods shipped before the prices were kept per stock-out row (older books) have only the sum: it is
    // split by today's prices, or by quantity when a kept line has no price today, so that a kept line
    // never loses the cost its goods had.
    void keptLinesKeepTheirShipmentCost_data()
    {
        QTest::addColumn<QString>("prices"); // today's 进货单价 of A, B, C
        QTest::addColumn<bool>("older");     // shipped before the prices were kept
        QTest::addColumn<QList<GoodsLine>>("lines");
        QTest::addColumn<QString>("amounts");
        const GoodsLine a = Line(u"A"_s, u"围巾"_s, 2, "50"), b = Line(u"B"_s, u"手套"_s, 1, "20");
        QTest::newRow("saved unchanged") << u"40 20 9"_s << false << QList<GoodsLine>{a, b} << u"120|130|120|3|72|33"_s;
        QTest::newRow("a line added") << u"40 20 9"_s << false
                                      << QList<GoodsLine>{a, b, Line(u"C"_s, u"帽子"_s, 1, "15")}
                                      << u"135|145|120|3|81|24"_s;
        // Prices doubled since: A's part of the 72 is still its 60.
        QTest::newRow("a line returned") << u"60 24 16"_s << false << QList<GoodsLine>{a} << u"100|110|120|3|60|45"_s;
        QTest::newRow("everything returned") << u"60 24 16"_s << false << QList<GoodsLine>{} << u"0|10|120|3|0|105"_s;
        // Prices moved apart since: the kept A still cost 30 a piece.
        QTest::newRow("a line returned, prices moved apart") << u"60 12 8"_s << false << QList<GoodsLine>{a}
                                                             << u"100|110|120|3|60|45"_s;
        QTest::newRow("part of a line returned") << u"45 12 8"_s << false
                                                 << QList<GoodsLine>{Line(u"A"_s, u"围巾"_s, 1, "50"), b}
                                                 << u"70|80|120|3|42|63"_s;
        // A's stock row deleted at 0/0 since (no price today): A still cost what it cost.
        QTest::newRow("the kept goods without a price today") << u"0 24 16"_s << false << QList<GoodsLine>{a}
                                                              << u"100|110|120|3|60|45"_s;
        QTest::newRow("older shipment, prices moved evenly") << u"60 24 16"_s << true << QList<GoodsLine>{a}
                                                             << u"100|110|120|3|60|45"_s;
        QTest::newRow("older shipment, the kept goods without a price today") << u"0 24 16"_s << true
                                                                              << QList<GoodsLine>{a}
                                                                              << u"100|110|120|3|48|57"_s;
    }

    void keptLinesKeepTheirShipmentCost()
    {
        QFETCH(QString, prices);
        QFETCH(bool, older);
        QFETCH(QList<GoodsLine>, lines);
        QFETCH(QString, amounts);
        Shop shop;
        QCOMPARE(shop.amounts(), u"120|130|120|3|72|33"_s);
        if (older)
            shop.db().exec(u"DELETE FROM 出库成本"_s);
        const QStringList p = prices.split(u' ');
        for (int i = 0; i < 3; ++i)
            shop.db().exec(u"UPDATE 库存 SET 进货单价 = ? WHERE 商品编号 = ?"_s,
                           {M(p[i].toUtf8().constData()).toDb(), QString(QChar(u'A' + i))});
        const sales::ExchangeResult r = shop.save(lines);
        QCOMPARE(shop.amounts(), amounts);
        QCOMPARE(r.goodsCost.toString(), amounts.section(u'|', 4, 4));
    }

    void refusals_data()
    {
        QTest::addColumn<QList<GoodsLine>>("lines");
        QTest::addColumn<QString>("error");
        // A has 8 on hand and 2 on the trade: 10 can go out, 11 cannot.
        QTest::newRow("shortage") << QList<GoodsLine>{Line(u"A"_s, u"围巾"_s, 11, "50")} << u"围巾库存量不足!"_s;
        QTest::newRow("not in the catalogue") << QList<GoodsLine>{Line(u"Z"_s, u"手表"_s, 1, "50")}
                                              << u"Z:商品目录中不存在该商品，请先建立目录！"_s;
        QTest::newRow("quantity 0") << QList<GoodsLine>{Line(u"A"_s, u"围巾"_s, 0, "50")}
                                    << u"围巾:数量应该为大于0的整数！"_s;
    }

    void refusals()
    {
        QFETCH(QList<GoodsLine>, lines);
        QFETCH(QString, error);
        Shop shop;
        const ShopFixture::Snapshot before = shop.snapshot();
        QCOMPARE(ErrorOf([&] { shop.save(lines, "10", "5"); }), error);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    void exactStockAndNegativeStock()
    {
        Shop shop;
        shop.save({Line(u"A"_s, u"围巾"_s, 10, "50")});
        QCOMPARE(shop.stock(), u"A:0/0 B:4/0 C:5/0"_s);

        // Allowed below zero, and a catalogue item without a stock row gets one.
        Shop other;
        other.db().exec(u"UPDATE 基本信息 SET 允许负库存 = 1"_s);
        other.db().exec(u"DELETE FROM 库存 WHERE 商品编号 = 'C'"_s);
        other.save({Line(u"A"_s, u"围巾"_s, 12, "50"), Line(u"C"_s, u"帽子"_s, 1, "15")});
        QCOMPARE(other.stock(), u"A:-2/0 B:4/0 C:-1/0"_s);
    }

    void tradeStateAndIssue()
    {
        Shop shop;
        shop.trade(u"JY-2"_s, {}, false); // no goods: nothing to give back, goods can be added
        shop.save({Line(u"C"_s, u"帽子"_s, 1, "15")}, "0", "0", u"JY-2"_s);
        QCOMPARE(shop.stockOut(u"JY-2"_s), u"换货 C ×1 =15"_s);
        QCOMPARE(shop.stock(), u"A:8/0 B:3/0 C:4/0"_s);

        shop.trade(u"JY-3"_s, {Line(u"B"_s, u"手套"_s, 1, "20")}, false); // moved here without its stock-out
        shop.db().exec(u"UPDATE 交易 SET 交易状态 = ? WHERE 交易编号 = 'JY-1'"_s, {StateCompleted});
        const ShopFixture::Snapshot before = shop.snapshot();
        QCOMPARE(ErrorOf([&] { shop.save({}, "0", "0", u"JY-3"_s); }), u"该交易的货品还没有出库，不能退货换货！"_s);
        QVERIFY_THROWS_EXCEPTION(StateMoved, shop.save({}));
        QCOMPARE(ErrorOf([&] {
                     sales::SaveExchange(shop.db(), Session{u"王二"_s, rights::TradeSearch}, {u"JY-2"_s, {}, {}, {}});
                 }),
                 u"您没有此项操作权限！"_s);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // The dialog: the trade's lines as the working copy; "取消" leaves everything as it was; "确定"
    // with a line still being typed asks before dropping it.
    void dialog()
    {
        Shop shop;
        SetCurrentSession(shop.session);
        const ShopFixture::Snapshot before = shop.snapshot();
        {
            TForm_ChangeGoods d;
            d.TradeNo = u"JY-1"_s;
            QVERIFY(d.FormShow());
            QCOMPARE(d.lineEditor()->model()->lines().size(), 2);
            shop.msg.answer(true);
            d.lineEditor()->SpeedButton10Click(); // 删除, answered OK
            QCOMPARE(d.lineEditor()->model()->lines().size(), 1);
            d.reject();
        }
        QCOMPARE(shop.diff(before), QStringList{});

        TForm_ChangeGoods d;
        d.TradeNo = u"JY-1"_s;
        QVERIFY(d.FormShow());
        {
            // Every column of the lines, 合计 the last, fits in the grid as the dialog opens.
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            auto* grid = d.findChild<QTableView*>(u"DBGrid1"_s);
            const int last = grid->horizontalHeader()->logicalIndex(grid->model()->columnCount() - 1);
            QVERIFY2(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width(),
                     qPrintable(QString::number(grid->columnViewportPosition(last) + grid->columnWidth(last)) + u" > "_s
                                + QString::number(grid->viewport()->width())));
            if (const QString shot = qEnvironmentVariable("QUORVEL_SCREENSHOT"); !shot.isEmpty())
                d.grab().save(shot);
        }
        d.lineEditor()->SpeedButton12Click(); // 添加: a line being typed
        shop.msg.answer(false);
        d.BitBtn1Click();
        QCOMPARE(shop.msg.texts().last(), u"正在编辑的商品还没有保存，放弃它并保存换货吗？"_s);
        QCOMPARE(shop.diff(before), QStringList{});
        d.findChild<QLineEdit*>(u"Edit21"_s)->setText(u"abc"_s);
        shop.msg.answer(true);
        d.BitBtn1Click();
        QCOMPARE(shop.msg.texts().last(), u"客户补款应该为数字！"_s);
        // A refund beyond the 120 received: refused, the dialog stays open and nothing is written.
        d.findChild<QLineEdit*>(u"Edit21"_s)->setText(u"-121"_s);
        shop.msg.answer(true);
        d.BitBtn1Click();
        QCOMPARE(shop.msg.texts().last(), u"退款不能超过已收的货款（120）！"_s);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(shop.diff(before), QStringList{});
        d.findChild<QLineEdit*>(u"Edit21"_s)->setText(u"-5"_s);
        shop.msg.answer(true);
        d.BitBtn1Click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.findChild<QLineEdit*>(u"Edit22"_s)->text(), u"0"_s);
        QCOMPARE(shop.amounts(), u"120|130|115|3|72|28"_s);
    }
};

QUORVEL_TEST(exchange, TestExchange)
#include "tst_exchange.moc"
