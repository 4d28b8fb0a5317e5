// Posting a direct sale: the checks of the bill in their order, the questions' consequences (the
// shortage), a full sale's rows in every table, the points, and the books left consistent: a refused
// sale writes nothing, not even its new customer.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "sales/DirectSale.h"
#include "trade/TradeSearch.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using sales::SaleForm;
using sales::SaleLineText;

namespace {

// Every row of a query, its cells joined by "|" (NULL as "~", money columns already in money form).
QStringList rows(Db& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            // NULL gets a mark of its own, so a column left unset does not pass for an empty text.
            // A column wrapped by m() keeps this, because joining the sign to NULL gives NULL in
            // SQL.
            QString cell = q.value(i).isNull() ? u"~"_s : q.value(i).toString();
            // A money column from m(): in units, with at least one decimal ("100.0", "0.5").
            if (cell.startsWith(u'¤')) {
                // Money is stored in ten-thousandths of a unit: the cell "¤1000000" loses its sign
                // and becomes 100, "¤5000" becomes 0.5.
                const double units = double(cell.mid(1).toLongLong()) / 10000;
                // Whole amounts get ".0" added. Others use the default form of QString::number,
                // which keeps six significant digits, so 1234.5678 would read 1234.57; expected
                // amounts need to stay within that.
                cell = units == double(qint64(units)) ? QString::number(qint64(units)) + u".0"_s : QString::number(units);
            }
            cells << cell;
        }
        out << cells.join(u'|');
    }
    return out;
}

// Money columns read as the operator sees them.
QString m(const QString& column) { return u"('¤' || CAST(%1 AS TEXT))"_s.arg(column); }

// The shop of the counter: class 零售, goods A (stock 8 at 30) and B (stock 5 at 10), catalogue item C
// without stock, payment methods 工行 (a bank account) and 现金, points at 10 per point.
struct Counter : ShopFixture {
    // The day the expected numbers carry (sc-240305-…, ck-240305-…, KH240305-…). twoLineSale is
    // dated one day earlier, so an expected row shows whether a date came from the clock or from
    // the form.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0))};

    Counter() : ShopFixture({u"店员"_s, AllRights})
    {
        db().exec(u"INSERT INTO 客户类别目录 (类别) VALUES ('零售')"_s);
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位) VALUES ('A', '围巾', '服饰', '条'), "
                  "('B', '手套', '服饰', '副'), ('C', '帽子', '服饰', '顶')"_s);
        // Purchase prices are in ten-thousandths: 300000 is 30, 100000 is 10. 单位 is left unset and
        // reads back as "~". C has no row, which makes any quantity of it a shortage.
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 进货单价) VALUES "
                  "('A', '围巾', '服饰', 8, 300000), ('B', '手套', '服饰', 5, 100000)"_s);
        db().exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('工行', 1), ('现金', 0)"_s);
        // 购物金额 100000 is 10 units per point. Negative stock starts switched off, so a test that
        // sells below zero has to call allowNegative first.
        db().exec(u"UPDATE 基本信息 SET 开启积分功能 = 1, 购物金额 = 100000, 开启回访功能 = 1, 允许负库存 = 0"_s);
    }

    // Call it before taking a snapshot, or the changed setting shows up in the diff as if the sale
    // had written it.
    void allowNegative() { db().exec(u"UPDATE 基本信息 SET 允许负库存 = 1"_s); }
};

// The amount is taken as given and not worked out from quantity and price, so callers keep the two
// in step. Codes are compared exactly: whatever is not "A" or "B", a lower-case "a" or an empty
// code included, gets the name 帽子. The unit is 件 for all, unlike the catalogue's, so a stored unit
// tells which of the two it came from.
SaleLineText line(const QString& code, const QString& quantity, const QString& price, const QString& amount)
{
    SaleLineText l;
    l.code = code;
    l.name = code == u"A"_s ? u"围巾"_s : code == u"B"_s ? u"手套"_s : u"帽子"_s;
    l.unit = u"件"_s;
    l.quantity = quantity;
    l.price = price;
    l.discount = u"1"_s;
    l.amount = amount;
    return l;
}

// 王五 buys two A at 50 and one B at 20: 应收 120, 实收 100 by 工行, into both books.
SaleForm twoLineSale()
{
    SaleForm f;
    f.buyer.netName = u"王五"_s;
    f.buyer.name = u"王五"_s;
    f.buyer.customerClass = u"零售"_s;
    f.buyer.phone = u"123"_s;
    // The day before the fixed clock; see the dates expected in fullSaleWritesExactlyItsRows.
    f.date = u"2024-03-04"_s;
    f.due = u"120"_s;
    // Less than the 120 due on purpose: profit, points and both books are expected to follow the
    // 100 received.
    f.received = u"100"_s;
    f.method = u"工行"_s;
    f.toBank = true;
    f.toCashBook = true;
    f.remarks = u"门市"_s;
    f.lines = {line(u"A"_s, u"2"_s, u"50"_s, u"100"_s), line(u"B"_s, u"1"_s, u"20"_s, u"20"_s)};
    // The form is filled up to its full number of lines with empty ones, so tests can write to
    // lines[2] or lines[3] directly. Trailing empty lines are valid; a filled line below an empty
    // one is refused.
    while (f.lines.size() < sales::SaleLineCount)
        f.lines.append(SaleLineText());
    return f;
}

// Runs the work and returns the message of the AppError it throws. An empty result means that none
// was thrown, so a test expecting a refusal fails when the sale goes through. Other exceptions are
// not caught here.
QString refusalOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// What must hold after any sale: stock on hand equals the start minus the goods lines of the direct
// sales, every sale has one stock-out bill whose totals are its goods lines', one return visit, and
// every bank row's balance is its account's running balance.
QStringList bookViolations(Db& db, const QHash<QString, qint64>& startStock)
{
    // Violations are collected as readable texts instead of stopping at the first; an empty list
    // means the books agree.
    QStringList v;
    for (auto it = startStock.cbegin(); it != startStock.cend(); ++it) {
        // COALESCE turns the sum of an item without goods lines into 0, so unsold items must still
        // show their starting stock. With 8 at the start and two lines of 5, the stock expected is
        // -2.
        const qint64 sold = db.scalar(u"SELECT COALESCE(SUM(数量), 0) FROM 货品列表 WHERE 商品编号 = ?"_s, {it.key()})
                                .toLongLong();
        const qint64 onHand = db.scalar(u"SELECT 库存 FROM 库存 WHERE 商品编号 = ?"_s, {it.key()}).toLongLong();
        if (onHand != it.value() - sold)
            v << u"stock of %1: %2, expected %3"_s.arg(it.key()).arg(onHand).arg(it.value() - sold);
    }
    QSqlQuery trades = db.exec(u"SELECT 交易编号 FROM 交易 WHERE 交易方式 = '直接销售'"_s);
    while (trades.next()) {
        const QString no = trades.value(0).toString();
        // The stock-out rows point to their trade through 备注. A bill has one row per goods line
        // under the same 单据编号, so the numbers are counted as distinct: two goods lines give two
        // rows but one bill.
        if (db.scalar(u"SELECT COUNT(DISTINCT 单据编号) FROM 出库单 WHERE 备注 = ?"_s, {no}).toInt() != 1)
            v << no + u": not one stock-out bill"_s;
        if (db.scalar(u"SELECT COALESCE(SUM(合计), 0) FROM 出库单 WHERE 备注 = ?"_s, {no})
            != db.scalar(u"SELECT COALESCE(SUM(合计), 0) FROM 货品列表 WHERE 交易编号 = ?"_s, {no}))
            v << no + u": stock-out total differs from the goods lines"_s;
        // This holds because Counter switches 开启回访功能 on; with the setting off the rule would need
        // another look.
        if (db.scalar(u"SELECT COUNT(*) FROM 回访 WHERE 业务编号 = ?"_s, {no}).toInt() != 1)
            v << no + u": not one return visit"_s;
    }
    // For each bank row the subquery adds up its account to that row inclusive, 收 as plus and the
    // rest as minus, ordered by business date and then by id. If row 1 is 100 on 03-04 and row 2
    // is 100 back-dated to 03-01, row 2 must show 100 and row 1 must show 200.
    QSqlQuery bank = db.exec(u"SELECT b.id, b.当前结余, (SELECT SUM(CASE WHEN o.类型 = '收' THEN o.金额 ELSE -o.金额 END) "
                             "FROM 银行帐 o WHERE o.帐户 = b.帐户 AND (o.业务日期 < b.业务日期 OR (o.业务日期 = b.业务日期 "
                             "AND o.id <= b.id))) FROM 银行帐 b"_s);
    while (bank.next())
        if (bank.value(1).toLongLong() != bank.value(2).toLongLong())
            v << u"bank row %1: balance not running"_s.arg(bank.value(0).toLongLong());
    return v;
}

// Must match the quantities Counter inserts. C is absent because it has no stock row; a test that
// sells C passes its own map with C at 0.
const QHash<QString, qint64> StartStock{{u"A"_s, 8}, {u"B"_s, 5}};

} // namespace

// Each test builds its own Counter, so numbering and stock start from the same known state
// whatever ran before. The slots ending in _data only fill the table of the test they are named
// after.
class TestDirectSale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullSaleWritesExactlyItsRows()
    {
        Counter shop;
        // Two trades already carry today's prefix, so the sale must become number 3. Stock-out
        // bills count on their own and start at 1, which shows that the two numbers are not tied
        // to each other.
        shop.db().exec(u"INSERT INTO 交易 (交易编号) VALUES ('sc-240305-1'), ('sc-240305-2')"_s);
        // Taken after the seeding, so the two trades above do not count as changes.
        const ShopFixture::Snapshot before = shop.snapshot();
        QVERIFY(!sales::CheckSaleForm(shop.db(), twoLineSale()));
        const sales::PostedSale posted = sales::PostDirectSale(shop.db(), shop.session, twoLineSale(), false);
        QCOMPARE(posted.number, u"sc-240305-3"_s);
        QCOMPARE(posted.stockOutNumber, u"ck-240305-1"_s);
        QVERIFY(posted.newCustomer);
        // 100 received at 10 per point makes the 10 points checked below.
        QCOMPARE(posted.points, customers::PointsResult::Converted);

        QStringList changed;
        // The part of each difference before "#" is the table name. Tables with several changed
        // rows repeat, hence the removal of duplicates before comparing.
        for (const QString& d : shop.diff(before))
            changed << d.section(u'#', 0, 0);
        changed.removeDuplicates();
        // Works both ways: a table missing from the changes fails, and so does one the sale should
        // have left alone.
        QCOMPARE(changed, (ShopFixture::Sorted({u"客户"_s, u"出库单"_s, u"出库成本"_s, u"货品列表"_s, u"库存"_s, u"交易"_s,
                                                u"交易积分"_s, u"回访"_s, u"银行帐"_s, u"日常收支"_s})));

        Db& db = shop.db();
        // The registration date comes from the clock. 交易额 and 已换算金额 both end at the 100 received,
        // not the 120 due, as the whole amount was converted into points.
        QCOMPARE(rows(db, u"SELECT 网名, 姓名, 类别, 电话号码, 登记时间, 积分, %1, %2 FROM 客户"_s.arg(m(u"交易额"_s), m(u"已换算金额"_s))),
                 QStringList{u"王五|王五|零售|123|2024-03-05|10|100.0|100.0"_s});
        // The bill is numbered by the clock's day but dated as the form says.
        QCOMPARE(rows(db, u"SELECT 单据编号, 填单时间, 经办人, 出库原因, 商品编号, 所属类别, 数量, %1, %2, 备注 FROM 出库单 ORDER BY id"_s
                              .arg(m(u"单价"_s), m(u"合计"_s))),
                 (QStringList{u"ck-240305-1|2024-03-04|店员|售出|A|服饰|2|50.0|100.0|sc-240305-3"_s,
                              u"ck-240305-1|2024-03-04|店员|售出|B|服饰|1|20.0|20.0|sc-240305-3"_s}));
        // The unit is the typed 件, not the catalogue's 条 or 副. The discount of 1 is stored on the
        // same scale as money and therefore reads 1.0.
        QCOMPARE(rows(db, u"SELECT 交易编号, 商品编号, 名称, 单位, 数量, %1, %2, %3 FROM 货品列表 ORDER BY id"_s
                              .arg(m(u"单价"_s), m(u"折扣"_s), m(u"合计"_s))),
                 (QStringList{u"sc-240305-3|A|围巾|件|2|50.0|1.0|100.0"_s, u"sc-240305-3|B|手套|件|1|20.0|1.0|20.0"_s}));
        QCOMPARE(rows(db, u"SELECT 商品编号, 库存 FROM 库存 ORDER BY 流水号"_s), (QStringList{u"A|6"_s, u"B|4"_s}));
        // The cost is 2 × 30 + 1 × 10 = 70 and the profit 100 - 70 = 30, counted from the money
        // received. The four business dates are the form's; 登记时间 is the clock's, with its time.
        QCOMPARE(rows(db, u"SELECT 客户编码, 客户姓名, 经办人, 网上成交时间, 收到货款时间, 发货时间, 交易完成时间, 登记时间, "
                          "交易状态, %1, %2, %3, %4, %5, 毛利计算, 交易方式, 收到货款, 已经发货, 处理天, 接受汇款方式, 备注 FROM 交易 "
                          "WHERE 交易编号 = 'sc-240305-3'"_s
                              .arg(m(u"货款合计"_s), m(u"最后成交价"_s), m(u"实际收费"_s), m(u"毛利"_s), m(u"交易费用"_s))),
                 QStringList{u"王五|王五|店员|2024-03-04|2024-03-04|2024-03-04|2024-03-04|2024-03-05 10:00:00|交易完成|"
                             "120.0|120.0|100.0|30.0|70.0|30(毛利)=100(实际收款)-70(货品成本)-0(实际邮资)-0(其它开销)|"
                             "直接销售|1|1|0天|工行|门市"_s});
        // The return visit takes the clock's date, unlike the trade it belongs to.
        QCOMPARE(rows(db, u"SELECT 网名, 姓名, 业务名称, 业务发生时间, 业务结束时间, 业务编号, 当前状态 FROM 回访"_s),
                 QStringList{u"王五|王五|直接销售|2024-03-05|2024-03-05|sc-240305-3|计划中"_s});
        // The first row of the account, so its running balance equals its amount.
        QCOMPARE(rows(db, u"SELECT 业务日期, 帐户, 类型, %1, %2, 往来对象, 备注 FROM 银行帐"_s.arg(m(u"金额"_s), m(u"当前结余"_s))),
                 QStringList{u"2024-03-04|工行|收|100.0|100.0|客户：王五|业务编号:sc-240305-3"_s});
        QCOMPARE(rows(db, u"SELECT 日期, 收支类型, %1, 摘要, 项目 FROM 日常收支"_s.arg(m(u"金额"_s))),
                 QStringList{u"2024-03-04|收|100.0|业务编号:sc-240305-3|直接销售"_s});
        QCOMPARE(bookViolations(db, StartStock), QStringList{});
    }

    void refusedSaleWritesNothing_data()
    {
        // A keyword that refusedSaleWritesNothing turns into one change of the valid two-line
        // sale. A new row needs a matching branch there; without it the sale stays valid, is
        // posted and the row fails.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        // Each line alone fits the stock of 8; the 10 they make together do not.
        QTest::newRow("5 + 5 of A against 8") << u"two A lines of 5"_s << sales::ShortageRefusal;
        // The setting alone is not enough: the caller must also pass the agreement to the
        // shortage, and this test passes false.
        QTest::newRow("shortage allowed, not agreed") << u"allow; two A lines of 5"_s << sales::ShortageRefusal;
        QTest::newRow("no stock row") << u"C"_s << sales::ShortageRefusal;
        QTest::newRow("unknown code") << u"code X"_s << u"第2行:商品编号“X”在商品目录中不存在！"_s;
        QTest::newRow("line below an empty line") << u"gap"_s << u"第4行:第3行为空，请把商品填在连续的行里！"_s;
        // Goods worth 20 with a line of 30 that has no code: 应收 50 would be booked for goods of 20.
        QTest::newRow("last line without a code") << u"no code 3"_s << u"第3行:没有商品编号，请填写编号或者清空该行！"_s;
        // Clearing the code does not make a line empty while its other cells are still filled.
        QTest::newRow("code cleared between lines") << u"no code 1"_s << u"第1行:没有商品编号，请填写编号或者清空该行！"_s;
        QTest::newRow("quantity 0") << u"quantity 0"_s << u"第1行:数目应该为大于0的整数！"_s;
        QTest::newRow("quantity 1.5") << u"quantity 1.5"_s << u"第1行:数目应该为大于0的整数！"_s;
        QTest::newRow("price no number") << u"price x"_s << u"第1行:该项目应该为数字！"_s;
        // Has the right form but is no day of the calendar.
        QTest::newRow("bad date") << u"date 2024-02-30"_s << u"日期不正确，请按yyyy-mm-dd填写！"_s;
        // The bank tick of twoLineSale stays set while 现金 is seeded with 银行帐 0.
        QTest::newRow("bank tick, cash method") << u"method 现金"_s << u"收款方式不是银行帐户，不能计入银行帐！"_s;
        QTest::newRow("no class") << u"class"_s << u"请选择客户类别！"_s;
        // 25 Chinese characters at two bytes each in GBK plus one letter make 51 bytes;
        // boundariesAndShortages takes the 25 characters alone as the longest name accepted.
        QTest::newRow("网名 of 51 bytes") << u"net 51"_s << u"客户网名太长，请简写！"_s;
        QTest::newRow("phone of 51 bytes") << u"phone 51"_s << u"电话号码太长，请简写！"_s;
        QTest::newRow("应收 no number") << u"due"_s << u"应付款应该为数字！"_s;
        QTest::newRow("实收 no number") << u"received"_s << u"实收款应该为数字！"_s;
        // A proper number, so it gets past the check for digits and is refused for its sign.
        QTest::newRow("实收 below zero") << u"received -2"_s << u"实收款不能小于0！"_s;
    }

    void refusedSaleWritesNothing()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Counter shop;
        SaleForm f = twoLineSale();
        if (change.startsWith(u"allow"_s))
            shop.allowNegative();
        // A separate if, not an else of the one above: "allow; two A lines of 5" must both switch
        // the setting and change the lines.
        if (change.endsWith(u"two A lines of 5"_s))
            f.lines[0] = line(u"A"_s, u"5"_s, u"50"_s, u"250"_s), f.lines[1] = line(u"A"_s, u"5"_s, u"50"_s, u"250"_s);
        else if (change == u"C"_s)
            f.lines[1] = line(u"C"_s, u"1"_s, u"5"_s, u"5"_s);
        else if (change == u"code X"_s)
            f.lines[1].code = u"X"_s;
        else if (change == u"gap"_s)
            f.lines[3] = line(u"B"_s, u"1"_s, u"20"_s, u"20"_s);
        else if (change == u"no code 3"_s)
            f.lines[2] = line({}, u"1"_s, u"30"_s, u"30"_s), f.due = u"150"_s;
        else if (change == u"no code 1"_s)
            f.lines[0].code.clear();
        else if (change.startsWith(u"quantity"_s))
            f.lines[0].quantity = change.section(u' ', 1);
        else if (change == u"price x"_s)
            f.lines[0].price = u"x"_s;
        else if (change.startsWith(u"date"_s))
            f.date = change.section(u' ', 1);
        else if (change.startsWith(u"method"_s))
            f.method = change.section(u' ', 1);
        else if (change == u"class"_s)
            f.buyer.customerClass.clear();
        else if (change == u"net 51"_s)
            f.buyer.netName = QString(u'网').repeated(25) + u'x';
        else if (change == u"phone 51"_s)
            f.buyer.phone = QString(51, u'1');
        else if (change == u"due"_s)
            f.due = u"12o"_s;
        else if (change == u"received"_s)
            f.received = u"abc"_s;
        else if (change.startsWith(u"received "_s))
            f.received = change.section(u' ', 1);

        // Taken after allowNegative, whose settings change would otherwise count as written by the
        // sale.
        const ShopFixture::Snapshot before = shop.snapshot();
        // Posting is called without CheckSaleForm before it, so the refusal has to come from
        // posting itself.
        QCOMPARE(refusalOf([&] { sales::PostDirectSale(shop.db(), shop.session, f, false); }), refusal);
        QCOMPARE(shop.diff(before), QStringList{});
        // The three shortage rows are left out, since their refusal is expected from posting and
        // the form check is not asked about stock. For the rest the check must give the same
        // message as posting; reading it needs a refusal to be there.
        if (!change.contains(u"lines of 5"_s) && change != u"C"_s)
            QCOMPARE(sales::CheckSaleForm(shop.db(), f)->message, refusal);
    }

    // A code and a buyer's net name pasted with another space than the plain one (a web page's no-break
    // space, a space typed in full-width mode) are the goods item and the customer they look like: the
    // sale takes the stock row the catalogue holds and books to the customer already there.
    void pastedSpaces_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("netName");
        QTest::addColumn<QString>("customer");
        // The customer column is the name as stored, with a plain space; the sale must return and
        // book that spelling, not the pasted one.
        QTest::newRow("no-break spaces") << u"X\u00A0Y"_s << u"Li\u00A0Wei"_s << u"Li Wei"_s;
        QTest::newRow("figure and narrow no-break spaces") << u"X\u2007Y"_s << u"张\u202F三"_s << u"张 三"_s;
        QTest::newRow("ideographic spaces") << u"X\u3000Y"_s << u"张\u3000三"_s << u"张 三"_s;
    }

    void pastedSpaces()
    {
        QFETCH(QString, code);
        QFETCH(QString, netName);
        QFETCH(QString, customer);
        Counter shop;
        shop.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位) VALUES ('X Y', '披肩', '服饰', '条')"_s);
        shop.db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 进货单价) VALUES ('X Y', '披肩', '服饰', 10, 50000)"_s);
        shop.db().exec(u"INSERT INTO 客户 (网名, 类别) VALUES ('Li Wei', '零售'), ('张 三', '零售')"_s);
        SaleForm f = twoLineSale();
        f.buyer.netName = netName;
        // Replaces the line of B with the same amount of 20, so the lines still add up to the 120
        // due.
        f.lines[1] = line(code, u"2"_s, u"10"_s, u"20"_s);
        const auto refusal = sales::CheckSaleForm(shop.db(), f);
        // The message is read only when there is a refusal, because the failure text is built from
        // an object that is otherwise empty.
        QVERIFY2(!refusal, qPrintable(refusal ? refusal->message : QString()));
        // 2 of 10 in stock: a shortage here would mean the pasted code did not find its stock row.
        QCOMPARE(sales::SaleShortages(shop.db(), f), QStringList{});
        const sales::PostedSale posted = sales::PostDirectSale(shop.db(), shop.session, f, false);
        QCOMPARE(posted.netName, customer);
        QVERIFY(!posted.newCustomer);
        QCOMPARE(rows(shop.db(), u"SELECT 网名 FROM 客户 ORDER BY 流水号"_s), (QStringList{u"Li Wei"_s, u"张 三"_s}));
        QCOMPARE(rows(shop.db(), u"SELECT 客户编码 FROM 交易"_s), QStringList{customer});
        // B keeps its 5 because its line was replaced; X Y goes from 10 to 8 in its old row, with
        // no second row under the pasted spelling.
        QCOMPARE(rows(shop.db(), u"SELECT 商品编号, 库存 FROM 库存 ORDER BY 流水号"_s),
                 (QStringList{u"A|6"_s, u"B|5"_s, u"X Y|8"_s}));
        QCOMPARE(rows(shop.db(), u"SELECT 商品编号, 数量 FROM 出库单 ORDER BY id"_s), (QStringList{u"A|2"_s, u"X Y|2"_s}));
        QCOMPARE(rows(shop.db(), u"SELECT 商品编号 FROM 货品列表 ORDER BY id"_s), (QStringList{u"A"_s, u"X Y"_s}));
    }

    void boundariesAndShortages()
    {
        Counter shop;
        // A 网名 of exactly 50 bytes, and the shortage agreed to: two lines of one item are summed,
        // a goods item without stock gets its row below zero.
        shop.allowNegative();
        SaleForm f = twoLineSale();
        // 25 × 2 = 50 GBK bytes, the longest name accepted.
        f.buyer.netName = QString(u'网').repeated(25);
        f.lines[0] = line(u"A"_s, u"5"_s, u"50"_s, u"250"_s);
        // The lower-case code must count as the same item: 5 + 5 = 10 against 8, reported once as
        // A.
        f.lines[1] = line(u"a"_s, u"5"_s, u"50"_s, u"250"_s);
        f.lines[2] = line(u"C"_s, u"2"_s, u"5"_s, u"10"_s);
        QCOMPARE(sales::SaleShortages(shop.db(), f), (QStringList{u"A"_s, u"C"_s}));
        // Both conditions for selling below zero are met: the setting is on and the shortage is
        // agreed to.
        sales::PostDirectSale(shop.db(), shop.session, f, true);
        // A ends at 8 - 10 = -2. The new row of C takes name, class and unit (顶) from the
        // catalogue, while A and B show "~" because Counter gave them no unit.
        QCOMPARE(rows(shop.db(), u"SELECT 商品编号, 商品名称, 所属类别, 单位, 库存 FROM 库存 ORDER BY 流水号"_s),
                 (QStringList{u"A|围巾|服饰|~|-2"_s, u"B|手套|服饰|~|5"_s, u"C|帽子|服饰|顶|-2"_s}));
        QCOMPARE(bookViolations(shop.db(), {{u"A"_s, 8}, {u"B"_s, 5}, {u"C"_s, 0}}), QStringList{});
    }

    void generatedNetNameAndZeroAmount()
    {
        Counter shop;
        // Takes the first generated name of the day, so the sale has to move on to number 2.
        shop.db().exec(u"INSERT INTO 客户 (网名) VALUES ('KH240305-1')"_s);
        SaleForm f = twoLineSale();
        f.buyer.netName = u"   "_s; // blanks count as empty
        f.received = u"0"_s;
        const sales::PostedSale posted = sales::PostDirectSale(shop.db(), shop.session, f, false);
        QCOMPARE(posted.netName, u"KH240305-2"_s);
        QVERIFY(posted.newCustomer);
        // The generated name must reach the trade and the return visit too, not just the customer
        // row; the blanks typed would leave both without their customer.
        QCOMPARE(shop.db().scalar(u"SELECT 客户编码 FROM 交易 WHERE 交易编号 = ?"_s, {posted.number}).toString(),
                 u"KH240305-2"_s);
        QCOMPARE(rows(shop.db(), u"SELECT 网名 FROM 回访"_s), QStringList{u"KH240305-2"_s});
        QCOMPARE(rows(shop.db(), u"SELECT 网名, 姓名 FROM 客户 ORDER BY 流水号"_s),
                 (QStringList{u"KH240305-1|~"_s, u"KH240305-2|王五"_s}));
        // 实收 0: neither book gets a row, whatever the ticks say.
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 银行帐"_s).toInt(), 0);
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 日常收支"_s).toInt(), 0);
    }

    void points_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("received");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after"); // 积分|交易额|已换算金额
        // The customer starts with 95 traded and 90 converted. 95 + 26 = 121 leaves 31 open, which
        // is 3 points for 30; converted becomes 120 and the odd 1 waits for the next sale.
        QTest::newRow("31 unconverted at 10: 3 points") << u"100000"_s << u"26"_s << int(customers::PointsResult::Converted)
                                                         << u"3|121.0|120.0"_s;
        // 95 + 4 = 99 leaves 9 open, less than one point: converted stays at 90, yet the result is
        // still Converted.
        QTest::newRow("below the rate: 0 points") << u"100000"_s << u"4"_s << int(customers::PointsResult::Converted)
                                                   << u"0|99.0|90.0"_s;
        // Without a rate the points step leaves the customer alone altogether: even 交易额 stays at
        // 95 and does not take in the 26.
        QTest::newRow("no rate: nothing, sale stands") << u"0"_s << u"26"_s << int(customers::PointsResult::NoRate)
                                                        << u"0|95.0|90.0"_s;
    }

    void points()
    {
        QFETCH(QString, rate);
        QFETCH(QString, received);
        QFETCH(int, result);
        QFETCH(QString, after);
        Counter shop;
        shop.db().exec(u"UPDATE 基本信息 SET 购物金额 = ?"_s, {rate.toLongLong()});
        // An existing, blacklisted customer: the window asked; the row changes only by its points.
        shop.db().exec(u"INSERT INTO 客户 (网名, 姓名, 黑名单, 交易额, 已换算金额) VALUES ('王五', '老王', 1, 950000, 900000)"_s);
        SaleForm f = twoLineSale();
        f.received = received;
        const sales::PostedSale posted = sales::PostDirectSale(shop.db(), shop.session, f, false);
        QVERIFY(!posted.newCustomer);
        // points is dereferenced, so a result must be present in all three rows, NoRate included.
        QCOMPARE(int(*posted.points), result);
        QCOMPARE(rows(shop.db(), u"SELECT 积分, %1, %2 FROM 客户"_s.arg(m(u"交易额"_s), m(u"已换算金额"_s))), QStringList{after});
        QCOMPARE(rows(shop.db(), u"SELECT 姓名, 黑名单 FROM 客户"_s), QStringList{u"老王|1"_s});
        // The trade is there in each case, also when no points could be worked out.
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1);
    }

    void rightAndSecondSale()
    {
        Counter shop;
        // The session holds a single right that does not cover selling. The test asks for some
        // refusal without fixing its wording.
        QVERIFY(!refusalOf([&] { sales::PostDirectSale(shop.db(), {u"x"_s, rights::DirectoryQuery}, twoLineSale(), false); })
                     .isEmpty());
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 交易"_s).toInt(), 0);
        sales::PostDirectSale(shop.db(), shop.session, twoLineSale(), false);
        SaleForm second = twoLineSale();
        second.date = u"2024-03-01"_s; // back-dated: the bank balances stay running
        second.lines[1] = SaleLineText();
        // A lone amount of 0 still counts as an empty line, in contrast to the lines without a
        // code in refusedSaleWritesNothing, which carry real amounts.
        second.lines[1].amount = u"0"_s; // an empty line as the bill leaves it
        const sales::PostedSale posted = sales::PostDirectSale(shop.db(), shop.session, second, false);
        // Numbers follow the clock's day, so back-dating the sale to 03-01 does not change the
        // prefix.
        QCOMPARE(posted.number, u"sc-240305-2"_s);
        QCOMPARE(posted.stockOutNumber, u"ck-240305-2"_s);
        // The back-dated row comes first with 100, and the row posted before it must have been
        // raised from 100 to 200.
        QCOMPARE(rows(shop.db(), u"SELECT 备注, %1 FROM 银行帐 ORDER BY 业务日期"_s.arg(m(u"当前结余"_s))),
                 (QStringList{u"业务编号:sc-240305-2|100.0"_s, u"业务编号:sc-240305-1|200.0"_s}));
        QCOMPARE(bookViolations(shop.db(), StartStock), QStringList{});
    }

    // The cost fixed as the goods left (2 × 30 + 1 × 10) stays with the sale: the profit refresh
    // does not reprice it at today's purchase prices.
    void profitRefreshKeepsTheSaleCost()
    {
        Counter shop;
        const sales::PostedSale posted = sales::PostDirectSale(shop.db(), shop.session, twoLineSale(), false);
        QCOMPARE(posted.cost.toString(), u"70"_s);
        // Every purchase price becomes 50. Repricing the three pieces would give a cost of 150 and
        // a profit of -50 instead of 70 and 30.
        shop.db().exec(u"UPDATE 库存 SET 进货单价 = 500000"_s);
        const trade::GrossProfit profit = trade::RefreshGrossProfit(shop.db(), shop.session, posted.number);
        QCOMPARE(profit.text, u"30(毛利)=100(实际收款)-70(货品成本)-0(实际邮资)-0(其它开销)"_s);
        // The trade row itself must agree with the returned text, so both the result and what is
        // stored keep the old cost.
        QCOMPARE(rows(shop.db(), u"SELECT %1, %2, 毛利计算 FROM 交易"_s.arg(m(u"交易费用"_s), m(u"毛利"_s))),
                 QStringList{u"70.0|30.0|"_s + profit.text});
    }
};

// The moc output is included after the class because a Q_OBJECT class declared in a source file
// needs its generated code in the same translation unit.
QUORVEL_TEST(directsale, TestDirectSale)
#include "tst_directsale.moc"
