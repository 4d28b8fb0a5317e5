// Descriptions made to hurt the editor: each is opened from its file, looked at on every page and
// synced as the window does at every load, within a generous time and holding little memory (the heap
// held at once, counted by HeapPeak), and the file stays as it was. A description deeper, longer or with
// more pictures than the design view takes opens in the source page only, with one message; one just
// inside the bounds still opens in the design view.

#include "HeapPeak.h"
#include "WorkTime.h"
#include "Mutate.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "html/HtmlEditorWidget.h"
#include "html/HtmlSource.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr long long MB = 1024 * 1024;

const QString TooBig = u"描述太大或嵌套太深，只能在源代码页中编辑。"_s;

HtmlSurfaceNames Names()
{
    return {u"P1"_s, u"编辑模式"_s, u"P2"_s, u"HTML源代码"_s, u"P3"_s, u"HTML教程"_s, {}, {}};
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString Repeat(const QString& piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A paragraph of n distinct names no reference table has.
QString UnknownEntities(int n)
{
    QString out = u"<P>"_s;
    for (int i = 0; i < n; ++i)
        out += u"&a%1;"_s.arg(i, 5, 10, QChar(u'0'));
    return out + u"</P>"_s;
}

// Text of the given length in words, as a long description has it.
QString Words(int length)
{
    const QString word = u"青花瓷杯 handmade "_s;
    QString out;
    out.reserve(length + word.size());
    while (out.size() < length)
        out += word;
    out.truncate(length);
    return out;
}

QString Hostile(const QString& kind)
{
    if (kind == u"stray closes"_s)
        return Repeat(u"<div>"_s, 20000) + Repeat(u"</b>"_s, 20000);
    if (kind == u"unknown entities"_s)
        return UnknownEntities(60000);
    if (kind == u"null references"_s)
        return u"<P>"_s + Repeat(u"&#0;"_s, 100000) + u"</P>"_s;
    if (kind == u"lone surrogates"_s)
        return u"<P>"_s + Repeat(u"&#xD800;"_s, 60000) + u"</P>"_s;
    if (kind == u"nested divs"_s)
        return Repeat(u"<div>"_s, 20000) + u"x"_s + Repeat(u"</div>"_s, 20000);
    if (kind == u"nested unknown tags"_s)
        return Repeat(u"<_x>"_s, 20000) + u"x"_s;
    if (kind == u"too long"_s)
        return u"<P>"_s + Words(html::DesignMaxLength) + u"</P>"_s;
    if (kind == u"GBK that is UTF-8 too"_s) // read both ways and judged, beyond the view's length
        return u"<P>"_s + Repeat(u"一些专业"_s, int(html::DesignMaxLength / 4) + 1) + u"</P>"_s;
    if (kind == u"many pictures"_s)
        return u"<P>"_s + Repeat(u"<IMG src=\"p.png\">"_s, 20000) + u"</P>"_s;
    // Tables inside tables, each level laid out twice by the view; a grid of a million positions; pictures
    // stated larger than any screen.
    if (kind == u"tables nested 20"_s || kind == u"tables nested 40"_s) {
        const int depth = kind.mid(14).toInt();
        return Repeat(u"<table><tr><td>"_s, depth) + u"x"_s + Repeat(u"</td></tr></table>"_s, depth);
    }
    if (kind == u"wide spans"_s)
        return u"<table>"_s + Repeat(u"<tr><td colspan=30000>x</td></tr>"_s, 1000) + u"</table>"_s;
    if (kind == u"huge pictures"_s)
        return u"<P>"_s + Repeat(u"<IMG width=100000 height=100000>"_s, 1000) + u"</P>"_s;
    // Pictures that name what is no picture file: a device, a pipe, a file of 300 MB (made by the test).
    if (kind == u"device picture"_s)
        return u"<p>x<img src=\"/dev/zero\"></p>"_s;
    if (kind == u"pipe picture"_s)
        return u"<p>x<img src=\"pipe.png\"></p>"_s;
    if (kind == u"300 MB picture"_s)
        return u"<p>x<img src=\"big.png\"><img src=\"file://"_s + html::TemplateFolder() + u"/big.png\"></p>"_s;
    // A shop's description with tables six deep, two cells a row and a picture in each.
    if (kind == u"six-level table"_s) {
        QString cell = u"<img src=\"p.png\" width=\"120\">规格"_s;
        for (int level = 0; level < 6; ++level)
            cell = u"<table width=\"100%\" border=1><tr><td>"_s + cell + u"</td><td>说明"_s + QString::number(level)
                + u"</td></tr><tr><td colspan=2>"_s + Words(40) + u"</td></tr></table>"_s;
        return cell;
    }
    if (kind == u"at the bounds"_s) {
        const int depth = html::DesignMaxDepth;
        const QString nest = Repeat(u"<div>"_s, depth - 1) + u"<P>"_s + Repeat(u"<IMG src=\"p.png\">"_s, html::DesignMaxPictures);
        const QString close = u"</P>"_s + Repeat(u"</div>"_s, depth - 1);
        return nest + Words(int(html::DesignMaxLength - nest.size() - close.size())) + close;
    }
    return {};
}

// The surface as a window opens a description: the file read, every page shown once; with drawn, the
// design view laid out and drawn too.
void OpenAndLook(HtmlEditorWidget& w, const QString& path, bool drawn = false)
{
    w.openInDesignMode(path);
    for (const int page : {1, 0, 2, 0, 1})
        w.pages()->setCurrentIndex(page);
    w.sourceFromDesign();
    if (drawn && w.pages()->isTabEnabled(0)) {
        w.pages()->setCurrentIndex(0);
        w.design()->document()->size();
        w.design()->viewport()->grab();
    }
}

// What a hostile description names beside it in the template folder.
void MakeFilesFor(const QString& kind)
{
    if (kind == u"pipe picture"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(html::TemplateFolder() + u"/pipe.png"_s).constData(), 0600), 0);
    if (kind == u"300 MB picture"_s) {
        QFile big(html::TemplateFolder() + u"/big.png"_s);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.write("\x89PNG\r\n\x1a\n") == 8 && big.resize(300LL * MB)); // sparse: no disk taken
    }
    if (kind == u"six-level table"_s) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(html::TemplateFolder() + u"/p.png"_s));
    }
}

} // namespace

class TestHtmlHostile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("designed");
        // Processor seconds, with a wide margin: alone a row takes 0.01 to 6.3 s, beside builds and other
        // test programs on every core the same work took up to 15.5 s, for the contention slows each
        // instruction too. The faults these rows keep out cost minutes.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<long long>("heap");
        QTest::addColumn<bool>("drawn"); // the design view laid out and drawn as well
        // Close tags that close nothing, each once looked for among the open elements.
        QTest::newRow("stray closes") << u"stray closes"_s << false << 40 << 64 * MB << false;
        // Names no table has, each once read by a parse of its own and remembered.
        QTest::newRow("unknown entities") << u"unknown entities"_s << true << 60 << 128 * MB << false;
        // Characters the view shows otherwise than the source has them, each once looked for far ahead.
        QTest::newRow("null references") << u"null references"_s << true << 60 << 128 * MB << false;
        QTest::newRow("lone surrogates") << u"lone surrogates"_s << true << 60 << 128 * MB << false;
        // Nesting the view's own reader takes long over, also where ours sees text; a length beyond
        // the view's.
        QTest::newRow("nested divs") << u"nested divs"_s << false << 40 << 64 * MB << false;
        QTest::newRow("nested unknown tags") << u"nested unknown tags"_s << false << 40 << 64 * MB << false;
        QTest::newRow("too long") << u"too long"_s << false << 40 << 64 * MB << false;
        QTest::newRow("GBK that is UTF-8 too") << u"GBK that is UTF-8 too"_s << false << 40 << 64 * MB << false;
        // Pictures side by side, which the view lays out in time that grows with their square.
        QTest::newRow("many pictures") << u"many pictures"_s << false << 40 << 64 * MB << false;
        // Tables the view lays out in time that doubles with each level, or holds a grid of a million
        // positions for: edited as source. Pictures stated larger than any screen are drawn at the bound.
        QTest::newRow("tables nested 20") << u"tables nested 20"_s << false << 40 << 64 * MB << true;
        QTest::newRow("tables nested 40") << u"tables nested 40"_s << false << 40 << 64 * MB << true;
        QTest::newRow("wide spans") << u"wide spans"_s << false << 40 << 64 * MB << true;
        QTest::newRow("huge pictures") << u"huge pictures"_s << true << 40 << 64 * MB << true;
        // Pictures that are no picture files: never read whole, never waited on.
        QTest::newRow("device picture") << u"device picture"_s << true << 40 << 64 * MB << true;
        QTest::newRow("pipe picture") << u"pipe picture"_s << true << 40 << 64 * MB << true;
        QTest::newRow("300 MB picture") << u"300 MB picture"_s << true << 40 << 64 * MB << true;
        // What a shop has, and the most the view takes.
        QTest::newRow("six-level table") << u"six-level table"_s << true << 40 << 64 * MB << true;
        // The deepest and longest description the view takes, with the most pictures in one paragraph.
        QTest::newRow("at the bounds") << u"at the bounds"_s << true << 60 << 128 * MB << false;
    }

    void hostile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, designed);
        QFETCH(int, seconds);
        QFETCH(long long, heap);
        QFETCH(bool, drawn);
        TestAppDir dir;
        ScriptedMsg msg;
        const QString path = dir.file(u"template/h.htm"_s);
        const QString text = Hostile(kind);
        html::WriteHtmlFile(path, text);
        MakeFilesFor(kind);
        const QByteArray written = FileBytes(path);

        HtmlEditorWidget w(Names());
        w.setBoundFile([path] { return path; });
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] { OpenAndLook(w, path, drawn); });
        qInfo("%s: %s, %lld bytes of heap at most", qPrintable(kind), qPrintable(clock.describe()), peak);
        QVERIFY_WITHIN(clock, seconds * 1000, kind);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < heap, qPrintable(u"%1 bytes held"_s.arg(peak)));

        QCOMPARE(FileBytes(path), written);
        QCOMPARE(w.source()->toPlainText(), html::ReadHtmlFile(path));
        QCOMPARE(w.source()->toPlainText(), text);
        if (designed) {
            QVERIFY2(msg.texts().isEmpty(), qPrintable(msg.texts().join(u'\n')));
            QVERIFY(!w.design()->document()->isEmpty());
        } else {
            QCOMPARE(msg.infoTexts(), QStringList{TooBig});
            QVERIFY(w.design()->document()->isEmpty());
            QCOMPARE(w.pages()->currentIndex(), 1);
            QVERIFY(!w.pages()->isTabEnabled(0));
            // A description within the bounds brings the design view back.
            w.setSourceText(u"<P>abc</P>"_s);
            QVERIFY(w.pages()->isTabEnabled(0));
            QCOMPARE(w.design()->toPlainText(), u"abc"_s);
            QCOMPARE(msg.shown().size(), 1);
        }
    }

    // A description as sellers paste it, damaged at random (a number made an edge value, bytes
    // changed, stretches doubled or cut): it opens and is looked at on every page within a generous
    // time and heap, and its file stays as it was. QUORVEL_FUZZ_SEEDS=n adds n random seeds.
    void mutated_data()
    {
        QTest::addColumn<quint32>("seed");
        const QList<quint32> seeds = testsupport::FuzzSeeds(12);
        for (quint32 seed : seeds)
            QTest::addRow("seed %u", seed) << seed;
    }

    void mutated()
    {
        QFETCH(quint32, seed);
        // Plain literals: moc, which reads this file too, loses its way in a raw string of HTML.
        static const QByteArray original =
            "<html><head><meta charset=\"utf-8\"><style>.t{color:#c00;font-size:18px}</style></head><body>\n"
            "<!-- 模板开始 --><div style=\"border:1px solid #ccc;padding:10px;width:740px\"><P ALIGN=CENTER><FONT SIZE=5 COLOR=red><B>青花瓷杯</B></FONT></P>\n"
            "<table width=\"750\" border=\"0\" cellpadding=\"4\" cellspacing=\"1\" bgcolor=\"#FFEEDD\"><tr><th colspan=\"2\">参数</th></tr>\n"
            "<tr><td width=\"120\">容量</td><td>350ml &nbsp;&yen;88 &amp; &lt;限量&gt; &#8220;好评&#8221; &#x4E2D;国制造</td></tr></table>\n"
            "<P>名称：<IMG src=\"MACRO/_Name.gif\"> <img src=\"http://img.example/a.jpg\" width=\"600\" height=\"400\"></P>\n"
            "<ul><li class=\"x\">无铅釉面</li><li>可以微波</li></ul><ol start=\"3\"><li>可进洗碗机</li></ol>\n"
            "<script type=\"text/javascript\">var x = 1 < 2;</script><p><a href=\"http://shop.example/?id=1&amp;from=desc\">进店</a></p></div></body></html>\n";
        QRandomGenerator random(seed);
        TestAppDir dir;
        ScriptedMsg msg;
        const QString path = dir.file(u"template/h.htm"_s);
        {
            QFile f(path);
            const QByteArray bytes = testsupport::MutateText(original, random);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        const QByteArray written = FileBytes(path);
        HtmlEditorWidget w(Names());
        w.setBoundFile([path] { return path; });
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] { OpenAndLook(w, path); });
        QVERIFY_WITHIN(clock, 5000, u"opening"_s);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 64 * MB, qPrintable(u"%1 bytes held"_s.arg(peak)));
        QCOMPARE(FileBytes(path), written);
    }

    // Deleting a third of a long description in the design view: the removed characters leave the
    // source in one pass, the rest stays.
    void deleteALongStretch()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        const QString path = dir.file(u"template/h.htm"_s);
        const QString body = Words(200000);
        const QString text = u"<P>"_s + body + u"</P>"_s;
        html::WriteHtmlFile(path, text);
        const QByteArray written = FileBytes(path);
        HtmlEditorWidget w(Names());
        w.setBoundFile([path] { return path; });
        w.openInDesignMode(path);

        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] {
            QTextCursor c(w.design()->document());
            c.setPosition(60000);
            c.setPosition(120000, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            QCOMPARE(w.sourceText(), u"<P>"_s + QString(body).remove(60000, 60000) + u"</P>"_s);
        });
        qInfo("delete: %s, %lld bytes of heap at most", qPrintable(clock.describe()), peak);
        QVERIFY_WITHIN(clock, 10000, u"delete"_s);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 256 * MB, qPrintable(u"%1 bytes held"_s.arg(peak)));
        QCOMPARE(FileBytes(path), written); // synced, not saved
        QCOMPARE(msg.shown().size(), 0);
    }

    // Named references read as the view reads them, from a fixed table: an unknown name stays text.
    void entities_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        // A capital name the view reads too: what is typed after it goes after it, not into it.
        QTest::newRow("known") << u"<P>&copy;&yen;&hellip;&AMP;</P>"_s << u"©¥…&"_s;
        QTest::newRow("unknown") << u"<P>&a00001;&bogus;</P>"_s << u"&a00001;&bogus;"_s;
    }

    void entities()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        w.setSourceText(source);
        QCOMPARE(w.design()->toPlainText(), shown);
        // Every character shown has its source: a word typed after the last lands at the paragraph's end.
        QTextCursor c = w.design()->textCursor();
        c.movePosition(QTextCursor::End);
        w.design()->setTextCursor(c);
        QTest::keyClicks(w.design(), u"Z"_s);
        QCOMPARE(w.sourceText(), QString(source).insert(source.size() - 4, u"Z"_s));
    }
};

QUORVEL_TEST(htmlhostile, TestHtmlHostile)
#include "tst_htmlhostile.moc"
