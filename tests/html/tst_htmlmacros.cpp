// Filling a description template from one goods item and the shop's terms, and storing the result.

#include "ShopFixture.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "data/DbError.h"
#include "html/HtmlMacros.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace html;

// Checks how placeholder pictures in a template turn into the item's and the shop's stored text,
// and how finished HTML is saved on the item. The tests that need tables build a ShopFixture, and
// most put in one item through goods() before calling the code under test. The rows of
// expand_data() feed expand(), while the other tests set up their own shop terms, missing tables
// or session. Expected strings are compared whole, so a change in escaping, line ends or tag
// matching shows up here.
class TestHtmlMacros : public QObject {
    Q_OBJECT

    static void goods(ShopFixture& shop, const QString& name, const QString& spec, const QString& desc,
                      const QString& picture)
    {
        // The number is fixed, so callers look the row up as G1; "none" and "G2" stand for items
        // that do not exist.
        shop.insertRow(u"商品目录"_s, {{u"商品编号"_s, u"G1"_s}, {u"商品名称"_s, name}, {u"规格"_s, spec},
                                   {u"说明"_s, desc}, {u"图片位置"_s, picture}});
    }

private Q_SLOTS:
    void expand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString name = u"<IMG src=\"MACRO/_Name.gif\">"_s;
        QTest::newRow("no macros unchanged") << u"N"_s << u""_s << u""_s << u"<P>plain</P>"_s << u"<P>plain</P>"_s;
        // Each CR LF becomes </P>, and the template's own </P> closes the last line, so three
        // lines give three closings.
        QTest::newRow("description lines end paragraphs")
            << u"N"_s << u"a\r\nb\r\nc"_s << u""_s << u"<P><IMG src=\"MACRO/_desc.gif\"></P>"_s
            << u"<P>a</P>b</P>c</P>"_s;
        // The name tag stands at both ends, so every occurrence must be replaced. The picture
        // keeps the template's lower-case img, as only its path is swapped.
        QTest::newRow("every macro, left to right")
            << u"杯"_s << u"d"_s << u"http://p.example/a.jpg"_s
            << name + u"|<IMG src=\"MACRO/_spec.gif\">|<IMG src=\"MACRO/_desc.gif\">|<img src=\"MACRO/_pic.gif\">|"_s + name
            << u"杯|S|d|<img src=\"http://p.example/a.jpg\">|杯"_s;
        // Text placeholders match the exact tag only, so another case, an extra attribute or a
        // longer path leaves them alone. The picture matches by its path, which is why border=0
        // survives.
        QTest::newRow("other forms stay, the picture path is replaced anywhere")
            << u"N"_s << u""_s << u"https://p.example/b.png"_s
            << u"<img src=\"MACRO/_Name.gif\"><IMG src=\"MACRO/_Name.gif\" width=\"9\"><IMG src=\"/x/MACRO/_spec.gif\"><IMG border=0 src=\"MACRO/_pic.gif\">"_s
            << u"<img src=\"MACRO/_Name.gif\"><IMG src=\"MACRO/_Name.gif\" width=\"9\"><IMG src=\"/x/MACRO/_spec.gif\"><IMG border=0 src=\"https://p.example/b.png\">"_s;
        // Inserted values are not scanned again. The address contains MACRO/_pic.gif itself, so
        // rescanning would keep expanding it.
        QTest::newRow("a value holding its own placeholder is replaced once")
            << name + u"!"_s << u""_s << u"http://h.example/MACRO/_pic.gif"_s << name + u"<IMG src=\"MACRO/_pic.gif\">"_s
            << u"&lt;IMG src=&quot;MACRO/_Name.gif&quot;&gt;!<IMG src=\"http://h.example/MACRO/_pic.gif\">"_s;
        QTest::newRow("picture that is not a web address is left out")
            << u"N"_s << u""_s << u"javascript:alert(1)"_s << u"<IMG src=\"MACRO/_pic.gif\">"_s << u"<IMG src=\"\">"_s;
        QTest::newRow("an address with a quote is no address: it cannot end the attribute")
            << u"N"_s << u""_s << u"http://h.example/a\" onerror=\"x"_s << u"<IMG src=\"MACRO/_pic.gif\">"_s
            << u"<IMG src=\"\">"_s;
    }

    void expand()
    {
        QFETCH(QString, name);
        QFETCH(QString, desc);
        QFETCH(QString, picture);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ShopFixture shop;
        // The fixed specification is the "S" expected in the row with every macro.
        goods(shop, name, u"S"_s, desc, picture);
        QCOMPARE(ExpandHtmlMacros(shop.db(), u"G1"_s, text), expected);
    }

    void shopTerms()
    {
        ShopFixture shop;
        shop.db().exec(u"UPDATE 基本信息 SET 交易须知 = ?, 接受汇款方式 = ?"_s, {u"t1\r\nt2"_s, u"银行"_s});
        // No item has this number, so the name becomes empty, while the shop's terms still expand
        // because they do not depend on the item.
        QCOMPARE(ExpandHtmlMacros(shop.db(), u"none"_s,
                                  u"<IMG src=\"MACRO/_notes.gif\">/<IMG src=\"MACRO/_RcvMoney.gif\">/<IMG src=\"MACRO/_Name.gif\">"_s),
                 u"t1</P>t2/银行/"_s);
        // Without a shop row the placeholder becomes empty text; it neither stays in the result
        // nor raises an error.
        shop.db().exec(u"DELETE FROM 基本信息"_s);
        QCOMPARE(ExpandHtmlMacros(shop.db(), u"none"_s, u"[<IMG src=\"MACRO/_notes.gif\">]"_s), u"[]"_s);
    }

    // The goods and shop fields are plain text: markup typed into them (or imported) shows as text in
    // the description and never runs; the template's own markup stays.
    void plainFieldsAreShownNotRun()
    {
        ShopFixture shop;
        const QString script = u"<script>alert('x')</script>"_s;
        // The CR LF here must come out as a real </P> between escaped lines, so the value has to
        // be escaped before its breaks are converted.
        goods(shop, u"<b>杯</b> & 碟"_s, script, u"<img src=x onerror=alert(1)>\r\n\"二\""_s, u""_s);
        shop.db().exec(u"UPDATE 基本信息 SET 交易须知 = ?, 接受汇款方式 = ?"_s, {u"<i>t</i>\r\nt2"_s, script});
        const QString text = u"<P><IMG src=\"MACRO/_Name.gif\">|<IMG src=\"MACRO/_spec.gif\">|<IMG src=\"MACRO/_desc.gif\">|"
                             u"<IMG src=\"MACRO/_RcvMoney.gif\">|<IMG src=\"MACRO/_notes.gif\"></P>"_s;
        const QString escapedScript = u"&lt;script&gt;alert('x')&lt;/script&gt;"_s;
        QCOMPARE(ExpandHtmlMacros(shop.db(), u"G1"_s, text),
                 u"<P>&lt;b&gt;杯&lt;/b&gt; &amp; 碟|"_s + escapedScript +
                     u"|&lt;img src=x onerror=alert(1)&gt;</P>&quot;二&quot;|"_s + escapedScript +
                     u"|&lt;i&gt;t&lt;/i&gt;</P>t2</P>"_s);
    }

    // An empty template reads nothing: it expands even where the tables cannot be read.
    void emptyTemplateReadsNothing()
    {
        ShopFixture shop;
        shop.db().exec(u"ALTER TABLE 基本信息 RENAME TO 基本信息_x"_s);
        QCOMPARE(ExpandHtmlMacros(shop.db(), u"G1"_s, QString()), QString());
        // Even a text without placeholders reads the shop table, so the renamed table raises the
        // error here.
        QVERIFY_THROWS_EXCEPTION(DbError, ExpandHtmlMacros(shop.db(), u"G1"_s, u"x"_s));
    }

    void replaceAllAndLines()
    {
        // The replacement contains the searched text, so the search must go on behind what it
        // inserted.
        QCOMPARE(ReplaceAll(u"aXbXc"_s, u"X"_s, u"XX"_s), u"aXXbXXc"_s);
        QCOMPARE(ReplaceAll(u"ax"_s, u"X"_s, u"y"_s), u"ax"_s); // case counts
        // Only the CR LF pair counts as a line break; the lone LF stays.
        QCOMPARE(LineBreaksToParagraphs(u"a\r\nb\nc"_s), u"a</P>b\nc"_s);
    }

    void save()
    {
        ShopFixture shop;
        goods(shop, u"N"_s, {}, {}, {});
        QVERIFY(SaveGoodsHtml(shop.db(), shop.session, u"G1"_s, u"<P>a</P>\n<P>b</P>"_s));
        // Saving turns LF into CR LF and ends the text with one.
        QCOMPARE(GoodsHtml(shop.db(), u"G1"_s), u"<P>a</P>\r\n<P>b</P>\r\n"_s);
        // Taken after the first save, this is the state that the repeated, the unmatched and the
        // refused save must all leave as it is.
        const auto before = shop.snapshot();
        QVERIFY(SaveGoodsHtml(shop.db(), shop.session, u"G1"_s, u"<P>a</P>\r\n<P>b</P>\r\n"_s));
        QCOMPARE(shop.diff(before), QStringList()); // saving again without a change stores the same

        // No such item: nothing stored anywhere.
        QVERIFY(!SaveGoodsHtml(shop.db(), shop.session, u"G2"_s, u"x"_s));
        QCOMPARE(shop.diff(before), QStringList());
        // The catalogue's right guards the write.
        const Session reader{u"r"_s, rights::DirectoryQuery};
        // A missing right throws, unlike an unknown item, which returns false.
        QVERIFY_THROWS_EXCEPTION(RightDenied, SaveGoodsHtml(shop.db(), reader, u"G1"_s, u"y"_s));
        QCOMPARE(shop.diff(before), QStringList());
    }
};

QUORVEL_TEST(htmlmacros, TestHtmlMacros)
#include "tst_htmlmacros.moc"
