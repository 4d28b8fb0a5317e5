// Prepared report files made to hurt the preview's 打开: millions of items, bars or characters in a
// small file, endless fonts, texts and nesting. Each is refused with the reason, before it costs more
// than a stated heap (counted by HeapPeak) and within a generous time, and nothing is written. A page at
// every bound opens and paints in moments.

#include "HeapPeak.h"
#include "WorkTime.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/DbError.h"
#include "reports/TForm_Preview.h"
#include "reports/engine/PreparedFile.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportBuilder.h"
#include "reports/engine/ReportRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr long long MB = 1024 * 1024;

// Writes a prepared file piece by piece, so that the test itself holds little.
class FileOut {
public:
    explicit FileOut(const QString& path) : m_file(path) { m_ok = m_file.open(QIODevice::WriteOnly); }
    FileOut& operator<<(const QByteArray& bytes)
    {
        m_ok = m_ok && m_file.write(bytes) == bytes.size();
        return *this;
    }
    bool ok() const { return m_ok; }

private:
    QFile m_file;
    bool m_ok = false;
};

QByteArray Head(const QByteArray& title = "t")
{
    return R"({"format":"quorvel-prepared","version":1,"title":")" + title + R"(","pages":[)";
}

QByteArray PageHead(int page, int side = 0)
{
    const QByteArray size = side ? R"("width":)" + QByteArray::number(side) + R"(,"height":)" + QByteArray::number(side)
                                 : QByteArray(R"("width":210,"height":297)");
    return QByteArray(page ? "," : "") + "{" + size + R"(,"items":[)";
}

// A rectangle over the whole of a page of 1000 mm square: filled or not, its frame dashed or none.
QByteArray WholePage(bool filled, bool dashed)
{
    return R"({"kind":2,"rect":[0,0,1000,1000])" + QByteArray(filled ? R"(,"fill":"#ffc0c0c0")" : "")
        + (dashed ? R"(,"lineWidth":0.05,"lineStyle":1})" : R"(,"lineWidth":0})");
}

// A bar code of 1 000 bars, each 0.5 mm by 50 mm.
QByteArray BarCode()
{
    QByteArray bars;
    for (int i = 0; i < 1000; ++i)
        bars += (i ? "," : "") + ("[" + QByteArray::number(i % 500) + ",0,0.5,50]");
    return R"({"kind":3,"rect":[0,0,500,50],"bars":[)" + bars + "]}";
}

// A text item drawing one line in a font.
QByteArray Text(const QByteArray& line, const QByteArray& family = "宋体", int size = 10)
{
    return R"({"kind":0,"rect":[10,10,190,270],"text":")" + line + R"(","lines":[[")" + line
        + R"(",0,5]],"font":{"family":")" + family + R"(","size":)" + QByteArray::number(size) + "}}";
}

// `count` items on each of `pages` pages, item(i) the i-th of them all; the pages A4, or `side` mm square.
bool Pages(const QString& path, int pages, int count, const std::function<QByteArray(int)>& item,
    const QByteArray& title = "t", int side = 0)
{
    FileOut out(path);
    out << Head(title);
    for (int p = 0; p < pages; ++p) {
        out << PageHead(p, side);
        for (int i = 0; i < count; ++i)
            out << (i ? "," : "") << item(p * count + i);
        out << "]}";
    }
    out << "]}";
    return out.ok();
}

// A PNG whose header says width × height at the bit depth (RGBA); its pixel data is a stub, since the
// size is all a reader looks at before it decides.
QByteArray PngHeader(quint32 width, quint32 height, int depth)
{
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xffffffffu;
        for (const char b : bytes) {
            c ^= quint8(b);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    const auto be = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be(quint32(data.size())) + type + data + be(crc(type + data));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", be(width) + be(height) + char(depth) + char(6) + QByteArray(3, '\0'))
        + chunk("IDAT", qCompress(QByteArray(1, '\0')).mid(4)) + chunk("IEND", {});
}

QByteArray Picture(const QByteArray& png)
{
    return R"({"kind":4,"rect":[0,0,100,100],"image":")" + png.toBase64() + R"("})";
}

// Writes the hostile file of the case; false when it could not be written.
bool Build(const QString& kind, const QString& path)
{
    const QByteArray rect = R"({"kind":2,"rect":[0,0,1,1]})";
    if (kind == u"rects on a page"_s)
        return Pages(path, 1, 2'000'000, [&](int) { return rect; });
    if (kind == u"rects on 400 pages"_s)
        return Pages(path, 400, 5000, [&](int) { return rect; });
    if (kind == u"bars"_s) {
        return Pages(path, 1, 1, [](int) {
            return R"({"kind":3,"rect":[0,0,50,20],"bars":[)" + QByteArray("[0,0,0.1,1],").repeated(3'000'000)
                + R"([0,0,0.1,1]]})";
        });
    }
    if (kind == u"long texts"_s)
        return Pages(path, 1, 10, [](int) { return Text(QByteArray(1'000'000, 'W'), "宋体", 499); });
    if (kind == u"fonts"_s)
        return Pages(path, 20, 5000, [](int i) { return Text("x", "Font " + QByteArray::number(i)); });
    if (kind == u"characters on a page"_s)
        return Pages(path, 1, 21, [](int i) { return Text(QByteArray(i ? 1000 : 1, 'W')); });
    if (kind == u"long title"_s)
        return Pages(path, 1, 1, [&](int) { return rect; }, QByteArray(100'001, 'T'));
    if (kind == u"lines"_s) {
        return Pages(path, 1, 1, [](int) {
            return R"({"kind":0,"rect":[0,0,50,20],"lines":[)" + QByteArray(R"(["",0,0],)").repeated(1'000'000)
                + R"(["",0,0]]})";
        });
    }
    if (kind == u"filled dashed pages"_s)
        return Pages(path, 1, 5000, [](int) { return WholePage(true, true); }, "t", 1000);
    if (kind == u"filled pages"_s)
        return Pages(path, 1, 5000, [](int) { return WholePage(true, false); }, "t", 1000);
    if (kind == u"bar codes"_s)
        return Pages(path, 1, 200, [](int) { return BarCode(); });
    if (kind == u"large picture"_s)
        return Pages(path, 1, 1, [](int) { return Picture(PngHeader(8000, 8000, 8)); });
    if (kind == u"deep picture"_s)
        return Pages(path, 1, 1, [](int) { return Picture(PngHeader(7000, 7000, 16)); });
    if (kind == u"nesting"_s) {
        FileOut out(path);
        out << Head() << QByteArray(1'000'000, '[');
        return out.ok();
    }
    if (kind == u"129 MB"_s) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(Head()) > 0 && f.resize(129 * MB);
    }
    return false;
}

QStringList Entries(const QString& folder) { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

} // namespace

class TestHostileReports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;

private Q_SLOTS:
    void init() { dir = std::make_unique<TestAppDir>(); }
    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        dir.reset();
    }

    void refusedCheaply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: "not one of ours"
        QTest::addColumn<long long>("bound");
        // Refused while the file is counted, before it is parsed: what is held is the counting's piece.
        QTest::newRow("2 000 000 rectangles on one page (56 MB)") << u"rects on a page"_s << u"一页最多5000个对象"_s << 4 * MB;
        QTest::newRow("2 000 000 rectangles on 400 pages") << u"rects on 400 pages"_s
                                                          << u"打开这个报表文件需要超过1024MB内存"_s << 4 * MB;
        QTest::newRow("one bar code of 3 000 000 bars") << u"bars"_s << u"一个条码最多1000条"_s << 4 * MB;
        QTest::newRow("10 texts of 1 000 000 characters at 499 points")
            << u"long texts"_s << u"一段文字最多100000个字符"_s << 4 * MB;
        QTest::newRow("a text of 1 000 000 lines") << u"lines"_s << u"一段文字最多1000行"_s << 4 * MB;
        QTest::newRow("1 000 000 brackets deep") << u"nesting"_s << QString() << 4 * MB;
        QTest::newRow("129 MB") << u"129 MB"_s << u"报表文件最多128MB"_s << 1 * MB;
        QTest::newRow("100 000 fonts") << u"fonts"_s << u"最多64种字体"_s << 4 * MB;
        // Within what the count allows, refused as the pages are read: held is the small file parsed and
        // the pages read so far.
        QTest::newRow("21 000 characters drawn on a page") << u"characters on a page"_s << u"一页的文字最多20000个字符"_s
                                                            << 4 * MB;
        QTest::newRow("a title of 100 001 characters") << u"long title"_s << u"一段文字最多100000个字符"_s << 4 * MB;
        // Pictures: one beyond the pixels a report may hold, one within them that cannot be held.
        QTest::newRow("a picture of 8000 × 8000") << u"large picture"_s << u"报表中的图片最多共5000万像素"_s << 4 * MB;
        QTest::newRow("a picture of 7000 × 7000 at 16 bits")
            << u"deep picture"_s << u"报表中的图片（7000×7000像素）无法读取"_s << 4 * MB;
        // What drawing a page costs: 35 s and 8 s at 96 dpi, on every repaint, before these bounds.
        QTest::newRow("5 000 filled whole-page rectangles, dashed frames, 1000 mm page (540 KB)")
            << u"filled dashed pages"_s << u"一页的虚线最多100000段"_s << 16 * MB;
        QTest::newRow("5 000 filled whole-page rectangles, 1000 mm page")
            << u"filled pages"_s << u"一页的图形最多覆盖20页的面积"_s << 16 * MB;
        QTest::newRow("200 bar codes of 1 000 bars on a page") << u"bar codes"_s << u"一页的条码最多20000条"_s
                                                               << 64 * MB;
    }

    void refusedCheaply()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(long long, bound);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"hostile.qrp"_s);
        QVERIFY(Build(kind, path));
        const QString shown = QDir::toNativeSeparators(path);

        QString refusal;
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] {
            try {
                report::LoadPrepared(path);
            } catch (const AppError& e) {
                refusal = e.message();
            }
        });
        QCOMPARE(refusal,
            reason.isEmpty() ? u"%1 不是本系统保存的报表文件，无法打开。"_s.arg(shown)
                             : u"无法打开报表文件：%1\n%2"_s.arg(shown, reason));
        qInfo("%s: %s, %lld bytes of heap at most", QTest::currentDataTag(), qPrintable(clock.describe()), peak);
        // The slowest (2 000 000 rectangles on 400 pages) took 12.7 s of processor time beside the whole
        // suite on a machine loaded three times over: the bound leaves room for such a machine.
        QVERIFY_WITHIN(clock, 40'000, kind);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < bound, qPrintable(u"%1 bytes held reading the file"_s.arg(peak)));
        else
            qInfo("memory not measured: built without the address sanitizer");
        QCOMPARE(Entries(folder.path()), QStringList { u"hostile.qrp"_s });
    }

    // A page at every bound (5 000 items drawing 20 000 characters at 499 points, 64 fonts, a bar code
    // of 1 000 bars; the bar code names no font, the 64th) opens and paints at the preview's largest zoom within a generous time.
    void pageAtTheBoundsPaints()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"bounds.qrp"_s);
        QVERIFY(Pages(path, 1, report::MaxPreparedPageItems, [](int i) {
            if (i == 0)
                return R"({"kind":3,"rect":[0,0,50,20],"bars":[)" + QByteArray("[0,0,0.01,1],").repeated(999)
                    + R"([0,0,0.01,1]]})";
            return Text(QByteArray(4, 'W'), "Font " + QByteArray::number(i % (report::MaxPreparedFonts - 1)), 499);
        }));
        testsupport::WorkTime clock;
        const report::PreparedReport opened = report::LoadPrepared(path);
        QCOMPARE(opened.pages.size(), 1);
        QCOMPARE(opened.pages.first().items.size(), report::MaxPreparedPageItems);
        QImage image(1654, 2339, QImage::Format_RGB32); // A4 at 200 dpi
        image.fill(Qt::white);
        QPainter painter(&image);
        report::RenderPage(opened.pages.first(), painter, 200 / 25.4);
        painter.end();
        QVERIFY_WITHIN(clock, 20'000, u"opening and painting"_s);
    }

    // A page of 1000 mm square at the drawing bounds (19 pages' area filled, 93 000 dashes, 20 000
    // bars) opens and is drawn at 96 dpi in moments; the preview draws it once, and its repaints
    // (scrolling, a window passing over it) cost next to nothing.
    void pageAtTheDrawingBounds()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"drawing.qrp"_s);
        QVERIFY(Pages(path, 1, 39, [](int i) {
            if (i < 7)
                return WholePage(true, true);
            if (i < 19)
                return WholePage(true, false);
            return BarCode();
        }, "t", 1000));
        testsupport::WorkTime clock;
        const report::PreparedReport opened = report::LoadPrepared(path);
        QImage image(3780, 3780, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        report::RenderPage(opened.pages.first(), painter, 96 / 25.4);
        painter.end();
        QVERIFY_WITHIN(clock, 5'000, u"opening and drawing"_s);

        ScriptedMsg msg;
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 10, 10, 10, 10 });
        report::Report r;
        r.setTemplate(b.build());
        r.prepare();
        TForm_Preview w(r);
        w.resize(1000, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        msg.answerText(path);
        w.findChild<QToolButton*>(u"SpeedButtonOpen"_s)->click();
        QCOMPARE(msg.infoTexts(), QStringList());
        QWidget* page = w.preview()->widget();
        clock.restart();
        page->repaint();
        const qint64 first = clock.cpuMs();
        clock.restart();
        for (int i = 0; i < 20; ++i)
            page->repaint();
        QVERIFY2(clock.cpuMs() < std::max<qint64>(first, 100) * 2,
            qPrintable(u"first drawing %1 ms, 20 repaints: %2"_s.arg(first).arg(clock.describe())));
        // A zoom draws the page anew, once.
        w.SpeedButton10Click();
        page->repaint();
        clock.restart();
        for (int i = 0; i < 20; ++i)
            page->repaint();
        QVERIFY2(clock.cpuMs() < std::max<qint64>(first, 100) * 2, qPrintable(clock.describe()));
    }

    // The densest drawing a shop prints, a sheet of the shipped bar-code labels (36 labels in dotted
    // frames, bar codes of 40 characters), saved and opened again: well within the drawing bounds.
    void labelSheetOpensAgain()
    {
        report::Report r;
        r.load(dir->file(u"report/barcode.frf"_s));
        report::DataSource rows({ u"商品编号"_s, u"商品名称"_s, u"规格"_s, u"会员价"_s, u"零售价"_s, u"条码"_s });
        for (int i = 0; i < 72; ++i)
            rows.addRow({ u"G-%1"_s.arg(i), u"有机高山绿茶礼盒装"_s, u"500克"_s, u"88.00"_s, u"98.00"_s,
                QString(u"A%1"_s.arg(i)).leftJustified(40, u'x') });
        r.bind(u"frDBDataSet1"_s, rows);
        r.prepare();
        QVERIFY(r.pageCount() >= 2);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"labels.qrp"_s);
        report::SavePrepared({ u"货品标签1"_s, r.pages() }, path);
        const report::PreparedReport opened = report::LoadPrepared(path);
        QCOMPARE(opened.pages.size(), r.pageCount());
        qsizetype bars = 0;
        for (const report::PageItem& item : opened.pages.first().items)
            bars += item.bars.size();
        QVERIFY2(bars > 1000, qPrintable(u"%1 bars"_s.arg(bars)));
    }

    // The longest print a shop makes, the send-goods sheets of a busy season's trades (400 trades of
    // five goods lines, 200 A4 pages, with the shipped template's frames and shading), saved and
    // opened again: every page within the drawing bounds, opened and drawn at 96 dpi in moments.
    void sendGoodsSheetsOfManyPagesOpenAgain()
    {
        report::Report r;
        r.load(dir->file(u"report/SndGood1.frf"_s));
        report::DataSource trades({ u"交易编号"_s, u"客户编码"_s, u"姓名"_s, u"地址"_s, u"邮编"_s, u"电话号码"_s,
            u"所在店铺"_s, u"客户要求"_s, u"应收邮资"_s, u"实际收费"_s, u"货款合计"_s });
        report::DataSource lines({ u"交易编号"_s, u"商品编号"_s, u"名称"_s, u"规格"_s, u"单位"_s, u"单价"_s, u"数量"_s,
            u"合计"_s });
        for (int t = 0; t < 400; ++t) {
            const QString no = u"JY-%1"_s.arg(t);
            trades.addRow({ no, u"buyer%1"_s.arg(t), u"张三丰"_s, u"浙江省杭州市西湖区文三路%1号华星大厦十二楼"_s.arg(t),
                u"310012"_s, u"13812345678"_s, u"茶叶小铺"_s, u"请在周末送货，外包装加固"_s, 12, 12, 440 });
            for (int l = 0; l < 5; ++l)
                lines.addRow({ no, u"G-%1"_s.arg(l), u"有机高山绿茶礼盒装"_s, u"500克"_s, u"盒"_s, 88, 1, 88 });
        }
        r.bind(u"frDBDataSet6"_s, trades);
        r.bind(u"frDBDataSet7"_s, lines);
        r.prepare();
        QVERIFY2(r.pageCount() >= 200, qPrintable(QString::number(r.pageCount())));
        QTemporaryDir folder;
        const QString path = folder.filePath(u"sheets.qrp"_s);
        report::SavePrepared({ u"发货单"_s, r.pages() }, path);

        testsupport::WorkTime clock;
        report::PreparedReport opened;
        const long long heap = testsupport::HeapPeak::of([&] { opened = report::LoadPrepared(path); });
        QCOMPARE(opened.pages.size(), r.pageCount());
        const QString loading = clock.describe();
        clock.restart();
        QImage image(794, 1123, QImage::Format_RGB32); // A4 at 96 dpi
        for (const report::PreparedPage& page : opened.pages) {
            image.fill(Qt::white);
            QPainter painter(&image);
            report::RenderPage(page, painter, 96 / 25.4);
        }
        qInfo("%d pages, %lld bytes: opened in %s with %lld bytes of heap at most; every page drawn in %s",
            int(opened.pages.size()), QFileInfo(path).size(), qPrintable(loading), heap, qPrintable(clock.describe()));
        QVERIFY_WITHIN(clock, 20'000, u"drawing every page"_s);
    }

    // Through the preview: the refusal is shown, the report shown stays, nothing is written.
    void previewKeepsItsReport()
    {
        ScriptedMsg msg;
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 10, 10, 10, 10 });
        b.masterData(u"rows"_s, 10).text(u"Row"_s, { 0, 0, 100, 8 }, u"[n]"_s);
        report::Report r;
        r.setTemplate(b.build());
        report::DataSource source({ u"n"_s });
        source.addRow({ 1 });
        r.bind(u"rows"_s, source);
        r.prepare();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"hostile.qrp"_s);
        QVERIFY(Build(u"rects on a page"_s, path));
        TForm_Preview w(r);
        msg.answerText(path);
        w.findChild<QToolButton*>(u"SpeedButtonOpen"_s)->click();
        QCOMPARE(msg.infoTexts(),
            QStringList { u"无法打开报表文件：%1\n一页最多5000个对象"_s.arg(QDir::toNativeSeparators(path)) });
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(r.pages().first().texts(), QStringList { u"1"_s });
        QCOMPARE(Entries(folder.path()), QStringList { u"hostile.qrp"_s });
    }
};

QUORVEL_TEST(hostilereports, TestHostileReports)
#include "tst_hostilereports.moc"
