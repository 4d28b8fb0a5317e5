// The report engine on its page model: bands and page breaks, master and detail rows, sums, label
// sheets, long texts, bar codes, named objects, loading templates and the exports.

#include "TestRegistry.h"

#include "data/DbError.h"
#include "data/Money.h"
#include "reports/engine/PreparedFile.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportBuilder.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportRender.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using report::BandKind;
using report::DataSource;
using report::PageItem;
using report::PreparedPage;

namespace {

// Whether a side file of a write of path is left in its folder.
bool SideFileLeft(const QString& path)
{
    const QFileInfo info(path);
    return !info.dir().entryList({info.fileName() + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

QVariant M(const char* text)
{
    return QVariant::fromValue(*Money::parse(QString::fromLatin1(text)));
}

// The texts of the items made from one object, page after page.
QStringList TextsOf(const report::Report& r, const QString& name)
{
    QStringList texts;
    for (const PreparedPage& page : r.pages())
        for (const PageItem* item : page.itemsNamed(name))
            if (item->kind == PageItem::Kind::Text)
                texts << item->text;
    return texts;
}

int CountOn(const PreparedPage& page, const QString& name)
{
    return int(page.itemsNamed(name).size());
}

// Trades with their goods lines: a list with a page header and footer, a subtotal per trade and a total.
report::ReportTemplate TradeList()
{
    report::ReportBuilder b(u"交易列表"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 });
    b.pageHeader(10).text(u"Header"_s, { 0, 0, 190, 8 }, u"交易列表"_s);
    b.masterData(u"trades"_s, 10).text(u"TradeNo"_s, { 0, 0, 100, 8 }, u"[交易编号]"_s);
    auto lines = b.detailData(u"goods"_s, u"交易编号"_s, 6);
    lines.text(u"Goods"_s, { 10, 0, 100, 6 }, u"[名称]"_s);
    lines.text(u"Amount"_s, { 110, 0, 40, 6 }, u"[合计]"_s).format(u"0.00"_s);
    auto footer = b.footer(8);
    footer.text(u"Subtotal"_s, { 10, 0, 100, 8 }, u"小计：[SUM([合计])]"_s);
    footer.text(u"Lines"_s, { 110, 0, 40, 8 }, u"[COUNT()]件"_s);
    b.summary(10).text(u"Total"_s, { 0, 0, 190, 8 }, u"总计：[SUM([合计])] 共[COUNT()]笔"_s);
    b.pageFooter(8).text(u"PageNo"_s, { 0, 0, 190, 8 }, u"第[PAGE#]页/共[TOTALPAGES#]页"_s);
    return b.build();
}

DataSource Trades(const QStringList& numbers)
{
    DataSource trades({ u"交易编号"_s });
    for (const QString& n : numbers)
        trades.addRow({ n });
    return trades;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Page objects of a PDF file (not the page tree).
int PdfPages(const QString& path)
{
    static const QRegularExpression page(u"/Type\\s*/Page(?![s])"_s);
    return int(QString::fromLatin1(ReadFile(path)).count(page));
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Trade T2 has more goods lines than fit on the first page: its lines go on on page 2 under the
    // page header; every line belongs to its own trade and the sums add up exactly.
    void masterDetailAcrossAPageBreak()
    {
        report::Report r;
        r.setTemplate(TradeList());
        r.bind(u"trades"_s, Trades({ u"T1"_s, u"T2"_s, u"T3"_s }));
        DataSource goods({ u"交易编号"_s, u"名称"_s, u"合计"_s });
        goods.addRow({ u"T1"_s, u"A"_s, M("10.5") });
        goods.addRow({ u"T3"_s, u"E"_s, M("1") });
        goods.addRow({ u"T1"_s, u"B"_s, M("20") });
        for (int i = 1; i <= 50; ++i)
            goods.addRow(
                { u"t2"_s, u"G%1"_s.arg(i), M("0.01") }); // the key matches without case, as the data file does
        goods.addRow({ u"T1"_s, u"C"_s, M("0.25") });
        goods.addRow({ u"T9"_s, u"Z"_s, M("99") }); // a line of no listed trade
        goods.addRow({ u"T3"_s, u"F"_s, M("2") });
        r.bind(u"goods"_s, goods);
        r.prepare();

        // Page 1: body 10..279 (footer 8 mm), header to 20; T1 takes 10 + 3 x 6 + 8 = 36 mm, T2's band
        // 10 mm, then 35 lines of 6 mm fit; the other 15 follow on page 2.
        QCOMPARE(r.pageCount(), 2);
        const PreparedPage& p1 = r.pages()[0];
        const PreparedPage& p2 = r.pages()[1];
        QCOMPARE(CountOn(p1, u"Goods"_s), 3 + 35);
        QCOMPARE(CountOn(p2, u"Goods"_s), 15 + 2);
        QCOMPARE(TextsOf(r, u"Header"_s), (QStringList { u"交易列表"_s, u"交易列表"_s }));
        QCOMPARE(p2.itemsNamed(u"Header"_s).first()->rect.top(), 10.0);
        QCOMPARE(p2.itemsNamed(u"Goods"_s).first()->text, u"G36"_s);
        QCOMPARE(p2.itemsNamed(u"Goods"_s).first()->rect.top(), 20.0);

        QStringList expected { u"A"_s, u"B"_s, u"C"_s };
        for (int i = 1; i <= 50; ++i)
            expected << u"G%1"_s.arg(i);
        expected << u"E"_s << u"F"_s;
        QCOMPARE(TextsOf(r, u"Goods"_s), expected);
        QCOMPARE(TextsOf(r, u"TradeNo"_s), (QStringList { u"T1"_s, u"T2"_s, u"T3"_s }));
        QCOMPARE(TextsOf(r, u"Amount"_s).first(), u"10.50"_s);
        QCOMPARE(TextsOf(r, u"Subtotal"_s), (QStringList { u"小计：30.75"_s, u"小计：0.5"_s, u"小计：3"_s }));
        QCOMPARE(TextsOf(r, u"Lines"_s), (QStringList { u"3件"_s, u"50件"_s, u"2件"_s }));
        QCOMPARE(TextsOf(r, u"Total"_s), QStringList { u"总计：34.25 共3笔"_s });
        QCOMPARE(TextsOf(r, u"PageNo"_s), (QStringList { u"第1页/共2页"_s, u"第2页/共2页"_s }));

        // Nothing runs into the page footer or past the bottom margin.
        for (const PreparedPage& page : r.pages())
            for (const PageItem& item : page.items)
                if (item.name != u"PageNo"_s)
                    QVERIFY2(item.rect.bottom() <= 279.0 + 1e-6, qPrintable(item.name + u' ' + item.text));
    }

    // A trade kept together starts on a new page rather than being split; without it, it is split.
    void keepTogether_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("linesOnPage2");
        QTest::newRow("kept together") << true << 10;
        QTest::newRow("split") << false << 5;
    }

    void keepTogether()
    {
        QFETCH(bool, keep);
        QFETCH(int, linesOnPage2);
        report::ReportTemplate t = TradeList();
        t.bands.removeIf([](const report::Band& b) {
            return b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter || b.kind == BandKind::Summary;
        });
        t.band(BandKind::MasterData)->keepTogether = keep;
        report::Report r;
        r.setTemplate(t);
        r.bind(u"trades"_s, Trades({ u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s }));
        DataSource goods({ u"交易编号"_s, u"名称"_s, u"合计"_s });
        for (int trade = 1; trade <= 4; ++trade)
            for (int i = 1; i <= 10; ++i)
                goods.addRow({ u"T%1"_s.arg(trade), u"G%1-%2"_s.arg(trade).arg(i), M("1") });
        r.bind(u"goods"_s, goods);
        r.prepare();

        // A block is 10 + 10 x 6 + 8 = 78 mm; three fill 234 of the 277 mm, the fourth does not fit.
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(CountOn(r.pages()[1], u"Goods"_s), linesOnPage2);
        QCOMPARE(CountOn(r.pages()[1], u"TradeNo"_s), keep ? 1 : 0);
        if (keep)
            QCOMPARE(r.pages()[1].itemsNamed(u"TradeNo"_s).first()->rect.top(), 10.0);
    }

    // A summary over a source without rows: zero sums, one page with its title; a band that prints
    // when empty shows once with empty fields.
    void summaryOverAnEmptySource_data()
    {
        QTest::addColumn<bool>("printWhenEmpty");
        QTest::newRow("no rows") << false;
        QTest::newRow("no rows, band printed when empty") << true;
    }

    void summaryOverAnEmptySource()
    {
        QFETCH(bool, printWhenEmpty);
        report::ReportBuilder b;
        b.title(10).text(u"Title"_s, { 0, 0, 190, 8 }, u"当前库存列表"_s);
        b.masterData(u"stock"_s, 6).printWhenEmpty(printWhenEmpty).text(u"Code"_s, { 0, 0, 50, 6 }, u"[商品编号]"_s);
        b.summary(8).text(u"Sum"_s, { 0, 0, 190, 8 }, u"库存总数：[SUM([库存])]，[COUNT()]种"_s);
        report::Report r;
        r.setTemplate(b.build());
        r.bind(u"stock"_s, DataSource({ u"商品编号"_s, u"库存"_s }));
        r.prepare();

        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(TextsOf(r, u"Title"_s), QStringList { u"当前库存列表"_s });
        QCOMPARE(TextsOf(r, u"Sum"_s), QStringList { u"库存总数：0，0种"_s });
        QCOMPARE(TextsOf(r, u"Code"_s), printWhenEmpty ? QStringList { QString() } : QStringList {});
        QVERIFY(r.warnings().isEmpty());
    }

    // Named objects: setText is printed literally; a name the template lacks is remembered and the
    // report still prints.
    void namedObjectsAndAMissingMemo()
    {
        report::ReportBuilder b;
        auto title = b.title(20);
        title.text(u"Memo_ID"_s, { 0, 0, 90, 6 }, QString());
        title.text(u"Memo_Man"_s, { 90, 0, 90, 6 }, u"经办人："_s);
        b.masterData(u"frDBDataSet3"_s, 6).text(u"Line"_s, { 0, 0, 90, 6 }, u"[名称]"_s);
        report::Report r;
        r.setTemplate(b.build());
        QVERIFY(r.findObject(u"Memo_ID"_s));
        QVERIFY(!r.findObject(u"Memo_sum"_s));

        QVERIFY(r.setText(u"Memo_ID"_s, u"单据编号：[名称] 50%"_s));
        QVERIFY(!r.setText(u"Memo_sum"_s, u"合计金额：30.5元"_s));
        QVERIFY(!r.setText(u"Memo_sum"_s, u"合计金额：30.5元"_s));
        QCOMPARE(r.missingObjects(), QStringList { u"Memo_sum"_s });

        DataSource lines({ u"名称"_s });
        lines.addRow({ u"[名称]"_s }); // data is printed as it is, never read as a reference
        r.bind(u"frDBDataSet3"_s, lines);
        r.prepare();
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(TextsOf(r, u"Memo_ID"_s), QStringList { u"单据编号：[名称] 50%"_s });
        QCOMPARE(TextsOf(r, u"Memo_Man"_s), QStringList { u"经办人："_s });
        QCOMPARE(TextsOf(r, u"Line"_s), QStringList { u"[名称]"_s });
    }

    // EAN-13 of 6901234567892 gives the 95 modules of the standard; Code 128 gives bars inside the
    // box; a text that cannot be encoded prints as text with a warning.
    void barCodes()
    {
        report::ReportBuilder b;
        auto band = b.masterData(u"labels"_s, 40);
        band.barcode(u"Ean"_s, { 10, 0, 60, 25 }, u"[条码]"_s, report::Symbology::Ean13);
        band.barcode(u"Code"_s, { 80, 0, 60, 25 }, u"[条码]"_s);
        report::Report r;
        r.setTemplate(b.build());
        DataSource codes({ u"条码"_s });
        codes.addRow({ u"6901234567892"_s });
        codes.addRow({ u"69012345678ab"_s });
        r.bind(u"labels"_s, codes);
        r.prepare();

        const PreparedPage& page = r.pages().first();
        QList<const PageItem*> ean, code;
        for (const PageItem* item : page.itemsNamed(u"Ean"_s))
            if (item->kind == PageItem::Kind::Bars)
                ean << item;
        for (const PageItem* item : page.itemsNamed(u"Code"_s))
            if (item->kind == PageItem::Kind::Bars)
                code << item;
        QCOMPARE(ean.size(), 1); // the second code is no EAN-13
        QCOMPARE(code.size(), 2);

        const PageItem& bars = *ean.first();
        QCOMPARE(bars.bars.size(), 30);
        QCOMPARE(bars.text, u"6901234567892"_s);
        const double left = bars.bars.first().left();
        const double module = (bars.bars.last().right() - left) / 95;
        QString modules(95, u'0');
        for (const QRectF& bar : bars.bars) {
            QVERIFY(bars.rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(bar));
            const int from = int(std::lround((bar.left() - left) / module));
            const int to = int(std::lround((bar.right() - left) / module));
            for (int m = from; m < to; ++m)
                modules[m] = u'1';
        }
        QCOMPARE(modules,
            u"10100010110100111011001100110110111101010001101010100111010100001000100100100011101001101100101"_s);
        QVERIFY(TextsOf(r, u"Ean"_s).contains(u"6901234567892"_s));

        for (const PageItem* item : code) {
            QVERIFY(!item->bars.isEmpty());
            for (const QRectF& bar : item->bars)
                QVERIFY(item->rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(bar));
        }
        QVERIFY(TextsOf(r, u"Ean"_s).contains(u"69012345678ab"_s));
        QCOMPARE(r.warnings().size(), 1);
        QVERIFY(r.warnings().first().contains(u"69012345678ab"_s));
    }

    // Labels repeat across and down: two columns, three rows a page; seven labels take two pages.
    void labelSheet()
    {
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 10, 10, 10, 10 });
        b.masterData(u"customers"_s, 40).labels({ 2, 3, 90, 5, 4 }).text(u"Name"_s, { 2, 2, 80, 8 }, u"[姓名]"_s);
        report::Report r;
        r.setTemplate(b.build());
        DataSource customers({ u"姓名"_s });
        for (int i = 1; i <= 7; ++i)
            customers.addRow({ u"客户%1"_s.arg(i) });
        r.bind(u"customers"_s, customers);
        r.prepare();

        QCOMPARE(r.pageCount(), 2);
        const QList<const PageItem*> first = r.pages()[0].itemsNamed(u"Name"_s);
        QCOMPARE(first.size(), 6);
        const QList<QPointF> expected { { 12, 12 }, { 107, 12 }, { 12, 56 }, { 107, 56 }, { 12, 100 }, { 107, 100 } };
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(first[i]->text, u"客户%1"_s.arg(i + 1));
            QCOMPARE(first[i]->rect.topLeft(), expected[i]);
        }
        const QList<const PageItem*> second = r.pages()[1].itemsNamed(u"Name"_s);
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first()->rect.topLeft(), QPointF(12, 12));
    }

    // A template that runs away stops at the page cap with its message, and one whose labels take no
    // room down the page is refused instead of dividing by zero; no half report is left.
    void runawayTemplatesStop_data()
    {
        QTest::addColumn<bool>("labels");
        QTest::addColumn<QString>("message");
        QTest::newRow("stretching text on a tiny page") << false << u"报表超过了10000页，已停止生成，请检查报表模板。"_s;
        QTest::newRow("label step of zero") << true << u"标签的列数、高度或行距无效，无法生成报表。"_s;
    }

    void runawayTemplatesStop()
    {
        QFETCH(bool, labels);
        QFETCH(QString, message);
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 1, 1, 1, 1 });
        if (labels)
            b.masterData(u"rows"_s, 0).labels({ 2, 0, 0, 0, 0 }).text(u"Text"_s, { 0, 0, 10, 0 }, u"[正文]"_s);
        else
            b.masterData(u"rows"_s, 4).text(u"Text"_s, { 0, 0, 10, 4 }, u"[正文]"_s).stretch();
        report::ReportTemplate t = b.build();
        t.page.size = u"Custom"_s;
        t.page.width = 12;
        t.page.height = 6; // room for one line a page
        report::Report r;
        r.setTemplate(t);
        DataSource rows({ u"正文"_s });
        rows.addRow({ QStringList(12000, u"行"_s).join(u'\n') });
        r.bind(u"rows"_s, rows);
        try {
            r.prepare();
            QFAIL("the report was prepared");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        QVERIFY(!r.isPreparing());
        QVERIFY(!r.isPrepared());
        QCOMPARE(r.pageCount(), 0);
    }

    // A sum that does not fit is an error, never a wrapped figure on the page.
    void sumTooLarge()
    {
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 10, 10, 10, 10 });
        b.masterData(u"rows"_s, 8).text(u"Amount"_s, { 0, 0, 40, 8 }, u"[合计]"_s);
        b.summary(8).text(u"Total"_s, { 0, 0, 100, 8 }, u"[SUM([合计])]"_s);
        report::Report r;
        r.setTemplate(b.build());
        DataSource rows({ u"合计"_s });
        for (int i = 0; i < 10; ++i)
            rows.addRow({ QVariant::fromValue(Money::fromRaw(999'999'999'999'999'999)) });
        r.bind(u"rows"_s, rows);
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, r.prepare());
        QCOMPARE(r.pageCount(), 0);
    }

    // Text wraps inside its box and is cut at its bottom; a stretching text longer than a page goes
    // on over the next pages without losing a line.
    void longTexts()
    {
        const QString words = QString(u"商品说明文字，"_s).repeated(40);
        report::ReportBuilder b;
        b.page(u"A5"_s, false, { 10, 10, 10, 10 });
        auto band = b.masterData(QString(), 20);
        band.text(u"Boxed"_s, { 0, 0, 40, 12 }, words).valign(report::VAlign::Top);
        band.text(u"Long"_s, { 50, 0, 60, 10 }, words.repeated(8)).stretch();
        report::Report r;
        r.setTemplate(b.build());
        r.prepare();

        const PageItem& boxed = *r.pages().first().itemsNamed(u"Boxed"_s).first();
        QVERIFY(boxed.lines.size() >= 2);
        const report::LaidOutText all = report::LayOutText(words, boxed.font, 39, true, report::HAlign::Left);
        QVERIFY(boxed.lines.size() < all.lines.size());
        for (const report::TextLine& line : boxed.lines)
            QVERIFY(line.origin.y() <= boxed.rect.height());

        QVERIFY(r.pageCount() >= 2);
        QString joined;
        for (const PreparedPage& page : r.pages())
            for (const PageItem* item : page.itemsNamed(u"Long"_s)) {
                QVERIFY(item->rect.bottom() <= 200.0 + 1e-6);
                for (const report::TextLine& line : item->lines) {
                    QVERIFY(line.origin.y() <= item->rect.height() + 1e-6);
                    joined += line.text;
                }
            }
        QCOMPARE(joined, words.repeated(8));
    }

    // A saved report file that is foreign, damaged or beyond what a report may hold is refused with
    // its name, before anything of it is used.
    void savedReportsOutsideTheLimitsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray page = R"({"width": 210, "height": 297, "items": []})";
        QTest::newRow("a template") << QByteArray(R"({"format": "quorvel-report", "pages": []})");
        QTest::newRow("not JSON") << QByteArray("%PDF-1.4");
        QTest::newRow("10 001 pages") << QByteArray(R"({"format": "quorvel-prepared", "pages": [)")
                + QByteArrayList(10001, page).join(',') + "]}";
        QTest::newRow("a page 5 000 mm high")
            << QByteArray(R"({"format": "quorvel-prepared", "pages": [{"width": 210, "height": 5000, "items": []}]})");
        QTest::newRow("an item of no kind") << QByteArray(
            R"({"format": "quorvel-prepared", "pages": [{"width": 210, "height": 297, "items": [{"kind": 9}]}]})");
        QTest::newRow("a picture that is no picture")
            << QByteArray(R"({"format": "quorvel-prepared", "pages": [{"width": 210, "height": 297, )"
                          R"("items": [{"kind": 4, "rect": [0, 0, 10, 10], "image": "bm90IGEgcG5n"}]}]})");
    }

    void savedReportsOutsideTheLimitsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"saved.qrp"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            report::LoadPrepared(path);
            QFAIL("refused nothing");
        } catch (const AppError& e) {
            QVERIFY2(e.message().contains(u"saved.qrp"_s), qPrintable(e.message()));
        }
    }

    // A file that is missing, foreign or damaged is refused with its name; the report keeps the
    // template it had.
    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << u"找不到报表模板文件：%1"_s;
        QTest::newRow("an old binary template")
            << QByteArray("\x17\x00\x00\x00TfrReport\x01\x02\xff", 16) << u"%1 不是本系统的报表模板文件，无法打开。"_s;
        QTest::newRow("another JSON") << QByteArray("{\"bands\": []}") << u"%1 不是本系统的报表模板文件，无法打开。"_s;
        QTest::newRow("unknown band") << QByteArray(
            "{\"format\":\"quorvel-report\",\"version\":1,\"page\":{},\"bands\":[{\"kind\":\"x\"}]}")
                                      << u"报表模板文件 %1 已损坏：未知的区域类型“x”。"_s;
        QTest::newRow("names twice") << QByteArray(
            "{\"format\":\"quorvel-report\",\"version\":1,\"page\":{},\"bands\":[{\"kind\":\"title\","
            "\"objects\":[{\"name\":\"Memo_ID\"},{\"name\":\"memo_id\"}]}]}")
                                     << u"报表模板文件 %1 已损坏：对象名“memo_id”重复。"_s;
        QTest::newRow("newer version") << QByteArray("{\"format\":\"quorvel-report\",\"version\":9}")
                                       << u"报表模板文件 %1 由较新的版本保存，无法打开。"_s;
        // Hostile sizes: a page no printer takes, objects enough to freeze every data row, a band
        // taller than any page.
        const QByteArray head = "{\"format\":\"quorvel-report\",\"version\":1,";
        QTest::newRow("a page of 10 000 mm")
            << head + "\"page\":{\"size\":\"Custom\",\"width\":10000,\"height\":10000},\"bands\":[]}"
            << u"报表模板文件 %1 超出限制：纸张每边最多1000毫米。"_s;
        QTest::newRow("a page 1 001 mm high")
            << head + "\"page\":{\"size\":\"Custom\",\"width\":100,\"height\":1001},\"bands\":[]}"
            << u"报表模板文件 %1 超出限制：纸张每边最多1000毫米。"_s;
        const auto objects = [](int n) { return QByteArray("{}").append(QByteArray(",{}").repeated(n - 1)); };
        QTest::newRow("200 000 objects")
            << head + "\"page\":{},\"bands\":[{\"kind\":\"masterData\",\"objects\":[" + objects(200000) + "]}]}"
            << u"报表模板文件 %1 超出限制：一个模板最多2000个对象。"_s;
        QTest::newRow("2 001 objects in two bands")
            << head + "\"page\":{},\"bands\":[{\"kind\":\"title\",\"objects\":[" + objects(1000)
                + "]},{\"kind\":\"masterData\",\"objects\":[" + objects(1001) + "]}]}"
            << u"报表模板文件 %1 超出限制：一个模板最多2000个对象。"_s;
        // Two pictures that unpack to 30 million pixels each from a few kilobytes.
        QImage blank(6000, 5000, QImage::Format_Mono);
        blank.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && blank.save(&buffer, "PNG"));
        const QByteArray picture = "{\"type\":\"picture\",\"data\":\"" + png.toBase64() + "\"}";
        QTest::newRow("pictures of 60 million pixels")
            << head + "\"page\":{},\"bands\":[{\"kind\":\"title\",\"objects\":[" + picture + "," + picture + "]}]}"
            << u"报表模板文件 %1 超出限制：模板中的图片合计最多5000万像素。"_s;
        QTest::newRow("a band 5 000 mm high")
            << head + "\"page\":{},\"bands\":[{\"kind\":\"title\",\"height\":5000}]}"
            << u"报表模板文件 %1 已损坏：“height”超出范围。"_s;
    }

    void foreignFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"billout1.frf"_s);
        if (!bytes.isEmpty())
            WriteFile(path, bytes);

        report::Report r;
        report::ReportBuilder b;
        b.title(10).text(u"Memo_ID"_s, { 0, 0, 50, 6 }, u"旧"_s);
        r.setTemplate(b.build());
        r.prepare();
        try {
            r.load(path);
            QFAIL("loaded");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message.arg(path));
        }
        QVERIFY(r.findObject(u"Memo_ID"_s));
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(TextsOf(r, u"Memo_ID"_s), QStringList { u"旧"_s });
    }

    // A template at the limits loads and prepares; a picture export stays within its pixel bound
    // whatever the page, and an ordinary page keeps the full resolution.
    void templatesAtTheLimits()
    {
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 10, 10, 10, 10 });
        auto band = b.masterData(u"rows"_s, 900);
        for (int i = 0; i < report::MaxTemplateObjects; ++i)
            band.text(u"Memo_%1"_s.arg(i), { double(i % 40) * 24, double(i / 40) * 17, 20, 6 }, u"[字段]"_s);
        report::ReportTemplate t = b.build();
        t.page.size = u"Custom"_s;
        t.page.width = 1000;
        t.page.height = 1000;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"big.frf"_s);
        report::SaveTemplate(t, path);
        report::Report r;
        r.load(path);
        DataSource rows({ u"字段"_s });
        rows.addRow({ u"一"_s });
        rows.addRow({ u"二"_s });
        r.bind(u"rows"_s, rows);
        r.prepare();
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(r.pages().first().items.size(), qsizetype(report::MaxTemplateObjects));
        // The preview prepares in steps of 25 bands; at the object limit a step is one band, so the
        // window never waits on more than one.
        DataSource many({ u"字段"_s });
        for (int i = 0; i < 30; ++i)
            many.addRow({ u"行"_s });
        r.bind(u"rows"_s, many);
        r.startPrepare();
        QVERIFY(!r.prepareStep(25));
        QVERIFY(r.pageCount() <= 1);
        r.prepare();
        QCOMPARE(r.pageCount(), 30);

        PreparedPage wide;
        wide.size = QSizeF(10000, 100);
        PreparedPage a4;
        a4.size = QSizeF(210, 297);
        for (const auto& [page, size] : { std::pair { wide, QSize(6000, 60) }, std::pair { a4, QSize(1241, 1754) } }) {
            const QString png = dir.filePath(u"page.png"_s);
            report::ExportPages({ page }, report::ExportFormat::Png, png);
            QCOMPARE(QImage(png).size(), size);
        }
    }

    // What the builder describes survives saving and loading.
    void templateRoundTrip()
    {
        QTemporaryDir dir;
        const report::ReportTemplate t = TradeList();
        const QString path = dir.filePath(u"list.frf"_s);
        report::SaveTemplate(t, path);
        report::Report r;
        r.load(path);
        QCOMPARE(report::TemplateToJson(r.reportTemplate()), report::TemplateToJson(t));
        QCOMPARE(r.fileName(), path);
    }

    // The exports of a two-page report: a PDF of two pages, a picture per page, and the texts row by row.
    void exports()
    {
        report::Report r;
        r.setTemplate(TradeList());
        r.bind(u"trades"_s, Trades({ u"T1"_s, u"T<2>"_s }));
        DataSource goods({ u"交易编号"_s, u"名称"_s, u"合计"_s });
        for (int i = 1; i <= 45; ++i)
            goods.addRow({ i <= 5 ? u"T1"_s : u"T<2>"_s, u"商品;%1"_s.arg(i), M("1") });
        r.bind(u"goods"_s, goods);
        r.prepare();
        QCOMPARE(r.pageCount(), 2);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"交易.pdf"_s);
        QCOMPARE(report::ExportPages(r.pages(), report::ExportFormat::Pdf, pdf, u"交易列表"_s), QStringList { pdf });
        QCOMPARE(PdfPages(pdf), 2);

        const QStringList pngs = report::ExportPages(r.pages(), report::ExportFormat::Png, dir.filePath(u"p.png"_s));
        QCOMPARE(pngs, (QStringList { dir.filePath(u"p_1.png"_s), dir.filePath(u"p_2.png"_s) }));
        const QImage image(pngs.first());
        QCOMPARE(image.size(), QSize(1241, 1754)); // A4 at 150 dpi
        QVERIFY(image.pixelColor(10, 10) == Qt::white);

        const QList<QStringList> rows = report::TextRows(r.pages());
        QCOMPARE(rows.first(), QStringList { u"交易列表"_s });
        QVERIFY(rows.contains(QStringList({ u"商品;1"_s, u"1.00"_s })));

        report::ExportPages(r.pages(), report::ExportFormat::Csv, dir.filePath(u"t.csv"_s));
        const QByteArray csvBytes = ReadFile(dir.filePath(u"t.csv"_s));
        QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));
        const QString csv = QString::fromUtf8(csvBytes);
        QVERIFY(csv.contains(u"\"商品;1\";1.00\r\n"_s));

        report::ExportPages(r.pages(), report::ExportFormat::Html, dir.filePath(u"t.html"_s), u"交易列表"_s);
        const QString html = QString::fromUtf8(ReadFile(dir.filePath(u"t.html"_s)));
        QVERIFY(html.contains(u"<td>T&lt;2&gt;</td>"_s));
        QCOMPARE(html.count(u"<table>"_s), 2);

        report::ExportPages(r.pages(), report::ExportFormat::Rtf, dir.filePath(u"t.rtf"_s));
        const QByteArray rtf = ReadFile(dir.filePath(u"t.rtf"_s));
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(rtf.contains("\\u21830?\\u21697?;1\\tab 1.00\\par")); // 商品;1
        QCOMPARE(rtf.count("\\page"), 1);

        const QString xlsx = dir.filePath(u"t.xlsx"_s);
        report::ExportPages(r.pages(), report::ExportFormat::Xlsx, xlsx);
        QVERIFY(ReadFile(xlsx).startsWith("PK"));
        QVERIFY(!SideFileLeft(xlsx));

        try {
            report::ExportPages(r.pages(), report::ExportFormat::Csv, dir.filePath(u"no/such/t.csv"_s));
            QFAIL("written");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"无法写入文件：%1"_s.arg(dir.filePath(u"no/such/t.csv"_s)));
        }
    }

    // Cells that start like a formula are exported as text; a base name holding "%2" names the
    // pictures of its own pages and no others.
    void exportsTakeNamesAndCellsLiterally()
    {
        report::ReportBuilder b(u"买家"_s);
        b.page(u"A4"_s, false, { 10, 10, 10, 10 });
        b.masterData(u"rows"_s, 90).text(u"Name"_s, { 0, 0, 100, 8 }, u"[名称]"_s); // three rows a page
        report::Report r;
        r.setTemplate(b.build());
        DataSource rows({ u"名称"_s });
        const QStringList cells { u"=1+1"_s, u"+SUM(A1:A9)"_s, u"-2+3"_s, u"@cmd"_s, u"-12.5"_s, u"+3"_s, u"张三"_s };
        for (const QString& c : cells)
            rows.addRow({ c });
        r.bind(u"rows"_s, rows);
        r.prepare();
        QCOMPARE(r.pageCount(), 3);

        QTemporaryDir dir;
        report::ExportPages(r.pages(), report::ExportFormat::Csv, dir.filePath(u"t.csv"_s));
        const QStringList lines = QString::fromUtf8(ReadFile(dir.filePath(u"t.csv"_s)).mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.mid(0, cells.size()),
            (QStringList { u"'=1+1"_s, u"'+SUM(A1:A9)"_s, u"'-2+3"_s, u"'@cmd"_s, u"-12.5"_s, u"+3"_s, u"张三"_s }));

        const QStringList pngs = report::ExportPages(r.pages(), report::ExportFormat::Png, dir.filePath(u"a%2b%1.png"_s));
        QCOMPARE(pngs, (QStringList { dir.filePath(u"a%2b%1_1.png"_s), dir.filePath(u"a%2b%1_2.png"_s),
                                      dir.filePath(u"a%2b%1_3.png"_s) }));
        for (const QString& png : pngs)
            QVERIFY2(QFile::exists(png), qPrintable(png));
        QCOMPARE(QDir(dir.path()).entryList({ u"*.png"_s }, QDir::Files).size(), 3);
    }

    // Template fonts by their Windows names land on the installed CJK font.
    void chineseFontNames()
    {
        if (!QFontDatabase::families().contains(u"WenQuanYi Micro Hei"_s))
            QSKIP("fonts-wqy-microhei is not installed");
        QCOMPARE(report::MapFontFamily(u"宋体"_s), u"WenQuanYi Micro Hei"_s);
        QCOMPARE(report::MapFontFamily(u"黑体"_s), u"WenQuanYi Micro Hei"_s);
        QCOMPARE(report::MapFontFamily(u"WenQuanYi Micro Hei Mono"_s), u"WenQuanYi Micro Hei Mono"_s);
    }
};

QUORVEL_TEST(engine, TestEngine)
#include "tst_engine.moc"
