// "商品HTML描述模板" and "HTML编辑器": choosing, creating, importing and deleting templates, and one
// goods item's description filled from a template and stored with the item.

#include "ModalDriver.h"
#include "NameDeletions.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "common/Rights.h"
#include "common/ShellWidget.h"
#include "TestRegistry.h"

#include "data/Gbk.h"
#include "html/HtmlDescriptionUi.h"
#include "html/HtmlEditorWidget.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"
#include "html/TForm_EditHTML.h"
#include "html/TForm_HTML_template.h"

#include <QComboBox>
#include <QAction>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList Rows(ShopFixture& shop)
{
    QStringList rows;
    QSqlQuery q = shop.dir.ref().exec(u"SELECT 标题, 文件名 FROM HTML模板 ORDER BY id"_s);
    while (q.next())
        rows << q.value(0).toString() + u'|' + q.value(1).toString();
    return rows;
}

QStringList TemplateFiles()
{
    return QDir(html::TemplateFolder()).entryList({u"*.htm"_s}, QDir::Files, QDir::Name);
}

void Shot(QWidget& w, const QString& name)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
        return;
    w.resize(1000, 620);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u'/' + name + u".png"_s));
}

const QString Simple = u"简洁描述"_s;

} // namespace

class TestHtmlWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetModalDriver(); }

    // The box's fixed entries and titles; typing opens file after file; the separator keeps the view.
    void chooseTemplates()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        WriteFile(QDir(html::TemplateFolder()).filePath(u"a.htm"_s), "<P>A</P>");
        WriteFile(QDir(html::TemplateFolder()).filePath(u"ab.htm"_s), "<P>AB</P>");
        TForm_HTML_template w;
        auto* box = Child<QComboBox>(&w, "suiComboBox1");
        auto* status = Child<QLabel>(&w, "StatusBar1Panel1");
        auto* save = Child<QToolButton>(&w, "SpeedButton26");
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        QCOMPARE(entries, (QStringList{u"-------------"_s, u"导入模板"_s, u"新建模板"_s, u"-------------"_s, Simple,
                                       u"表格描述"_s}));
        QCOMPARE(box->currentText(), u"选择模板..."_s);
        QCOMPARE(status->text(), u"请选择模板..."_s);
        QVERIFY(!save->isEnabled());

        box->setFocus();
        box->lineEdit()->clear();
        QTest::keyClicks(box, u"a"_s);
        QCOMPARE(w.surface()->sourceText(), u"<P>A</P>"_s);
        QTest::keyClicks(box, u"b"_s);
        QCOMPARE(w.surface()->sourceText(), u"<P>AB</P>"_s);
        QCOMPARE(w.CurrentTemplate, u"ab"_s);
        QCOMPARE(status->text(), u" 当前模板：ab"_s);
        QVERIFY(save->isEnabled());

        box->setCurrentIndex(0); // the separator: nothing chosen, the view kept
        QVERIFY(!save->isEnabled());
        QCOMPARE(status->text(), u" 当前模板："_s);
        QCOMPARE(w.surface()->sourceText(), u"<P>AB</P>"_s);
        QCOMPARE(msg.shown().size(), 0);
    }

    // A title that could leave the template folder is refused; an existing file is overwritten only
    // after the question; a title is listed once.
    void createTemplates()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        TForm_HTML_template w;
        auto* box = Child<QComboBox>(&w, "suiComboBox1");
        const QStringList rows = Rows(shop), files = TemplateFiles();
        // Picks "新建模板" afresh, also when a refused creation left it in the box.
        auto create = [box] {
            box->setCurrentIndex(0);
            box->setCurrentIndex(2);
        };

        msg.answerText(u"../a"_s);
        create();
        QCOMPARE(msg.infoTexts(), QStringList{html::InvalidTitleText});
        QCOMPARE(Rows(shop), rows);
        QCOMPARE(TemplateFiles(), files);
        QVERIFY(!QFileInfo::exists(QDir(html::TemplateFolder()).filePath(u"../a.htm"_s)));
        QCOMPARE(w.CurrentTemplate, QString());

        msg.clear();
        w.surface()->setSourceText(u"<P>new</P>"_s);
        w.surface()->pages()->setCurrentIndex(1);
        w.surface()->pages()->setCurrentIndex(0);
        msg.answerText(u"新"_s);
        create();
        QCOMPARE(w.CurrentTemplate, u"新"_s);
        QCOMPARE(box->currentText(), u"新"_s);
        QCOMPARE(Child<QLabel>(&w, "StatusBar1Panel1")->text(), u" 当前模板：新"_s);
        QCOMPARE(Rows(shop), rows + QStringList{u"新|新.htm"_s});
        QCOMPARE(FileBytes(html::TemplatePath(u"新"_s)), ToGbk(u"<P>new</P>\r\n"_s));

        // The same title again: asked, cancelled, nothing changes; then confirmed: overwritten, one row.
        w.surface()->source()->setPlainText(u"<P>other</P>"_s);
        msg.answerText(u"新"_s).answer(false);
        create();
        QCOMPARE(msg.texts().last(), u"您的模板库中存在一个同名文件，将被覆盖，继续吗？"_s);
        QCOMPARE(FileBytes(html::TemplatePath(u"新"_s)), ToGbk(u"<P>new</P>\r\n"_s));
        msg.answerText(u"新"_s).answer(true);
        create();
        QCOMPARE(FileBytes(html::TemplatePath(u"新"_s)), ToGbk(u"<P>other</P>\r\n"_s));
        QCOMPARE(Rows(shop), rows + QStringList{u"新|新.htm"_s});
    }

    // The imported file is opened; saving it unedited leaves it as imported. Delete removes exactly its
    // file and rows.
    void importAndDelete()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        const QString outside = shop.dir.file(u"mine.htm"_s);
        const QString page = u"<html><head><title>x</title></head><body><P>进口 <IMG src=\"MACRO/_Name.gif\"></P></body></html>"_s;
        WriteFile(outside, ToGbk(page));
        TForm_HTML_template w;
        auto* box = Child<QComboBox>(&w, "suiComboBox1");
        box->setCurrentText(Simple); // another document in the design view
        const QStringList rows = Rows(shop);

        msg.answerText(u"imp"_s).answerText(outside);
        box->setCurrentIndex(1);
        QCOMPARE(w.CurrentTemplate, u"imp"_s);
        QCOMPARE(w.surface()->sourceText(), page);
        QCOMPARE(FileBytes(html::TemplatePath(u"imp"_s)), FileBytes(outside));
        Child<QToolButton>(&w, "SpeedButton26")->click();
        QCOMPARE(FileBytes(html::TemplatePath(u"imp"_s)), FileBytes(outside));
        QCOMPARE(Rows(shop), rows + QStringList{u"imp|imp.htm"_s});

        // A second title differing only in case is its own template.
        WriteFile(html::TemplatePath(u"IMP"_s), "<P>upper</P>");
        shop.dir.ref().exec(u"INSERT INTO HTML模板 (标题, 文件名) VALUES ('IMP', 'IMP.htm')"_s);
        const QStringList files = TemplateFiles();
        msg.answer(false);
        Child<QToolButton>(&w, "SpeedButton25")->click();
        QCOMPARE(msg.texts().last(), u"确定删除当前模板吗？"_s);
        QCOMPARE(TemplateFiles(), files);
        msg.answer(true);
        Child<QToolButton>(&w, "SpeedButton25")->click();
        QStringList left = files;
        left.removeOne(u"imp.htm"_s);
        QCOMPARE(TemplateFiles(), left);
        QCOMPARE(Rows(shop), rows + QStringList{u"IMP|IMP.htm"_s});
        QCOMPARE(FileBytes(outside).isEmpty(), false);
        QCOMPARE(w.surface()->sourceText(), QString());
        QCOMPARE(box->currentText(), u"选择模板..."_s);
        QCOMPARE(box->itemText(box->count() - 1), u"IMP"_s);
        QVERIFY(!Child<QToolButton>(&w, "SpeedButton25")->isEnabled());
        QCOMPARE(w.CurrentTemplate, u"imp"_s); // a delete chooses no other template

        // Showing the source page now writes no template file.
        w.surface()->pages()->setCurrentIndex(1);
        QCOMPARE(TemplateFiles(), left);
    }

    // The preview goes to a file in a folder of this user's own, not to a fixed name in the shared
    // temporary folder, where another user could have put a file or a link first.
    void previewInAPrivateFolder()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        html::WriteHtmlFile(html::WorkingCopyPath(), u"<P>预览</P>"_s);
        QStringList calls;
        SetShellHook([&](const QString& call) { calls << call; });
        TForm_EditHTML w;
        w.findChild<QAction*>(u"N3"_s)->trigger();
        SetShellHook({});
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0].startsWith(u"open file://"_s));
        const QString path = QUrl(calls[0].mid(5)).toLocalFile();
        const QString shared = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).canonicalPath();
        const QFileInfo file(path);
        QVERIFY2(file.absolutePath() != shared, qPrintable(path));
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                                   | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(html::ReadHtmlFile(path).contains(u"预览"_s));
    }

    // An imported template replaces the old file, and no copy is left beside it.
    void importReplacesInOneStep()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        const QString outside = shop.dir.file(u"new.htm"_s);
        WriteFile(outside, "<P>new</P>");
        QDir().mkpath(html::TemplateFolder());
        const QString path = html::TemplatePath(u"imp"_s);
        WriteFile(path, "<P>old</P>");
        NameDeletions deletions(html::TemplateFolder());
        QVERIFY(deletions.watching());
        html::ImportTemplate(shop.dir.ref(), shop.session, u"imp"_s, outside);
        QCOMPARE(FileBytes(path), QByteArray("<P>new</P>"));
        QVERIFY(!deletions.deleted(QFileInfo(path).fileName()));
        QVERIFY(!QFileInfo::exists(path + u".new"_s));
    }

    void macroButtonsAndScreenshot()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        TForm_HTML_template w;
        Child<QComboBox>(&w, "suiComboBox1")->setCurrentText(Simple);
        QTextCursor c = w.surface()->design()->textCursor();
        c.movePosition(QTextCursor::End);
        w.surface()->design()->setTextCursor(c);
        Child<QToolButton>(&w, "SpeedButton24")->click();
        const QString body = w.surface()->sourceText();
        // The placeholder lands at the end of the template's last paragraph, after its payment picture.
        const QString last = body.section(u"<P>"_s, -1).trimmed();
        QVERIFY2(last.startsWith(u"<IMG src=\"MACRO/_RcvMoney.gif\">"_s) && last.endsWith(u"<IMG src=\"MACRO/_notes.gif\"></P>"_s),
                 qPrintable(last));
        Shot(w, u"html-templates"_s);
    }

    // A template applied to a goods item, saved with the item; closing with changes asks first.
    void editDescription()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        shop.insertRow(u"商品目录"_s, {{u"商品编号"_s, u"G7"_s}, {u"商品名称"_s, u"青花瓷杯"_s}, {u"规格"_s, u"350ml"_s},
                                   {u"说明"_s, u"手工绘制\r\n可进洗碗机"_s}, {u"图片位置"_s, u"http://img.example/g7.jpg"_s}});
        shop.db().exec(u"UPDATE 基本信息 SET 交易须知 = ?, 接受汇款方式 = ?"_s,
                       {u"拍下后三天内发货\r\n七天无理由退换"_s, u"银行转账"_s});
        html::WriteHtmlFile(html::WorkingCopyPath(), u"<P>old</P>"_s);

        TForm_EditHTML w;
        w.GoodsCode = u"G7"_s;
        w.show();
        QCOMPARE(w.surface()->sourceText(), u"<P>old</P>"_s);
        auto* box = Child<QComboBox>(&w, "suiComboBox1");
        QCOMPARE(box->count(), 2);
        box->setCurrentText(Simple);
        Child<QToolButton>(&w, "SpeedButton1")->click();
        const QString source = w.surface()->source()->toPlainText();
        QVERIFY(source.startsWith(u"<P align=\"center\"><FONT size=\"5\"><B>青花瓷杯</B></FONT></P>"_s));
        QVERIFY(source.contains(u"<IMG src=\"http://img.example/g7.jpg\">"_s));
        QVERIFY(source.contains(u"手工绘制</P>可进洗碗机"_s));
        QVERIFY(source.contains(u"拍下后三天内发货</P>七天无理由退换"_s));
        QCOMPARE(FileBytes(html::WorkingCopyPath()), html::HtmlFileBytes(html::WithLineEnds(source)));
        QVERIFY(html::GoodsHtml(shop.db(), u"G7"_s).isEmpty()); // nothing stored before a save

        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            Shot(w, u"html-editor-design"_s);
            w.surface()->pages()->setCurrentIndex(1);
            Shot(w, u"html-editor-source"_s);
            w.surface()->pages()->setCurrentIndex(0);
        }

        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        const QString stored = html::GoodsHtml(shop.db(), u"G7"_s);
        QVERIFY(stored.contains(u"青花瓷杯"_s));
        QVERIFY(stored.endsWith(u"</P>\r\n"_s));
        QCOMPARE(stored, html::WithLineEnds(w.surface()->sourceText()));
        QVERIFY(w.saved());

        // The lines of the description stay apart in the design view after the save reloads it.
        QVERIFY(w.surface()->design()->toPlainText().contains(u"手工绘制\n可进洗碗机"_s));

        w.surface()->design()->insertPlainText(u"x"_s);
        msg.answer(false);
        w.reject();
        QVERIFY(w.isVisible());
        QCOMPARE(msg.texts().last(), u"描述已经修改，还没有保存，确定关闭吗？"_s);
        msg.answer(true);
        w.reject();
        QVERIFY(!w.isVisible());
    }

    // Without the right to change the catalogue the editor opens as a view: said at once, before anything
    // is typed, with nothing to type into and nothing to store.
    void viewOnlyWithoutTheRight()
    {
        ShopFixture shop(Session{u"clerk"_s, AllRights & ~rights::DirectoryEdit});
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        html::WriteHtmlFile(html::WorkingCopyPath(), u"<P>old</P>"_s);
        TForm_EditHTML w;
        w.GoodsCode = u"G1"_s;
        w.show();
        QCOMPARE(msg.infoTexts(), QStringList{u"您没有此项操作权限！"_s});
        QVERIFY(w.surface()->design()->isReadOnly());
        QVERIFY(w.surface()->source()->isReadOnly());
        for (const char* name : {"SpeedButton22", "SpeedButton1", "SpeedButton7"}) // save, apply, bold
            QVERIFY2(!Child<QAbstractButton>(&w, name)->isEnabled(), name);
        QVERIFY(Child<QAbstractButton>(&w, "SpeedButton3")->isEnabled()); // copying still works
        QVERIFY(!w.findChild<QAction*>(u"N13"_s)->isEnabled());
        w.reject(); // nothing changed: closes without a question
        QVERIFY(!w.isVisible());
        QCOMPARE(msg.shown().size(), 1);
    }

    // The entry point opens the item's stored description and says whether it was saved.
    void entryPoint()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        shop.insertRow(u"商品目录"_s, {{u"商品编号"_s, u"G1"_s}, {u"HTML"_s, u"<P>stored</P>\r\n"_s}});
        html::WriteHtmlFile(html::WorkingCopyPath(), u"<P>another item</P>"_s);
        QString shown;
        OnNextModal([&](QWidget* dialog) {
            auto* editor = qobject_cast<TForm_EditHTML*>(dialog);
            QVERIFY(editor);
            shown = editor->surface()->sourceText();
            editor->surface()->design()->setHtml(u"<P>edited</P>"_s);
            editor->SpeedButton22Click();
            editor->reject();
        });
        QVERIFY(EditHtmlDescription(nullptr, u"G1"_s));
        QVERIFY(AllModalsHandled());
        QCOMPARE(shown, u"<P>stored</P>\n"_s);
        QCOMPARE(html::GoodsHtml(shop.db(), u"G1"_s), u"<P>edited</P>\r\n"_s);
    }
};

QUORVEL_TEST(htmlwindows, TestHtmlWindows)
#include "tst_htmlwindows.moc"
