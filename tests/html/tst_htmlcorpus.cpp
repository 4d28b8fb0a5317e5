// Descriptions as sellers paste them from the web, in both description windows as the main window
// opens them: opened, looked at on every page and saved without an edit, the file stays byte for byte
// as it was; after one edit in the design view (a word typed, a word made bold) and one key typed in
// the source page, every tag, attribute, class and style and every character outside the edits is
// still there, and a file that declares its charset is still written in it.

#include "MainWindowDriver.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "app/ProgramUi.h"
#include "app/TForm_main.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"
#include "html/TForm_EditHTML.h"
#include "html/TForm_HTML_template.h"
#include "stock/TForm_goodsList.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Bytes { GbkCrLf, GbkLf, Utf8 };

struct Sample {
    QString name;
    QString html;
    Bytes bytes = Bytes::GbkCrLf;
};

QList<Sample> Corpus()
{
    return {
        {u"table colours and widths"_s,
         uR"(<table width="750" border="0" cellpadding="4" cellspacing="1" bgcolor="#FFEEDD">
<tr><td bgcolor="#FF6600" width="30%"><font color="#FFFFFF"><b>品牌</b></font></td>
<td style="background:#FFF8F0;width:70%">景德镇手工瓷</td></tr>
</table>)"_s},
        {u"nested divs with inline styles"_s,
         uR"(<div style="border:1px solid #ccc;padding:10px;margin:0 auto;width:740px">
<div style="border-left:4px solid #c00;padding-left:8px">
<p style="line-height:24px;text-indent:2em">手工拉坯，釉下彩绘，每一件都不相同。</p>
</div></div>)"_s},
        {u"fonts in px and pt"_s,
         uR"(<p><span style="font-size:14px;font-family:微软雅黑">容量 350ml</span> <span style="font-size:12pt">高度 9cm</span></p>
<p style="font:italic 16px/1.5 Arial">Handmade cup</p>)"_s},
        {u"classes with a style block"_s,
         uR"(<style type="text/css">.title{color:#c00;font-size:18px}.note{color:#999}</style>
<div class="title">新品上市</div>
<p class="note">图片为实物拍摄</p>)"_s,
         Bytes::GbkLf},
        {u"images with alt border width"_s,
         uR"(<p align="center"><img src="http://img.example/a.jpg" alt="正面图" border="0" width="600" height="400"><br>
<img src='http://img.example/b.jpg' alt=侧面 border=1 hspace=5>侧面细节</p>)"_s},
        {u"embed"_s,
         uR"(<embed src="http://v.example/p.swf" width="480" height="400" type="application/x-shockwave-flash" quality="high"></embed>
<p>视频介绍请看上方</p>)"_s},
        {u"marquee"_s,
         uR"(<marquee behavior="scroll" direction="left" scrollamount="3" bgcolor="#FFFF99">全场包邮，欢迎选购！</marquee>
<p>每天下午四点前发货</p>)"_s},
        {u"entities"_s, uR"(<p>价格&nbsp;&yen;88&nbsp;元 &amp; 送杯垫 &lt;限量&gt; &copy;2026 &#8220;好评&#8221; &#x4E2D;国制造</p>)"_s},
        {u"GBK-only characters"_s, uR"(<p>喆堃镕 窑变釉 瑄玥 茶盏</p>)"_s},
        {u"CR LF lines"_s, u"<p>第一行说明文字</p>\n<p>第二行说明文字</p>\n\n<p>第三行说明文字</p>\n"_s},
        {u"macros exact"_s,
         uR"(<P>名称：<IMG src="MACRO/_Name.gif"></P>
<P>规格：<IMG src="MACRO/_spec.gif"></P>
<P><IMG src="MACRO/_pic.gif"></P>
<P>须知：<IMG src="MACRO/_notes.gif"></P>)"_s},
        {u"macro look-alikes"_s, uR"(<p>规格说明：<img src="MACRO/_spec.gif"> 另见<IMG src="MACRO/_spec.gif" width="9"></p>)"_s},
        {u"upper and lower case tags"_s,
         uR"(<P ALIGN=CENTER><FONT SIZE=5 COLOR=red><B>青花瓷杯</B></FONT></P><p><Strong>特价</Strong>促销中</p>)"_s},
        {u"head and body"_s,
         uR"(<html><head><meta charset="gbk"><title>描述</title></head>
<body bgcolor="#FFFFEE" style="margin:0"><p>正文内容在这里</p></body></html>)"_s},
        {u"comments"_s, uR"(<!-- 模板开始 --><div id="desc"><p>说明文字很短</p><!-- 结束 --></div>)"_s},
        {u"lists with classes"_s,
         uR"(<ul style="list-style:square"><li class="x">无铅釉面</li><li>可以微波</li></ul><ol start="3"><li>可进洗碗机</li></ol>)"_s},
        {u"nested tables with spans"_s,
         uR"(<table border="1" bordercolor="#999999" style="border-collapse:collapse"><tr><th colspan="2" bgcolor="#EEEEEE">参数</th></tr>
<tr><td rowspan="2" width="120">尺寸</td><td><table cellpadding="2"><tr><td>高度</td><td>9cm</td></tr></table></td></tr>
<tr><td height="30">口径八厘米</td></tr></table>)"_s},
        {u"links"_s,
         uR"(<p><a href="http://shop.example/?id=1&amp;from=desc" target="_blank" title="进店"><img src="http://img.example/banner.gif" border="0"></a> <a href="mailto:a@b.example">联系客服</a></p>)"_s},
        {u"center font face and rule"_s,
         uR"(<center><font face="宋体" size="2" color="#333333">温馨提示：请核对收货地址</font></center>
<hr size="1" noshade color="#CCCCCC">)"_s},
        {u"script kept as text"_s, uR"(<script type="text/javascript">var x = 1 < 2;</script><p>正文描述</p>)"_s, Bytes::Utf8},
        {u"spans and inline tags"_s,
         uR"(<p style="margin:0;padding:0"><span style="color:rgb(255,0,0);letter-spacing:2px;text-decoration:underline">限时</span><em>优惠</em><u>包邮</u><s>原价</s><sup>1</sup></p>)"_s},
        {u"stray paragraph ends"_s, u"品名：青花瓷杯</P>规格：350ml</P>说明：手工绘制"_s},
        {u"pre and blanks"_s, u"<pre style=\"font-family:monospace\">尺寸  高九厘米\n  口径八厘米</pre>\n<p>  多个   空格  </p>"_s},
        // GBK whose bytes are valid UTF-8 too ("一些专业" read as UTF-8 is "һЩרҵ").
        {u"GBK bytes that are UTF-8 too"_s, u"<P>一些专业</P>"_s},
        {u"GBK and UTF-8 both ways, longer"_s, u"<P>一些专业 路</P>\n<P>些</P>"_s},
        {u"declares UTF-8"_s,
         uR"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"><title>纯棉T恤</title></head>
<body><p>纯棉 T恤 ✓ 韩国製</p></body></html>)"_s,
         Bytes::Utf8},
        // Characters a plain text reading of the page gives otherwise: no-break space, zero-width space
        // and zero-width no-break space (GBK has none of them: the file is UTF-8 and says so).
        {u"no-break and zero-width spaces"_s,
         u"<meta charset=\"utf-8\">\n<P>尺寸\u00A0高九厘米\u200B口径\uFEFF八厘米\u00A0\u00A0包邮</P>"_s, Bytes::Utf8},
        {u"table background and valign"_s,
         uR"(<table background="http://img.example/bg.jpg" align="center" style="border-collapse:collapse"><tbody><tr><td style="border:1px dashed #999;padding:6px" valign="top">细节图片</td></tr></tbody></table>)"_s},
    };
}

QByteArray BytesOf(const Sample& s)
{
    QString text = s.html;
    if (s.bytes == Bytes::GbkCrLf)
        text.replace(u"\n"_s, u"\r\n"_s);
    return s.bytes == Bytes::Utf8 ? text.toUtf8() : ToGbk(text);
}

// A file whose text declares UTF-8 holds UTF-8 and reads as its text: a browser reads it by that word.
void CheckDeclaredUtf8(const QByteArray& bytes, const QString& text)
{
    static const QRegularExpression utf8(u"<meta[^>]*charset\\s*=\\s*[\"']?utf-8"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(utf8))
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString read = decoder.decode(bytes);
    QVERIFY2(!decoder.hasError(), bytes.constData());
    QCOMPARE(QString(read).replace(u"\r\n"_s, u"\n"_s), QString(text).replace(u"\r\n"_s, u"\n"_s));
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The markup of a text: its tags, comments and declarations in order, names and attributes as written
// but blanks between attributes folded (a reader may space them differently).
QStringList Markup(const QString& html)
{
    static const QRegularExpression token(u"<!--.*?-->|<[!/?A-Za-z][^>]*>"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList tags;
    for (auto it = token.globalMatch(html); it.hasNext();)
        tags << it.next().captured().simplified();
    return tags;
}

// The text between the tags, as written (lines ending in LF).
QString TextOf(const QString& html)
{
    static const QRegularExpression token(u"<!--.*?-->|<[!/?A-Za-z][^>]*>"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    return QString(html).remove(token).replace(u"\r\n"_s, u"\n"_s);
}

// One key typed in the source page: "Z" at the end of the source.
void TypeInSource(HtmlEditorWidget* surface)
{
    surface->pages()->setCurrentIndex(1);
    QPlainTextEdit* memo = surface->source();
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, u"Z"_s);
}

// The first character of the design view that is a letter, and the last two letters side by side.
int FirstLetter(const QTextEdit* d)
{
    const QString text = d->document()->toRawText();
    for (int i = 0; i < text.size(); ++i)
        if (text[i].isLetter())
            return i;
    return -1;
}

int LastLetterPair(const QTextEdit* d)
{
    const QString text = d->document()->toRawText();
    for (int i = int(text.size()) - 2; i >= 0; --i)
        if (text[i].isLetter() && text[i + 1].isLetter())
            return i;
    return -1;
}

// One edit as the operator makes it: the caret before the first letter, a word typed; then the last
// two letters side by side selected and made bold with the toolbar's button. Gives the two letters.
QString TypeAndBold(HtmlEditorWidget* surface, const char* boldButton)
{
    QTextEdit* d = surface->design();
    d->setFocus();
    QTextCursor c = d->textCursor();
    c.setPosition(FirstLetter(d));
    d->setTextCursor(c);
    QTest::keyClicks(d, u"QV"_s);
    const int pair = LastLetterPair(d);
    c = d->textCursor();
    c.setPosition(pair);
    c.setPosition(pair + 2, QTextCursor::KeepAnchor);
    d->setTextCursor(c);
    const QString word = c.selectedText();
    Child<QToolButton>(surface->window(), boldButton)->click();
    return word;
}

// The saved text keeps the original's markup and has the edit: the word typed, and the two letters
// inside the one bold element added.
void CheckEdited(const QString& before, const QString& after, const QString& word)
{
    // The markup after the edit is the markup before with one bold element added.
    const QStringList was = Markup(before), now = Markup(after);
    bool found = false;
    for (qsizetype open = 0; open < now.size() && !found; ++open) {
        for (qsizetype close = open + 1; close < now.size() && !found; ++close) {
            if (now[open] != u"<B>"_s || now[close] != u"</B>"_s)
                continue;
            QStringList rest = now;
            rest.removeAt(close);
            rest.removeAt(open);
            found = rest == was;
        }
    }
    QVERIFY2(found, qPrintable(u"before:\n"_s + before + u"\nafter:\n"_s + after));
    QVERIFY2(after.contains(u"QV"_s), qPrintable(after));
    // Every character outside the tags is still there: the Z typed last and the QV typed first are the
    // only new ones.
    QString text = TextOf(after);
    QVERIFY2(text.lastIndexOf(u'Z') >= 0, qPrintable(after));
    text.remove(text.lastIndexOf(u'Z'), 1);
    text.remove(text.indexOf(u"QV"_s), 2);
    const auto trailing = [](QString t) {
        while (!t.isEmpty() && t.back().isSpace() && t.back() != QChar::Nbsp)
            t.chop(1);
        return t;
    };
    QCOMPARE(trailing(text), trailing(TextOf(before)));
    static const QRegularExpression bold(u"<B>((?:(?!<B>).)*?)</B>"_s);
    QStringList bolded;
    for (auto it = bold.globalMatch(after); it.hasNext();)
        bolded << QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText();
    QVERIFY2(bolded.contains(word), qPrintable(bolded.join(u'|') + u" / "_s + word));
}

} // namespace

class TestHtmlCorpus : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        CreatePermanentWindows();
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        StartLoggedIn(u"admin"_s, u"pw"_s);
    }

    void cleanup()
    {
        DeletePermanentWindows();
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        msg.reset();
        dir.reset();
    }

    void templates_data()
    {
        QTest::addColumn<int>("sample");
        const QList<Sample> corpus = Corpus();
        for (int i = 0; i < corpus.size(); ++i)
            QTest::newRow(qPrintable(corpus[i].name)) << i;
    }

    // "商品HTML描述模板": the template file itself.
    void templates()
    {
        QFETCH(int, sample);
        const Sample s = Corpus().at(sample);
        const QString path = html::TemplatePath(u"样本"_s);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(BytesOf(s));
        }
        OpenFunction(u"商品描述模板"_s);
        auto* w = Form_main->findChild<TForm_HTML_template*>();
        QVERIFY(w);
        Child<QComboBox>(w, "suiComboBox1")->setCurrentText(u"样本"_s);
        HtmlEditorWidget* surface = w->surface();
        for (const int page : {1, 0, 2, 0, 1, 0})
            surface->pages()->setCurrentIndex(page);
        Child<QToolButton>(w, "SpeedButton26")->click();
        QCOMPARE(FileBytes(path), BytesOf(s));

        const QString word = TypeAndBold(surface, "SpeedButton9");
        Child<QToolButton>(w, "SpeedButton26")->click();
        TypeInSource(surface);
        surface->pages()->setCurrentIndex(0);
        Child<QToolButton>(w, "SpeedButton26")->click();
        CheckEdited(s.html, html::ReadHtmlFile(path), word);
        CheckDeclaredUtf8(FileBytes(path), html::ReadHtmlFile(path));
        QCOMPARE(msg->shown().size(), 0);
    }

    void descriptions_data() { templates_data(); }

    // "HTML编辑器" from the goods catalogue: the working copy and the description stored with the item.
    void descriptions()
    {
        QFETCH(int, sample);
        const Sample s = Corpus().at(sample);
        const QString stored = html::WithLineEnds(s.html);
        ShopFixture::InsertRow(dir->db(), u"商品目录"_s,
                               {{u"商品编号"_s, u"G1"_s}, {u"商品名称"_s, u"青花瓷杯"_s}, {u"HTML"_s, stored}});
        OpenFunction(u"货品目录"_s);
        auto* list = Form_main->findChild<TForm_goodsList*>();
        QVERIFY(list);
        auto* grid = Child<QTableView>(list, "DBGrid1");
        QTRY_VERIFY(grid->model() && grid->model()->rowCount() == 1);
        grid->setCurrentIndex(grid->model()->index(0, 0));

        QByteArray opened;
        QString word;
        OnNextModal([&](QWidget* dialog) {
            auto* editor = qobject_cast<TForm_EditHTML*>(dialog);
            QVERIFY(editor);
            opened = FileBytes(html::WorkingCopyPath());
            CheckDeclaredUtf8(opened, stored);
            HtmlEditorWidget* surface = editor->surface();
            for (const int page : {1, 0, 2, 0, 1, 0})
                surface->pages()->setCurrentIndex(page);
            Child<QToolButton>(editor, "SpeedButton22")->click();
            QCOMPARE(FileBytes(html::WorkingCopyPath()), opened);
            QCOMPARE(html::GoodsHtml(MainDb(), u"G1"_s), stored);

            word = TypeAndBold(surface, "SpeedButton7");
            Child<QToolButton>(editor, "SpeedButton22")->click();
            TypeInSource(surface);
            Child<QToolButton>(editor, "SpeedButton22")->click();
            CheckDeclaredUtf8(FileBytes(html::WorkingCopyPath()), html::GoodsHtml(MainDb(), u"G1"_s));
            editor->reject();
        });
        Child<QAbstractButton>(list, "SpeedButton3")->click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(opened, html::HtmlFileBytes(stored));
        CheckEdited(s.html, html::GoodsHtml(MainDb(), u"G1"_s), word);
        QCOMPARE(msg->shown().size(), 0);
    }

    // The charset of a template file as the template editor reads it, and what an edit saves. A UTF-8
    // file that declares nothing and holds no Chinese but a sign or an accented letter reads as UTF-8
    // (as GBK "Price: ¥128" would be "楼128"); GBK whose bytes are UTF-8 too still reads as GBK. A file
    // that declares UTF-8 and has a damaged byte reads as UTF-8 with U+FFFD for that byte, and the
    // operator is asked before the file is written over; the rest of its text stays.
    void charsets_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("damaged");
        const QString meta = u"<meta charset=\"utf-8\">\n"_s;
        for (const QString& text : {u"<P>Price: ¥128</P>"_s, u"<P>© 2026 Sunny Shop</P>"_s, u"<P>Heat-proof to 120°C</P>"_s,
                                    u"<P>Cotton · Linen</P>"_s, u"<P>Size 9cm ±0.5</P>"_s, u"<P>£12.50 each</P>"_s,
                                    u"<P>Café</P>"_s, u"<P>Crème brûlée cup</P>"_s, u"<P>Thank you! 😀</P>"_s})
            QTest::newRow(qPrintable(u"UTF-8 "_s + text)) << text.toUtf8() << text << false;
        // GBK valid as UTF-8 too: "Щ", "è" and "һЩרҵ" there.
        for (const QString& text : {u"<P>些</P>"_s, u"<P>猫</P>"_s, u"<P>一些专业</P>"_s})
            QTest::newRow(qPrintable(u"GBK "_s + text)) << ToGbk(text) << text << false;
        const QByteArray head = (meta + u"<P>包邮 青花瓷杯 "_s).toUtf8();
        QTest::newRow("a pasted Latin-1 é") << head + "Caf\xE9 " + u"价格</P>"_s.toUtf8()
                                            << meta + u"<P>包邮 青花瓷杯 Caf\uFFFD 价格</P>"_s << true;
        QTest::newRow("a cut character") << head + u"价"_s.toUtf8().left(2) + u"格</P>"_s.toUtf8()
                                         << meta + u"<P>包邮 青花瓷杯 \uFFFD\uFFFD格</P>"_s << true;
        QTest::newRow("cut at the end") << head + u"</P>价"_s.toUtf8().left(5)
                                        << meta + u"<P>包邮 青花瓷杯 </P>\uFFFD"_s << true;
    }

    void charsets()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, damaged);
        const QString path = html::TemplatePath(u"样本"_s);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        OpenFunction(u"商品描述模板"_s);
        auto* w = Form_main->findChild<TForm_HTML_template*>();
        QVERIFY(w);
        Child<QComboBox>(w, "suiComboBox1")->setCurrentText(u"样本"_s);
        HtmlEditorWidget* surface = w->surface();
        surface->pages()->setCurrentIndex(1);
        QCOMPARE(surface->sourceViewText(), text);

        // Chinese typed at the end of the source, and saved.
        QPlainTextEdit* memo = surface->source();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        memo->insertPlainText(u"包邮"_s);
        const QString edited = text + u"包邮\n"_s;
        if (damaged) {
            msg->answer(false);
            Child<QToolButton>(w, "SpeedButton26")->click();
            QCOMPARE(FileBytes(path), bytes);
            msg->answer(true);
        }
        Child<QToolButton>(w, "SpeedButton26")->click();
        // Written whole in the file's charset (GBK when it declares none, a character GBK has not as a
        // reference): it reads back as edited.
        QCOMPARE(FileBytes(path), html::HtmlFileBytes(edited));
        QCOMPARE(QTextDocumentFragment::fromHtml(html::ReadHtmlFile(path)).toPlainText(),
                 QTextDocumentFragment::fromHtml(edited).toPlainText());
        QStringList questions;
        for (const ScriptedMsg::Shown& shown : msg->shown()) {
            QCOMPARE(shown.kind, u"okcancel"_s);
            QVERIFY(shown.noByDefault);
            questions << shown.text;
        }
        const QString question = u"文件“样本.htm”中有不能按它的编码读出的字节，编辑器中显示为“\uFFFD”。保存后这些字节将换成"
                                 u"“\uFFFD”，不能再恢复，其余文字不变。\n继续保存吗？"_s;
        QCOMPARE(questions, (damaged ? QStringList{question, question} : QStringList()));
    }
};

QUORVEL_TEST(htmlcorpus, TestHtmlCorpus)
#include "tst_htmlcorpus.moc"
