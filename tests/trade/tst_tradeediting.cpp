// Correcting a trade: the editor's save (customer, trade fields, goods lines and their reservations)
// and the detail view's update, each checked on every row of the tables they may touch.

#include "Committed.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/ContactLog.h"
#include "data/Db.h"
#include "stock/StockLedger.h"
#include "trade/Registration.h"
#include "trade/TradeEditing.h"
#include "trade/TradeLifecycle.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// Unwraps the parse result on the spot, so it is meant for literals known to be valid amounts.
Money M(const char* text) { return Money::parse(QString::fromUtf8(text)).value(); }

// Builds a goods line whose total follows from its price and quantity: code C, quantity 2, price 7
// gives 14. The total is a plain field, so a test that changes the quantity afterwards has to set
// the total too if the two are to agree.
GoodsLine line(const QString& code, int quantity, const char* price)
{
    GoodsLine l;
    l.code = code;
    l.name = u"货品"_s + code;
    l.quantity = quantity;
    l.price = M(price);
    l.total = l.price.times(quantity);
    return l;
}

// The tables a correction may touch.
const QStringList Touched{u"交易"_s, u"客户"_s, u"货品列表"_s, u"库存"_s, u"出库单"_s};

// Turns the outcome of a call into a text to compare. Only an AppError is caught; an exception of
// an unrelated type passes through and fails the test. A call that goes through yields a text of
// its own, so a missing refusal shows up as a mismatch.
template <typename F>
QString errorOf(F&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

} // namespace

// Most tests load the trade as "before", edit a copy as "after", take a snapshot, make the call
// and compare the rows that differ. The snapshot comes after the test's own preparations, so the
// diff holds only what the call wrote; an empty diff means that nothing in the touched tables
// changed.
class TestTradeEditing : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> shop;
    std::unique_ptr<FixedClock> clock;
    QString no;

    Db& db() { return shop->db(); }
    // Reads the database afresh each time, so a test can hold the trade as it was and as it
    // became. It expects the trade to exist.
    TradeData load() { return LoadTrade(db(), no).value(); }

private Q_SLOTS:
    // Qt Test runs this before every test function and before every data row, so changes to stock,
    // rights or customers in one case never reach the next.
    void init()
    {
        shop = std::make_unique<ShopFixture>();
        // The fixed day shows in the trade number, which the expected rows spell out as
        // JY-050317-1.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        // One A is reserved by another trade already.
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量) VALUES ('A', '甲', 10, 1), ('B', '乙', 5, 0)"_s);
        RegistrationInput in;
        in.buyer.netName = u"buyer1"_s;
        in.buyer.name = u"张三"_s;
        in.buyer.phone = u"0571-1"_s;
        in.tradeMethod = u"款到发货"_s;
        in.dealDate = u"2005-03-17"_s;
        in.postage = M("8");
        // 3 × 10 + 1 × 20 makes the goods 50, and postage of 8 brings the amount due to 58. A's
        // reservation goes from the other trade's 1 to 4. The tests below count from these
        // figures.
        in.lines = {line(u"A"_s, 3, "10"), line(u"B"_s, 1, "20")};
        no = RegisterTrade(db(), shop->session, in); // A reserved 4, B 1; goods 50, due 58
    }

    // Runs after a failed test as well. The clock goes before the shop, the reverse of the order
    // in which init() made them.
    void cleanup()
    {
        clock.reset();
        shop.reset();
    }

    void loadsTheTradeWithItsCustomerAndLines()
    {
        const TradeData d = load();
        QCOMPARE(d.trade.state, StateContact);
        QCOMPARE(d.trade.goodsTotal, M("50"));
        QCOMPARE(d.trade.amountDue, M("58"));
        // QVERIFY leaves the function when it fails, so the customer is not dereferenced below if
        // there is none. The size check guards the indexed lines in the same way.
        QVERIFY(d.customer);
        QCOMPARE(d.customer->details.phone, u"0571-1"_s);
        QCOMPARE(d.lines.size(), 2);
        QCOMPARE(d.lines[1].code, u"B"_s);
        QCOMPARE(d.lines[1].total, M("20"));
        QVERIFY(!d.issued);
        QVERIFY(!LoadTrade(db(), u"JY-000000-9"_s));
    }

    // Quantity 3 → 5 moves the reservation by 2; goods without a stock row get one; the customer row
    // and the trade's own fields change with them.
    void editorSaveMovesTheDifference()
    {
        const TradeData before = load();
        TradeData after = before;
        after.lines[0].quantity = 5;
        after.lines[0].total = M("50");
        after.lines.append(line(u"C"_s, 2, "7"));
        // The spaces around the name must not be stored: the customer row and the trade's copy of
        // the name are both expected without them.
        after.customer->details.name = u" 李四 "_s;
        after.customer->details.phone = u"0571-2"_s;
        after.trade.postage = M("12");
        after.trade.tradeMethod = u"先货后款"_s;
        after.trade.request = u"周末送"_s;
        after.trade.remark = u"改过"_s;
        after.trade.received = M("999"); // not the editor's to write
        const ShopFixture::Snapshot s = shop->snapshot(Touched);

        // "after" still carries the old goods total of 50 and amount due of 58, so the save has to
        // work out the new ones: 50 + 20 + 14 = 84, and 84 + 12 postage = 96.
        SaveTradeEdit(db(), shop->session, before, after);

        // All lines are replaced once one differs, so even the unchanged B is deleted and added
        // again under a new row number. Stock moves by the difference only: A gains 2, B does not
        // appear. The received money is absent because it was not written.
        QCOMPARE(shop->diff(s),
                 ShopFixture::Sorted({u"交易#1 客户姓名: 张三 -> 李四"_s, u"交易#1 客户要求: NULL -> 周末送"_s,
                              u"交易#1 交易方式: 款到发货 -> 先货后款"_s, u"交易#1 货款合计: 50 -> 84"_s,
                              u"交易#1 应收邮资: 8 -> 12"_s, u"交易#1 最后成交价: 58 -> 96"_s,
                              u"交易#1 备注: NULL -> 改过"_s, u"客户#1 姓名: 张三 -> 李四"_s,
                              u"客户#1 电话号码: 0571-1 -> 0571-2"_s, u"货品列表#1 deleted"_s, u"货品列表#2 deleted"_s,
                              u"货品列表#3 added: 交易编号=JY-050317-1, 商品编号=A, 名称=货品A, 单价=10, 数量=5, 折扣=1, 合计=50"_s,
                              u"货品列表#4 added: 交易编号=JY-050317-1, 商品编号=B, 名称=货品B, 单价=20, 数量=1, 折扣=1, 合计=20"_s,
                              u"货品列表#5 added: 交易编号=JY-050317-1, 商品编号=C, 名称=货品C, 单价=7, 数量=2, 折扣=1, 合计=14"_s,
                              u"库存#1 订货量: 4 -> 6"_s,
                              u"库存#3 added: 商品编号=C, 商品名称=货品C, 所属类别=, 规格=, 单位=, 库存=0, 订货量=2, "
                              "警戒库存=0, 进货单价=0, flag=0"_s}));
        const TradeData saved = load();
        QCOMPARE(saved.lines.size(), 3);
        // Compares position by position, so the lines must also come back in the order the editor
        // had them.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(saved.lines[i].code, after.lines[i].code);
            QCOMPARE(saved.lines[i].quantity, after.lines[i].quantity);
            QCOMPARE(saved.lines[i].total, after.lines[i].total);
        }
        QCOMPARE(db().scalar(u"SELECT 商品名称 || '/' || 库存 || '/' || 订货量 FROM 库存 WHERE 商品编号='C'"_s).toString(),
                 u"货品C/0/2"_s);
    }

    void unchangedSaveMovesNothing_data()
    {
        QTest::addColumn<int>("reservedA");
        // 1 from the other trade plus this trade's 3.
        QTest::newRow("reservations as the lines say") << 4;
        // Less reserved than the trade holds (changed elsewhere): a save without changes keeps it.
        QTest::newRow("reservation below the trade's") << 1;
    }

    void unchangedSaveMovesNothing()
    {
        QFETCH(int, reservedA);
        db().exec(u"UPDATE 库存 SET 订货量 = ? WHERE 商品编号 = 'A'"_s, {reservedA});
        const TradeData before = load();
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        // The same data as before and after. The empty diff also shows that the goods lines keep
        // their rows here instead of being deleted and added again. Releasing 3 from a reservation
        // of 1, stopping at zero and reserving 3 again would leave 3 instead of 1.
        SaveTradeEdit(db(), shop->session, before, before);
        QCOMPARE(shop->diff(s), QStringList());
    }

    // A code holding what shows nothing is the goods item it looks like: its reservation moves, no
    // second stock row appears and the line keeps the catalogue's code.
    void invisibleCharactersInCodes()
    {
        const TradeData before = load();
        TradeData after = before;
        // A right-to-left override before the A and a zero width space after it; B gets a zero
        // width no-break space below.
        after.lines[0].code = u"\u202EA\u200B"_s;
        after.lines[0].quantity = 5;
        after.lines[1].code = u"B\uFEFF"_s;
        SaveTradeEdit(db(), shop->session, before, after);
        QStringList stock;
        // Lists the whole table, so a second row made for a disguised code would appear as an
        // extra entry.
        QSqlQuery q = db().exec(u"SELECT 商品编号, 库存, 订货量 FROM 库存 ORDER BY 流水号"_s);
        while (q.next())
            stock << u"%1:%2/%3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        QCOMPARE(stock, (QStringList{u"A:10/6"_s, u"B:5/1"_s}));
        QCOMPARE(load().lines[0].code + load().lines[1].code, u"AB"_s);
    }

    // A falls back to the 1 that the other trade holds and B to 0. The postage stays, so 8 is
    // still due.
    void saveWithoutLinesReleasesEverything()
    {
        const TradeData before = load();
        TradeData after = before;
        after.lines.clear();
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        SaveTradeEdit(db(), shop->session, before, after);
        QCOMPARE(shop->diff(s),
                 ShopFixture::Sorted({u"交易#1 货款合计: 50 -> 0"_s, u"交易#1 最后成交价: 58 -> 8"_s, u"货品列表#1 deleted"_s,
                              u"货品列表#2 deleted"_s, u"库存#1 订货量: 4 -> 1"_s, u"库存#2 订货量: 1 -> 0"_s}));
    }

    void failureAfterTheOldLinesAreGoneUndoesEverything()
    {
        // Set only now, because registering the trade in init() inserts goods lines itself. The
        // save gets as far as putting in the new lines and fails there.
        FailWrites(db(), u"fail"_s, u"BEFORE INSERT ON 货品列表"_s);
        const TradeData before = load();
        TradeData after = before;
        after.lines[0].quantity = 5;
        after.customer->details.name = u"李四"_s;
        after.trade.postage = M("12");
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        QVERIFY_THROWS_EXCEPTION(DbError, SaveTradeEdit(db(), shop->session, before, after));
        QCOMPARE(shop->diff(s), QStringList());
        // The connection must be usable again, with no transaction left open by the failure.
        QVERIFY(!db().inTransaction());
    }

    // Shipped goods (even when the trade was moved back since) keep their lines; the rest may change.
    void issuedTradeKeepsItsLines()
    {
        const TradeData loaded = load();
        QList<stock::TradeLine> issued;
        for (const GoodsLine& l : loaded.lines)
            issued.append({l.code, l.name, l.spec, l.unit, l.quantity, l.price, l.total});
        QVERIFY(Committed(db(), [&] { return stock::Issue(db(), shop->session, no, issued); }).issued);
        // Loaded again because the first copy was read before the goods were issued.
        const TradeData before = load();
        QVERIFY(before.issued);

        TradeData after = before;
        after.lines[0].quantity = 5;
        after.customer->details.phone = u"0571-2"_s;
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        // The phone number could have been changed on its own, but one refused part refuses the
        // whole save, so it is not written either.
        QCOMPARE(errorOf([&] { SaveTradeEdit(db(), shop->session, before, after); }), IssuedLinesMessage);
        QCOMPARE(shop->diff(s), QStringList());

        // With the old lines back the same edit passes. The snapshot still serves, since the
        // refused save changed nothing.
        after.lines = before.lines;
        SaveTradeEdit(db(), shop->session, before, after);
        QCOMPARE(shop->diff(s), QStringList{u"客户#1 电话号码: 0571-1 -> 0571-2"_s});
    }

    // The messages keep %1 for the trade number, because Qt Test calls this function before init()
    // registers the trade for a row.
    void editorRefusals_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("no right") << 0 << u"您没有此项操作权限！"_s;
        QTest::newRow("trade moved on") << 1 << u"交易%1的状态已经改变，请刷新后再操作。"_s;
        QTest::newRow("name over 20 bytes") << 2 << u"姓名太长，请简写！"_s;
        QTest::newRow("customer changed elsewhere") << 3 << u"交易%1的资料已在别处被修改，请关闭窗口后重新打开再修改。"_s;
    }

    void editorRefusals()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        const TradeData before = load();
        TradeData after = before;
        after.lines[0].quantity = 5;
        after.customer->details.phone = u"0571-2"_s;
        // Even EditTrade and OrderEntry together are not enough for this save.
        if (which == 0)
            shop->session.rights = rights::EditTrade | rights::OrderEntry;
        // The state moves after "before" was loaded, so the editor is working from an outdated
        // trade.
        if (which == 1)
            ChangeTradeState(db(), shop->session, no, StateContact, StatePaymentShipping);
        // Eleven characters exceed 20 bytes whether each takes two bytes or three.
        if (which == 2)
            after.customer->details.name = u"一二三四五六七八九十一"_s;
        // The stored phone number no longer matches the one in "before", so saving would overwrite
        // another station's change.
        if (which == 3)
            db().exec(u"UPDATE 客户 SET 电话号码 = '0571-9'"_s);
        // Taken after the row's own change, so that the diff shows the refused save alone.
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        QCOMPARE(errorOf([&] { SaveTradeEdit(db(), shop->session, before, after); }), QString(message).replace(u"%1"_s, no));
        QCOMPARE(shop->diff(s), QStringList());
    }

    // The detail view writes what changed, leaves the payment and shipping money alone, refreshes the
    // customer's name, and keeps a log entry another station appended meanwhile.
    void detailUpdateWritesWhatChanged()
    {
        // Loaded before the name and the log change below, so the update works from an outdated
        // record on purpose.
        const TradeRecord before = load().trade;
        db().exec(u"UPDATE 客户 SET 姓名 = ' 张三丰 '"_s);
        AppendContactLog(db(), shop->session, no, u"发送成交通知"_s);
        TradeRecord after = before;
        after.postage = M("12");
        after.amountDue = M("62");
        after.remark = u"下午联系"_s;
        after.warning = true;
        after.shippingDate = u"2005-03-18"_s;
        after.paymentDate = u""_s;
        after.parcelNumber = u"EMS123"_s;
        // Received money, trade costs and state are changed here but missing from the expected
        // diff: the update ignores them rather than refusing.
        after.received = M("99");
        after.tradeCosts = M("5");
        after.state = StateCompleted;
        const ShopFixture::Snapshot s = shop->snapshot(Touched);

        const TradeRecord stored = UpdateTradeDetail(db(), shop->session, before, after);

        QCOMPARE(shop->diff(s),
                 ShopFixture::Sorted({u"交易#1 客户姓名: 张三 -> 张三丰"_s, u"交易#1 发货时间: NULL -> 2005-03-18"_s,
                              u"交易#1 邮寄包裹编号: NULL -> EMS123"_s, u"交易#1 应收邮资: 8 -> 12"_s,
                              u"交易#1 最后成交价: 58 -> 62"_s, u"交易#1 警告处理: 0 -> 1"_s,
                              u"交易#1 备注: NULL -> 下午联系"_s}));
        QCOMPARE(stored.remark, u"下午联系"_s);
        // "after" was copied before the entry was appended, so finding it here shows that the
        // returned record carries the stored log and not the caller's.
        QVERIFY(stored.contactLog.contains(u"发送成交通知"_s));
    }

    // With no customer row there is no name to refresh from, and the trade's own must not be
    // blanked.
    void detailWithoutCustomerKeepsTheName()
    {
        db().exec(u"DELETE FROM 客户"_s);
        const TradeRecord before = load().trade;
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        UpdateTradeDetail(db(), shop->session, before, before);
        QCOMPARE(shop->diff(s), QStringList());
    }

    void detailRefusals_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("no right") << 0 << u"您没有此项操作权限！"_s;
        QTest::newRow("no real deal date") << 1 << u"成交日期应该为“年-月-日”形式的日期，例如2005-03-17！"_s;
        QTest::newRow("empty deal date") << 2 << u"成交日期应该为“年-月-日”形式的日期，例如2005-03-17！"_s;
        QTest::newRow("payment date not padded") << 3 << u"收款日期应该为“年-月-日”形式的日期，例如2005-03-17！"_s;
        QTest::newRow("log appended elsewhere") << 4 << u"交易%1的资料已在别处被修改，请关闭窗口后重新打开再修改。"_s;
    }

    void detailRefusals()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        const TradeRecord before = load().trade;
        TradeRecord after = before;
        after.remark = u"改过"_s;
        // The log is edited in every row because the last one needs it: an entry appended
        // elsewhere is kept quietly while the operator leaves the log alone, but conflicts once
        // both have changed it.
        after.contactLog = u"电话已联系"_s;
        if (which == 0)
            shop->session.rights = rights::ContactCustomer | rights::OrderEntry;
        // February has no 30th.
        if (which == 1)
            after.dealDate = u"2005-2-30"_s;
        if (which == 2)
            after.dealDate.clear();
        // A real day, refused only because the month lacks its leading zero.
        if (which == 3)
            after.paymentDate = u"2005-3-18"_s;
        if (which == 4)
            AppendContactLog(db(), shop->session, no, u"发送交易提醒"_s);
        const ShopFixture::Snapshot s = shop->snapshot(Touched);
        QCOMPARE(errorOf([&] { UpdateTradeDetail(db(), shop->session, before, after); }),
                 QString(message).replace(u"%1"_s, no));
        QCOMPARE(shop->diff(s), QStringList());
    }
};

// The moc include has to stay below, since the class with Q_OBJECT is defined in this source file
// and not in a header.
QUORVEL_TEST(tradeediting, TestTradeEditing)
#include "tst_tradeediting.moc"
