// Names that would show reversed or broken on lists and printouts: a right-to-left override, the other
// bidirectional controls and the Unicode line separators, imported from a sheet or typed into the goods
// and customer forms. They never reach the books; a name made of little else is cleaned cheaply.

#include "TestRegistry.h"
#include "HeapPeak.h"
#include "WorkTime.h"
#include "ShopFixture.h"
#include "TestDoubles.h"

#include "common/Helpers.h"
#include "customers/CustomerEditing.h"
#include "import/SheetSource.h"
#include "import/SpreadsheetImport.h"
#include "stock/GoodsCatalogue.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace import;

namespace {

QStringList column(Db& db, const QString& sql)
{
    QStringList values;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

} // namespace

class TestLayoutControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_clock.set(QDateTime(QDate(2026, 12, 13), QTime(9, 30))); }

    // Each control as it arrives, and the name the books keep.
    void namesCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("right-to-left override") << u"\u202E张三abc"_s << u"张三abc"_s;
        QTest::newRow("embeddings and pop") << u"\u202A李\u202B四\u202C"_s << u"李四"_s;
        QTest::newRow("isolates") << u"\u2066王\u2067五\u2068六\u2069"_s << u"王五六"_s;
        QTest::newRow("marks") << u"\u200E赵\u200F钱\u061C孙"_s << u"赵钱孙"_s;
        QTest::newRow("left-to-right override") << u"\u202D周\u202C"_s << u"周"_s;
        QTest::newRow("line separator as a blank") << u"吴\u2028郑"_s << u"吴 郑"_s;
        QTest::newRow("paragraph separator as a blank") << u"冯\u2029陈"_s << u"冯 陈"_s;
        // Cells copied from a sheet or lines of a page: each tab or break is one blank, typed as imported.
        QTest::newRow("tab as a blank") << u"吴\t郑"_s << u"吴 郑"_s;
        QTest::newRow("line feed as a blank") << u"吴\n郑"_s << u"吴 郑"_s;
        QTest::newRow("CR LF as one blank") << u"吴\r\n郑"_s << u"吴 郑"_s;
        QTest::newRow("CR as a blank") << u"吴\r郑"_s << u"吴 郑"_s;
        QTest::newRow("vertical tab, form feed, next line") << u"吴\v郑\f王\u0085李"_s << u"吴 郑 王 李"_s;
        QTest::newRow("override and isolate") << u"\u202E褚\u2066卫\u2069"_s << u"褚卫"_s;
        QTest::newRow("zero width space and joiners") << u"蒋\u200B沈\u200C韩\u200D杨"_s << u"蒋沈韩杨"_s;
        QTest::newRow("word joiner, byte order mark, soft hyphen") << u"\uFEFF朱\u2060秦\u00AD尤"_s << u"朱秦尤"_s;
        QTest::newRow("hangul filler and variation selector") << u"许\u3164何\uFE0F"_s << u"许何"_s;
        QTest::newRow("NUL and ESC") << u"吕"_s + QChar(0) + u"施\u001B"_s << u"吕施"_s;
        QTest::newRow("tags beyond the first plane") << u"张\U000E0041\U000E007F孔"_s << u"张孔"_s;
        // Spaces of web pages and of full-width typing are the blank they show; each stays one blank.
        QTest::newRow("no-break space") << u"Li\u00A0Wei"_s << u"Li Wei"_s;
        QTest::newRow("figure, narrow, ideographic and en spaces")
            << u"张\u2007三\u202F四\u3000五\u2002 六\u00A0"_s << u"张 三 四 五  六"_s;
    }

    void namesCleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ShopFixture shop;

        // Imported: customers' net names and names, goods names.
        QCOMPARE(ImportSheet(shop.db(), shop.session, ImportKind::Customers,
                             TableFromRows({{u"网名"_s, u"姓名"_s}, {typed, typed}}), {{u"网名"_s, u"姓名"_s}, false}),
                 1);
        QCOMPARE(ImportSheet(shop.db(), shop.session, ImportKind::Goods,
                             TableFromRows({{u"编号"_s, u"名称"_s}, {u"G1"_s, typed}}),
                             {{u"编号"_s, {}, u"名称"_s}, false}),
                 1);
        // Typed: a customer saved from the forms, one from an order registration, a goods item.
        customers::CustomerRecord record;
        record.details.netName = u"t"_s + typed;
        record.details.name = typed;
        customers::SaveCustomer(shop.db(), shop.session, record, {});
        customers::CustomerDetails registered;
        registered.netName = u"r"_s + typed;
        registered.name = typed;
        customers::AddRegisteredCustomer(shop.db(), shop.session, registered);
        stock::GoodsItem item;
        item.code = u"G2"_s;
        item.name = typed;
        stock::SaveGoodsItem(shop.db(), shop.session, item, false);

        QCOMPARE(column(shop.db(), u"SELECT 网名 FROM 客户 ORDER BY 流水号"_s),
                 (QStringList{stored, u"t"_s + stored, u"r"_s + stored}));
        QCOMPARE(column(shop.db(), u"SELECT 姓名 FROM 客户 ORDER BY 流水号"_s), QStringList(3, stored));
        QCOMPARE(column(shop.db(), u"SELECT 商品名称 FROM 商品目录 ORDER BY 商品编号"_s), QStringList(2, stored));
        QCOMPARE(column(shop.db(), u"SELECT 商品名称 FROM 库存 ORDER BY 商品编号"_s), QStringList{stored});
    }

    // A memo keeps its lines and tabs: a separator there becomes a line break. Characters that show
    // something stay, those beyond the first plane included.
    void memoAndOtherCharacters()
    {
        QCOMPARE(WithoutLayoutControls(u"第一行\u2028第二行\u2029\u202E第三行\r\n\t末"_s, true),
                 u"第一行\n第二行\n第三行\r\n\t末"_s);
        QCOMPARE(WithoutLayoutControls(u"a\u200Db\u00ADc"_s), u"abc"_s);
        QCOMPARE(WithoutLayoutControls(u"\U00020000 😀 Ａé"_s), u"\U00020000 😀 Ａé"_s);
    }

    // A sheet whose names carry 8 million overrides (16 MB of text): the import holds at most half the
    // sheet's size at once (a cell's cleaned copies while it is checked) and ends within a generous
    // time; the names are stored cleaned, nothing else is written.
    void hostileSheetCostsLittle()
    {
        ShopFixture shop;
        constexpr long long MB = 1024 * 1024;
        QList<QStringList> rows{{u"网名"_s, u"姓名"_s}};
        for (int i = 0; i < 4; ++i)
            rows << QStringList{u"n%1"_s.arg(i) + QString(1'000'000, QChar(0x202E)), QString(1'000'000, QChar(0x202E)) + u"名"_s};
        const SheetTable sheet = TableFromRows(rows);
        const auto before = shop.snapshot();
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] {
            QCOMPARE(ImportSheet(shop.db(), shop.session, ImportKind::Customers, sheet, {{u"网名"_s, u"姓名"_s}, false}),
                     4);
        });
        QVERIFY_WITHIN(clock, 10'000, u"importing the sheet"_s);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 8 * MB, qPrintable(u"%1 bytes held importing the sheet"_s.arg(peak)));
        else
            qInfo("memory not measured: built without the address sanitizer");
        const QStringList diff = shop.diff(before);
        QCOMPARE(diff.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(diff[i].contains(u"added: 网名=n%1, 姓名=名, 助记码=M"_s.arg(i)), qPrintable(diff[i]));
    }

private:
    FixedClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(9, 30))};
};

QUORVEL_TEST(layoutcontrols, TestLayoutControls)
#include "tst_layoutcontrols.moc"
