// The import and upgrade windows: the order of the first step's checks, a mapped import through the
// window, and the upgrade word, "不再提示" and Cancel of the take-over dialogs.

#include "TestRegistry.h"
#include "ImportFixtures.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"

#include "admin/ShellService.h"
#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/Registry.h"
#include "common/Session.h"
#include "import/DataImportUi.h"
#include "import/OldVersionMigration.h"
#include "import/TForm_InputGoods.h"
#include "import/TForm_dataInput.h"
#include "import/TForm_detect_old.h"
#include "import/TForm_inputdata_customer.h"
#include "import/TForm_upgrade.h"
#include "import/TakeOverUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first row holds the column names and the other two are goods, so an import of this sheet can
// yield at most 2 records. The tests below depend on these values: eight names fill the column
// boxes, and 25.5 and 30.0 come back from the database in another unit. The last note is an empty
// text, to cover a row with a gap.
const QList<QVariantList> Sample{
    {u"编号"_s, u"名称"_s, u"类别"_s, u"单位"_s, u"零售价"_s, u"进货价"_s, u"库存"_s, u"备注"_s},
    {u"G-01"_s, u"绿茶"_s, u"茶叶"_s, u"盒"_s, 38.0, 25.5, 40.0, u"明前"_s},
    {u"G-02"_s, u"红茶"_s, u"茶叶"_s, u"盒"_s, 45.0, 30.0, 12.0, QString()},
};

// Does nothing unless the environment variable is set; its value is the folder for the pictures,
// which must exist because saving does not create it. A QVERIFY that fails here marks the test as
// failed but returns from this helper alone, so the calling test runs on.
void shot(QWidget& w, const QString& name)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
        return;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u'/' + name + u".png"_s));
}

} // namespace

// Every test builds its own shop and session and lets ScriptedMsg stand in for the operator.
// Message texts are mostly compared as whole lists, so a message too many, one missing or a
// changed order fails the test. That is why msg.clear() comes before a new group of steps.
class TestImportWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetModalDriver(); }

    // The same button is pressed four times with one more thing put right before each press, so
    // each refusal shows which check comes next.
    void firstStepChecks()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(u"货品.xlsx"_s);
        QVERIFY(importtest::WriteXlsx(xlsx, {{u"货品"_s, Sample}, {u"其他"_s, {}}}));

        TForm_dataInput d;
        auto* path = Child<QLineEdit>(&d, "suiEdit1");
        auto* sheets = Child<QComboBox>(&d, "suiComboBox1");
        Child<QPushButton>(&d, "suiButton1")->click();
        path->setText(xlsx);
        // setText does not emit editingFinished, so the test emits it in the user's place; without
        // it the sheet box would stay empty.
        Q_EMIT path->editingFinished(); // leaving the box lists the sheets
        QCOMPARE(sheets->count(), 2);
        Child<QPushButton>(&d, "suiButton1")->click(); // the kind is checked before the sheet
        Child<QRadioButton>(&d, "suiRadioButton1")->setChecked(true);
        Child<QPushButton>(&d, "suiButton1")->click();
        // One text per refused press: no path, then a path but no kind, then a kind but no sheet.
        // The third also shows that listing the sheets leaves none of them chosen.
        QCOMPARE(msg.infoTexts(), (QStringList{u"您要导入的数据不存在！"_s, u"请选择要导入的数据类型！"_s,
                                               u"请选择数据表(Sheet)!"_s}));
        // A refused press must not store the kind, although the radio button was already set.
        QCOMPARE(d.ImportKind, u"0"_s);
        sheets->setCurrentIndex(0);
        Child<QPushButton>(&d, "suiButton1")->click();
        QCOMPARE(d.ImportKind, u"1"_s);
        QCOMPARE(d.SheetName, u"货品"_s);
        QCOMPARE(d.ExcelConnStr, xlsx);

        // An operator without every right gets no dialog.
        SetCurrentSession({u"clerk"_s, rights::OrderEntry});
        msg.clear();
        OpenDataImport(nullptr);
        QCOMPARE(msg.infoTexts(), QStringList{u"您没有此项操作权限！"_s});
        QVERIFY(AllModalsHandled());
    }

    void goodsImportThroughTheWindow()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(u"货品.xlsx"_s);
        QVERIFY(importtest::WriteXlsx(xlsx, {{u"货品"_s, Sample}}));

        TForm_InputGoods w;
        w.ExcelConnStr = xlsx;
        w.SheetName = u"货品"_s;
        // Called directly because the window is never shown before this point. It reads the sheet,
        // so the path and sheet name have to be set first.
        w.FormShow();
        auto* code = Child<QComboBox>(&w, "ComboBox1");
        QCOMPARE(code->count(), 8);
        Child<QPushButton>(&w, "suiButton1")->click();
        // No column is chosen for the code yet, so this press is refused. value(0) gives an empty
        // text when there was no message, which fails the comparison rather than reading past the
        // list's end.
        QCOMPARE(msg.infoTexts().value(0), u"“商品编号”为必填写项目,如果没有,请选择“系统自动生成”！"_s);
        // Columns are mapped by their header text. Six of the eight are mapped; 类别 and 单位 are left
        // out, and the import must still succeed.
        code->setCurrentText(u"编号"_s);
        Child<QComboBox>(&w, "ComboBox3")->setCurrentText(u"名称"_s);
        Child<QComboBox>(&w, "ComboBox6")->setCurrentText(u"零售价"_s);
        Child<QComboBox>(&w, "ComboBox7")->setCurrentText(u"进货价"_s);
        Child<QComboBox>(&w, "ComboBox10")->setCurrentText(u"库存"_s);
        Child<QComboBox>(&w, "ComboBox13")->setCurrentText(u"备注"_s);
        shot(w, u"goodsimport"_s);
        msg.clear();
        Child<QPushButton>(&w, "suiButton1")->click();
        Child<QPushButton>(&w, "suiButton1")->click(); // the rows are used up
        QCOMPARE(msg.infoTexts(), (QStringList{u"成功导入：2条记录！"_s, u"成功导入：0条记录！"_s}));
        // Quantities are stored as they stand, prices in ten-thousandths: 25.5 becomes 255000 and
        // 30.0 becomes 300000, while 40 stays 40.
        QCOMPARE(shop.db().scalar(u"SELECT group_concat(商品编号 || ':' || 库存 || ':' || 进货单价) FROM 库存"_s).toString(),
                 u"G-01:40:255000,G-02:12:300000"_s);
        // The sheet has no 助记码 column; the import derives it from the pinyin initials of the name,
        // so 绿茶 gives LC.
        QCOMPARE(shop.db().scalar(u"SELECT group_concat(商品名称 || 助记码) FROM 商品目录"_s).toString(),
                 u"绿茶LC,红茶HC"_s);
    }

    void detectionQuestion()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        MemoryRegistry registry;
        QTemporaryDir old;
        // These two values make an earlier version look installed. The program named by the path
        // is never created, and its folder holds no data file, which the last step of this test
        // relies on.
        registry.writeString(RegistryKeyPreviousVersion, u"Ver"_s, u"1.6"_s);
        registry.writeString(RegistryKeyPreviousVersion, u"Path"_s, old.filePath(u"q16.exe"_s));

        // The word in capitals or with a blank is refused; Cancel with 不再提示 stops the question.
        OnNextModal([](QWidget* d) {
            auto* edit = Child<QLineEdit>(d, "suiEdit1");
            for (const QString& wrong : {u"PELVIM"_s, u" pelvim"_s}) {
                edit->setText(wrong);
                Child<QPushButton>(d, "BitBtn1")->click();
                // A wrong word must leave the dialog open, or the next word and the Cancel below
                // would have nothing to act on.
                QVERIFY(d->isVisible());
            }
            Child<QCheckBox>(d, "suiCheckBox1")->setChecked(true);
            Child<QPushButton>(d, "BitBtn2")->click();
        });
        // The handler above has to be set beforehand, since this call returns only once the dialog
        // is closed. The check after it proves that the dialog did appear.
        OfferOldVersionTakeOver(nullptr);
        QVERIFY(AllModalsHandled());
        QCOMPARE(msg.infoTexts(), (QStringList{u"升级密码错误，请重新输入！"_s, u"升级密码错误，请重新输入！"_s}));
        // The same setting is true after a successful upgrade, so declining for good and having
        // upgraded both end the question.
        QVERIFY(ReadStartSettings(shop.db()).upgrade);

        // The menu compares the word the same way.
        msg.clear();
        msg.answerText(u"PELVIM"_s);
        OpenOldVersionUpgrade(nullptr);
        QCOMPARE(msg.infoTexts(), QStringList{u"密码有误，升级失败！"_s});
        // The right word, but no old data file: the operator may choose one; none chosen.
        msg.clear();
        // Answers are used in the order given: first the word, then the file choice, where an
        // empty text means that nothing was chosen.
        msg.answerText(u"pelvim"_s).answerText(QString());
        OpenOldVersionUpgrade(nullptr);
        QCOMPARE(msg.infoTexts(), QStringList{u"没有监测到旧版本的数据！"_s});
    }

    void upgradeDialog()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QTemporaryDir old;
        // Only the paths are fixed here. Neither file exists until the good run further down,
        // which is what makes the failing run fail.
        const import::OldInstall files{old.filePath(u"db.mdb"_s), old.filePath(u"config.ini"_s)};
        const auto before = shop.snapshot();
        {
            TForm_upgrade cancelled(files, false);
            Child<QPushButton>(&cancelled, "BitBtn2")->click();
        }
        QCOMPARE(shop.diff(before), QStringList());

        // The old file cannot be read: the failure message with the reason under it, the reason in the
        // log, Cancel enabled again, nothing written.
        TForm_upgrade failing(files, false);
        Child<QPushButton>(&failing, "BitBtn1")->click();
        const QString reason = u"无法读取旧版本的数据文件：%1"_s.arg(QDir::toNativeSeparators(files.dataFile));
        QCOMPARE(msg.infoTexts(), QStringList{u"升级过程发生异常,升级失败,请联系我们!\n"_s + reason});
        QFile log(AppDir + u"/upgrade.log"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Only the end of the log is compared, as the line starts with text that this test does
        // not fix.
        QVERIFY2(QString::fromUtf8(log.readAll()).endsWith(u" 升级失败："_s + reason + u'\n'), qPrintable(log.fileName()));
        // After a failure this window cannot start again; another try needs a new one, as below.
        QVERIFY(!Child<QPushButton>(&failing, "BitBtn1")->isEnabled());
        QVERIFY(Child<QPushButton>(&failing, "BitBtn2")->isEnabled());
        QCOMPARE(shop.diff(before), QStringList());
        QVERIFY(!ReadStartSettings(shop.db()).upgrade);
        shot(failing, u"upgrade"_s);

        // A good old file: a backup first, the data taken over, the remembered login name carried over,
        // a date that could not be read named in the log.
        importtest::WriteStandIn(files.dataFile, {{u"客户"_s, {{{u"网名"_s, u"old1"_s}}}},
                                                  {u"交易"_s, {{{u"交易编号"_s, u"JY-1"_s}, {u"发货时间"_s, import::UnreadableDate}}}}});
        QFile oldConfig(files.configFile);
        QVERIFY(oldConfig.open(QIODevice::WriteOnly));
        oldConfig.write("[Other]\r\nuser=店主\r\n");
        oldConfig.close();
        msg.clear();
        TForm_upgrade good(files, false);
        good.OpenOldDatabase = import::OpenSqliteOldDatabase;
        Child<QPushButton>(&good, "BitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"数据升级完毕，请先退出系统再进入"_s});
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 客户 WHERE 网名='old1'"_s).toInt(), 1);
        // The log is written anew beside itself: read it again by its name.
        log.close();
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log names the table, the row counted from 1 and the row's key, so that the operator
        // can find the record. The bad date does not stop the upgrade.
        QVERIFY(QString::fromUtf8(log.readAll()).endsWith(u" 交易第1行（交易编号=JY-1）：“发货时间”的日期无法读出，按空日期升级\n"_s));
        QVERIFY(ReadStartSettings(shop.db()).upgrade);
        // Exactly one backup is expected, although the upgrade was also started in the failing
        // window.
        QCOMPARE(QDir(AppDir).entryList({u"升级前备份_*.bak"_s}).size(), 1);
        IniFile config(AppDir + u"/config.ini"_s);
        QVERIFY(config.load());
        QCOMPARE(config.value(u"Other"_s, u"user"_s), u"店主"_s);

        // A second run asks first; No leaves everything as it was.
        const auto done = shop.snapshot();
        // The No is queued before the press, because the question is asked while the click is
        // being handled.
        msg.answer(false);
        TForm_upgrade again(files, false);
        again.OpenOldDatabase = import::OpenSqliteOldDatabase;
        Child<QPushButton>(&again, "BitBtn1")->click();
        QCOMPARE(shop.diff(done), QStringList());
        // Declining leaves the button usable, unlike a failed run, which keeps it disabled.
        QVERIFY(Child<QPushButton>(&again, "BitBtn1")->isEnabled());
    }
};

QUORVEL_TEST(importwindows, TestImportWindows)
#include "tst_importwindows.moc"
