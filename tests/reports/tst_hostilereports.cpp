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
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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

QByteArray PageHead(int page) { return QByteArray(page ? "," : "") + R"({"width":210,"height":297,"items":[)"; }

// A text item drawing one line in a font.
QByteArray Text(const QByteArray& line, const QByteArray& family = "宋体", int size = 10)
{
    return R"({"kind":0,"rect":[10,10,190,270],"text":")" + line + R"(","lines":[[")" + line
        + R"(",0,5]],"font":{"family":")" + family + R"(","size":)" + QByteArray::number(size) + "}}";
}

// `count` items on each of `pages` pages, item(i) the i-th of them all.
bool Pages(const QString& path, int pages, int count, const std::function<QByteArray(int)>& item,
    const QByteArray& title = "t")
{
    FileOut out(path);
    out << Head(title);
    for (int p = 0; p < pages; ++p) {
        out << PageHead(p);
        for (int i = 0; i < count; ++i)
            out << (i ? "," : "") << item(p * count + i);
        out << "]}";
    }
    out << "]}";
    return out.ok();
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
        QVERIFY_WITHIN(clock, 20'000, kind);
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
