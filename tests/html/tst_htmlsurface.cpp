// The editing surface: the toolbar's commands as the source shows them, the views kept in step with
// the bound file, the colour value, and the files' encoding.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/Gbk.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlText.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

HtmlSurfaceNames Names()
{
    QStringList buttons;
    for (int i = 0; i < 20; ++i)
        buttons << u"B%1"_s.arg(i);
    return {u"P1"_s, u"编辑模式"_s, u"P2"_s, u"HTML源代码"_s, u"P3"_s, u"HTML教程"_s, buttons,
            {u"insertIMAGE"_s, u"COPY"_s, u"CUT"_s, u"DELETE"_s, u"PASTE"_s, u"Bold"_s, u"Italic"_s,
             u"Underline"_s, u"JustifyLeft"_s, u"JustifyCenter"_s, u"JustifyRight"_s, u"InsertHorizontalRule"_s,
             u"InsertOrderedList"_s, u"InsertUNorderedList"_s, u"BackColor"_s, u"ForeColor"_s, u"CreateLink"_s,
             u"Unlink"_s, u"Subscript"_s, u"Superscript"_s}};
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void SelectAll(QTextEdit* e)
{
    QTextCursor c = e->textCursor();
    c.select(QTextCursor::Document);
    e->setTextCursor(c);
}

} // namespace

class TestHtmlSurface : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colour_data()
    {
        QTest::addColumn<unsigned>("number");
        QTest::addColumn<QString>("html");
        QTest::newRow("black") << 0u << u"#000000"_s;
        QTest::newRow("red") << 0xFFu << u"#FF0000"_s;
        QTest::newRow("green") << 0xFF00u << u"#00FF00"_s;
        QTest::newRow("blue") << 0xFF0000u << u"#0000FF"_s;
        QTest::newRow("mixed") << 0x123456u << u"#563412"_s;
    }

    void colour()
    {
        QFETCH(unsigned, number);
        QFETCH(QString, html);
        QCOMPARE(html::HtmlColour(number), html);
        // The dialog's colour (0xAARRGGBB) comes to the same value.
        QCOMPARE(html::HtmlColour(html::ColourNumber(0xFF000000u | QColor(html).rgb())), html);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bold") << u"Bold"_s << QString() << u"<P><B>abc</B></P>"_s;
        QTest::newRow("italic") << u"Italic"_s << QString() << u"<P><I>abc</I></P>"_s;
        QTest::newRow("underline") << u"Underline"_s << QString() << u"<P><U>abc</U></P>"_s;
        QTest::newRow("centre") << u"JustifyCenter"_s << QString() << u"<P align=\"center\">abc</P>"_s;
        QTest::newRow("right") << u"JustifyRight"_s << QString() << u"<P align=\"right\">abc</P>"_s;
        QTest::newRow("numbered") << u"InsertOrderedList"_s << QString() << u"<OL>\n<LI>abc</LI>\n</OL>"_s;
        QTest::newRow("bullets") << u"InsertUNorderedList"_s << QString() << u"<UL>\n<LI>abc</LI>\n</UL>"_s;
        QTest::newRow("text colour") << u"ForeColor"_s << u"#FF0000"_s << u"<P><FONT color=\"#FF0000\">abc</FONT></P>"_s;
        QTest::newRow("background") << u"BackColor"_s << u"#00FF00"_s
                                    << u"<P><SPAN style=\"background-color:#00FF00\">abc</SPAN></P>"_s;
        QTest::newRow("font name") << u"FontName"_s << u"NoSuchFont"_s << u"<P><FONT face=\"NoSuchFont\">abc</FONT></P>"_s;
        QTest::newRow("font size") << u"FontSize"_s << u"5"_s << u"<P><FONT size=\"5\">abc</FONT></P>"_s;
        QTest::newRow("font size beyond 7") << u"FontSize"_s << u"9"_s << u"<P><FONT size=\"7\">abc</FONT></P>"_s;
        QTest::newRow("font size a word") << u"FontSize"_s << u"big"_s << u"<P>abc</P>"_s;
        QTest::newRow("link") << u"CreateLink"_s << u"https://shop.example/a?b=1&c=2"_s
                              << u"<P><A href=\"https://shop.example/a?b=1&amp;c=2\">abc</A></P>"_s;
        QTest::newRow("subscript") << u"Subscript"_s << QString() << u"<P><SUB>abc</SUB></P>"_s;
        QTest::newRow("superscript") << u"Superscript"_s << QString() << u"<P><SUP>abc</SUP></P>"_s;
        QTest::newRow("delete") << u"DELETE"_s << QString() << QString();
        QTest::newRow("picture") << u"insertIMAGE"_s << u"http://p.example/x.jpg"_s
                                 << u"<P><IMG src=\"http://p.example/x.jpg\"></P>"_s;
        QTest::newRow("rule") << u"InsertHorizontalRule"_s << QString() << u"<P>&nbsp;</P>\n<HR>\n<P>&nbsp;</P>"_s;
    }

    // Each command on the selected text "abc", as the source view then shows it; the source is read
    // back the same, so a save does not drift.
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        TestAppDir dir;
        ScriptedMsg msg;
        HtmlEditorWidget w(Names());
        const QString bound = dir.file(u"template/bound.htm"_s);
        w.setBoundFile([bound] { return bound; });
        w.design()->setHtml(u"<P>abc</P>"_s);
        SelectAll(w.design());
        w.runEditCommand(command, value, false);
        w.pages()->setCurrentIndex(1);
        QCOMPARE(w.source()->toPlainText(), expected);
        QCOMPARE(w.bodyHtml(), expected);
        QCOMPARE(FileBytes(bound), expected.isEmpty() ? QByteArray() : html::HtmlFileBytes(expected + u"\n"_s));
        QCOMPARE(msg.shown().size(), 0);
    }

    void unlinkUndoAndDialogs()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        HtmlEditorWidget w(Names());
        w.design()->setHtml(u"<P>x <A href=\"http://a.example/\">link</A> y</P>"_s);
        QTextCursor c = w.design()->textCursor();
        c.setPosition(4); // inside the link, nothing selected
        w.design()->setTextCursor(c);
        w.runEditCommand(u"Unlink"_s);
        QCOMPARE(w.bodyHtml(), u"<P>x link y</P>"_s);
        w.runEditCommand(u"Undo"_s);
        QCOMPARE(w.bodyHtml(), u"<P>x <A href=\"http://a.example/\">link</A> y</P>"_s);

        // Cancelled dialogs change nothing; answered ones ask for the value.
        w.design()->setHtml(u"<P>abc</P>"_s);
        SelectAll(w.design());
        const QString before = w.bodyHtml();
        msg.answerText(QString()).answerText(QString());
        w.runEditCommand(u"CreateLink"_s);
        Child<QToolButton>(&w, "B15")->click(); // 文字颜色, its dialog cancelled
        QCOMPARE(w.bodyHtml(), before);
        msg.answerText(u"0xFF0000FF"_s); // blue from the colour dialog
        Child<QToolButton>(&w, "B15")->click();
        QCOMPARE(w.bodyHtml(), u"<P><FONT color=\"#0000FF\">abc</FONT></P>"_s);
        msg.answerText(u"http://p.example/y.png"_s);
        c = w.design()->textCursor();
        c.movePosition(QTextCursor::End);
        w.design()->setTextCursor(c);
        w.runEditCommand(u"insertIMAGE"_s);
        QVERIFY(w.bodyHtml().contains(u"<IMG src=\"http://p.example/y.png\">"_s));
    }

    // The placeholder picture keeps its exact tag through design view, source, file and design view.
    void macroTagSurvives()
    {
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        const QString bound = dir.file(u"template/m.htm"_s);
        w.setBoundFile([bound] { return bound; });
        w.openInDesignMode(u"about:blank"_s);
        w.design()->insertPlainText(u"名称："_s);
        w.runEditCommand(u"insertIMAGE"_s, u"MACRO/_Name.gif"_s, false);
        w.pages()->setCurrentIndex(1);
        const QString tagged = u"<P>名称：<IMG src=\"MACRO/_Name.gif\"></P>"_s;
        QCOMPARE(w.source()->toPlainText(), tagged);
        QCOMPARE(FileBytes(bound), ToGbk(tagged + u"\r\n"_s));
        w.pages()->setCurrentIndex(0);
        w.openInDesignMode(bound);
        QCOMPARE(w.bodyHtml(), tagged);
    }

    // Showing the source page writes the file back as its body alone; typed source reaches the design
    // view after a pause and the file only when the window saves.
    void sourceAndFile()
    {
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        const QString bound = dir.file(u"template/h.htm"_s);
        QFile f(bound);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ToGbk(u"<html><head><title>T</title></head><body bgcolor=\"red\"><p>价 1</p></body></html>"_s));
        f.close();
        w.setBoundFile([bound] { return bound; });
        w.openInDesignMode(bound);
        w.pages()->setCurrentIndex(1);
        QCOMPARE(FileBytes(bound), ToGbk(u"<P>价 1</P>\r\n"_s));

        const QByteArray written = FileBytes(bound);
        w.source()->setPlainText(u"<P><B>new</B></P>"_s);
        QCOMPARE(w.bodyHtml(), u"<P>价 1</P>"_s);
        QTRY_COMPARE(w.bodyHtml(), u"<P><B>new</B></P>"_s);
        QCOMPARE(FileBytes(bound), written);
    }

    void fileEncoding()
    {
        // CR LF lines, GBK, and a character GBK has not as a reference a browser reads.
        QCOMPARE(html::HtmlFileBytes(u"<P>价</P>\n<P>😀</P>"_s), ToGbk(u"<P>价</P>\r\n<P>"_s) + "&#128512;</P>");
        QCOMPARE(html::HtmlFileBytes(u"a?\r\nb"_s), QByteArray("a?\r\nb"));
        TestAppDir dir;
        const QString path = dir.file(u"template/x.htm"_s);
        html::WriteHtmlFile(path, u"<P>价</P>"_s);
        QCOMPARE(html::ReadHtmlFile(path), u"<P>价</P>"_s); // GBK read back
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(u"<P>价</P>"_s.toUtf8());
        f.close();
        QCOMPARE(html::ReadHtmlFile(path), u"<P>价</P>"_s); // an imported UTF-8 file too
    }
};

QUORVEL_TEST(htmlsurface, TestHtmlSurface)
#include "tst_htmlsurface.moc"
