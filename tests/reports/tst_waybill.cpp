// Waybills on courier forms: the postcode boxes, the dialog's fields, messages and the memos it
// prints, and the waybill template library with its import rules.

#include "ModalDriver.h"
#include "PrintFixture.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DbError.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TForm_PrintPackageBill.h"
#include "reports/TForm_PrintTemplate.h"
#include "reports/TForm_reportDesigner.h"
#include "reports/Waybill.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportExport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QString CurrentTemplateSetting(Db& db)
{
    return db.scalar(u"SELECT 当前快递单 FROM 基本信息"_s).toString();
}

// The texts the previewed waybill gives its memos.
QHash<QString, QString> MemoTexts(const report::Report& r)
{
    QHash<QString, QString> texts;
    for (const QString& name : waybill::MemoNames()) {
        const auto items = r.pages().value(0).itemsNamed(name);
        texts[name] = items.isEmpty() ? u"<missing>"_s : items.first()->text;
    }
    return texts;
}

QStringList Rows(Db& ref)
{
    QStringList rows;
    for (const waybill::TemplateRow& r : waybill::TemplateRows(ref))
        rows << r.title + u"|"_s + r.fileName;
    return rows;
}

// The boxes and questions shown, without the file and input dialogs.
QStringList Said(const ScriptedMsg& msg)
{
    QStringList texts;
    for (const ScriptedMsg::Shown& s : msg.shown())
        if (s.kind == u"info"_s || s.kind == u"okcancel"_s || s.kind == u"yesno"_s)
            texts << s.text;
    return texts;
}

} // namespace

class TestWaybill : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;

    // Opens the dialog for a customer, presses 确定 and returns the memos of the waybill previewed
    // (empty when nothing was previewed).
    QHash<QString, QString> print(TForm_PrintPackageBill& d, QString* loadedFile = nullptr)
    {
        QHash<QString, QString> memos;
        OnNextModal([&](QWidget* preview) {
            auto* holder = d.findChild<TForm_PackageBill*>();
            QVERIFY(holder);
            QVERIFY(QTest::qWaitFor([&] { return holder->frReport1.isPrepared(); }));
            memos = MemoTexts(holder->frReport1);
            if (loadedFile)
                *loadedFile = QFileInfo(holder->frReport1.fileName()).fileName();
            static_cast<QDialog*>(preview)->reject();
        });
        Child<QPushButton>(&d, "BitBtn1")->click();
        if (memos.isEmpty())
            ResetModalDriver();
        return memos;
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        printfixture::Fill(dir->db());
        // The template window's writes act for the operator logged in.
        SetCurrentSession(Session { u"admin"_s, AllRights });
        dir->db().exec(u"UPDATE 基本信息 SET 姓名='店主', 固定电话='0571-1234567', 地址='杭州市文一路1号', "
                       "邮编='310012', 当前快递单='通用快递单'"_s);
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        SetCurrentSession({});
        msg.reset();
        dir.reset();
    }

    void postcodeBoxes_data()
    {
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QStringList>("boxes"); // empty: refused
        QTest::newRow("six digits") << u"100080"_s << QStringList { u"1"_s, u"0"_s, u"0"_s, u"0"_s, u"8"_s, u"0"_s };
        QTest::newRow("five digits") << u"10008"_s << QStringList {};
        QTest::newRow("seven digits") << u"1000801"_s << QStringList {};
        QTest::newRow("empty") << QString() << QStringList {};
        QTest::newRow("letters") << u"abcdef"_s << QStringList { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s };
        // Six characters are six boxes even though their GBK text is twelve bytes long.
        QTest::newRow("chinese") << u"北京海淀中关"_s
                                 << QStringList { u"北"_s, u"京"_s, u"海"_s, u"淀"_s, u"中"_s, u"关"_s };
        QTest::newRow("three chinese") << u"北京市"_s << QStringList {};
        // A character outside the basic plane is one box, never two halves.
        QTest::newRow("astral") << u"12345𠀀"_s << QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"𠀀"_s };
    }

    void postcodeBoxes()
    {
        QFETCH(QString, postcode);
        QFETCH(QStringList, boxes);
        QCOMPARE(waybill::PostcodeBoxes(postcode).value_or(QStringList {}), boxes);
    }

    void dialogFillsBothSidesAndPrints()
    {
        TForm_PrintPackageBill d;
        d.CustomerNetName = u"alice"_s;
        d.show();
        QCOMPARE(d.windowTitle(), u"打印发件单"_s);
        QVERIFY(msg->shown().isEmpty());
        QCOMPARE(d.receiver(), (waybill::Party { u"张三"_s, u"13800000001"_s, u"北京市海淀区中关村大街1号"_s, u"100080"_s }));
        QCOMPARE(d.sender(), (waybill::Party { u"店主"_s, u"0571-1234567"_s, u"杭州市文一路1号"_s, u"310012"_s }));
        auto* box = Child<QComboBox>(&d, "suiComboBox1");
        QCOMPARE(box->currentText(), u"通用快递单"_s);
        QCOMPARE(box->count(), 2);
        QVERIFY(Child<QLineEdit>(&d, "Edit9")->hasFocus() || !d.isActiveWindow());

        Child<QLineEdit>(&d, "Edit9")->setText(u"  茶叶两盒 "_s);
        Child<QLineEdit>(&d, "Edit10")->setText(u"200"_s);
        Child<QLineEdit>(&d, "Edit8")->setText(u"31001"_s); // the sender's postcode one digit short
        Child<QLineEdit>(&d, "Edit1")->setText(u" 张三丰 "_s);
        const auto memos = print(d);
        QCOMPARE(msg->infoTexts(), QStringList { u"邮编无效！"_s });
        QCOMPARE(memos.value(u"Memo_Rcv_name"_s), u"张三丰"_s);
        QCOMPARE(memos.value(u"Memo_nzw"_s), u"茶叶两盒"_s);
        QCOMPARE(memos.value(u"Memo_price"_s), u"200"_s);
        QCOMPARE(memos.value(u"Memo_Snd_adr"_s), u"杭州市文一路1号"_s);
        QString zips, sndZips;
        for (int i = 1; i <= 6; ++i) {
            zips += memos.value(u"Memo_Rcv_zip%1"_s.arg(i)) + u'|';
            sndZips += memos.value(u"Memo_Snd_zip%1"_s.arg(i)) + u'|';
        }
        QCOMPARE(zips, u"1|0|0|0|8|0|"_s);
        QCOMPARE(sndZips, u"||||||"_s);
        // Nothing typed goes back to the customer or the settings.
        QCOMPARE(dir->db().scalar(u"SELECT 姓名 FROM 客户 WHERE 网名='alice'"_s).toString(), u"张三"_s);
        QCOMPARE(dir->db().scalar(u"SELECT 邮编 FROM 基本信息"_s).toString(), u"310012"_s);
    }

    void consigneeNamesTheReceiver()
    {
        TForm_PrintPackageBill d;
        d.CustomerNetName = u"alice"_s;
        d.Receiver = u"李小龙"_s;
        d.show();
        QCOMPARE(d.receiver().name, u"李小龙"_s);
        QCOMPARE(d.receiver().address, u"北京市海淀区中关村大街1号"_s);
    }

    void deletedCustomerStillFillsTheSender()
    {
        TForm_PrintPackageBill d;
        d.CustomerNetName = u"ghost"_s;
        d.show();
        QCOMPARE(msg->infoTexts(), QStringList { u"获取客户信息失败！"_s });
        QCOMPARE(d.receiver(), waybill::Party {});
        QCOMPARE(d.sender().name, u"店主"_s);
        QCOMPARE(Child<QComboBox>(&d, "suiComboBox1")->currentText(), u"通用快递单"_s);
    }

    void templateChoice()
    {
        // Two templates under one title: the first by NO decides; the second names a file that is
        // not there, so printing it would fail.
        waybill::AddTemplate(dir->ref(), CurrentSession(), u"通用快递单"_s, u"missing.frf"_s);
        TForm_PrintPackageBill d;
        d.CustomerNetName = u"alice"_s;
        d.show();
        QString file;
        QVERIFY(!print(d, &file).isEmpty());
        QCOMPARE(file, u"waybill_general.frf"_s);

        // Choosing from the list remembers the choice; an emptied box prints nothing and keeps it.
        auto* box = Child<QComboBox>(&d, "suiComboBox1");
        box->setCurrentIndex(1);
        Q_EMIT box->activated(1);
        QCOMPARE(CurrentTemplateSetting(dir->db()), u"空白快递单"_s);
        msg->clear();
        box->setEditText(u"  "_s);
        Q_EMIT box->lineEdit()->editingFinished();
        QVERIFY(print(d).isEmpty());
        QCOMPARE(msg->infoTexts(), QStringList { u"该模板不存在"_s });
        QCOMPARE(CurrentTemplateSetting(dir->db()), u"空白快递单"_s);

        // A title no row has, and a row whose file is gone.
        for (const QString& title : { u"不存在的模板"_s, u"空白快递单"_s }) {
            QFile::remove(AppPath(u"report/waybill_blank.frf"_s));
            msg->clear();
            box->setEditText(title);
            QVERIFY(print(d).isEmpty());
            QCOMPARE(msg->infoTexts(), QStringList { u"该模板不存在"_s });
        }
    }

    // The waybill of a generated trade printed onto the general template, kept as a PDF to look at.
    void waybillPdf()
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("QUORVEL_SCREENSHOTS is not set");
        TForm_PackageBill holder;
        const auto receiver = waybill::ReadReceiver(dir->db(), u"alice"_s);
        QVERIFY(receiver);
        report::Report& r = holder.PrepareDocument(1,
            { u"waybill_general.frf"_s, std::nullopt, std::nullopt,
                waybill::WaybillMemos(waybill::ReadSender(dir->db()).sender, *receiver, u"普洱茶两饼"_s, u"300"_s) });
        r.prepare();
        QVERIFY(r.missingObjects().isEmpty());
        report::ExportPages(r.pages(), report::ExportFormat::Pdf, folder + u"/waybill.pdf"_s);
        QVERIFY(QFile::exists(folder + u"/waybill.pdf"_s));
    }

    // The shipped waybill templates carry every memo the dialog fills, and a new one starts from them.
    void defaultTemplatesCarryEveryMemo()
    {
        QCOMPARE(Rows(dir->ref()),
            (QStringList { u"通用快递单|waybill_general.frf"_s, u"空白快递单|waybill_blank.frf"_s }));
        QList<report::ReportTemplate> templates { waybill::BlankWaybillTemplate() };
        for (const QString& file : { u"waybill_general.frf"_s, u"waybill_blank.frf"_s })
            templates << report::LoadTemplate(ReportFilePath(file));
        for (const report::ReportTemplate& t : templates) {
            QCOMPARE(t.page.paperSize(), QSizeF(230, 127));
            for (const QString& name : waybill::MemoNames())
                QVERIFY2(t.findObject(name), qPrintable(name));
        }
    }

    void templateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << u"顺丰速运"_s << true;
        QTest::newRow("file") << u"ems.frf"_s << true;
        QTest::newRow("parent") << u"../x"_s << false;
        QTest::newRow("dots") << u"a..b"_s << false;
        QTest::newRow("slash") << u"a/b"_s << false;
        QTest::newRow("backslash") << u"a\\b"_s << false;
        QTest::newRow("colon") << u"c:x"_s << false;
        QTest::newRow("star") << u"a*"_s << false;
        QTest::newRow("control") << u"a\tb"_s << false;
        QTest::newRow("blank") << u"  "_s << false;
    }

    void templateNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(waybill::IsSafeName(name), safe);
    }

    void importRules()
    {
        TForm_PrintTemplate w;
        w.show();
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(w.windowTitle(), u"邮单模板"_s);
        QCOMPARE(grid->model()->rowCount(), 2);
        const QStringList before = Rows(dir->ref());

        // A title that leaves the report folder is refused before any file is chosen.
        msg->answerText(u"../x"_s);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(msg->infoTexts(), QStringList { waybill::UnsafeNameText(u"../x"_s) });
        QCOMPARE(Rows(dir->ref()), before);

        // A file that is not one of our templates: named, nothing copied or added.
        QTemporaryDir outside;
        const QString foreign = outside.filePath(u"old.frf"_s);
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x17\x00FR2 binary report");
        f.close();
        msg->clear();
        msg->answerText(u"旧模板"_s).answerText(foreign);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(msg->infoTexts().size(), 1);
        QVERIFY(msg->infoTexts().first().contains(u"不是本系统的报表模板文件"_s));
        QVERIFY(!QFile::exists(AppPath(u"report/old.frf"_s)));
        QCOMPARE(Rows(dir->ref()), before);

        // One of ours beyond the limits (200 000 objects): refused with the reason, nothing copied.
        const QString huge = outside.filePath(u"huge.frf"_s);
        QFile h(huge);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write("{\"format\":\"quorvel-report\",\"version\":1,\"page\":{},\"bands\":[{\"kind\":\"title\","
                "\"objects\":[{}"
            + QByteArray(",{}").repeated(199999) + "]}]}");
        h.close();
        msg->clear();
        msg->answerText(u"巨大"_s).answerText(huge);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(msg->infoTexts(),
            QStringList {
                u"报表模板文件 %1 超出限制：一个模板最多2000个对象。"_s.arg(QDir::toNativeSeparators(huge)) });
        QVERIFY(!QFile::exists(AppPath(u"report/huge.frf"_s)));
        QCOMPARE(Rows(dir->ref()), before);

        // The same file twice under two titles: one file, two rows; the second asks to overwrite.
        const QString source = outside.filePath(u"sf.frf"_s);
        QVERIFY(QFile::copy(AppPath(u"report/waybill_blank.frf"_s), source));
        msg->clear();
        msg->answerText(u"顺丰"_s).answerText(source);
        Child<QPushButton>(&w, "suiButton1")->click();
        msg->answerText(u"顺丰速运"_s).answerText(source).answer(true);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(Said(*msg), (QStringList { u"导入成功！"_s, u"您的模板库中存在一个同名文件，将被覆盖，继续吗？"_s, u"导入成功！"_s }));
        QCOMPARE(Rows(dir->ref()), (before + QStringList { u"顺丰|sf.frf"_s, u"顺丰速运|sf.frf"_s }));
        QCOMPARE(grid->model()->rowCount(), 4);
        QVERIFY(QFile::exists(AppPath(u"report/sf.frf"_s)));

        // Cancelling the overwrite question changes nothing.
        msg->clear();
        msg->answerText(u"第三次"_s).answerText(source).answer(false);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(Rows(dir->ref()).size(), 4);

        // A file chosen from the report folder itself is not copied onto itself and asks nothing.
        msg->clear();
        msg->answerText(u"空白2"_s).answerText(AppPath(u"report/waybill_blank.frf"_s));
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(Said(*msg), QStringList { u"导入成功！"_s });
        QCOMPARE(Rows(dir->ref()).last(), u"空白2|waybill_blank.frf"_s);
        QVERIFY(report::LoadTemplate(AppPath(u"report/waybill_blank.frf"_s)).findObject(u"Memo_nzw"_s));
    }

    // Without the right to edit templates no service of the library writes anything, whichever
    // window calls it; the same operator with the right may.
    void libraryWritesNeedTheTemplateRight()
    {
        const Session clerk { u"店员"_s, AllRights & ~rights::EditTemplates };
        const Session editor { u"美工"_s, rights::EditTemplates };
        QTemporaryDir outside;
        const QString source = outside.filePath(u"sf.frf"_s);
        QVERIFY(QFile::copy(AppPath(u"report/waybill_blank.frf"_s), source));
        const QString general = AppPath(u"report/waybill_general.frf"_s);
        const QByteArray generalBytes = [&] {
            QFile f(general);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!generalBytes.isEmpty());
        const QStringList before = Rows(dir->ref());
        const QStringList files = QDir(AppPath(u"report"_s)).entryList(QDir::Files);
        const qint64 first = waybill::TemplateRows(dir->ref()).first().no;

        QVERIFY_THROWS_EXCEPTION(RightDenied, waybill::AddTemplate(dir->ref(), clerk, u"顺丰"_s, u"sf.frf"_s));
        QVERIFY_THROWS_EXCEPTION(
            RightDenied, waybill::UpdateTemplate(dir->ref(), clerk, first, u"中通"_s, u"sf.frf"_s));
        QVERIFY_THROWS_EXCEPTION(RightDenied, waybill::DeleteTemplate(dir->ref(), clerk, first));
        QVERIFY_THROWS_EXCEPTION(RightDenied, waybill::ImportTemplate(dir->ref(), clerk, u"顺丰"_s, source));
        QVERIFY_THROWS_EXCEPTION(
            RightDenied, waybill::CreateTemplate(dir->ref(), clerk, u"通用"_s, u"waybill_general.frf"_s));
        QCOMPARE(Rows(dir->ref()), before);
        QCOMPARE(QDir(AppPath(u"report"_s)).entryList(QDir::Files), files);
        QFile f(general);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), generalBytes);
        f.close();

        // The window says why and keeps its list.
        SetCurrentSession(clerk);
        TForm_PrintTemplate w;
        w.show();
        msg->answer(true);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"您没有此项操作权限！"_s });
        QCOMPARE(Child<QTableView>(&w, "DBGrid1")->model()->rowCount(), 2);
        QCOMPARE(Rows(dir->ref()), before);

        const qint64 added = waybill::ImportTemplate(dir->ref(), editor, u"顺丰"_s, source);
        waybill::UpdateTemplate(dir->ref(), editor, added, u"顺丰速运"_s, u"sf.frf"_s);
        waybill::DeleteTemplate(dir->ref(), editor, first);
        QCOMPARE(Rows(dir->ref()), (QStringList { u"空白快递单|waybill_blank.frf"_s, u"顺丰速运|sf.frf"_s }));
    }

    void editRenameAndDelete()
    {
        TForm_PrintTemplate w;
        w.show();
        auto* grid = Child<QTableView>(&w, "DBGrid1");

        // A title typed into the box is saved when another row is chosen.
        Child<QLineEdit>(&w, "suiDBEdit1")->setText(u"中通"_s);
        grid->selectRow(1);
        QCOMPARE(Rows(dir->ref()).first(), u"中通|waybill_general.frf"_s);
        // A file name that leaves the report folder is refused and the row stays as it was.
        Child<QLineEdit>(&w, "suiDBEdit2")->setText(u"../../config.ini"_s);
        grid->selectRow(0);
        QCOMPARE(msg->infoTexts(), QStringList { waybill::UnsafeNameText(u"../../config.ini"_s) });
        QCOMPARE(Rows(dir->ref()).last(), u"空白快递单|waybill_blank.frf"_s);
        Child<QLineEdit>(&w, "suiDBEdit2")->setText(u"waybill_blank.frf"_s);

        // 编辑 opens the designer on the row's file, or says it is missing.
        QString opened;
        OnNextModal([&](QWidget* d) {
            opened = qobject_cast<TForm_reportDesigner*>(d)->document().path();
            static_cast<QDialog*>(d)->reject();
        });
        Child<QPushButton>(&w, "suiButton2")->click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(QFileInfo(opened).fileName(), u"waybill_blank.frf"_s);
        QFile::remove(AppPath(u"report/waybill_blank.frf"_s));
        msg->clear();
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"模板文件不存在！"_s });

        // Deleting the template the waybill dialog remembers leaves the setting and the file.
        dir->db().exec(u"UPDATE 基本信息 SET 当前快递单='中通'"_s);
        grid->selectRow(0);
        msg->clear();
        msg->answer(false);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(Rows(dir->ref()).size(), 2);
        msg->answer(true);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(Said(*msg), (QStringList { u"确定删除吗？"_s, u"确定删除吗？"_s }));
        QCOMPARE(Rows(dir->ref()), QStringList { u"空白快递单|waybill_blank.frf"_s });
        QCOMPARE(CurrentTemplateSetting(dir->db()), u"中通"_s);
        QVERIFY(QFile::exists(AppPath(u"report/waybill_general.frf"_s)));

        // On an empty list 编辑 and 删除 do nothing.
        msg->answer(true);
        Child<QPushButton>(&w, "suiButton3")->click();
        msg->clear();
        Child<QPushButton>(&w, "suiButton2")->click();
        Child<QPushButton>(&w, "suiButton3")->click();
        QVERIFY(Said(*msg).isEmpty());
        QVERIFY(Rows(dir->ref()).isEmpty());

    }

    void newTemplateStartsFromTheBlankWaybill()
    {
        TForm_PrintTemplate w;
        w.show();
        QString opened;
        int memos = 0;
        OnNextModal([&](QWidget* d) {
            auto* designer = qobject_cast<TForm_reportDesigner*>(d);
            opened = designer->document().path();
            for (const QString& name : waybill::MemoNames())
                memos += designer->document().templ().findObject(name) ? 1 : 0;
            designer->reject();
        });
        msg->answerText(u"韵达"_s);
        Child<QPushButton>(&w, "ButtonNew")->click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(opened, AppPath(u"report/韵达.frf"_s));
        QCOMPARE(memos, waybill::MemoNames().size());
        QCOMPARE(Rows(dir->ref()).last(), u"韵达|韵达.frf"_s);
        QCOMPARE(Child<QTableView>(&w, "DBGrid1")->model()->rowCount(), 3);
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("QUORVEL_SCREENSHOTS is not set");
        TForm_PrintPackageBill d;
        d.CustomerNetName = u"alice"_s;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.grab().save(folder + u"/waybill-dialog.png"_s));
        TForm_PrintTemplate w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(folder + u"/waybill-templates.png"_s));
    }
};

QUORVEL_TEST(waybill, TestWaybill)
#include "tst_waybill.moc"
