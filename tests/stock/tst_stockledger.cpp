// The stock ledger: the moving average, the stock bills and their deletion, the order receipt, the
// stocktaking, the stock detail and the movements of trades and direct sales; each checked on the
// whole of the stock tables.

#include "Committed.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "money/MoneyBook.h"
#include "stock/PurchaseOrders.h"
#include "stock/StockBills.h"
#include "stock/StockLedger.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// Takes amounts as text, so expected values such as 1.2345 reach Money without passing through a
// double. The parse result is read without a check, so the literal given must be one that parses.
Money M(const char* text) { return Money::parse(QString::fromUtf8(text)).value(); }

// Every row of a query, its cells joined by "|", NULL shown as "~".
QStringList Rows(Db& db, const QString& sql)
{
    QStringList rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList cells;
        // NULL needs a mark of its own because QVariant turns it into an empty string. The tests
        // rely on the difference: the remark of a hand-made stock-out without one ends the row
        // with an empty cell, that of a counter sale with "~".
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? u"~"_s : q.value(i).toString());
        rows << cells.join(u'|');
    }
    return rows;
}

// Currency columns shown with four decimals.
QString Cur(const QString& column) { return MoneySql(column); }

// The order of 流水号 is the order in which the stock rows were created, so expected lists follow the
// setup, not the codes. The three numbers in the middle are on hand, reserved and warning level:
// "A|铅笔|QB|笔|大|个|6|1|0|1.1700|华光" means 6 on hand, 1 reserved, no warning level.
QStringList StockTable(Db& db)
{
    return Rows(db, u"SELECT 商品编号, 商品名称, 助记码, 所属类别, 规格, 单位, 库存, 订货量, 警戒库存, %1, 供应商 "
                    "FROM 库存 ORDER BY 流水号"_s.arg(Cur(u"进货单价"_s)));
}

// Sorted by id, so the rows appear in the order they were written. That lets the tests see that a
// bill keeps the order of its lines, and that two lines of one goods item stay two rows.
QStringList StockInRows(Db& db)
{
    return Rows(db, u"SELECT 单据编号, 填单时间, 经办人, 供应商, 入库原因, 商品编号, 商品名称, 所属类别, 规格, 单位, "
                    "数量, %1, %2, 备注 FROM 入库单 ORDER BY id"_s.arg(Cur(u"进货单价"_s), Cur(u"总金额"_s)));
}

// Unlike the stock-in rows these have no supplier cell, and the price and amount columns carry
// other names (单价 and 合计), so the two helpers can't share one column list.
QStringList StockOutRows(Db& db)
{
    return Rows(db, u"SELECT 单据编号, 填单时间, 经办人, 出库原因, 商品编号, 商品名称, 所属类别, 规格, 单位, 数量, "
                    "%1, %2, 备注 FROM 出库单 ORDER BY id"_s.arg(Cur(u"单价"_s), Cur(u"合计"_s)));
}

// Everything the ledger may write.
const QStringList Ledger{u"库存"_s, u"入库单"_s, u"出库单"_s, u"商品目录"_s, u"采购单"_s, u"盘点"_s, u"盘点单"_s, u"日常收支"_s};

// Only AppError and what derives from it is turned into text; another exception type passes
// through to the caller. A call that succeeds gives a fixed text instead of an empty one, so a
// refusal that fails to come shows up in the comparison as "(no error)".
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

// A shop on 2005-03-17 with a fresh data file, run by 张三 holding every right.
struct Shop : ShopFixture {
    // The expected bill numbers and default dates in the tests below come from this instant;
    // another day here changes nearly all the expected rows. As a member it is built after the
    // ShopFixture base.
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};

    Shop() : ShopFixture({u"张三"_s, AllRights}) {}

    // Writes the row straight into the table, without a bill and without a rights check. The
    // columns not named here keep their defaults, so stock("A", 2, "3", 4) reads back as
    // "A|品A|~|文具|~|~|2|4|0|3.0000|~": no mnemonic, spec, unit or supplier, and warning level 0.
    void stock(const QString& code, qint64 onHand, const char* price, qint64 reserved = 0,
               const QString& goodsClass = u"文具"_s)
    {
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 订货量, 进货单价) VALUES (?, ?, ?, ?, ?, ?)"_s,
                  {code, u"品"_s + code, goodsClass, onHand, reserved, M(price).toDb()});
    }
    // Gives no purchase price, which is why such an entry reads 0.0000 later. A QString() for spec
    // or unit is stored as NULL and shown as "~".
    void catalogue(const QString& code, const QString& name, const QString& goodsClass, const QString& spec,
                   const QString& unit)
    {
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 规格, 单位) VALUES (?, ?, ?, ?, ?)"_s,
                  {code, name, goodsClass, spec, unit});
    }
    // A column name can't be bound as a parameter, so it is put into the statement text; pass
    // literals only. This is an UPDATE without a WHERE and adds nothing, so it counts on the
    // settings row being in the new data file.
    void setting(const QString& column, bool on)
    {
        db().exec(u"UPDATE 基本信息 SET %1=?"_s.arg(column), {on ? 1 : 0});
    }
    // The count column holds text exactly as typed. That is what lets the stocktaking tests store
    // counts such as " 5", "5.0" or "五" and leave the parsing to ApplyStocktaking.
    void count(const QString& code, const QString& typed)
    {
        db().exec(u"UPDATE 库存 SET 盘点库存=? WHERE 商品编号=?"_s, {typed, code});
    }
    QVariant cell(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
    qint64 onHand(const QString& code) { return cell(u"SELECT 库存 FROM 库存 WHERE 商品编号=?"_s, {code}).toLongLong(); }
    // 订货量 is the quantity held for trades that have not shipped: Reserve raises it, Release and
    // Issue lower it, and it is kept apart from the quantity on hand.
    qint64 reserved(const QString& code)
    {
        return cell(u"SELECT 订货量 FROM 库存 WHERE 商品编号=?"_s, {code}).toLongLong();
    }
};

// Fills a complete line, with the amount worked out from the price: 3 at 4.5 gives 13.5. The
// warning level, the sheet row and the catalogue flag stay at their defaults, and tests that need
// them set them afterwards. Without a name given, the line is called 品 plus the code.
StockInLine InLine(const QString& code, qint64 quantity, const char* price, const QString& name = {})
{
    StockInLine l;
    l.code = code;
    l.name = name.isEmpty() ? u"品"_s + code : name;
    l.goodsClass = u"文具"_s;
    l.spec = u"大"_s;
    l.unit = u"个"_s;
    l.quantity = quantity;
    l.unitPrice = M(price);
    l.amount = l.unitPrice.times(quantity);
    return l;
}

// Leaves number and date unset, so the save draws the next number of the day and uses the clock's
// date. The operator differs from the session's user on purpose of the checks: the stored rows
// must show the bill's operator.
StockInBill InBill(QList<StockInLine> lines)
{
    StockInBill b;
    b.handledBy = u"李四"_s;
    b.supplier = u"华光"_s;
    b.reason = u"进货"_s;
    b.lines = std::move(lines);
    return b;
}

// Sets no amount, class, spec or unit. The saved amount therefore has to come from quantity times
// price (3 at 2.5 gives 7.5), and the other three appear as empty cells in the stock-out rows.
StockOutLine OutLine(const QString& code, qint64 quantity, const char* price = "0")
{
    StockOutLine l;
    l.code = code;
    l.name = u"品"_s + code;
    l.quantity = quantity;
    l.unitPrice = M(price);
    return l;
}

// The reason must be one a hand-made bill may carry. The reasons that trades and sales write, such
// as 出售 or 退货, would make SaveStockOutBill refuse the bill.
StockOutBill OutBill(QList<StockOutLine> lines)
{
    StockOutBill b;
    b.handledBy = u"李四"_s;
    b.reason = u"赠送"_s;
    b.lines = std::move(lines);
    return b;
}

// Price and total are independent arguments, since a trade line may carry a total that is not
// quantity times price. A test can pass 3 at 10 with a total of 27 and expect 27 to be stored.
TradeLine Line(const QString& code, qint64 quantity, const char* price = "0", const char* total = "0")
{
    return TradeLine{code, u"品"_s + code, u"规"_s, u"件"_s, quantity, M(price), M(total)};
}

// Inserts the order line by SQL, next to the function of the same name that takes a session; the
// argument list selects between them. Going past that function allows lines with an empty code,
// quantity 0 or -5, or an amount that doesn't match. The line is open (入库 is 否), dated and signed
// differently from the shop's clock and user, so a receipt that copied either would show.
void AddOrderLine(Db& db, const QString& order, const QString& code, qint64 quantity, const char* price,
                  const char* amount)
{
    db.exec(u"INSERT INTO 采购单 (单据编号, 填单时间, 经办人, 供应商, 商品编号, 商品名称, 所属类别, 规格, 单位, 数量, "
            "进货单价, 总金额, 入库) VALUES (?, '2005-03-01', '王五', '华光', ?, ?, '文具', '小', '盒', ?, ?, ?, '否')"_s,
            {order, code, u"品"_s + code, quantity, M(price).toDb(), M(amount).toDb()});
}

} // namespace

// QTest runs each private slot as a test and feeds it from the slot of the same name ending in
// _data, where there is one. The tests that need data build their own, so none depends on what
// another wrote. Refusals follow one pattern: finish the setup, take a snapshot of the Ledger
// tables, make the call, then expect an empty diff.
class TestStockLedger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The columns are the old price p, the quantity on hand q, the incoming quantity n and the
    // incoming price c. The average is (p × q + c × n) / (q + n); for the first row (5 × 10 + 8 ×
    // 5) / 15 = 6. The last two columns are the results with and without the additional rounding
    // to two places.
    void averagePrice_data()
    {
        QTest::addColumn<QString>("p");
        QTest::addColumn<qint64>("q");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("withStep");
        QTest::addColumn<QString>("withoutStep");
        QTest::newRow("10@5 + 5@8") << u"5"_s << 10LL << 5LL << u"8"_s << u"6"_s << u"6"_s;
        QTest::newRow("2@1 + 1@2") << u"1"_s << 2LL << 1LL << u"2"_s << u"1.33"_s << u"1.3333"_s;
        QTest::newRow("10@3 + 5@4") << u"3"_s << 10LL << 5LL << u"4"_s << u"3.33"_s << u"3.3333"_s;
        // Stock below zero still takes part in the average: (5 × -2 + 6 × 4) / 2 = 14 / 2 = 7.
        QTest::newRow("negative q") << u"5"_s << -2LL << 4LL << u"6"_s << u"7"_s << u"7"_s;
        // Here the divisor is -3 + 3 = 0, so there is no average to form and the incoming price is
        // taken as it is.
        QTest::newRow("q + n = 0 takes c") << u"5"_s << -3LL << 3LL << u"6"_s << u"6"_s << u"6"_s;
        QTest::newRow("quantity 0 on stock 0") << u"5"_s << 0LL << 0LL << u"6.5"_s << u"6.5"_s << u"6.5"_s;
        // An old price of 0 counts as no price. Averaging would give 3 × 1.2345 / 10 = 0.37035;
        // instead the incoming price is taken over, and even the two-place step leaves its four
        // decimals alone.
        QTest::newRow("p = 0 takes c unrounded") << u"0"_s << 7LL << 3LL << u"1.2345"_s << u"1.2345"_s << u"1.2345"_s;
        // The same holds for a price below zero: the formula would give (-10 + 10) / 15 = 0, but
        // the result is the incoming 2.
        QTest::newRow("p below 0 takes c") << u"-1"_s << 10LL << 5LL << u"2"_s << u"2"_s << u"2"_s;
        // The two-place step rounds halves away from zero, the four places halves to even.
        QTest::newRow("1.005") << u"1"_s << 1LL << 1LL << u"1.01"_s << u"1.01"_s << u"1.005"_s;
        // Two negatives make a negative tie: (1 × 2 + -0.0025 × -4) / (2 - 4) = 2.01 / -2 =
        // -1.005. Away from zero means -1.01 here, where rounding up would give -1.00.
        QTest::newRow("-1.005") << u"1"_s << 2LL << -4LL << u"-0.0025"_s << u"-1.01"_s << u"-1.005"_s;
        // The exact average is 1.00005. Its fourth decimal, 0, is even, so the half is dropped;
        // rounding halves up would give 1.0001.
        QTest::newRow("1.00005 to even") << u"1"_s << 1LL << 1LL << u"1.0001"_s << u"1"_s << u"1"_s;
        // The exact average is 1.00015. The fourth decimal, 1, is odd, so the half goes up to
        // 1.0002; together with the row before, this tells rounding to even from plain cutting.
        QTest::newRow("1.00015 to even") << u"1.0001"_s << 1LL << 1LL << u"1.0002"_s << u"1"_s << u"1.0002"_s;
    }

    void averagePrice()
    {
        QFETCH(QString, p);
        QFETCH(qint64, q);
        QFETCH(qint64, n);
        QFETCH(QString, c);
        QFETCH(QString, withStep);
        QFETCH(QString, withoutStep);
        const Money pm = Money::parse(p).value();
        const Money cm = Money::parse(c).value();
        // Both modes run on the same input because both are in use: a stock-in bill stores the
        // average with the two-place step (1.17 in stockInBill), an order receipt without it
        // (3.3333 in receivePurchaseOrder).
        QCOMPARE(AveragePurchasePrice(pm, q, n, cm, true).toString(), withStep);
        QCOMPARE(AveragePurchasePrice(pm, q, n, cm, false).toString(), withoutStep);
    }

    // Two codes share a key exactly when the stock table's code column holds them as one value.
    void goodsCodeKey()
    {
        TestAppDir dir;
        const QList<std::pair<QString, QString>> pairs{
            {u"sp-01a"_s, u"SP-01A"_s}, {u"Zz"_s, u"zZ"_s}, {u"ä1"_s, u"Ä1"_s}, {u"ａ"_s, u"Ａ"_s},
            {u"ß"_s, u"SS"_s}, {u"A "_s, u"A"_s}, {u"茶a"_s, u"茶A"_s}, {u"@["_s, u"`{"_s},
            {u"İ1"_s, u"i1"_s}, {u"İ1"_s, u"I1"_s}, {u"ı1"_s, u"i1"_s},
        };
        for (const auto& [a, b] : pairs) {
            // The expected answer is asked of the database in use, since the two kinds disagree:
            // SQLite's NOCASE folds the ASCII letters alone, while citext on the server folds by
            // its own rules. A pair such as "ä1" and "Ä1" may thus be one code on one and two
            // codes on the other.
            const bool same = dir.db().scalar(dir.db().onServer() ? u"SELECT CAST(? AS citext) = CAST(? AS citext)"_s
                                                                  : u"SELECT ? = ? COLLATE NOCASE"_s,
                                              {a, b}).toBool();
            // Comparing the two answers with each other tests both directions. A key that joins
            // codes the table keeps apart fails just as one that separates codes the table joins.
            QVERIFY2((GoodsCodeKey(a) == GoodsCodeKey(b)) == same, qPrintable(a + u" / "_s + b));
        }
        QCOMPARE(GoodsCodeKey(u"SP-01A茶"_s), u"sp-01a茶"_s);
    }

    // One bill with two lines of A around a line of B and a line without a code. It shows that
    // lines are applied one after the other, since the second line of A averages with the price
    // the first one left.
    void stockInBill()
    {
        Shop shop;
        shop.stock(u"A"_s, 2, "1", 1);
        StockInLine b = InLine(u"B"_s, 3, "4.5", u"钢笔"_s);
        b.warnLevel = 5;
        b.addToCatalogue = true;
        // The missing code alone keeps this line out: it has a quantity and a price, and its 81
        // would show in the total.
        StockInLine ignored = InLine(QString(), 9, "9");
        StockInLine a2 = InLine(u"A"_s, 3, "1", u"铅笔"_s);
        a2.goodsClass = u"笔"_s;
        QList<std::pair<QString, Money>> booked;
        // The callback stands in for the cash book. One entry is expected for the whole bill, with
        // the number drawn and the total, not one for each line.
        const auto book = [&](Db&, const QString& no, Money total) { booked.append({no, total}); };
        const SavedBill saved
            = SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "2"), ignored, b, a2}), book);
        QCOMPARE(saved.number, u"rk-050317-1"_s);
        // Three of the four lines count, and the total is 2 + 13.5 + 3 = 18.5.
        QCOMPARE(saved.lines, 3);
        QCOMPARE(saved.total, M("18.5"));
        QCOMPARE(booked, (QList<std::pair<QString, Money>>{{u"rk-050317-1"_s, M("18.5")}}));

        // A: 2@1.00 + 1@2.00 = 1.33, then 3@1.33 + 3@1.00 = 1.165 -> 1.17; the last line's names win.
        QCOMPARE(StockTable(shop.db()),
                 (QStringList{u"A|铅笔|QB|笔|大|个|6|1|0|1.1700|华光"_s, u"B|钢笔|GB|文具|大|个|3|0|5|4.5000|华光"_s}));
        // The bill's rows keep what each line said, its own name, class and price, while the stock
        // row shows the average and the last line's names. Each row of A is therefore different
        // from the other and from the stock.
        QCOMPARE(StockInRows(shop.db()),
                 (QStringList{u"rk-050317-1|2005-03-17|李四|华光|进货|A|品A|文具|大|个|1|2.0000|2.0000|"_s,
                              u"rk-050317-1|2005-03-17|李四|华光|进货|B|钢笔|文具|大|个|3|4.5000|13.5000|"_s,
                              u"rk-050317-1|2005-03-17|李四|华光|进货|A|铅笔|笔|大|个|3|1.0000|3.0000|"_s}));
        // Only B carries the flag for the catalogue. A, which is just as absent from it, must not
        // be added by itself. The mnemonic code is formed from the name: 钢笔 gives GB.
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号, 商品名称, 助记码, 类别, 规格, 单位 FROM 商品目录"_s),
                 QStringList{u"B|钢笔|GB|文具|大|个"_s});
    }

    // The number in the first column selects which one field stockInChecks spoils in a bill that
    // is otherwise complete.
    void stockInChecks_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no operator") << 0 << u"经办人不能为空"_s;
        QTest::newRow("no reason") << 1 << u"入库原因不能为空"_s;
        QTest::newRow("line without a name") << 2 << u"第7行:商品名称不能为空"_s;
        QTest::newRow("code too long for the catalogue") << 3 << u"第7行:商品编号太长，请简写！"_s;
        QTest::newRow("typed number of another bill") << 4 << u"单据编号rk-050317-9已经存在，请重新输入！"_s;
    }

    void stockInChecks()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        Shop shop;
        // Stored in capitals, while the bill types the number in small letters with blanks around
        // it. The refusal shows that a typed number is trimmed and compared without regard to
        // case.
        shop.db().exec(u"INSERT INTO 入库单 (单据编号, 商品编号, 数量) VALUES ('RK-050317-9', 'Z', 1)"_s);
        StockInLine line = InLine(u"A"_s, 1, "1");
        // The row is the number the message shows to the operator. It differs from the line's
        // position in the list, so a message that counted list entries would say 2 instead of 7.
        line.row = 7;
        line.addToCatalogue = true;
        // The first line is faultless, so a save that wrote line by line and checked on the way
        // would leave it behind and show in the diff.
        StockInBill bill = InBill({InLine(u"A"_s, 1, "1"), line});
        if (fault == 0)
            bill.handledBy = u"  "_s;
        if (fault == 1)
            bill.reason.clear();
        if (fault == 2)
            bill.lines[1].name.clear();
        // Ten Chinese characters at two bytes each and one letter make 21. Counted in characters
        // the code would be only 11 long, so this row depends on the length being measured in
        // bytes.
        if (fault == 3)
            bill.lines[1].code = u"编号编号编号编号编号A"_s; // 21 bytes
        if (fault == 4)
            bill.number = u" rk-050317-9 "_s;
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { SaveStockInBill(shop.db(), shop.session, bill); }), message);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // The next number is the lowest free one of the day, not the highest plus one: with 1 and 3
    // taken the bills get 2 and then 4. The receipts' number, written without the first hyphen,
    // belongs to another series and does not occupy 2. Stock-out bills count in a series of their
    // own and begin at 1.
    void numbering()
    {
        Shop shop;
        shop.db().exec(u"INSERT INTO 入库单 (单据编号) VALUES ('rk-050317-1'), ('rk-050317-3'), ('RK050317-2')"_s);
        QCOMPARE(SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "1")})).number, u"rk-050317-2"_s);
        QCOMPARE(SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "1")})).number, u"rk-050317-4"_s);
        StockInBill typed = InBill({InLine(u"A"_s, 1, "1")});
        // A typed number is stored trimmed and need not have the form of the drawn ones.
        typed.number = u" 自编-1 "_s;
        QCOMPARE(SaveStockInBill(shop.db(), shop.session, typed).number, u"自编-1"_s);
        shop.stock(u"B"_s, 5, "1");
        QCOMPARE(SaveStockOutBill(shop.db(), shop.session, OutBill({OutLine(u"B"_s, 1)})).number, u"ck-050317-1"_s);
    }

    void stockOutBill()
    {
        Shop shop;
        shop.stock(u"A"_s, 2, "3", 4);
        shop.stock(u"B"_s, 0, "1");
        // With negative stock allowed the level is not tested: A falls to -2.
        shop.setting(u"允许负库存"_s, true);
        // The line without a code is left out, and "a" moves the same stock row as "A": 2 - 3 - 1
        // = -2. The last line has price 0, so the total is 3 × 2.5 = 7.5.
        StockOutBill bill = OutBill({OutLine(u"A"_s, 3, "2.5"), OutLine(QString(), 5), OutLine(u"a"_s, 1)});
        bill.lines[0].remark = u"样品"_s;
        const SavedBill saved = SaveStockOutBill(shop.db(), shop.session, bill);
        QCOMPARE(saved.lines, 2);
        QCOMPARE(saved.total, M("7.5"));
        // A stock-out changes the quantity on hand and nothing else: the purchase price stays
        // 3.0000 whatever the bill charges, and the 4 reserved stay reserved.
        QCOMPARE(StockTable(shop.db()), (QStringList{u"A|品A|~|文具|~|~|-2|4|0|3.0000|~"_s,
                                                     u"B|品B|~|文具|~|~|0|0|0|1.0000|~"_s}));
        // The rows keep the code as it was typed, "a", although the stock was found under "A".
        QCOMPARE(StockOutRows(shop.db()),
                 (QStringList{u"ck-050317-1|2005-03-17|李四|赠送|A|品A||||3|2.5000|7.5000|样品"_s,
                              u"ck-050317-1|2005-03-17|李四|赠送|a|品a||||1|0.0000|0.0000|"_s}));

        // A code without a stock row refuses the whole bill; no stock row is created.
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        // Negative stock is still allowed at this point, so the refusal is about the missing row
        // and not about the level. The line of B before it could be carried out, and the empty
        // diff shows that it was not.
        StockOutBill missing = OutBill({OutLine(u"B"_s, 1), OutLine(u"C"_s, 1)});
        missing.lines[1].row = 4;
        QCOMPARE(ErrorOf([&] { SaveStockOutBill(shop.db(), shop.session, missing); }), u"第4行:商品C不存在，出库失败！"_s);
        QCOMPARE(shop.diff(before), QStringList{});
        // A stock-in of that code creates it.
        SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"C"_s, 2, "1.5")}));
        QCOMPARE(StockTable(shop.db()).last(), u"C|品C|P|文具|大|个|2|0|0|1.5000|华光"_s);
    }

    // Two bills of 10 at 5 and 10 at 7 leave 20 at 6. Taking the first away again must leave 10,
    // still at 6.
    void deleteStockInBill()
    {
        Shop shop;
        const QString first = SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 10, "5")})).number;
        SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 10, "7")}));
        // Added to the saved bill by hand, so that the bill names goods that have no stock row; a
        // normal save would have created one.
        shop.db().exec(u"INSERT INTO 入库单 (单据编号, 商品编号, 数量) VALUES (?, 'GONE', 3)"_s, {first});
        shop.db().exec(u"UPDATE 库存 SET 订货量=2"_s);
        // The number is given with blanks around it and is trimmed. The result is the number of
        // lines removed, here the saved one and the inserted one.
        QCOMPARE(DeleteStockInBill(shop.db(), shop.session, u" %1 "_s.arg(first)), 2);
        // The quantity goes, the average that included it stays; goods whose stock row is gone get one
        // below zero, as stock = in − out says.
        QCOMPARE(StockTable(shop.db()),
                 (QStringList{u"A|品A|P|文具|大|个|10|2|0|6.0000|华光"_s, u"GONE||~||||-3|0|0|0.0000|~"_s}));
        QCOMPARE(StockInRows(shop.db()),
                 QStringList{u"rk-050317-2|2005-03-17|李四|华光|进货|A|品A|文具|大|个|10|7.0000|70.0000|"_s});
        // Undoing a stock-in may leave the stock below zero.
        shop.db().exec(u"UPDATE 库存 SET 库存=4"_s);
        // 4 - 10 = -6: unlike a stock-out bill, the deletion doesn't test the level, and the
        // default setting for negative stock is in force here.
        QCOMPARE(DeleteStockInBill(shop.db(), shop.session, u"rk-050317-2"_s), 1);
        QCOMPARE(shop.onHand(u"A"_s), qint64(-6));
        // Deleting a number that has no lines is no error; the caller learns it from the 0.
        QCOMPARE(DeleteStockInBill(shop.db(), shop.session, u"rk-050317-2"_s), 0);
    }

    // A deleted stock-in takes its cash-book expense with it, so the number it frees names nothing when
    // the next bill draws it.
    void deleteStockInBillTakesItsExpense()
    {
        Shop shop;
        // Passes the real cash-book function instead of a recording one, so each save also writes
        // an expense whose text is built from the bill's number.
        const auto save = [&](qint64 quantity, const char* price) {
            return SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, quantity, price)}),
                                   &money::BookStockInExpense).number;
        };
        const auto cashBook = [&] {
            return Rows(shop.db(), u"SELECT 摘要, 收支类型, %1 FROM 日常收支 ORDER BY id"_s.arg(Cur(u"金额"_s)));
        };
        const QString first = save(2, "5");
        save(1, "7");
        // A receipt of money with the same text as the expense of the first bill. A deletion that
        // matched on the text alone would remove it too.
        shop.insertRow(u"日常收支"_s, {{u"日期"_s, u"2005-03-17"_s}, {u"收支类型"_s, u"收"_s},
                                      {u"金额"_s, M("1").toDb()}, {u"摘要"_s, u"入库单号:"_s + first}});
        // The number in capitals has to find both the bill and its expense, whose text holds the
        // number in small letters.
        QCOMPARE(DeleteStockInBill(shop.db(), shop.session, first.toUpper()), 1);
        // Only the bill's own expense goes: another direction under the same words stays.
        QCOMPARE(cashBook(), (QStringList{u"入库单号:rk-050317-2|支|7.0000"_s, u"入库单号:rk-050317-1|收|1.0000"_s}));
        // The deletion left a gap at 1, and the next bill draws it. Had the old expense of 10
        // stayed, it would now stand beside the new one of 12 under the same number.
        QCOMPARE(save(3, "4"), first);
        QCOMPARE(cashBook(), (QStringList{u"入库单号:rk-050317-2|支|7.0000"_s, u"入库单号:rk-050317-1|收|1.0000"_s,
                                          u"入库单号:rk-050317-1|支|12.0000"_s}));

        // A failing reversal undoes the deletion.
        const ShopFixture::Snapshot before = shop.snapshot({u"入库单"_s, u"库存"_s});
        // Makes the deletion of the expense fail, so the reversal breaks in the middle of the
        // work. The stock and the bill's rows must then be as they were before the call.
        FailWrites(shop.db(), u"cashbook"_s, u"BEFORE DELETE ON 日常收支"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, DeleteStockInBill(shop.db(), shop.session, first));
        StopFailing(shop.db(), u"cashbook"_s, u"日常收支"_s);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // The rows of ck-1 go in by SQL and lower no stock, so the deletion adds to what the setup put
    // there: A 5 + 2 = 7. For B the other bill first takes 1, then 1 comes back, which makes 5.
    void deleteStockOutBill()
    {
        Shop shop;
        shop.stock(u"A"_s, 5, "1", 1);
        shop.stock(u"B"_s, 5, "1");
        // A ck- bill of A 2, B 1 and C, which has no stock row: C's 4 come back into a row of its own.
        for (const auto& [code, quantity] : QList<std::pair<QString, int>>{{u"A"_s, 2}, {u"B"_s, 1}, {u"C"_s, 4}})
            shop.db().exec(u"INSERT INTO 出库单 (单据编号, 出库原因, 商品编号, 数量) VALUES ('ck-1', '报废', ?, ?)"_s,
                           {code, quantity});
        SaveStockOutBill(shop.db(), shop.session, OutBill({OutLine(u"B"_s, 1)}));
        QCOMPARE(DeleteStockOutBill(shop.db(), shop.session, u"ck-1"_s), 3);
        QCOMPARE(StockTable(shop.db()), (QStringList{u"A|品A|~|文具|~|~|7|1|0|1.0000|~"_s,
                                                     u"B|品B|~|文具|~|~|5|0|0|1.0000|~"_s, u"C||~||||4|0|0|0.0000|~"_s}));
        // The bill saved in between has a number that also begins with ck-, and its row must
        // remain: the number is matched as a whole, not by its beginning.
        QCOMPARE(Rows(shop.db(), u"SELECT 单据编号, 商品编号 FROM 出库单"_s), QStringList{u"ck-050317-1|B"_s});

        // The rows of a shipped trade and of a counter sale stay: their documents own them.
        Committed(shop.db(), [&] { Issue(shop.db(), shop.session, u"JY-1"_s, {Line(u"A"_s, 2)}); });
        // A counter sale draws its number from the same ck- series as the hand-made bills, here
        // the second of the day. The beginning of a number therefore doesn't tell whether a bill
        // may be deleted.
        Committed(shop.db(), [&] { SellDirect(shop.db(), DirectSaleStockOut{QDate(), u"张三"_s, {Line(u"B"_s, 1)}}); });
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { DeleteStockOutBill(shop.db(), shop.session, u"JY-1"_s); }), SaleBillKept);
        QCOMPARE(ErrorOf([&] { DeleteStockOutBill(shop.db(), shop.session, u"ck-050317-2"_s); }), SaleBillKept);
        QCOMPARE(shop.diff(before), QStringList{});
        // So do the rows of an exchange, also under a number that holds nothing else (a counter sale's).
        Committed(shop.db(),
                  [&] { ExchangeTradeGoods(shop.db(), shop.session, u"sc-050317-1"_s, {Line(u"B"_s, 1)}, {}); });
        const ShopFixture::Snapshot exchanged = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { DeleteStockOutBill(shop.db(), shop.session, u"sc-050317-1"_s); }), SaleBillKept);
        QCOMPARE(shop.diff(exchanged), QStringList{});
    }

    // A hand-made stock-out bill can pass for no trade's or sale's stock-out: it may not carry a trade
    // number (nor one a trade or sale will draw), nor a reason the trades and sales write.
    void stockOutBillReserved_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error");
        const QString ok = u"(no error)"_s;
        // The messages quote the number without its blanks but in the letters typed, so "
        // jy-050317-1 " is answered with "jy-050317-1".
        const auto taken = [](const QString& no) { return u"单据编号%1是交易或销售的编号，请重新输入！"_s.arg(no); };
        const auto kept = [](const QString& why) { return u"出库原因“%1”只用于交易和销售，请选择其它出库原因！"_s.arg(why); };
        QTest::newRow("a trade's number") << u"JY-050317-1"_s << u"赠送"_s << taken(u"JY-050317-1"_s);
        QTest::newRow("in other case, blanks around") << u" jy-050317-1 "_s << u"赠送"_s << taken(u"jy-050317-1"_s);
        // This number has none of the forms that trades and sales draw now. It is refused because
        // the trades table holds it, so the check needs the lookup as well as the form.
        QTest::newRow("an older file's trade number") << u"T100"_s << u"自用"_s << taken(u"T100"_s);
        QTest::newRow("a counter sale's number") << u"sc-050317-1"_s << u"报废"_s << taken(u"sc-050317-1"_s);
        // No trade has this number yet, so the lookup finds nothing and the form of the number
        // alone must refuse it. Otherwise a hand-made bill could occupy a number that a trade
        // draws later.
        QTest::newRow("a trade number still to come") << u"JY-050318-1"_s << u"其它"_s << taken(u"JY-050318-1"_s);
        QTest::newRow("a sale number still to come") << u"SC-050317-2"_s << u"其它"_s << taken(u"SC-050317-2"_s);
        for (const QString& why : {u"出售"_s, u"售出"_s, u"退货"_s, u"换货"_s})
            QTest::newRow(qPrintable(u"reason "_s + why)) << QString() << why << kept(why);
        QTest::newRow("reason with blanks") << QString() << u" 售出 "_s << kept(u"售出"_s);
        // 样品出售 contains 出售 and is accepted: the reason is compared as a whole, after trimming, not
        // searched for the reserved words.
        for (const QString& why : {u"赠送"_s, u"自用"_s, u"报废"_s, u"其它"_s, u"样品出售"_s})
            QTest::newRow(qPrintable(u"offered: "_s + why)) << QString() << why << ok;
        QTest::newRow("a number of its own") << u"ck-自编-7"_s << u"赠送"_s << ok;
    }

    void stockOutBillReserved()
    {
        QFETCH(QString, number);
        QFETCH(QString, reason);
        QFETCH(QString, error);
        Shop shop;
        // The unshipped trade JY-050317-1 holds 2 of A reserved.
        shop.stock(u"A"_s, 5, "1", 2);
        // These are the numbers the lookup can find. The two "still to come" numbers of the data
        // are left out on purpose of those rows.
        for (const QString& no : {u"JY-050317-1"_s, u"T100"_s, u"sc-050317-1"_s})
            shop.insertRow(u"交易"_s, {{u"交易编号"_s, no}});
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        StockOutBill bill = OutBill({OutLine(u"A"_s, 1)});
        bill.number = number;
        bill.reason = reason;
        QCOMPARE(ErrorOf([&] { SaveStockOutBill(shop.db(), shop.session, bill); }), error);
        // A refused bill must have changed nothing; an accepted one must have taken its 1 from the
        // 5.
        if (error != u"(no error)"_s)
            QCOMPARE(shop.diff(before), QStringList{});
        else
            QCOMPARE(shop.onHand(u"A"_s), qint64(4));
        // Whatever was typed, the trade's own stock-out still happens when it ships.
        const qint64 onHand = shop.onHand(u"A"_s);
        // Issue does nothing when the trade counts as shipped. Here it must ship after every row
        // of the data, taking 2 from whatever is left (5 to 3 or 4 to 2) and using up the
        // reservation of 2.
        QVERIFY(Committed(shop.db(), [&] { return Issue(shop.db(), shop.session, u"JY-050317-1"_s, {Line(u"A"_s, 2)}); })
                    .issued);
        QCOMPARE(shop.onHand(u"A"_s), onHand - 2);
        QCOMPARE(shop.reserved(u"A"_s), qint64(0));
    }

    // The level of a stock-out bill is tested per goods item on the sum of its lines.
    void stockOutLevel_data()
    {
        QTest::addColumn<bool>("negativeAllowed");
        QTest::addColumn<QString>("error");
        QTest::newRow("5 + 5 against 8 refused") << false << u"品A:该商品库存不足，出库失败！"_s;
        QTest::newRow("allowed with negative stock") << true << u"(no error)"_s;
    }

    void stockOutLevel()
    {
        QFETCH(bool, negativeAllowed);
        QFETCH(QString, error);
        Shop shop;
        shop.stock(u"A"_s, 8, "1");
        shop.setting(u"允许负库存"_s, negativeAllowed);
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        // Each line of 5 would pass alone against 8; only the sum of 10 is too much. The codes
        // differ in case to show that they are summed as one goods item, and the message uses the
        // name of the first line.
        QCOMPARE(ErrorOf([&] { SaveStockOutBill(shop.db(), shop.session, OutBill({OutLine(u"A"_s, 5), OutLine(u"a"_s, 5)})); }),
                 error);
        if (negativeAllowed)
            QCOMPARE(shop.onHand(u"A"_s), qint64(-2));
        else
            QCOMPARE(shop.diff(before), QStringList{});
    }

    // A bill without a line that takes part writes nothing; the warning level of goods without a
    // catalogue row is kept.
    void emptyBillsAndWarningLevel()
    {
        Shop shop;
        shop.stock(u"A"_s, 1, "1");
        shop.db().exec(u"UPDATE 库存 SET 警戒库存=4"_s);
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        // The only line has no code, so the bill counts as empty although a line is there.
        // NoBillLines is the answer for an empty list too.
        QCOMPARE(ErrorOf([&] { SaveStockInBill(shop.db(), shop.session, InBill({InLine(QString(), 1, "1")}),
                                               [](Db&, const QString&, Money) {}); }),
                 NoBillLines);
        QCOMPARE(ErrorOf([&] { SaveStockOutBill(shop.db(), shop.session, OutBill({})); }), NoBillLines);
        QCOMPARE(shop.diff(before), QStringList{});
        SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "1")}));
        // The line left its warning level unset, and unset means keep the stored 4.
        QCOMPARE(shop.cell(u"SELECT 警戒库存 FROM 库存"_s).toInt(), 4);
        StockInLine withLevel = InLine(u"A"_s, 1, "1");
        // A level of 0 that was set is a value and overwrites the 4, so unset and 0 must stay
        // distinguishable in the line.
        withLevel.warnLevel = 0;
        SaveStockInBill(shop.db(), shop.session, InBill({withLevel}));
        QCOMPARE(shop.cell(u"SELECT 警戒库存 FROM 库存"_s).toInt(), 0);
    }

    // One order with the three cases a receipt meets: goods in stock (A), goods unknown everywhere
    // that come in two lines (X), and goods the catalogue knows but the stock doesn't (Y). The
    // second order is there to show that it stays untouched.
    void receivePurchaseOrder()
    {
        Shop shop;
        shop.setting(u"入库记帐"_s, true);
        shop.stock(u"A"_s, 10, "3", 2);
        shop.catalogue(u"Y"_s, u"目录里的"_s, u"文具"_s, QString(), QString());
        AddOrderLine(shop.db(), u"CG050301-1"_s, u"A"_s, 5, "4", "20");
        AddOrderLine(shop.db(), u"CG050301-1"_s, u"X"_s, 2, "1.5", "3");
        // The amount is 0.5 more than 2 × 2.5. The total booked, 20 + 3 + 5.5 + 1 = 29.5, shows
        // that the receipt adds the stored amounts and doesn't work them out again.
        AddOrderLine(shop.db(), u"CG050301-1"_s, u"X"_s, 2, "2.5", "5.5"); // amount as stored
        AddOrderLine(shop.db(), u"CG050301-1"_s, u"Y"_s, 1, "1", "1");
        AddOrderLine(shop.db(), u"CG050301-2"_s, u"A"_s, 1, "1", "1");
        // Occupies the first number of the receipts' series, so the receipt has to draw the
        // second.
        shop.db().exec(u"INSERT INTO 入库单 (单据编号) VALUES ('RK050317-1')"_s);

        QList<std::pair<QString, Money>> booked;
        // The list names the codes the operator agreed to add to the catalogue. "x" stands for the
        // X of the order, in other case, and Y is in the catalogue already, so it must not be
        // added a second time or altered.
        const ReceiptResult r =
            ReceivePurchaseOrder(shop.db(), shop.session, u"CG050301-1"_s, {u"x"_s, u"Y"_s},
                                 [&](Db&, const QString& no, Money total) { booked.append({no, total}); });
        QCOMPARE(r.number, u"RK050317-2"_s);
        QCOMPARE(r.lines, 4);
        QVERIFY(r.expenseBooked);
        QCOMPARE(booked, (QList<std::pair<QString, Money>>{{u"RK050317-2"_s, M("29.5")}}));

        // A: 10@3 + 5@4 = 3.3333 without the step; X: created by its first line, averaged by its second.
        QCOMPARE(StockTable(shop.db()), (QStringList{u"A|品A|~|文具|~|~|15|2|0|3.3333|~"_s,
                                                     u"X|品X|~|未分类|小|盒|4|0|0|2.0000|华光"_s,
                                                     u"Y|品Y|~|未分类|小|盒|1|0|0|1.0000|华光"_s}));
        // The first row is the one set up to occupy a number, so it is skipped. Date and operator
        // are those of the receipt, not the order's own, and the supplier is the order's.
        QCOMPARE(StockInRows(shop.db()).mid(1),
                 (QStringList{u"RK050317-2|2005-03-17|张三|华光|采购入库|A|品A|未分类|小|盒|5|4.0000|20.0000|~"_s,
                              u"RK050317-2|2005-03-17|张三|华光|采购入库|X|品X|未分类|小|盒|2|1.5000|3.0000|~"_s,
                              u"RK050317-2|2005-03-17|张三|华光|采购入库|X|品X|未分类|小|盒|2|2.5000|5.5000|~"_s,
                              u"RK050317-2|2005-03-17|张三|华光|采购入库|Y|品Y|未分类|小|盒|1|1.0000|1.0000|~"_s}));
        // X enters the catalogue once, with the price of its first line, 1.5, and not the average
        // of 2.0 that the stock shows. Y keeps its catalogue name, which differs from the one in
        // the order.
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号, 商品名称, 助记码, 类别, 规格, 单位, %1 FROM 商品目录 ORDER BY id"_s
                                     .arg(Cur(u"进货价"_s))),
                 (QStringList{u"Y|目录里的|~|文具|~|~|0.0000"_s, u"X|品X|~|未分类|小|盒|1.5000"_s}));
        QCOMPARE(Rows(shop.db(), u"SELECT 单据编号, 入库 FROM 采购单 ORDER BY id"_s),
                 (QStringList{u"CG050301-1|是"_s, u"CG050301-1|是"_s, u"CG050301-1|是"_s, u"CG050301-1|是"_s,
                              u"CG050301-2|否"_s}));

        // With 入库记帐 off nothing is booked.
        shop.setting(u"入库记帐"_s, false);
        booked.clear();
        // The callback is passed again, so it is the setting that decides about the booking, and
        // the result says that none was made.
        QVERIFY(!ReceivePurchaseOrder(shop.db(), shop.session, u"CG050301-2"_s, {},
                                      [&](Db&, const QString& no, Money total) { booked.append({no, total}); })
                     .expenseBooked);
        QVERIFY(booked.isEmpty());
    }

    // Only open lines are received; an order without one, an empty code or a quantity below 1 is
    // refused before anything is written, by the check the window runs first and by the receipt.
    void receiptRefusals_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("error");
        QTest::newRow("received already") << u"CG-done"_s << NothingToReceive;
        QTest::newRow("no such order") << u"CG-none"_s << NothingToReceive;
        // The messages count the lines of the order from 1; CG-empty has a good line first, so its
        // faulty one is the second.
        QTest::newRow("empty code") << u"CG-empty"_s << u"采购单第2行的商品编号为空，入库失败！"_s;
        QTest::newRow("quantity 0") << u"CG-zero"_s << u"采购单第1行的数量应大于0，入库失败！"_s;
        QTest::newRow("negative quantity") << u"CG-minus"_s << u"采购单第1行的数量应大于0，入库失败！"_s;
    }

    void receiptRefusals()
    {
        QFETCH(QString, order);
        QFETCH(QString, error);
        Shop shop;
        shop.stock(u"A"_s, 10, "3");
        AddOrderLine(shop.db(), u"CG-done"_s, u"A"_s, 5, "4", "20");
        // This has no WHERE and marks every line present as received. It has to run before the
        // other orders are added, or they would have no open line either.
        shop.db().exec(u"UPDATE 采购单 SET 入库='是'"_s);
        AddOrderLine(shop.db(), u"CG-empty"_s, u"A"_s, 1, "1", "1");
        AddOrderLine(shop.db(), u"CG-empty"_s, QString(), 1, "1", "1");
        AddOrderLine(shop.db(), u"CG-zero"_s, u"A"_s, 0, "1", "0");
        AddOrderLine(shop.db(), u"CG-minus"_s, u"A"_s, -5, "1", "-5");
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        // The check and the receipt must refuse in the same words. The window asks the first
        // before it puts questions to the operator, and the second can't rely on that having
        // happened.
        QCOMPARE(ErrorOf([&] { CheckOrderReceipt(shop.db(), shop.session, order); }), error);
        QCOMPARE(ErrorOf([&] { ReceivePurchaseOrder(shop.db(), shop.session, order, {u"A"_s}); }), error);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // A line received already stays out when its order is received again (a line added to it later).
    void receiptTakesOpenLinesOnly()
    {
        Shop shop;
        shop.stock(u"A"_s, 10, "3");
        shop.catalogue(u"B"_s, u"品B"_s, u"文具"_s, QString(), QString());
        AddOrderLine(shop.db(), u"CG1"_s, u"A"_s, 5, "4", "20");
        ReceivePurchaseOrder(shop.db(), shop.session, u"CG1"_s);
        AddOrderLine(shop.db(), u"CG1"_s, u"B"_s, 2, "1", "2");
        AddOrderLine(shop.db(), u"CG1"_s, u"N"_s, 1, "1", "1");
        AddOrderLine(shop.db(), u"CG1"_s, u"n"_s, 1, "1", "1");
        // The check returns the open lines' codes that the catalogue lacks. N and n are one goods
        // item and are named once, as first written; B is in the catalogue; A is missing from it
        // too, but its line is received already.
        QCOMPARE(CheckOrderReceipt(shop.db(), shop.session, u"CG1"_s), QStringList{u"N"_s});
        const ReceiptResult r = ReceivePurchaseOrder(shop.db(), shop.session, u"CG1"_s);
        // Three open lines worth 2 + 1 + 1 = 4. A stays at the 15 of the first receipt; taking its
        // line again would give 20.
        QCOMPARE(r.lines, 3);
        QCOMPARE(r.total, M("4"));
        QCOMPARE(shop.onHand(u"A"_s), qint64(15));
        QCOMPARE(shop.onHand(u"B"_s), qint64(2));
        QCOMPARE(shop.cell(u"SELECT count(*) FROM 采购单 WHERE 入库='否'"_s).toInt(), 0);
    }

    // Six goods cover the cases of a count: less, equal, blank, more, zero and negative. Five are
    // counted, so five lines are written, and C stays at 8.
    void stocktaking()
    {
        Shop shop;
        shop.stock(u"A"_s, 15, "1.5");
        shop.stock(u"B"_s, 5, "2");
        shop.stock(u"C"_s, 8, "1");
        shop.stock(u"D"_s, 0, "7.99");
        shop.stock(u"E"_s, 1, "0.5");
        shop.stock(u"F"_s, 3, "1");
        shop.count(u"A"_s, u"12"_s);
        shop.count(u"B"_s, u" 5"_s); // a leading blank is allowed; equal still writes a line
        shop.count(u"C"_s, u"  "_s); // blank: not counted
        shop.count(u"D"_s, u"1"_s);
        shop.count(u"E"_s, u"0"_s);
        shop.count(u"F"_s, u"-2"_s);
        StocktakingInfo info{u"赵六"_s, u"月末"_s, QDate(2005, 3, 16)};
        const StocktakingResult r = ApplyStocktaking(shop.db(), shop.session, info);
        QCOMPARE(r.number, u"pd-050317-1"_s);
        QCOMPARE(r.lines, 5);
        QCOMPARE(r.quantityDiff, qint64(-3 + 0 + 1 - 1 - 5));
        // The total is formed from the exact values. Adding up the cut line values would give -4 +
        // 0 + 7 + 0 - 5 = -2 instead of -2.01.
        QCOMPARE(r.valueDiff, M("-2.01")); // -4.5 + 0 + 7.99 - 0.5 - 5
        // The line values are cut toward zero: -4.5 -> -4, 7.99 -> 7, -0.5 -> 0.
        QCOMPARE(Rows(shop.db(), u"SELECT 单据编号, 编号, 类别, 名称, 库存, 盘点库存, %1, 盈亏数量, 盈亏金额, 仓位 "
                                 "FROM 盘点 ORDER BY id"_s.arg(Cur(u"进货单价"_s))),
                 (QStringList{u"pd-050317-1|A|文具|品A|15|12|1.5000|-3|-4|~"_s,
                              u"pd-050317-1|B|文具|品B|5|5|2.0000|0|0|~"_s,
                              u"pd-050317-1|D|文具|品D|0|1|7.9900|1|7|~"_s,
                              u"pd-050317-1|E|文具|品E|1|0|0.5000|-1|0|~"_s,
                              u"pd-050317-1|F|文具|品F|3|-2|1.0000|-5|-5|~"_s}));
        QCOMPARE(Rows(shop.db(), u"SELECT 单据编号, 日期, 经办人, 备注, %1, 盈亏数量 FROM 盘点单"_s.arg(Cur(u"盈亏金额"_s))),
                 QStringList{u"pd-050317-1|2005-03-16|赵六|月末|-2.0100|-8"_s});
        // The counted goods take over the count, and the count column is emptied everywhere, also
        // the two blanks typed for C. This is what makes the next call find no counts.
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号 || '=' || 库存 || '/' || 盘点库存 FROM 库存 ORDER BY 流水号"_s),
                 (QStringList{u"A=12/"_s, u"B=5/"_s, u"C=8/"_s, u"D=1/"_s, u"E=0/"_s, u"F=-2/"_s}));

        // Without any count nothing is written; a second stocktaking the same day gets the next number.
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { ApplyStocktaking(shop.db(), shop.session, info); }), NoCounts);
        QCOMPARE(shop.diff(before), QStringList{});
        // The count equals the stock and still makes a stocktaking; being counted is what matters,
        // not a difference.
        shop.count(u"C"_s, u"8"_s);
        QCOMPARE(ApplyStocktaking(shop.db(), shop.session, info).number, u"pd-050317-2"_s);
    }

    void stocktakingCounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("count");
        QTest::newRow("plus sign") << u"+7"_s << true << 7LL;
        // The smallest value that fits is accepted, while 2147483648, one more than the largest,
        // is refused below. Counts are held to 32 bits although the quantities here are 64 bits
        // wide.
        QTest::newRow("smallest 32-bit") << u"-2147483648"_s << true << -2147483648LL;
        // Blanks are not treated alike on both sides: one in front is accepted, as stocktaking
        // shows with " 5", one behind is an error.
        QTest::newRow("trailing blank") << u"5 "_s << false << 0LL;
        QTest::newRow("decimal point") << u"5.0"_s << false << 0LL;
        QTest::newRow("letters") << u"五"_s << false << 0LL;
        QTest::newRow("beyond 32 bits") << u"2147483648"_s << false << 0LL;
        QTest::newRow("sign alone") << u"-"_s << false << 0LL;
    }

    void stocktakingCounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(qint64, count);
        Shop shop;
        shop.stock(u"A"_s, 1, "1");
        shop.stock(u"B"_s, 2, "1");
        // A has a valid count and comes before B in code order. If counts were applied as they
        // were read, A would already be 3 when B fails.
        shop.count(u"A"_s, u"3"_s);
        shop.count(u"B"_s, typed);
        if (valid) {
            ApplyStocktaking(shop.db(), shop.session, {});
            QCOMPARE(shop.onHand(u"B"_s), count);
            return;
        }
        // Nothing is written, not even the first row's count, and the counts stay.
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        try {
            ApplyStocktaking(shop.db(), shop.session, {});
            QFAIL("the count was taken");
        } catch (const BadCount& e) {
            // The exception carries the code besides the message, so a caller can find the row
            // without taking the text apart.
            QCOMPARE(e.goodsCode(), u"B"_s);
            QCOMPARE(e.message(), u"编号为：B的配件实际库存有误！"_s);
        }
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // Every count is applied, in code order, whatever a window showed; the reset clears counts only.
    void stocktakingOfEveryCountAndReset()
    {
        Shop shop;
        shop.stock(u"C"_s, 3, "1");
        shop.stock(u"A"_s, 1, "1");
        shop.stock(u"B"_s, 2, "1");
        shop.count(u"A"_s, u"10"_s);
        shop.count(u"C"_s, u"30"_s);
        ApplyStocktaking(shop.db(), shop.session, {});
        // The goods were created in the order C, A, B, but the sheet lists A before C. B has no
        // count and doesn't appear.
        QCOMPARE(Rows(shop.db(), u"SELECT 编号 FROM 盘点 ORDER BY id"_s), (QStringList{u"A"_s, u"C"_s}));
        QCOMPARE(Rows(shop.db(), u"SELECT 商品编号 || '=' || 库存 || '/' || 盘点库存 FROM 库存 ORDER BY 流水号"_s),
                 (QStringList{u"C=30/"_s, u"A=10/"_s, u"B=2/"_s}));

        shop.count(u"C"_s, u"4"_s);
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        ResetStocktaking(shop.db(), shop.session);
        // Row 1 is C, the first created. The one change is its count going from 4 to empty; its
        // quantity stays 30 and no stocktaking is recorded.
        QCOMPARE(shop.diff(before), QStringList{u"库存#1 盘点库存: 4 -> "_s});
        // A comparison with NULL is not true in SQL, so this counts the rows that hold a real text
        // and passes over NULL and empty ones alike.
        QCOMPARE(shop.cell(u"SELECT count(*) FROM 库存 WHERE 盘点库存 <> ''"_s).toInt(), 0);
    }

    void stockDetail()
    {
        Shop shop;
        shop.stock(u"A"_s, 5, "2", 1);
        shop.stock(u"B"_s, 1, "1");
        // The lookup takes the code in other case. The row as it was read is kept, because
        // WriteStockRow needs it beside the edited one to see which columns were changed and
        // whether they still hold the values read.
        const StockRow read = FindStockRow(shop.db(), u"a"_s).value();
        StockRow edited = read;
        edited.code = u"A2"_s;
        edited.onHand = 9;
        edited.purchasePrice = M("2.5");
        edited.remark = u"手改"_s;
        WriteStockRow(shop.db(), shop.session, read, edited);
        QCOMPARE(FindStockRow(shop.db(), u"A2"_s).value(), edited);
        QVERIFY(!FindStockRow(shop.db(), u"A"_s));

        // Only changed columns are written: a reservation made meanwhile stays.
        shop.db().exec(u"UPDATE 库存 SET 订货量=订货量+3 WHERE 商品编号='A2'"_s);
        StockRow renamed = edited;
        renamed.name = u"新名"_s;
        WriteStockRow(shop.db(), shop.session, edited, renamed);
        // Both rows passed in carry a reservation of 1, while the table had 1 + 3 = 4 by then.
        // Writing all the columns would have put the 1 back.
        QCOMPARE(shop.reserved(u"A2"_s), qint64(4));

        // A column changed elsewhere since it was read is not overwritten.
        shop.db().exec(u"UPDATE 库存 SET 库存=库存-1 WHERE 商品编号='A2'"_s);
        // The edit starts from 9 on hand, but the table holds 8 by now. The column to be changed
        // no longer has the value read, so the write is refused.
        StockRow stale = renamed;
        stale.onHand = 20;
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { WriteStockRow(shop.db(), shop.session, renamed, stale); }),
                 u"该库存记录已被修改或删除，请重新打开后再更新。"_s);
        StockRow clash = renamed;
        // The quantity is still out of date here, but this edit doesn't touch it, so the complaint
        // is about the code. "b" collides with B because the case doesn't count.
        clash.code = u"b"_s;
        QCOMPARE(ErrorOf([&] { WriteStockRow(shop.db(), shop.session, renamed, clash); }), u"商品编号b已经存在！"_s);
        // The stale edit is tried again without the right to see purchase prices. The answer is
        // now about the right, so that is checked before the row is compared.
        shop.session.rights = AllRights & ~rights::ViewPurchasePrice;
        QCOMPARE(ErrorOf([&] { WriteStockRow(shop.db(), shop.session, renamed, stale); }), u"您没有此项操作权限！"_s);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    // A code holding a character that shows nothing, or a space other than the plain one (pasted from a
    // web page, typed in full-width mode), is the goods item it looks like, whichever way it comes in: the
    // bill grids' lines, lines a service passes, the purchase order and its receipt, the trades'
    // movements and the stock detail. No second stock row, no such code stored anywhere.
    void invisibleCharactersInCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::newRow("zero width space after") << u"A"_s << u"A\u200B"_s;
        QTest::newRow("right-to-left override before") << u"A"_s << u"\u202EA"_s;
        QTest::newRow("byte order mark after") << u"A"_s << u"A\uFEFF"_s;
        QTest::newRow("blanks and a word joiner") << u"A"_s << u" A\u2060 "_s;
        QTest::newRow("no-break space inside") << u"X Y"_s << u"X\u00A0Y"_s;
        QTest::newRow("figure space inside") << u"X Y"_s << u"X\u2007Y"_s;
        QTest::newRow("narrow no-break space inside") << u"X Y"_s << u"X\u202FY"_s;
        QTest::newRow("ideographic space inside, no-break space after") << u"X Y"_s << u"X\u3000Y\u00A0"_s;
        // Each space stays one: a code of two blanks is not the code of one.
        QTest::newRow("no-break space beside a blank") << u"X  Y"_s << u"X\u00A0 Y"_s;
        // Cells copied from a sheet, lines from a page: each tab or break (CR LF as one) is one blank.
        QTest::newRow("tab inside") << u"X Y"_s << u"X\tY"_s;
        QTest::newRow("line feed inside") << u"X Y"_s << u"X\nY"_s;
        // The pair CR LF becomes one blank and the tab at the end is trimmed away. Replacing each
        // character by itself would leave two blanks inside the code.
        QTest::newRow("CR LF inside, tab after") << u"X Y"_s << u"X\r\nY\t"_s;
        QTest::newRow("CR inside") << u"X Y"_s << u"X\rY"_s;
        QTest::newRow("form feed inside") << u"X Y"_s << u"X\fY"_s;
    }

    // One goods item goes through each way in under its typed form, while the checks use the clean
    // code. The quantity on hand runs 10, 11, 8, 12, 10, 11; a step that failed to recognise the
    // code would break this chain.
    void invisibleCharactersInCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        Shop shop;
        const QString name = u"品"_s + code;
        SaveStockInBill(shop.db(), shop.session, InBill({InLine(code, 10, "1")}));
        const LineCells in{QString(), typed, name, u"文具"_s, u"个"_s, u"大"_s, u"1"_s, u"1"_s, u"1"_s};
        QCOMPARE(ParseStockInLine(1, in).code, code);
        // The name is cleaned like the code. The typed code is trimmed before it is appended,
        // because a blank in front of it would otherwise land inside the name, where it counts.
        QCOMPARE(ParseStockInLine(1, {QString(), typed, u"品"_s + typed.trimmed(), u"文具"_s, u"个"_s, u"大"_s, u"1"_s, u"1"_s, u"1"_s}).name,
                 name);
        QCOMPARE(CodesMissingFromCatalogue(shop.db(), {ParseStockInLine(1, in)}), QStringList{code});
        SaveStockInBill(shop.db(), shop.session, InBill({ParseStockInLine(1, in)}));
        QCOMPARE(shop.onHand(code), qint64(11));
        const LineCells out{QString(), typed, name, u"文具"_s, u"个"_s, u"大"_s, u"2"_s, u"1"_s};
        // One line comes through the grid's parser, the other directly as a service would pass it:
        // 11 - 2 - 1 = 8.
        SaveStockOutBill(shop.db(), shop.session, OutBill({ParseStockOutLine(1, out), OutLine(typed, 1)}));
        QCOMPARE(shop.onHand(code), qint64(8));
        // Two lines of one goods item are tested on their sum.
        QCOMPARE(ErrorOf([&] { SaveStockOutBill(shop.db(), shop.session, OutBill({OutLine(code, 5), OutLine(typed, 4)})); }),
                 name + u":该商品库存不足，出库失败！"_s);

        const QString order = SaveAsPurchaseOrder(shop.db(), shop.session, {QDate(), u"李四"_s, u"华光"_s, {InLine(typed, 4, "1")}});
        ReceivePurchaseOrder(shop.db(), shop.session, order);
        // The order line is written back with the typed code, and what returns must already hold
        // the clean one. The receipt before it brought the stock from 8 to 12.
        OrderLine line = OrderLines(shop.db(), order).value(0);
        line.code = typed;
        QCOMPARE(SaveOrderLine(shop.db(), shop.session, OrderLines(shop.db(), order).value(0), line).code, code);
        QCOMPARE(shop.onHand(code), qint64(12));

        Committed(shop.db(), [&] { Reserve(shop.db(), {Line(typed, 2)}); });
        // 13 is one more than the 12 on hand, so the goods are reported short, under the clean
        // code.
        QCOMPARE(ShortGoods(shop.db(), {Line(typed, 13)}), QStringList{code});
        Committed(shop.db(), [&] { Issue(shop.db(), shop.session, u"JY-1"_s, {Line(typed, 2)}); });
        // The first list holds the goods that come back, so the stock goes from 10 after the issue
        // to 11. The issue used up the reservation of 2.
        Committed(shop.db(), [&] { ExchangeTradeGoods(shop.db(), shop.session, u"JY-1"_s, {Line(typed, 1)}, {}); });
        QCOMPARE(shop.onHand(code), qint64(11));
        QCOMPARE(shop.reserved(code), qint64(0));

        const StockRow read = FindStockRow(shop.db(), typed).value();
        StockRow renamed = read;
        // Replaces the first visible character of the code and leaves the invisible ones where
        // they are, so the new code has to be cleaned as well.
        renamed.code = QString(typed).replace(typed.indexOf(code.front()), 1, u"B"_s);
        renamed.name = u"品"_s + typed.trimmed(); // the stock detail's name, typed anew
        WriteStockRow(shop.db(), shop.session, read, renamed);
        const QString renamedCode = u"B"_s + code.mid(1);
        QCOMPARE(FindStockRow(shop.db(), renamedCode).value().onHand, qint64(11));
        QCOMPARE(FindStockRow(shop.db(), renamedCode).value().name, name);

        QStringList stored;
        for (const QString& table : {u"入库单"_s, u"出库单"_s, u"采购单"_s, u"库存"_s})
            stored << table + u": "_s
                    + Rows(shop.db(), u"SELECT 商品编号 FROM %1 ORDER BY %2"_s.arg(table, table == u"库存"_s ? u"流水号"_s : u"id"_s))
                          .join(u'|');
        // The bills and the order keep the old code after the renaming, and only the stock row has
        // the new one. The stock-out table has four rows: two of the bill, one of the issue and
        // one of the exchange.
        QCOMPARE(stored, (QStringList{u"入库单: "_s + QStringList(3, code).join(u'|'),
                                      u"出库单: "_s + QStringList(4, code).join(u'|'), u"采购单: "_s + code,
                                      u"库存: "_s + renamedCode}));
    }

    // The supplier typed or pasted into a stock-in bill or a purchase order is the directory's one-line
    // name as the books keep it: a tab, a break or a page's space is one blank.
    void supplierOfBillsCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("tab") << u"华\t光"_s;
        QTest::newRow("CR LF") << u"华\r\n光"_s;
        QTest::newRow("no-break space, line feed after") << u"华\u00A0光\n"_s;
    }

    void supplierOfBillsCleaned()
    {
        QFETCH(QString, typed);
        Shop shop;
        StockInBill bill = InBill({InLine(u"A"_s, 1, "1")});
        bill.supplier = typed;
        // A stock-in writes the supplier into its own rows and into the stock row, so the two
        // saves fill the three tables read below.
        SaveStockInBill(shop.db(), shop.session, bill);
        SaveAsPurchaseOrder(shop.db(), shop.session, {QDate(), u"李四"_s, typed, {InLine(u"A"_s, 1, "1")}});
        QStringList stored;
        for (const QString& table : {u"入库单"_s, u"库存"_s, u"采购单"_s})
            stored << Rows(shop.db(), u"SELECT 供应商 FROM %1"_s.arg(table));
        QCOMPARE(stored, QStringList(3, u"华 光"_s));
    }

    void rights_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<quint32>("held");
        QTest::addColumn<bool>("allowed");
        // The name before :: is looked up among namespaces, classes and enums only, so the test
        // slot called rights doesn't hide the namespace of that name here. The first column is the
        // case number in the switch of the slot below.
        QTest::newRow("stock-in with 库存查询 only") << 0 << quint32(rights::StockQuery) << false;
        QTest::newRow("stock-in with 出库入库") << 0 << quint32(rights::StockInOut) << true;
        QTest::newRow("stock-out with 库存查询 only") << 1 << quint32(rights::StockQuery) << false;
        QTest::newRow("delete stock-in without 出库入库") << 2 << quint32(rights::StockQuery) << false;
        QTest::newRow("delete stock-out without 出库入库") << 3 << quint32(rights::StockQuery) << false;
        QTest::newRow("receipt with 出库入库") << 4 << quint32(rights::StockInOut) << true;
        QTest::newRow("receipt with 查看货品采购单 only") << 4 << quint32(rights::PurchaseOrders) << false;
        QTest::newRow("stocktaking with 出库入库") << 5 << quint32(rights::StockInOut) << false;
        QTest::newRow("stocktaking with 库存盘点") << 5 << quint32(rights::Stocktaking) << true;
        QTest::newRow("reset with 收款发货") << 6 << quint32(rights::PaymentShipping) << false;
    }

    void rights()
    {
        QFETCH(int, operation);
        QFETCH(quint32, held);
        QFETCH(bool, allowed);
        Shop shop;
        shop.stock(u"A"_s, 5, "1");
        // Without a count the stocktaking would be refused for another reason, and the reset would
        // have nothing to clear. The rows below do the same for the deletions and the receipt:
        // each operation needs something it could change.
        shop.count(u"A"_s, u"4"_s);
        shop.db().exec(u"INSERT INTO 入库单 (单据编号, 商品编号, 数量) VALUES ('rk-1', 'A', 1)"_s);
        shop.db().exec(u"INSERT INTO 出库单 (单据编号, 商品编号, 数量) VALUES ('ck-1', 'A', 1)"_s);
        AddOrderLine(shop.db(), u"CG1"_s, u"A"_s, 1, "1", "1");
        // Narrowed only after the setup, so that every difference in the outcome comes from the
        // operation itself.
        shop.session.rights = held;
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        const QString error = ErrorOf([&] {
            switch (operation) {
            case 0: SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "1")})); break;
            case 1: SaveStockOutBill(shop.db(), shop.session, OutBill({OutLine(u"A"_s, 1)})); break;
            case 2: DeleteStockInBill(shop.db(), shop.session, u"rk-1"_s); break;
            case 3: DeleteStockOutBill(shop.db(), shop.session, u"ck-1"_s); break;
            case 4: ReceivePurchaseOrder(shop.db(), shop.session, u"CG1"_s); break;
            case 5: ApplyStocktaking(shop.db(), shop.session, {}); break;
            case 6: ResetStocktaking(shop.db(), shop.session); break;
            }
        });
        QCOMPARE(error, allowed ? u"(no error)"_s : u"您没有此项操作权限！"_s);
        // Checks both sides: a refused operation changes nothing, and an allowed one must have
        // changed something, not merely have ended without an error.
        QCOMPARE(shop.diff(before).isEmpty(), !allowed);
    }

    // A failure while writing the second row of an operation leaves nothing written.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("condition");
        QTest::newRow("stock-in bill, second line")
            << 0 << u"BEFORE INSERT ON 入库单"_s << u"NEW.商品编号='B'"_s;
        // B has no stock row in this case, so its stock-in has to insert one, and that insert is
        // made to fail. The movement of A has been made by an update by then.
        QTest::newRow("stock-in bill, second stock movement")
            << 0 << u"BEFORE INSERT ON 库存"_s << u"NEW.商品编号='B'"_s;
        QTest::newRow("stock-out bill, second line")
            << 1 << u"BEFORE INSERT ON 出库单"_s << u"NEW.商品编号='B'"_s;
        QTest::newRow("order receipt, second line")
            << 2 << u"BEFORE INSERT ON 入库单"_s << u"NEW.商品编号='B'"_s;
        QTest::newRow("stocktaking, second line")
            << 3 << u"BEFORE INSERT ON 盘点"_s << u"NEW.编号='B'"_s;
        QTest::newRow("trade issue, second line")
            << 4 << u"BEFORE INSERT ON 出库单"_s << u"NEW.商品编号='B'"_s;
        // The empty condition lets each insert into the cash book fail, which puts the failure
        // after the bill's lines and movements.
        QTest::newRow("stock-in bill, expense booking")
            << 5 << u"BEFORE INSERT ON 日常收支"_s << QString();
    }

    void failureLeavesNothing()
    {
        QFETCH(int, operation);
        QFETCH(QString, when);
        QFETCH(QString, condition);
        Shop shop;
        shop.stock(u"A"_s, 5, "1", 2);
        shop.count(u"A"_s, u"7"_s);
        shop.db().exec(u"INSERT INTO 库存 (商品编号, 库存, 盘点库存) VALUES ('C', 1, '2')"_s);
        AddOrderLine(shop.db(), u"CG1"_s, u"A"_s, 1, "2", "2");
        AddOrderLine(shop.db(), u"CG1"_s, u"B"_s, 1, "2", "2");
        // Only the stock-out bill and the stocktaking need B in stock. For the stock-in bill it
        // must be absent, or its movement would be an update and miss the trigger.
        if (operation == 1 || operation == 3)
            shop.stock(u"B"_s, 5, "1");
        // Without this count the sheet would hold A and C only and the condition on B would never
        // be met.
        if (operation == 3)
            shop.count(u"B"_s, u"3"_s);
        // Set up before the snapshot and after the data, so neither the preparation nor the
        // trigger itself counts as a change.
        FailWrites(shop.db(), u"t"_s, when, condition);
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        const auto book = [](Db& db, const QString& no, Money total) {
            db.exec(u"INSERT INTO 日常收支 (摘要, 金额) VALUES (?, ?)"_s, {u"入库单号:"_s + no, total.toDb()});
        };
        const auto run = [&] {
            StockInLine b = InLine(u"B"_s, 1, "1");
            // Gives the bill a catalogue entry to write as well, so a failure has to take that
            // back together with the rows.
            b.addToCatalogue = true;
            switch (operation) {
            case 0: SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "3"), b})); break;
            case 1: SaveStockOutBill(shop.db(), shop.session, OutBill({OutLine(u"A"_s, 1), OutLine(u"B"_s, 1)})); break;
            case 2: ReceivePurchaseOrder(shop.db(), shop.session, u"CG1"_s, {u"A"_s, u"B"_s}); break;
            case 3: ApplyStocktaking(shop.db(), shop.session, {}); break;
            // B has no stock row, and a quantity of 0 keeps it from being refused as short. The
            // issue can so reach the insert of its second row, where the trigger waits.
            case 4: Committed(shop.db(), [&] { Issue(shop.db(), shop.session, u"JY-1"_s, {Line(u"A"_s, 1), Line(u"B"_s, 0)}); }); break;
            case 5: SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"A"_s, 1, "3")}), book); break;
            }
        };
        QVERIFY_THROWS_EXCEPTION(DbError, run());
        QCOMPARE(shop.diff(before), QStringList{});
        // The operation opened the transaction itself, so the failure must also have ended it; one
        // left open would swallow later writes.
        QVERIFY(!shop.db().inTransaction());
    }

    void reserveAndRelease()
    {
        Shop shop;
        shop.stock(u"A"_s, 4, "1", 1);
        shop.catalogue(u"N"_s, u"目录名"_s, u"玩具"_s, u"中"_s, u"套"_s);
        // Reserving doesn't test the level: A has 4 on hand and ends with 1 + 2 + 3 = 6 reserved.
        // Goods without a stock row get one with 0 on hand, taking class, spec and unit from the
        // catalogue where it has them (N) and leaving them empty where not (M). The name comes
        // from the line in both cases.
        Committed(shop.db(), [&] { Reserve(shop.db(), {Line(u"A"_s, 2), Line(u"N"_s, 1), Line(u"a"_s, 3), Line(u"M"_s, 2)}); });
        QCOMPARE(StockTable(shop.db()), (QStringList{u"A|品A|~|文具|~|~|4|6|0|1.0000|~"_s,
                                                     u"N|品N|~|玩具|中|套|0|1|0|0.0000|~"_s,
                                                     u"M|品M|~||||0|2|0|0.0000|~"_s}));

        // Released per item on the sum, never below 0, never more than asked; unknown goods skipped.
        Committed(shop.db(), [&] {
            Release(shop.db(), {Line(u"A"_s, 4), Line(u"A"_s, 1), Line(u"N"_s, 3), Line(u"Q"_s, 1), Line(u"M"_s, -5)});
        });
        // 6 - (4 + 1) = 1. N had 1 reserved and 3 asked for, so it stops at 0. The negative
        // quantity for M is passed over; subtracting it would have raised the 2 to 7.
        QCOMPARE(shop.reserved(u"A"_s), qint64(1));
        QCOMPARE(shop.reserved(u"N"_s), qint64(0));
        QCOMPARE(shop.reserved(u"M"_s), qint64(2));
        // Still A, N and M: releasing the unknown Q must not create a row, as reserving would.
        QCOMPARE(shop.cell(u"SELECT count(*) FROM 库存"_s).toInt(), 3);
    }

    // The trade needs 3 + 3 = 6 of A. With 5 on hand each line would pass alone, so the second row
    // fails unless the lines are summed. The last two rows are the two ways past the test, the
    // setting and the caller's choice.
    void issue_data()
    {
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<int>("test");
        QTest::addColumn<qint64>("onHand");
        QTest::addColumn<bool>("refused");
        QTest::newRow("enough on the sum") << false << 0 << 6LL << false;
        QTest::newRow("short on the sum, not per line") << false << 0 << 5LL << true;
        QTest::newRow("short, negative stock allowed") << true << 0 << 5LL << false;
        QTest::newRow("short, no test asked") << false << 1 << 5LL << false;
    }

    void issue()
    {
        QFETCH(bool, allowNegative);
        QFETCH(int, test);
        QFETCH(qint64, onHand);
        QFETCH(bool, refused);
        Shop shop;
        shop.setting(u"允许负库存"_s, allowNegative);
        // Only 4 are reserved while 6 are shipped. The reservation must stop at 0 and not fall to
        // -2.
        shop.stock(u"A"_s, onHand, "1.25", 4);
        shop.stock(u"B"_s, 1, "2", 1, u"玩具"_s);
        const QList<TradeLine> lines{Line(u"A"_s, 3, "10", "30"), Line(u"B"_s, 1, "8", "7.5"),
                                     Line(u"A"_s, 3, "10", "27")};
        const StockTest how = test == 0 ? StockTest::BySetting : StockTest::None;
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        if (refused) {
            QCOMPARE(ErrorOf([&] { Committed(shop.db(), [&] { Issue(shop.db(), shop.session, u"JY-7"_s, lines, how); }); }),
                     u"品A:该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，可以在系统设置中设置“允许负库存。”"_s);
            QCOMPARE(shop.diff(before), QStringList{});
            return;
        }
        const IssueResult r = Committed(shop.db(), [&] { return Issue(shop.db(), shop.session, u"JY-7"_s, lines, how); });
        QVERIFY(r.issued);
        // The cost is formed from the stock's purchase prices; the prices and totals of the trade
        // lines don't enter it.
        QCOMPARE(r.cost, M("9.5")); // 6 × 1.25 + 1 × 2
        QCOMPARE(StockTable(shop.db()), (QStringList{u"A|品A|~|文具|~|~|%1|0|0|1.2500|~"_s.arg(onHand - 6),
                                                     u"B|品B|~|玩具|~|~|0|0|0|2.0000|~"_s}));
        // The class comes from the stock row, since a trade line has none, which is why B is given
        // another class in the setup. Amounts are the lines' totals as passed, 27 and 7.5 and not
        // 30 and 8.
        QCOMPARE(StockOutRows(shop.db()),
                 (QStringList{u"JY-7|2005-03-17|张三|出售|A|品A|文具|规|件|3|10.0000|30.0000|"_s,
                              u"JY-7|2005-03-17|张三|出售|B|品B|玩具|规|件|1|8.0000|7.5000|"_s,
                              u"JY-7|2005-03-17|张三|出售|A|品A|文具|规|件|3|10.0000|27.0000|"_s}));
        // Issued once only.
        const ShopFixture::Snapshot after = shop.snapshot(Ledger);
        // A second call for the same trade reports that nothing was issued instead of raising an
        // error. The number is in small letters to show that the case doesn't matter here either.
        QVERIFY(!Committed(shop.db(), [&] { return Issue(shop.db(), shop.session, u"jy-7"_s, lines, how); }).issued);
        QCOMPARE(shop.diff(after), QStringList{});
        // A cancelled shipped trade puts the goods back; the reservation stays released.
        Committed(shop.db(), [&] { PutBack(shop.db(), u"JY-7"_s, lines); });
        QCOMPARE(shop.onHand(u"A"_s), onHand);
        QCOMPARE(shop.onHand(u"B"_s), qint64(1));
        QCOMPARE(shop.reserved(u"A"_s), qint64(0));
    }

    // Lines whose codes the stock holds as one row are one goods item: their quantities are summed
    // before the stock is tested, whichever letters they differ by.
    void issueSumsTheLinesOfOneStockRow()
    {
        Shop shop;
        shop.setting(u"允许负库存"_s, false);
        shop.stock(u"i1"_s, 1, "1");
        // One piece is in stock and each line asks for one, so the sum of 2 is too much. The
        // message takes the name of the first line.
        const QList<TradeLine> lines{Line(u"i1"_s, 1, "10", "10"), Line(u"İ1"_s, 1, "10", "10")};
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { Committed(shop.db(), [&] { Issue(shop.db(), shop.session, u"JY-8"_s, lines, StockTest::BySetting); }); }),
                 u"品i1:该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，可以在系统设置中设置“允许负库存。”"_s);
        QCOMPARE(shop.diff(before), QStringList{});
    }

    void issueOfGoodsWithoutStockRow()
    {
        Shop shop;
        shop.catalogue(u"Z"_s, u"目录名"_s, u"玩具"_s, u"中"_s, u"套"_s);
        const QList<TradeLine> lines{Line(u"Z"_s, 2, "3", "6")};
        // Only the part before the first colon, the goods' name, is compared. By default the
        // setting doesn't allow negative stock, so goods without a row are refused as short.
        QCOMPARE(ErrorOf([&] { Committed(shop.db(), [&] { Issue(shop.db(), shop.session, u"JY-1"_s, lines); }); }).section(u':', 0, 0),
                 u"品Z"_s);
        // With negative stock allowed the goods leave a stock row below zero, as a counter sale's do,
        // so that goods coming in later and the trade's cancellation count from there.
        shop.setting(u"允许负库存"_s, true);
        // The new row has no purchase price yet, so the goods go out at a cost of zero.
        QCOMPARE(Committed(shop.db(), [&] { return Issue(shop.db(), shop.session, u"JY-1"_s, lines); }).cost, Money());
        // The class is empty in the stock-out row, although the stock row created with it takes 玩具
        // from the catalogue.
        QCOMPARE(StockOutRows(shop.db()), QStringList{u"JY-1|2005-03-17|张三|出售|Z|品Z||规|件|2|3.0000|6.0000|"_s});
        QCOMPARE(StockTable(shop.db()), QStringList{u"Z|品Z|~|玩具|中|套|-2|0|0|0.0000|~"_s});
        SaveStockInBill(shop.db(), shop.session, InBill({InLine(u"Z"_s, 10, "1")}));
        Committed(shop.db(), [&] { PutBack(shop.db(), u"JY-1"_s, lines); });
        // -2 + 10 = 8 after the stock-in, then the cancelled trade's 2 come back and make 10.
        // Without the row below zero the same steps would end at 12.
        QCOMPARE(shop.onHand(u"Z"_s), qint64(10));
    }

    // Issued is what the rows of a trade's or a sale's stock-out say; a hand-made bill under the trade's
    // number (an older file may hold one) or naming it in its remark is none.
    void tradeIssued_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("issued");
        QTest::newRow("nothing") << QString() << QString() << QString() << false;
        QTest::newRow("shipped") << u"JY-1"_s << u"出售"_s << QString() << true;
        QTest::newRow("exchanged") << u"JY-1"_s << u"换货"_s << QString() << true;
        QTest::newRow("returned") << u"JY-1"_s << u"退货"_s << QString() << true;
        // A sale at the counter has a bill number of its own and names its trade in the remark, so
        // both columns have to be looked at, together with the reason.
        QTest::newRow("sold at the counter") << u"ck-050317-1"_s << u"售出"_s << u"JY-1"_s << true;
        QTest::newRow("another sale") << u"ck-050317-1"_s << u"售出"_s << u"JY-2"_s << false;
        QTest::newRow("another trade") << u"JY-2"_s << u"出售"_s << QString() << false;
        QTest::newRow("a hand-made bill under the number") << u"JY-1"_s << u"赠送"_s << QString() << false;
        QTest::newRow("a hand-made bill naming it") << u"ck-050317-1"_s << u"赠送"_s << u"JY-1"_s << false;
    }

    void tradeIssued()
    {
        QFETCH(QString, number);
        QFETCH(QString, reason);
        QFETCH(QString, remark);
        QFETCH(bool, issued);
        Shop shop;
        // The first data row has no number and leaves the table empty. The others insert one row
        // each, and the question is always about JY-1.
        if (!number.isEmpty())
            shop.insertRow(u"出库单"_s, {{u"单据编号"_s, number}, {u"出库原因"_s, reason}, {u"商品编号"_s, u"A"_s},
                                         {u"数量"_s, 1}, {u"备注"_s, remark}});
        QCOMPARE(TradeIssued(shop.db(), u"JY-1"_s), issued);
    }

    // The movements of trades don't decide about the commit when a caller has a transaction open:
    // the whole belongs to the caller's Transaction object.
    void movementsNestInTheCallersTransaction()
    {
        Shop shop;
        shop.stock(u"A"_s, 1, "1");
        {
            Transaction tx(shop.db());
            Reserve(shop.db(), {Line(u"A"_s, 2)});
            // A refused issue undoes itself only.
            QVERIFY(!ErrorOf([&] { Issue(shop.db(), shop.session, u"JY-1"_s, {Line(u"A"_s, 2)}); }).isEmpty());
            QVERIFY(shop.db().inTransaction());
            QCOMPARE(shop.reserved(u"A"_s), qint64(2));
            // Not committed by the caller: the reservation goes too.
        }
        // The Transaction object went out of scope without a commit, which rolls back what was
        // written under it.
        QCOMPARE(shop.reserved(u"A"_s), qint64(0));
        QVERIFY(!shop.db().inTransaction());
    }

    void directSale()
    {
        Shop shop;
        shop.stock(u"A"_s, 3, "2", 1);
        shop.stock(u"B"_s, 9, "1");
        shop.db().exec(u"INSERT INTO 出库单 (单据编号) VALUES ('ck-050317-1')"_s);
        // The two lines of A need 4 against 3 on hand. Date and operator are given with the sale
        // and differ from the clock and the session's user, so the rows below show which ones are
        // used.
        DirectSaleStockOut sale{QDate(2005, 3, 15), u"李四"_s,
                                {Line(u"A"_s, 2, "5", "10"), Line(u"B"_s, 1, "3", "3"), Line(u"A"_s, 2, "5", "9")}};
        // A is named once although two lines ask for it, and B with 9 on hand isn't named.
        QCOMPARE(ShortGoods(shop.db(), sale.lines), QStringList{u"A"_s});
        const ShopFixture::Snapshot before = shop.snapshot(Ledger);
        QCOMPARE(ErrorOf([&] { Committed(shop.db(), [&] { SellDirect(shop.db(), sale); }); }), u"品A:库存不足，销售失败！"_s);
        QCOMPARE(shop.diff(before), QStringList{});

        shop.setting(u"允许负库存"_s, true);
        const DirectSaleResult r = Committed(shop.db(), [&] { return SellDirect(shop.db(), sale); });
        QCOMPARE(r.number, u"ck-050317-2"_s);
        // 4 × 2 + 1 × 1 = 9, from the purchase prices.
        QCOMPARE(r.cost, M("9"));
        // The reservation of 1 on A stays. Goods sold at the counter were never reserved, so the
        // quantity held belongs to some other trade.
        QCOMPARE(StockTable(shop.db()), (QStringList{u"A|品A|~|文具|~|~|-1|1|0|2.0000|~"_s,
                                                     u"B|品B|~|文具|~|~|8|0|0|1.0000|~"_s}));
        // The first row is the one that occupied the number. A counter sale leaves the remark
        // NULL, where the issue of a trade stores an empty one.
        QCOMPARE(StockOutRows(shop.db()).mid(1),
                 (QStringList{u"ck-050317-2|2005-03-15|李四|售出|A|品A|文具|规|件|2|5.0000|10.0000|~"_s,
                              u"ck-050317-2|2005-03-15|李四|售出|B|品B|文具|规|件|1|3.0000|3.0000|~"_s,
                              u"ck-050317-2|2005-03-15|李四|售出|A|品A|文具|规|件|2|5.0000|9.0000|~"_s}));
    }
};

// The class with Q_OBJECT is defined in this source file, so moc's output for it is included at
// the end, after the class is complete.
QUORVEL_TEST(stockledger, TestStockLedger)
#include "tst_stockledger.moc"
