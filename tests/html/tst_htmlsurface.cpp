// The editing surface: the toolbar's commands as the source shows them, the views kept in step with
// the bound file, the colour value, and the files' encoding.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopTexts.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/Gbk.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlText.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

#include <utility>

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
        QTest::addColumn<QString>("source");
        QTest::newRow("bold") << u"Bold"_s << QString() << u"<P><B>abc</B></P>"_s << QString();
        QTest::newRow("italic") << u"Italic"_s << QString() << u"<P><I>abc</I></P>"_s << QString();
        QTest::newRow("underline") << u"Underline"_s << QString() << u"<P><U>abc</U></P>"_s << QString();
        QTest::newRow("centre") << u"JustifyCenter"_s << QString() << u"<P align=\"center\">abc</P>"_s << QString();
        QTest::newRow("right") << u"JustifyRight"_s << QString() << u"<P align=\"right\">abc</P>"_s << QString();
        QTest::newRow("numbered") << u"InsertOrderedList"_s << QString() << u"<OL><LI><P>abc</P></LI></OL>"_s << QString();
        QTest::newRow("bullets") << u"InsertUNorderedList"_s << QString() << u"<UL><LI><P>abc</P></LI></UL>"_s << QString();
        QTest::newRow("text colour") << u"ForeColor"_s << u"#FF0000"_s << u"<P><FONT color=\"#FF0000\">abc</FONT></P>"_s << QString();
        QTest::newRow("background") << u"BackColor"_s << u"#00FF00"_s
                                    << u"<P><SPAN style=\"background-color:#00FF00\">abc</SPAN></P>"_s << QString();
        QTest::newRow("font name") << u"FontName"_s << u"NoSuchFont"_s << u"<P><FONT face=\"NoSuchFont\">abc</FONT></P>"_s << QString();
        QTest::newRow("font size") << u"FontSize"_s << u"5"_s << u"<P><FONT size=\"5\">abc</FONT></P>"_s << QString();
        // A typed size goes in as typed.
        QTest::newRow("font size beyond 7") << u"FontSize"_s << u"9"_s << u"<P><FONT size=\"9\">abc</FONT></P>"_s << QString();
        QTest::newRow("font size a word") << u"FontSize"_s << u"big"_s << u"<P><FONT size=\"big\">abc</FONT></P>"_s << QString();
        QTest::newRow("font size relative") << u"FontSize"_s << u"+1"_s << u"<P><FONT size=\"+1\">abc</FONT></P>"_s << QString();
        QTest::newRow("link") << u"CreateLink"_s << u"https://shop.example/a?b=1&c=2"_s
                              << u"<P><A href=\"https://shop.example/a?b=1&amp;c=2\">abc</A></P>"_s << QString();
        QTest::newRow("subscript") << u"Subscript"_s << QString() << u"<P><SUB>abc</SUB></P>"_s << QString();
        QTest::newRow("superscript") << u"Superscript"_s << QString() << u"<P><SUP>abc</SUP></P>"_s << QString();
        QTest::newRow("delete") << u"DELETE"_s << QString() << u"<P></P>"_s << QString();
        QTest::newRow("picture") << u"insertIMAGE"_s << u"http://p.example/x.jpg"_s
                                 << u"<P><IMG src=\"http://p.example/x.jpg\"></P>"_s << QString();
        QTest::newRow("rule") << u"InsertHorizontalRule"_s << QString() << u"<P><HR></P>"_s << QString();
        // Markup the view does not show stays; a format runs through the text beside other tags.
        QTest::newRow("bold across tags") << u"Bold"_s << QString()
                                          << u"<P class=\"k\"><B>a</B><I><B>b</B></I><B>c</B></P>"_s
                                          << u"<P class=\"k\">a<I>b</I>c</P>"_s;
        QTest::newRow("bold off") << u"Bold"_s << QString() << u"<P>abc</P>"_s << u"<P><B>abc</B></P>"_s;
        QTest::newRow("italic off inside more") << u"Italic"_s << QString()
                                                << u"<P><I><SPAN style=\"font-style:normal\">x</SPAN><B><SPAN "
                                                   u"style=\"font-style:normal\">abc</SPAN></B></I></P>"_s
                                                << u"<P><I>x<B>abc</B></I></P>"_s;
        QTest::newRow("centre in a style") << u"JustifyCenter"_s << QString()
                                           << u"<P style=\"color:red;text-align:center\">abc</P>"_s
                                           << u"<P style=\"color:red;text-align:left\">abc</P>"_s;
        QTest::newRow("centre loose text") << u"JustifyCenter"_s << QString() << u"<DIV align=\"center\">abc</DIV>"_s
                                           << u"abc"_s;
        QTest::newRow("bullets of two paragraphs") << u"InsertUNorderedList"_s << QString()
                                                   << u"<UL><LI><P>abc</P></LI>\n<LI><P align=\"right\">d</P></LI></UL>"_s
                                                   << u"<P>abc</P>\n<P align=\"right\">d</P>"_s;
        QTest::newRow("link across a picture") << u"CreateLink"_s << u"http://a.example/"_s
                                               << u"<P><A href=\"http://a.example/\">a<img src=\"p.png\" alt=\"x\">c</A></P>"_s
                                               << u"<P>a<img src=\"p.png\" alt=\"x\">c</P>"_s;
    }

    // Each command on the selected text "abc", as the source view then shows it; the source is read
    // back the same, so a save does not drift.
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(QString, source);
        TestAppDir dir;
        ScriptedMsg msg;
        HtmlEditorWidget w(Names());
        const QString bound = dir.file(u"template/bound.htm"_s);
        w.setBoundFile([bound] { return bound; });
        w.setSourceText(source.isEmpty() ? u"<P>abc</P>"_s : source);
        SelectAll(w.design());
        w.runEditCommand(command, value, false);
        w.pages()->setCurrentIndex(1);
        QCOMPARE(w.source()->toPlainText(), expected);
        QCOMPARE(w.sourceText(), expected);
        QCOMPARE(FileBytes(bound), expected.isEmpty() ? QByteArray() : html::HtmlFileBytes(expected + u"\n"_s));
        QCOMPARE(msg.shown().size(), 0);
    }

    void unlinkUndoAndDialogs()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        HtmlEditorWidget w(Names());
        w.setSourceText(u"<P>x <A href=\"http://a.example/\">link</A> y</P>"_s);
        QTextCursor c = w.design()->textCursor();
        c.setPosition(4); // inside the link, nothing selected
        w.design()->setTextCursor(c);
        w.runEditCommand(u"Unlink"_s);
        QCOMPARE(w.sourceText(), u"<P>x link y</P>"_s);
        w.runEditCommand(u"Undo"_s);
        QCOMPARE(w.sourceText(), u"<P>x <A href=\"http://a.example/\">link</A> y</P>"_s);

        // Cancelled dialogs change nothing; answered ones ask for the value.
        w.setSourceText(u"<P>abc</P>"_s);
        SelectAll(w.design());
        const QString before = w.sourceText();
        msg.answerText(QString()).answerText(QString());
        w.runEditCommand(u"CreateLink"_s);
        Child<QToolButton>(&w, "B15")->click(); // 文字颜色, its dialog cancelled
        QCOMPARE(w.sourceText(), before);
        msg.answerText(u"0xFF0000FF"_s); // blue from the colour dialog
        Child<QToolButton>(&w, "B15")->click();
        QCOMPARE(w.sourceText(), u"<P><FONT color=\"#0000FF\">abc</FONT></P>"_s);
        msg.answerText(u"http://p.example/y.png"_s);
        c = w.design()->textCursor();
        c.movePosition(QTextCursor::End);
        w.design()->setTextCursor(c);
        w.runEditCommand(u"insertIMAGE"_s);
        QVERIFY(w.sourceText().contains(u"<IMG src=\"http://p.example/y.png\">"_s));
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
        const QString tagged = u"名称：<IMG src=\"MACRO/_Name.gif\">"_s;
        QCOMPARE(w.source()->toPlainText(), tagged);
        QCOMPARE(FileBytes(bound), ToGbk(tagged + u"\r\n"_s));
        w.pages()->setCurrentIndex(0);
        w.openInDesignMode(bound);
        QCOMPARE(w.sourceText(), tagged + u"\n"_s);
    }

    // Keys typed in the design view change only the text they touch: a new line is a break, typed
    // characters are escaped, a deleted picture takes its own tag along.
    void typingChangesOnlyWhatItTouches()
    {
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        w.setSourceText(u"<DIV style=\"border:1px solid\">ab<IMG src=\"p.png\" alt=\"p\">cd</DIV>\n<P class=\"k\">e</P>"_s);
        QTextEdit* d = w.design();
        QTextCursor c = d->textCursor();
        c.setPosition(1);
        d->setTextCursor(c);
        QTest::keyClick(d, Qt::Key_Return);
        QTest::keyClicks(d, u"x&<"_s);
        c.setPosition(int(d->document()->toRawText().indexOf(QChar::ObjectReplacementCharacter)));
        d->setTextCursor(c);
        QTest::keyClick(d, Qt::Key_Delete);
        QCOMPARE(w.sourceText(), u"<DIV style=\"border:1px solid\">a<BR>x&amp;&lt;bcd</DIV>\n<P class=\"k\">e</P>"_s);
    }

    // Only a placeholder's exact tag shows as a placeholder in the design view; another spelling is the
    // picture it names (here none), as expansion leaves it.
    void lookAlikeIsAPlainPicture()
    {
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        const QString text = u"<P><img src=\"MACRO/_spec.gif\"><IMG src=\"MACRO/_spec.gif\"></P>"_s;
        w.setSourceText(text);
        QStringList names;
        for (auto it = w.design()->document()->begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
        QCOMPARE(names, (QStringList{u"MACRO/_spec.gif#plain"_s, u"MACRO/_spec.gif"_s}));
        // As the view's layout asks its document for them.
        const QTextDocument* doc = w.design()->document();
        const QImage plain = doc->resource(QTextDocument::ImageResource, QUrl(names[0])).value<QImage>();
        const QImage label = doc->resource(QTextDocument::ImageResource, QUrl(names[1])).value<QImage>();
        QVERIFY(!label.isNull());
        QVERIFY(plain != label); // no file of that name: at most the placeholder of a missing picture
        QCOMPARE(w.sourceText(), text);
    }

    // Showing the source page shows the file as it is and leaves it alone; typed source reaches the
    // design view after a pause and the file only when the window saves.
    void sourceAndFile()
    {
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        const QString bound = dir.file(u"template/h.htm"_s);
        QFile f(bound);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString page = u"<html><head><title>T</title></head><body bgcolor=\"red\"><p>价 1</p></body></html>"_s;
        f.write(ToGbk(page));
        f.close();
        const QByteArray written = FileBytes(bound);
        w.setBoundFile([bound] { return bound; });
        w.openInDesignMode(bound);
        w.pages()->setCurrentIndex(1);
        QCOMPARE(w.source()->toPlainText(), page);
        QCOMPARE(FileBytes(bound), written);

        w.source()->setPlainText(u"<P><B>new</B></P>"_s);
        QCOMPARE(w.design()->toPlainText(), u"价 1"_s);
        QTRY_COMPARE(w.design()->toPlainText(), u"new"_s);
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

    // Bytes read the way the file declares, else the way that gives a Chinese description; a file
    // written in the charset it declares.
    void declaredAndLikelyEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // GBK whose bytes are valid UTF-8 too: read as UTF-8 it would be "һЩרҵ".
        QTest::newRow("GBK valid as UTF-8") << ToGbk(u"<P>一些专业</P>"_s) << u"<P>一些专业</P>"_s;
        QTest::newRow("GBK one such character") << ToGbk(u"<P>些</P>"_s) << u"<P>些</P>"_s;
        QTest::newRow("UTF-8 Chinese") << u"<P>一些专业</P>"_s.toUtf8() << u"<P>一些专业</P>"_s;
        // "©é" in UTF-8 is "漏茅" in GBK: the declaration decides.
        QTest::newRow("declared UTF-8") << u"<meta charset=\"utf-8\"><P>©é</P>"_s.toUtf8()
                                        << u"<meta charset=\"utf-8\"><P>©é</P>"_s;
        QTest::newRow("declared in http-equiv")
            << u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><P>©é</P>"_s.toUtf8()
            << u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\"><P>©é</P>"_s;
        QTest::newRow("declared gb2312") << ToGbk(u"<meta charset=gb2312><P>喆些</P>"_s) << u"<meta charset=gb2312><P>喆些</P>"_s;
        // A declaration the bytes cannot be is not taken; one in a comment is no declaration.
        QTest::newRow("declared UTF-8, GBK bytes") << ToGbk(u"<meta charset=\"utf-8\"><P>价格</P>"_s)
                                                   << u"<meta charset=\"utf-8\"><P>价格</P>"_s;
        // Under a GBK word, UTF-8 bytes are UTF-8 when they read better so, whether or not GBK happens
        // to find a fault in them; bytes that read equally well both ways are GBK, as declared.
        QTest::newRow("declared GBK, UTF-8 bytes") << u"<meta charset=gbk><P>中</P>"_s.toUtf8() << u"<meta charset=gbk><P>中</P>"_s;
        QTest::newRow("declared GBK, UTF-8 bytes valid GBK")
            << u"<meta charset=gbk><P>价格</P>"_s.toUtf8() << u"<meta charset=gbk><P>价格</P>"_s;
        QTest::newRow("declared gb2312, UTF-8 bytes valid GBK")
            << u"<meta charset=\"gb2312\">\n<P>纯棉 T恤 包邮</P>"_s.toUtf8() << u"<meta charset=\"gb2312\">\n<P>纯棉 T恤 包邮</P>"_s;
        QTest::newRow("declared GBK, GBK valid as UTF-8")
            << ToGbk(u"<meta charset=gbk><P>Room 301, 3楼</P>"_s) << u"<meta charset=gbk><P>Room 301, 3楼</P>"_s;
        QTest::newRow("declared in a comment") << ToGbk(u"<!-- <meta charset=\"utf-8\"> --><P>一些</P>"_s)
                                               << u"<!-- <meta charset=\"utf-8\"> --><P>一些</P>"_s;
    }

    void declaredAndLikelyEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TestAppDir dir;
        const QString path = dir.file(u"template/e.htm"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(html::ReadHtmlFile(path), text);
    }

    // Every GB2312 character, alone in a line, beside ASCII and as a paragraph's whole text, saved
    // (the bytes the save writes, without its flush to disk each time) and opened again: the reader
    // takes the bytes the way they were written.
    void everyGb2312CharacterReadsBackAsWritten()
    {
        TestAppDir dir;
        const QString path = dir.file(u"template/c.htm"_s);
        int characters = 0;
        QStringList wrong;
        for (int lead = 0xB0; lead <= 0xF7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                QByteArray code;
                code.append(char(lead)).append(char(trail));
                const QString c = FromGbk(code);
                if (c.size() != 1 || c[0].unicode() < 0x4E00 || c[0].unicode() > 0x9FFF)
                    continue; // the five codes at the end of row 55 hold no character
                ++characters;
                for (const QString& text : {u"<P>Nanjing Rd\n"_s + c + u"\n</P>"_s, u"Room 301, 3"_s + c,
                                            u"<P>"_s + c + u"</P>"_s, c}) {
                    QFile f(path);
                    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    f.write(html::HtmlFileBytes(text));
                    f.close();
                    if (html::ReadHtmlFile(path) != text)
                        wrong << text;
                }
            }
        }
        QCOMPARE(characters, 6763);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"%1 read back otherwise: "_s.arg(wrong.size()) + wrong.mid(0, 12).join(u" | "_s)));
    }

    // Every GB2312 character in a description as the earlier builds saved it: GBK, no byte order mark,
    // each line ending in CR LF. Its bytes are often valid UTF-8 too ("Size M 平" is UTF-8 "Size M ƽ",
    // "Room 301, 3楼" is "Room 301, 3¥"); it reads as the shop wrote it.
    void everyGb2312CharacterAsEarlierBuildsWroteIt()
    {
        TestAppDir dir;
        const QString path = dir.file(u"template/old.htm"_s);
        const QList<testsupport::Gb2312Code> codes = testsupport::Gb2312Codes();
        QCOMPARE(codes.size(), 7445);
        const std::pair<QByteArray, QByteArray> contexts[] = {
            {"", "\r\n"},        {"Size M ", "\r\n"},     {"Color: ", "\r\n"},
            {"<P>", "</P>\r\n"}, {"Room 301, 3", "\r\n"}, {"<P>Nanjing Rd\r\n", "\r\n</P>\r\n"}};
        QStringList wrong, counts;
        for (const auto& [before, after] : contexts) {
            const qsizetype wrongBefore = wrong.size();
            for (const testsupport::Gb2312Code& code : codes) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(before + code.bytes + after);
                f.close();
                const QString expected = QString(QString::fromLatin1(before) + code.text + QString::fromLatin1(after))
                                             .replace(u"\r\n"_s, u"\n"_s);
                const QString read = html::ReadHtmlFile(path);
                if (read != expected)
                    wrong << expected.trimmed() + u" → "_s + read.trimmed();
            }
            counts << u"\"%1X%2\" %3"_s.arg(QString::fromLatin1(before), QString::fromLatin1(after))
                          .replace(u"\r\n"_s, u"↵"_s)
                          .arg(wrong.size() - wrongBefore);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"%1 of %2 read otherwise ("_s.arg(wrong.size()).arg(codes.size() * 6)
                                             + counts.join(u", "_s) + u"): "_s + wrong.mid(0, 12).join(u" | "_s)));
    }

    // Files other editors write without a byte order mark or a declared charset, generated by class
    // (short simplified and traditional texts, rare name characters, Japanese, Korean, prices with ¥,
    // addresses with 楼/号/室), in UTF-8 and in GBK, as one line, with LF and with CR LF lines, as the
    // description and template windows read them. At most 1 % of a class's files read otherwise; the
    // table of every class, encoding and line form is printed.
    void undeclaredFilesFromOtherEditors()
    {
        TestAppDir dir;
        const QString path = dir.file(u"template/other.htm"_s);
        const QList<testsupport::UndeclaredFile> files = testsupport::UndeclaredFiles(80, 20261218);
        QVERIFY(files.size() >= 2000);
        struct Count {
            int files = 0;
            int wrong = 0;
            QStringList examples;
        };
        QMap<QString, Count> byKind, byCell;
        for (const testsupport::UndeclaredFile& file : files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(file.bytes);
            f.close();
            const QString read = html::ReadHtmlFile(path);
            const QString expected = QString(file.text).replace(u"\r\n"_s, u"\n"_s);
            for (Count* count : {&byKind[file.kind], &byCell[file.kind + u" | "_s + file.encoding + u" | "_s + file.lines]}) {
                ++count->files;
                if (read == expected)
                    continue;
                ++count->wrong;
                if (count->examples.size() < 3)
                    count->examples << QString(expected + u" → "_s + read).replace(u'\n', u'↵');
            }
        }
        QStringList table, over;
        for (auto it = byCell.cbegin(); it != byCell.cend(); ++it)
            table << u"%1: %2 of %3 wrong %4"_s.arg(it.key()).arg(it->wrong).arg(it->files).arg(it->examples.join(u"  "_s));
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
            table << u"%1: %2 of %3 wrong"_s.arg(it.key()).arg(it->wrong).arg(it->files);
            if (it->wrong * 100 > it->files)
                over << it.key();
        }
        qInfo("%d files:\n%s", int(files.size()), qPrintable(table.join(u'\n')));
        QVERIFY2(over.isEmpty(), qPrintable(u"more than 1 % wrong: "_s + over.join(u", "_s) + u"\n"_s + table.join(u'\n')));
    }

    // The texts named when this went wrong, each as the other editor wrote it.
    void undeclaredTextsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        for (const QString& text : {u"張偉"_s, u"發貨"_s, u"김민수"_s, u"¥128"_s, u"售价¥88元"_s, u"さくら"_s}) {
            QTest::newRow(qPrintable(u"UTF-8, one line: "_s + text)) << text.toUtf8() << text;
            QTest::newRow(qPrintable(u"UTF-8, CR LF: "_s + text)) << (text + u"\r\n"_s).toUtf8() << text + u"\n"_s;
        }
        for (const QString& text : {u"3楼"_s, u"卢"_s, u"一些"_s, u"Room 301, 3楼"_s})
            QTest::newRow(qPrintable(u"GBK, one line: "_s + text)) << ToGbk(text) << text;
    }

    void undeclaredTextsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TestAppDir dir;
        const QString path = dir.file(u"template/named.htm"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(html::ReadHtmlFile(path), text);
    }

    // Bytes that read as likely shop text both ways: a GB2312 character whose two GBK bytes are in
    // UTF-8 a Latin-1 letter or sign, standing where a shop writes such a letter or sign (inside a
    // Latin word, é è à as words of their own, a sign beside its number). They are these, and one rule
    // decides them: the likelier reading, where a description whose every line ends in CR LF (the
    // earlier builds' form) is GBK unless UTF-8 is likelier by a clear margin (a price: "!" below),
    // and any other file is UTF-8 unless GBK is likelier.
    void pairsLikelyBothWays()
    {
        TestAppDir dir;
        const QString path = dir.file(u"template/both.htm"_s);
        const auto read = [&](const QByteArray& bytes) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return QString();
            f.write(bytes);
            f.close();
            return html::ReadHtmlFile(path);
        };
        const std::pair<QByteArray, QByteArray> contexts[] = {{"", ""},       {"<P>", "</P>"},          {"Size M ", ""},
                                                              {"3", ""},      {"", "128"},              {"Cotton ", " Linen"},
                                                              {"Brand", ""}};
        QStringList found;
        for (const auto& [before, after] : contexts) {
            QStringList pairs;
            for (const testsupport::Gb2312Code& code : testsupport::Gb2312Codes()) {
                const QByteArray bytes = before + code.bytes + after;
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString asUtf8 = utf8.decode(bytes);
                if (utf8.hasError())
                    continue;
                const QString gbk = FromGbk(bytes);
                const bool oneLineGbk = read(bytes) == gbk;
                const bool crLfGbk = read(bytes + "\r\n") == gbk + u"\n"_s;
                if (oneLineGbk && crLfGbk)
                    continue;
                pairs << code.text + u'/' + asUtf8.mid(before.size(), asUtf8.size() - before.size() - after.size())
                             + (crLfGbk ? u""_s : u"!"_s) + (oneLineGbk ? u"?"_s : u""_s);
            }
            found << u"\"%1X%2\": %3"_s.arg(QString::fromLatin1(before), QString::fromLatin1(after), pairs.join(u' '));
        }
        const QStringList expected{
            u"\"X\": 猫/è 茅/é"_s,
            u"\"<P>X</P>\": "_s,
            u"\"Size M X\": 禄/» 猫/è 茅/é"_s,
            u"\"3X\": 掳/°"_s,
            u"\"X128\": 拢/£! 楼/¥! 漏/© 卤/±"_s,
            u"\"Cotton X Linen\": 芦/« 路/· 禄/» 猫/è 茅/é 梅/÷"_s,
            u"\"BrandX\": 庐/® 禄/» 谩/á 芒/â 茫/ã 盲/ä 氓/å 忙/æ 莽/ç 猫/è 茅/é 锚/ê 毛/ë 矛/ì 铆/í 卯/î 茂/ï 冒/ð 帽/ñ "
            u"貌/ò 贸/ó 么/ô 玫/õ 枚/ö 酶/ø 霉/ù 煤/ú 没/û 眉/ü 媒/ý 镁/þ 每/ÿ"_s};
        QCOMPARE(found, expected);
    }

    // Lines in UTF-8 (lone accented letters, signs, other scripts, emoji) saved by this program alone,
    // as a paragraph and as a line of their own read back as saved (a character GBK has not as a
    // reference, which shows as the character).
    void utf8LinesReadBackAsSaved()
    {
        TestAppDir dir;
        const QString path = dir.file(u"template/u.htm"_s);
        const auto shown = [](const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText(); };
        QStringList wrong;
        for (const QString& line : testsupport::Utf8Lines()) {
            for (const QString& text : {line, u"<P>"_s + line + u"</P>"_s, line + u"\n"_s}) {
                html::WriteHtmlFile(path, text);
                const QString read = html::ReadHtmlFile(path);
                if (shown(read) != shown(text))
                    wrong << text + u" → "_s + read;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u" | "_s)));
    }

    // A UTF-8 file that declares nothing, whose only accented letters are words of their own, reads as
    // UTF-8 (not "Este produto 茅 novo"), and still so after Chinese is typed and saved.
    void loneAccentedLetters_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString& text :
             {u"Este produto é novo"_s, u"Questo colore è bello"_s, u"é"_s, u"<P>é\n</P>"_s, u"Ela é alta."_s,
              u"Lui è qui"_s, u"Vou à loja"_s, u"à la carte"_s, u"C'è un problema"_s, u"Sì, è vero"_s,
              u"<P>é novo</P>"_s, u"Il prezzo è 12 euro"_s, u"<P>Questo è</P>"_s, u"Onde é? Aqui"_s})
            QTest::newRow(qPrintable(text)) << text;
    }

    void loneAccentedLetters()
    {
        QFETCH(QString, text);
        TestAppDir dir;
        const QString path = dir.file(u"template/a.htm"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        QCOMPARE(html::ReadHtmlFile(path), text);
        html::WriteHtmlFile(path, text + u"\n包邮"_s);
        QCOMPARE(html::ReadHtmlFile(path), text + u"\n包邮"_s);
    }

    // A UTF-8 file behind a byte order mark whose text is also GBK read as UTF-8: saved once, it reads
    // as it did.
    void byteOrderMarkFileSavedOnce()
    {
        TestAppDir dir;
        const QString path = dir.file(u"template/b.htm"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + u"<P>Caf茅 路</P>"_s.toUtf8());
        f.close();
        const QString text = html::ReadHtmlFile(path);
        QCOMPARE(text, u"<P>Caf茅 路</P>"_s);
        html::WriteHtmlFile(path, text);
        QCOMPARE(html::ReadHtmlFile(path), text);
        // A text GBK writes unmistakably stays GBK.
        html::WriteHtmlFile(path, u"<P>价格 路</P>"_s);
        QCOMPARE(FileBytes(path), ToGbk(u"<P>价格 路</P>"_s));
    }

    void writtenInTheDeclaredCharset()
    {
        const QString utf8 = u"<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=utf-8\"></head>\n"
                             u"<body><P>一些 😀\u00A0</P></body></html>"_s;
        QCOMPARE(html::HtmlFileBytes(utf8), QString(utf8).replace(u"\n"_s, u"\r\n"_s).toUtf8());
        const QString big5 = u"<meta charset=\"big5\"><P>價格 😀</P>"_s;
        QCOMPARE(html::HtmlFileBytes(big5), QStringEncoder("Big5").encode(u"<meta charset=\"big5\"><P>價格 "_s) + "&#128512;</P>");
        // A charset nothing here can write: the file says gbk and is GBK.
        QCOMPARE(html::HtmlFileBytes(u"<meta charset=\"x-none\"><P>价</P>"_s), ToGbk(u"<meta charset=\"gbk\"><P>价</P>"_s));
        // None declared: GBK, as ever.
        QCOMPARE(html::HtmlFileBytes(u"<P>价</P>"_s), ToGbk(u"<P>价</P>"_s));
    }

    // Undo after a design edit and then source typing takes back the typing alone; a second Undo the
    // design edit.
    void undoStepsAcrossViews()
    {
        TestAppDir dir;
        HtmlEditorWidget w(Names());
        w.setSourceText(u"<P>abc</P>"_s);
        QTextEdit* d = w.design();
        QTextCursor c = d->textCursor();
        c.setPosition(0);
        d->setTextCursor(c);
        QTest::keyClicks(d, u"X"_s);
        w.pages()->setCurrentIndex(1);
        QCOMPARE(w.source()->toPlainText(), u"<P>Xabc</P>"_s);
        w.source()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.source(), u"Y1"_s);
        QCOMPARE(w.sourceText(), u"<P>Xabc</P>Y1"_s);
        w.runEditCommand(u"Undo"_s);
        QCOMPARE(w.sourceText(), u"<P>Xabc</P>"_s);
        QCOMPARE(w.source()->toPlainText(), u"<P>Xabc</P>"_s);
        w.runEditCommand(u"Undo"_s);
        QCOMPARE(w.sourceText(), u"<P>abc</P>"_s);
        w.runEditCommand(u"Redo"_s);
        QCOMPARE(w.sourceText(), u"<P>Xabc</P>"_s);
        w.runEditCommand(u"Redo"_s);
        QCOMPARE(w.sourceText(), u"<P>Xabc</P>Y1"_s);
    }
};

QUORVEL_TEST(htmlsurface, TestHtmlSurface)
#include "tst_htmlsurface.moc"
