// The services behind the stock windows: the supplier directory, the bill lines read from a grid, the
// current stock view's rows, value, colours and deletion, and the bill browsers' list and printout.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/StockBillBrowse.h"
#include "stock/StockBills.h"
#include "stock/StockView.h"
#include "stock/Suppliers.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// Runs the callable and turns an AppError into its message, so a table row can hold the expected
// outcome as plain text. The literal "(no error)" stands for success and must match the text the
// tables spell out. An exception that is not an AppError passes through and fails the test.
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

// The values of one column of the rows a filter lists, in the list's order.
QStringList Listed(Db& db, const QString& column, const QString& fromWhere, const QVariantList& params,
                   const QString& order)
{
    QStringList values;
    // The three-argument arg() fills all placeholders in one pass, so a percent sign inside
    // fromWhere is not taken for a placeholder. Column, filter and order go in as SQL text; only
    // params are bound.
    QSqlQuery q = db.exec(u"SELECT %1 %2 ORDER BY %3"_s.arg(column, fromWhere, order), params);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// A database with a session that holds all rights. Tests that need a narrower right build their
// own Session and pass it beside this database.
struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};
    Shop() : ShopFixture({u"张三"_s, AllRights}) {}

    // Inserts the row directly, so a test can set up states such as negative stock. The goods name
    // is built as 品 plus the code, which the name searches and the deletion message rely on. The
    // price must parse, as the result is dereferenced unchecked.
    void stockRow(const QString& code, const QString& goodsClass, qint64 onHand, qint64 reserved, qint64 warn,
                  const char* price, const QString& extra = {})
    {
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 订货量, 警戒库存, 进货单价, 备注) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                  {code, u"品"_s + code, goodsClass, onHand, reserved, warn, Money::parse(QString::fromUtf8(price))->toDb(),
                   extra});
    }
    // Sorting by code keeps the expected lists independent of the order in which rows were
    // inserted.
    QStringList codes(const StockFilter& f)
    {
        return Listed(db(), u"商品编号"_s, f.fromWhere, f.params, u"商品编号"_s);
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after. Tests that touch the database construct their own Shop, so no rows carry
// over from one table row to the next.
class TestStockServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void supplierLimits_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString ok = u"(no error)"_s;
        // The name limit counts a Chinese character as two bytes: 25 of them make 50 and pass, and
        // one more Latin letter makes 51 and is refused.
        QTest::newRow("name of 50 bytes") << int(SupplierField::Name) << QString(25, QChar(0x4E2D)) << ok;
        QTest::newRow("name of 51 bytes") << int(SupplierField::Name) << QString(25, QChar(0x4E2D)) + u"a"_s
                                          << u"供应商名称太长，请简写！"_s;
        QTest::newRow("postcode of 8") << int(SupplierField::Postcode) << u"12345678"_s << ok;
        QTest::newRow("postcode of 9") << int(SupplierField::Postcode) << u"123456789"_s << u"邮编太长，请简写！"_s;
        QTest::newRow("contact of 21") << int(SupplierField::Contact) << QString(21, u'x') << u"联系人太长，请简写！"_s;
        QTest::newRow("fax of 21") << int(SupplierField::Fax) << QString(21, u'9') << u"传真号码太长，请简写！"_s;
        QTest::newRow("remark has no limit") << int(SupplierField::Remark) << QString(500, u'x') << ok;
    }

    void supplierLimits()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(ErrorOf([&] { CheckSupplierField(SupplierField(field), text); }), error);
    }

    void suppliers()
    {
        Shop shop;
        Supplier s;
        // The blanks at both ends are dropped by the save, while the one inside the name stays, as
        // the list read below shows.
        s.name = u"  华光 Paper  "_s;
        s.contact = u"王五"_s;
        const qint64 id = SaveSupplier(shop.db(), shop.session, s);
        QCOMPARE(SupplierNames(shop.db()), QStringList{u"华光 Paper"_s});
        // Names compare without regard to case; a change that keeps the name saves.
        s.name = u"华光 PAPER"_s;
        // The id was returned by the first save but not put into s, so this save counts as a new
        // supplier and meets its own earlier row as a duplicate.
        QCOMPARE(ErrorOf([&] { SaveSupplier(shop.db(), shop.session, s); }), u"供应商名称重复，请重新输入！"_s);
        // With the id set, the save updates that row, and the row's own name no longer counts as
        // taken.
        s.id = id;
        s.phone = u"123"_s;
        SaveSupplier(shop.db(), shop.session, s);
        QCOMPARE(ReadSupplier(shop.db(), id)->phone, u"123"_s);
        // Every limit is checked at the save, not only on Enter.
        s.postcode = u"123456789"_s;
        QCOMPARE(ErrorOf([&] { SaveSupplier(shop.db(), shop.session, s); }), u"邮编太长，请简写！"_s);
        // The long postcode has to go first, or the saves below could fail on it instead of on the
        // blank name.
        s.postcode.clear();
        // Blank covers more than spaces and tabs: line separator, vertical tab, form feed and
        // next-line characters alone also make an empty name.
        for (const QString& blank : {u" "_s, u"\t\r\n"_s, u"\u2028\v\f\u0085"_s}) {
            s.name = blank;
            QCOMPARE(ErrorOf([&] { SaveSupplier(shop.db(), shop.session, s); }), u"供应商名称不能为空！"_s);
        }
        // Changes need the directory right.
        const Session reader{u"李四"_s, rights::DirectoryQuery};
        QVERIFY_THROWS_EXCEPTION(RightDenied, DeleteSupplier(shop.db(), reader, id));
        QVERIFY(DeleteSupplier(shop.db(), shop.session, id));
        QVERIFY(SupplierNames(shop.db()).isEmpty());
    }

    // A supplier's name is kept as the books keep names, and two names are one supplier when the books
    // would hold them as one: what shows nothing and the kind of a space do not count, letters fold as the
    // key columns fold them. A row an earlier build wrote, with blanks or such characters, is found too.
    void supplierNamesAsTheBooksKeepThem_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("names");
        const QStringList one{u"宏达"_s};
        QTest::newRow("zero width space") << u"宏达"_s << false << u"宏达\u200B"_s << one;
        QTest::newRow("right-to-left override") << u"宏达"_s << false << u"\u202E宏达"_s << one;
        QTest::newRow("soft hyphen") << u"宏达"_s << false << u"宏达\u00AD"_s << one;
        QTest::newRow("cleaned when saved") << u"\u202E宏达\u200B"_s << false << u"宏达"_s << one;
        QTest::newRow("no-break space") << u"宏 达"_s << false << u"宏\u00A0达"_s << QStringList{u"宏 达"_s};
        // Cells copied from a sheet, lines from a page: each tab or break is one blank.
        QTest::newRow("tab") << u"宏 达"_s << false << u"宏\t达"_s << QStringList{u"宏 达"_s};
        QTest::newRow("line feed") << u"宏 达"_s << false << u"宏\n达"_s << QStringList{u"宏 达"_s};
        QTest::newRow("CR LF") << u"宏 达"_s << false << u"宏\r\n达"_s << QStringList{u"宏 达"_s};
        QTest::newRow("CR") << u"宏 达"_s << false << u"宏\r达"_s << QStringList{u"宏 达"_s};
        QTest::newRow("form feed") << u"宏 达"_s << false << u"宏\f达"_s << QStringList{u"宏 达"_s};
        // The list shows a plain blank where a tab was typed, so the cleaning happens when the
        // name is written and not merely when names are compared.
        QTest::newRow("tab saved first") << u"宏\t达"_s << false << u"宏 达"_s << QStringList{u"宏 达"_s};
        QTest::newRow("dotted capital I") << u"\u0130x"_s << false << u"ix"_s << QStringList{u"\u0130x"_s};
        QTest::newRow("full-width letters") << u"ＡＢ"_s << false << u"ａｂ"_s << QStringList{u"ＡＢ"_s};
        // Long s does not fold to s, so these are two suppliers and both names stay. This is the
        // one row here that expects the second save to succeed.
        QTest::newRow("long s beside s") << u"\u017Fa"_s << false << u"sa"_s << QStringList{u"\u017Fa"_s, u"sa"_s};
        // The refused save leaves the earlier row as it was, including its outer blanks.
        QTest::newRow("earlier row: blanks around an accented name")
            << u" Äx "_s << true << u"äx"_s << QStringList{u" Äx "_s};
        QTest::newRow("earlier row: zero width space") << u"宏达\u200B"_s << true << u"宏达"_s
                                                      << QStringList{u"宏达\u200B"_s};
    }

    void supplierNamesAsTheBooksKeepThem()
    {
        QFETCH(QString, first);
        QFETCH(bool, written);
        QFETCH(QString, second);
        QFETCH(QStringList, names);
        Shop shop;
        if (written) {
            // A direct insert skips the cleaning in SaveSupplier, which is how a row with raw
            // characters gets into the directory.
            shop.db().exec(u"INSERT INTO 供应商目录 (供应商名称) VALUES (?)"_s, {first});
        } else {
            Supplier s;
            s.name = first;
            SaveSupplier(shop.db(), shop.session, s);
        }
        Supplier s;
        s.name = second;
        const QString error = ErrorOf([&] { SaveSupplier(shop.db(), shop.session, s); });
        // The expected message follows from the table: two names in the result mean the save went
        // through, one means it was refused.
        QCOMPARE(error, names.size() == 2 ? u"(no error)"_s : u"供应商名称重复，请重新输入！"_s);
        QCOMPARE(SupplierNames(shop.db()), names);
    }

    // A supplier an earlier build stored with a pasted space beside the twin the books now keep: a
    // change to his other fields is saved, his name as he holds it; renamed, he takes the new name
    // cleaned, his twin's name in other letter case stays the twin's; alone, his name is written cleaned
    // at his next save.
    void earlierSupplierBesideItsTwinStaysEditable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("twin"); // empty: none
        QTest::addColumn<QString>("kept");
        QTest::newRow("no-break space") << u"Hong\u00A0Da"_s << u"Hong Da"_s << u"Hong\u00A0Da"_s;
        QTest::newRow("zero width space") << u"HongDa\u200B"_s << u"hongda"_s << u"HongDa\u200B"_s;
        QTest::newRow("line feed") << u"Hong\nDa"_s << u"Hong Da"_s << u"Hong\nDa"_s;
        QTest::newRow("no-break space, no twin") << u"Hong\u00A0Da"_s << QString() << u"Hong Da"_s;
    }

    void earlierSupplierBesideItsTwinStaysEditable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, twin);
        QFETCH(QString, kept);
        Shop shop;
        const qint64 id = shop.db().insert(u"供应商目录"_s, u"INSERT INTO 供应商目录 (供应商名称) VALUES (?)"_s, {stored});
        if (!twin.isEmpty())
            shop.db().exec(u"INSERT INTO 供应商目录 (供应商名称) VALUES (?)"_s, {twin});
        Supplier s = ReadSupplier(shop.db(), id).value();
        // The name is checked together with the supplier's own id. An unchanged name passes here
        // even though the twin's name compares equal to it.
        QCOMPARE(ErrorOf([&] { CheckSupplierName(shop.db(), s.name, id); }), u"(no error)"_s);
        s.phone = u"123"_s;
        QCOMPARE(ErrorOf([&] { SaveSupplier(shop.db(), shop.session, s); }), u"(no error)"_s);
        QCOMPARE(ReadSupplier(shop.db(), id)->name, kept);
        QCOMPARE(ReadSupplier(shop.db(), id)->phone, u"123"_s);
        if (!twin.isEmpty()) {
            // Upper case makes the name differ from the stored one, so it counts as a renaming and
            // collides with the twin: "Hong Da" is tried as "HONG DA".
            s.name = twin.toUpper();
            QCOMPARE(ErrorOf([&] { SaveSupplier(shop.db(), shop.session, s); }), u"供应商名称重复，请重新输入！"_s);
        }
        // The ideographic space is saved as a plain blank. The comparison below also fixes the
        // order, with the renamed row, which was inserted first, ahead of its twin.
        s.name = u"远\u3000东"_s;
        SaveSupplier(shop.db(), shop.session, s);
        QCOMPARE(SupplierNames(shop.db()), twin.isEmpty() ? QStringList{u"远 东"_s} : (QStringList{u"远 东"_s, twin}));
    }

    // Cells are read by position: 1 is the code, 2 the name, 6 the quantity, 7 the price and 8 the
    // amount. Several rows stop short of the full ten cells, so the parser has to cope with
    // missing ones at the end.
    void stockInLineCells_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("error");
        const QString ok = u"(no error)"_s;
        QTest::newRow("filled") << QStringList{{}, u" A1 "_s, u"笔"_s, {}, {}, {}, u"2"_s, u"3.5"_s, u"7"_s, {}} << ok;
        // The x in the quantity cell would be an error on a line with a code. A code of blanks
        // only takes the line out before that matters.
        QTest::newRow("no code: takes no part") << QStringList{{}, u"  "_s, {}, {}, {}, {}, u"x"_s} << ok;
        QTest::newRow("no name") << QStringList{{}, u"A1"_s, {}, {}, {}, {}, u"2"_s, u"1"_s, u"2"_s}
                                 << u"第3行:商品名称不能为空"_s;
        QTest::newRow("quantity 2.5") << QStringList{{}, u"A1"_s, u"笔"_s, {}, {}, {}, u"2.5"_s, u"1"_s, u"2"_s}
                                      << u"第3行:数量应该为数字！"_s;
        QTest::newRow("price x") << QStringList{{}, u"A1"_s, u"笔"_s, {}, {}, {}, u"2"_s, u"x"_s, u"2"_s}
                                 << u"第3行:单价应该为数字！"_s;
        QTest::newRow("amount empty") << QStringList{{}, u"A1"_s, u"笔"_s, {}, {}, {}, u"2"_s, u"1"_s, {}}
                                      << u"第3行:总金额应该为数字！"_s;
    }

    void stockInLineCells()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, error);
        // The 3 passed here is the row number that the expected messages carry as 第3行.
        QCOMPARE(ErrorOf([&] { ParseStockInLine(3, cells); }), error);
        // A line without a code also raises no error, so the parsed values are compared only where
        // a code is present. value(1) yields an empty string if the list is too short.
        if (error == u"(no error)" && !cells.value(1).trimmed().isEmpty()) {
            const StockInLine l = ParseStockInLine(3, cells);
            QCOMPARE(l.code, u"A1"_s); // trimmed
            QCOMPARE(l.amount, Money::fromUnits(7));
        }
    }

    void billDateAndAmounts()
    {
        QCOMPARE(ParseBillDate(u" 2005-03-17 "_s), QDate(2005, 3, 17));
        // The first text is well formed but names a day that does not exist; the next has a real
        // date but a one-digit month and day. Both are refused, while blanks around a full date
        // are accepted.
        QVERIFY(ErrorOf([] { ParseBillDate(u"2005-02-30"_s); }) != u"(no error)"_s);
        QVERIFY(ErrorOf([] { ParseBillDate(u"2005-3-7"_s); }) != u"(no error)"_s);
        // 2 times 3.5 gives "7", written without trailing zeros. A factor that is not a number
        // gives no text at all instead of an error.
        QCOMPARE(LineAmountText(u"2"_s, u"3.5"_s), std::optional<QString>(u"7"_s));
        QCOMPARE(LineAmountText(u"2"_s, u"x"_s), std::nullopt);
        // The empty cell and the x are passed over, so the total is 7 + 0.25 = 7.25.
        QCOMPARE(AmountTotalText({u"7"_s, u""_s, u"x"_s, u"0.25"_s}), u"7.25"_s);
    }

    // The search modes of the current stock view, joined with AND to the class and zero-stock base.
    void stockSearch_data()
    {
        QTest::addColumn<QString>("goodsClass");
        QTest::addColumn<bool>("positiveOnly");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes"); // or the error text alone
        QTest::newRow("fuzzy in a class") << u"文具"_s << false << u"模糊查询"_s << u"品"_s << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("fuzzy on the remark") << QString() << false << u"模糊查询"_s << u"易碎"_s << QStringList{u"C"_s};
        // B also has 品 in its name but stands at -3, so the positive-only base drops it.
        QTest::newRow("name, positive only") << QString() << true << u"按商品名称查询"_s << u"品"_s
                                             << QStringList{u"A"_s, u"C"_s};
        QTest::newRow("ordered 12 between blanks") << QString() << false << u"按商品订货量查询"_s << u" 12 "_s
                                                   << QStringList{u"B"_s};
        QTest::newRow("stock -3") << QString() << false << u"按商品库存量查询"_s << u"-3"_s << QStringList{u"B"_s};
        QTest::newRow("ordered 12a") << QString() << false << u"按商品订货量查询"_s << u"12a"_s
                                     << QStringList{u"请输入数字！"_s};
        QTest::newRow("warning level x") << QString() << false << u"按警戒库存查询"_s << u"x"_s
                                         << QStringList{u"请输入数字！"_s};
        QTest::newRow("empty text, even to show all") << QString() << false << u"显示全部"_s << u"  "_s
                                                      << QStringList{u"请输入查询内容后再查询！"_s};
        // Show all ignores the typed text but keeps the base filter: class 文具 with positive stock
        // leaves A, since B is at -3 and C belongs to another class.
        QTest::newRow("show all with a text") << u"文具"_s << true << u"显示全部"_s << u"x"_s << QStringList{u"A"_s};
        // Taken as a wildcard, the percent sign would match C's remark. The empty result shows
        // that it is searched for as a character.
        QTest::newRow("percent is literal") << QString() << false << u"按备注查询"_s << u"%"_s << QStringList{};
        // The quote must neither end the SQL string nor raise an error; no name contains it, so
        // nothing is found.
        QTest::newRow("quote in the text") << QString() << false << u"模糊查询"_s << u"品'"_s << QStringList{};
    }

    void stockSearch()
    {
        QFETCH(QString, goodsClass);
        QFETCH(bool, positiveOnly);
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        Shop shop;
        shop.stockRow(u"A"_s, u"文具"_s, 5, 0, 0, "1");
        shop.stockRow(u"B"_s, u"文具"_s, -3, 12, 0, "1");
        // C is the one row with a remark and the one outside 文具, which the remark and class
        // searches above depend on.
        shop.stockRow(u"C"_s, u"玩具"_s, 2, 0, 0, "1", u"易碎"_s);
        const StockFilter base = StockOfClass(goodsClass, positiveOnly);
        StockFilter found;
        // found is assigned only if SearchStock returns. After an error it is still the empty
        // filter, so the branch below compares the message and runs no query.
        const QString error = ErrorOf([&] { found = SearchStock(base, mode, typed); });
        if (error != u"(no error)")
            QCOMPARE(QStringList{error}, codes);
        else
            QCOMPARE(shop.codes(found), codes);
    }

    // The rows fix the precedence: stock below the warning level gives red, even for a marked row
    // or one also below its reserved quantity. With 1 on hand, 3 reserved and a warning level of
    // 2, both limits are missed and red wins over blue.
    void rowColours_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("onHand");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<int>("warn");
        QTest::addColumn<QColor>("background"); // invalid: no colour
        QTest::addColumn<QColor>("text");
        QTest::newRow("plain") << false << 5 << 0 << 2 << QColor() << QColor();
        QTest::newRow("below zero") << false << -3 << 0 << 0 << QColor(255, 0, 0) << QColor(255, 255, 0);
        QTest::newRow("below reserved") << false << 5 << 8 << 2 << QColor(0, 0, 255) << QColor(Qt::white);
        QTest::newRow("marked") << true << 5 << 0 << 2 << QColor(0, 128, 128) << QColor(Qt::white);
        QTest::newRow("marked and below warning") << true << 1 << 0 << 2 << QColor(255, 0, 0) << QColor(255, 255, 0);
        QTest::newRow("below both: warning wins") << false << 1 << 3 << 2 << QColor(255, 0, 0) << QColor(255, 255, 0);
    }

    void rowColours()
    {
        QFETCH(bool, marked);
        QFETCH(int, onHand);
        QFETCH(int, reserved);
        QFETCH(int, warn);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        const std::optional<RowColours> c = StockRowColours(marked, onHand, reserved, warn);
        // An invalid background in the table means that no colours are returned at all, so the two
        // sides must agree before the colours themselves are compared.
        QCOMPARE(c.has_value(), background.isValid());
        if (c) {
            QCOMPARE(c->background, background);
            QCOMPARE(c->text, text);
        }
    }

    void stockValue()
    {
        Shop shop;
        shop.stockRow(u"A"_s, u"文具"_s, 2, 0, 0, "617.25");
        shop.stockRow(u"B"_s, u"文具"_s, -2, 0, 0, "10");
        shop.stockRow(u"C"_s, u"玩具"_s, 1, 0, 0, "0.1");
        // Negative stock adds nothing: 2 × 617.25 + 1 × 0.1 = 1234.6. Had B counted with -2 × 10,
        // the sum would be 1214.6.
        QCOMPARE(StockValue(shop.db()), Money::parse(u"1234.6"_s).value());
        QCOMPARE(StockValueText(StockValue(shop.db())), u"1235"_s);
        QCOMPARE(StockValueText(StockValue(shop.db(), u"文具"_s)), u"1235"_s); // 1234.5: halves away from zero
        // Halves move away from zero on the negative side too, so -2.5 becomes -3 and not -2.
        QCOMPARE(StockValueText(Money::parse(u"-2.5"_s).value()), u"-3"_s);
        QCOMPARE(StockValueText(Money::parse(u"2.4999"_s).value()), u"2"_s);
        // This text is not rounded to whole units as the total is: 12.5 × 3 stays 37.5.
        QCOMPARE(CurrentValueText(Money::parse(u"12.5"_s).value(), 3), u"当前货品库存总价值：37.5"_s);
    }

    void deleteStockRow()
    {
        Shop shop;
        // A has no stock left but 2 on order, so the ordered quantity alone is enough to block the
        // deletion.
        shop.stockRow(u"A"_s, u"文具"_s, 0, 2, 0, "1");
        shop.stockRow(u"B"_s, u"文具"_s, 0, 0, 0, "1");
        const qint64 a = shop.db().scalar(u"SELECT 流水号 FROM 库存 WHERE 商品编号='A'"_s).toLongLong();
        const qint64 b = shop.db().scalar(u"SELECT 流水号 FROM 库存 WHERE 商品编号='B'"_s).toLongLong();
        // Taken after the rows are set up and before the two refused deletions, so the empty diff
        // below shows that neither of them changed the stock table.
        const ShopFixture::Snapshot before = shop.snapshot({u"库存"_s});
        QCOMPARE(ErrorOf([&] { DeleteStockRow(shop.db(), shop.session, a); }), u"品A还有库存或订货量，不能删除！"_s);
        // B has neither stock nor orders, so the missing right is the only thing that stops this
        // call.
        QVERIFY_THROWS_EXCEPTION(RightDenied, DeleteStockRow(shop.db(), Session{u"李四"_s, rights::StockQuery}, b));
        QCOMPARE(shop.diff(before), QStringList{});
        QVERIFY(DeleteStockRow(shop.db(), shop.session, b));
        // Deleting a row that is already gone returns false and does not throw.
        QVERIFY(!DeleteStockRow(shop.db(), shop.session, b));
    }

    void billList()
    {
        Shop shop;
        // Writes one line of an outgoing bill. A bill has no row of its own here: lines with the
        // same number form it, and each repeats the date, handler and reason.
        const auto line = [&](const QString& no, const QString& date, const QString& name, const char* total) {
            shop.db().exec(u"INSERT INTO 出库单 (单据编号, 填单时间, 经办人, 出库原因, 商品编号, 商品名称, 数量, 合计) "
                           "VALUES (?, ?, '李四', '报废', 'A', ?, 1, ?)"_s,
                           {no, date, name, Money::parse(QString::fromUtf8(total))->toDb()});
        };
        line(u"ck-1"_s, u"2005-03-01"_s, u"红笔"_s, "10.5");
        line(u"ck-1"_s, u"2005-03-01"_s, u"红纸"_s, "20");
        line(u"ck-2"_s, u"2005-03-02"_s, u"蓝笔"_s, "1");
        // The order uses the date and then the id, both descending, so a bill filter has to offer
        // those two columns as well as the bill number.
        const auto numbers = [&](const BillFilter& f) {
            return Listed(shop.db(), u"单据编号"_s, f.fromWhere, f.params, u"填单时间 DESC, id DESC"_s);
        };
        QCOMPARE(numbers(AllBills(BillSide::Out)), (QStringList{u"ck-2"_s, u"ck-1"_s}));
        // A fragment two lines of one bill contain lists that bill once.
        QCOMPARE(numbers(SearchBills(BillSide::Out, u"按商品名称查询"_s, u"红"_s)), QStringList{u"ck-1"_s});
        // The mode text carries a trailing blank and is still recognised, and the typed x does not
        // narrow the list.
        QCOMPARE(numbers(SearchBills(BillSide::Out, u"显示全部 "_s, u"x"_s)), (QStringList{u"ck-2"_s, u"ck-1"_s}));
        // As a wildcard the underscore would match any character and list both bills; taken
        // literally, it occurs in neither number.
        QCOMPARE(numbers(SearchBills(BillSide::Out, u"按单据编号查询"_s, u"_"_s)), QStringList{});
        QCOMPARE(ErrorOf([] { SearchBills(BillSide::In, u"按入库原因查询"_s, u" "_s); }), u"请输入查询内容后再查询！"_s);

        const Money total = BillTotal(shop.db(), BillSide::Out, u"ck-1"_s);
        // The total is the sum of the bill's two lines, 10.5 + 20 = 30.5. The header values are
        // given in the order number, handler, reason, date and supplier, the last left empty for
        // an outgoing bill.
        const auto memos = BillMemos(BillSide::Out, {u"ck-1"_s, u"李四"_s, u"报废"_s, u"2005-03-01"_s, {}}, total,
                                     QDateTime(QDate(2005, 3, 17), QTime(9, 5)));
        QCOMPARE(memos.last(), (std::pair<QString, QString>{u"Memo_sum"_s, u"合计金额：30.5元"_s}));
        // Memos are checked by position here and below, so a change in their order breaks these
        // comparisons even if the texts stay the same.
        QCOMPARE(memos[2].second, u"出库原因：报废"_s);
        const auto inMemos = BillMemos(BillSide::In, {u"rk-1"_s, u"李四"_s, u"进货"_s, u"2005-03-01"_s, u"华光"_s},
                                       Money(), QDateTime(QDate(2005, 3, 17), QTime(9, 5)));
        QCOMPARE(inMemos[5], (std::pair<QString, QString>{u"Memo_Provider"_s, u"供应商：华光"_s}));
    }
};

// The class is defined in this .cpp file, so the moc output is included below, after the full
// class definition it refers to.
QUORVEL_TEST(stockservices, TestStockServices)
#include "tst_stockservices.moc"
