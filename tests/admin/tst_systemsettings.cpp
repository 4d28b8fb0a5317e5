// The settings dialog: the checks of its number fields, the backup folder's rules and its single
// write, the missing settings row, "设置成功!" with the dialog open, 取消 writing nothing, the right.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/SystemSettings.h"
#include "admin/TForm_memolist.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Gbk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const Session Boss{u"老板"_s, AllRights, nullptr};

// The chosen columns of every settings row as one text: values joined with |, rows with a line
// break, and an empty text when there is no row. The columns go into the SQL as they stand, so *
// and count(*) work too. NULL and an empty text look the same here.
QString SettingsRow(Db& db, const QString& columns)
{
    QSqlQuery q = db.exec(u"SELECT "_s + columns + u" FROM 基本信息"_s);
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(u'|');
    }
    return rows.join(u'\n');
}

} // namespace

// The rules are tested on SaveSystemSettings and BackupFolderOf directly, the behaviour around
// them through TForm_memolist. Each test has its own TestAppDir and compares what SettingsRow
// reads from the database, not only what the dialog shows.
class TestSystemSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetCurrentSession(Boss); }
    // This also runs after a failed test, so neither the session nor a scripted answer reaches the
    // next one.
    void cleanup()
    {
        SetCurrentSession({});
        ResetModalDriver();
    }

    void checks_data()
    {
        QTest::addColumn<int>("warn");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<qint64>("amount"); // ten-thousandths
        QTest::addColumn<bool>("points");
        QTest::addColumn<QString>("field"); // empty: accepted
        QTest::newRow("all zero, points off") << 0 << 0 << 0 << qint64(0) << false << QString();
        QTest::newRow("from equals to") << 3 << 7 << 7 << qint64(10000) << true << QString();
        QTest::newRow("warn below 0") << -1 << 0 << 0 << qint64(0) << false << u"警告天"_s;
        QTest::newRow("from below 0") << 0 << -1 << 5 << qint64(0) << false << u"回访起始天"_s;
        // With from at 0 and to at -1 the order rule is broken as well. The expected field is the
        // end day, so the check for negative values must come before the comparison of the two.
        QTest::newRow("to below 0") << 0 << 0 << -1 << qint64(0) << false << u"回访截止天"_s;
        // Both days are valid alone, but 8 lies after 7. The start day is the field that gets the
        // blame.
        QTest::newRow("from after to") << 0 << 8 << 7 << qint64(0) << false << u"回访起始天"_s;
        // An amount of 0 is refused only while points are switched on; the next row has the same
        // amount with points off and is accepted.
        QTest::newRow("points on, amount 0") << 0 << 0 << 0 << qint64(0) << true << u"购物金额"_s;
        QTest::newRow("points off, amount 0") << 0 << 0 << 0 << qint64(0) << false << QString();
        // The raw value 1 is 0.0001 yuan, the least above 0, so the limit is "more than 0" and not
        // some larger minimum.
        QTest::newRow("points on, smallest amount") << 0 << 0 << 0 << qint64(1) << true << QString();
    }

    void checks()
    {
        QFETCH(int, warn);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(qint64, amount);
        QFETCH(bool, points);
        QFETCH(QString, field);
        TestAppDir dir;
        // The settings start from the stored ones, so every field that is not under test keeps a
        // value the database already holds.
        admin::SystemSettings s = admin::LoadSystemSettings(dir.db());
        s.warnDays = warn;
        s.visitFrom = from;
        s.visitTo = to;
        s.pointsAmount = Money::fromRaw(amount);
        s.pointsOn = points;
        // The whole row is kept, as a refused save must leave every column alone and not just the
        // five tested ones.
        const QString before = SettingsRow(dir.db(), u"*"_s);
        try {
            admin::SaveSystemSettings(dir.db(), Boss, s);
            // This is reached only when the save did not throw, so a row that names a field fails
            // here.
            QVERIFY2(field.isEmpty(), "accepted");
            // The amount is stored as its raw number and the switch as 1 or 0: "from equals to"
            // must read back as 3|7|7|10000|1.
            QCOMPARE(SettingsRow(dir.db(), u"警告天, 回访起始天, 回访截止天, 购物金额, 开启积分功能"_s),
                     u"%1|%2|%3|%4|%5"_s.arg(warn).arg(from).arg(to).arg(amount).arg(points ? 1 : 0));
        } catch (const admin::SettingsInvalid& e) {
            QCOMPARE(e.field, field);
            QVERIFY(!e.message().isEmpty());
            QCOMPARE(SettingsRow(dir.db(), u"*"_s), before);
        }
    }

    void backupFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result"); // the folder, or the message
        // The limit counts GBK bytes, not characters. A Chinese character takes two, so these 81
        // characters already fill all 160 bytes.
        const QString folder160 = u"/"_s + QString(79, u'备') + u"a"_s;           // 1 + 158 + 1 = 160 bytes
        const QString folder161 = u"/"_s + QString(79, u'备') + u"ab"_s;          // 161 bytes
        // The part after the last slash is dropped first and the blanks are trimmed afterwards;
        // otherwise the blank before /MyBAK would stay at the end of the folder.
        QTest::newRow("folder part, blanks trimmed") << u" /home/shop/备份 /MyBAK"_s << u"/home/shop/备份"_s;
        QTest::newRow("160 bytes") << folder160 + u"/MyBAK"_s << folder160;
        QTest::newRow("161 bytes") << folder161 + u"/MyBAK"_s << u"路径太深，请重新选择"_s;
        QTest::newRow("no folder") << u"MyBAK"_s << u"路径不能为空，请重新选择"_s;
        // The folder part is three blanks, which trim to nothing, so the message is the same as
        // for a name without any folder.
        QTest::newRow("only blanks") << u"   /MyBAK"_s << u"路径不能为空，请重新选择"_s;
    }

    void backupFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        // A result that starts with a slash is a folder and not a message. This checks the test
        // data itself against the real limit, should that constant change.
        if (result.startsWith(u'/'))
            QCOMPARE(GbkByteLength(result) <= admin::MaxBackupPathBytes, true);
        // One column serves both outcomes, since a message never equals a folder. A path accepted
        // by mistake fails in the try, one refused by mistake in the catch.
        try {
            QCOMPARE(admin::BackupFolderOf(chosen), result);
        } catch (const AppError& e) {
            QCOMPARE(e.message(), result);
        }
    }

    // The folder button writes the folder alone; the other edits keep their unsaved values.
    void folderButtonWritesOnlyTheFolder()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        TForm_memolist w;
        Child<QLineEdit>(&w, "suiDBEdit2")->setText(u"未保存的名字"_s);
        Child<QSpinBox>(&w, "suiDBEdit11")->setValue(30);
        // This is read after the edits were changed but comes from the database, so it holds the
        // old values that must survive the folder button.
        const QString before = SettingsRow(dir.db(), u"姓名, 警告天"_s);
        msg.answerText(u""_s); // cancelled: nothing happens
        Child<QAbstractButton>(&w, "SpeedButton1")->click();
        msg.answerText(u"/srv/备份/MyBAK"_s);
        Child<QAbstractButton>(&w, "SpeedButton1")->click();
        // One prompt for each click and nothing else: neither the cancelled choice nor the
        // successful one brings a further message.
        QCOMPARE(msg.shown().size(), 2);
        QCOMPARE(SettingsRow(dir.db(), u"备份路径"_s), u"/srv/备份"_s);
        QCOMPARE(SettingsRow(dir.db(), u"姓名, 警告天"_s), before);
        QCOMPARE(Child<QLineEdit>(&w, "suiDBEdit1")->text(), u"/srv/备份"_s);
        QCOMPARE(Child<QLineEdit>(&w, "suiDBEdit2")->text(), u"未保存的名字"_s);
    }

    // Without a settings row the dialog opens on a new one and OK writes it; the dialog stays open.
    // 取消 writes nothing. A refused value names its field and focuses it.
    void okAndCancel()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        {
            TForm_memolist w;
            w.show();
            Child<QLineEdit>(&w, "suiDBEdit2")->setText(u"张三"_s);
            Child<QCheckBox>(&w, "suiDBCheckBox2")->setChecked(true);
            Child<QPlainTextEdit>(&w, "suiDBMemo2")->setPlainText(u"七天无理由退换"_s);
            // A start of 9 and an end of 5 break the order rule, so the first OK has to be
            // refused.
            Child<QSpinBox>(&w, "suiDBEdit12")->setValue(9);
            Child<QSpinBox>(&w, "suiDBEdit13")->setValue(5);
            Child<QAbstractButton>(&w, "BitBtn1")->click();
            QCOMPARE(msg.infoTexts(), QStringList{u"回访起始天数不能大于回访截止天数！"_s});
            QCOMPARE(w.focusWidget(), Child<QSpinBox>(&w, "suiDBEdit12"));
            // Opening the dialog without a settings row does not create one, and neither does a
            // refused OK.
            QCOMPARE(SettingsRow(dir.db(), u"count(*)"_s), u"0"_s);

            // Only the end day is corrected. The range 9 to 30 is valid, and the other edits must
            // still hold what was typed before the refusal.
            Child<QSpinBox>(&w, "suiDBEdit13")->setValue(30);
            Child<QDoubleSpinBox>(&w, "suiDBEdit14")->setValue(12.5);
            Child<QAbstractButton>(&w, "BitBtn1")->click();
            // The list still begins with the earlier refusal, so only the last message belongs to
            // this click.
            QCOMPARE(msg.infoTexts().last(), u"设置成功!"_s);
            QVERIFY(w.isVisible());
            // The new row also gets its 标志 of OK, and 12.5 yuan is stored as 125000
            // ten-thousandths.
            QCOMPARE(SettingsRow(dir.db(), u"标志, 姓名, 允许负库存, 交易须知, 回访起始天, 回访截止天, 购物金额"_s),
                     u"OK|张三|1|七天无理由退换|9|30|125000"_s);
        }
        {
            // A second dialog has to load its values from the database, which shows that they were
            // really stored and not just kept in the first window.
            TForm_memolist w;
            QCOMPARE(Child<QLineEdit>(&w, "suiDBEdit2")->text(), u"张三"_s);
            QVERIFY(Child<QCheckBox>(&w, "suiDBCheckBox2")->isChecked());
            Child<QLineEdit>(&w, "suiDBEdit2")->setText(u"李四"_s);
            Child<QAbstractButton>(&w, "BitBtn2")->click();
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QCOMPARE(SettingsRow(dir.db(), u"姓名"_s), u"张三"_s);
        }
    }

    // The column keeps four decimals: a stored rate of 0.0050 yuan is shown and saved as it is.
    void pointsAmountKeepsFourDecimals()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // 50 ten-thousandths are 0.0050 yuan. A box with two decimals would round this, and OK
        // would then write the rounded amount back although nobody had edited it.
        dir.db().exec(u"UPDATE 基本信息 SET 购物金额 = 50"_s);
        TForm_memolist w;
        QCOMPARE(Child<QDoubleSpinBox>(&w, "suiDBEdit14")->text(), u"0.0050"_s);
        Child<QAbstractButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"设置成功!"_s});
        QCOMPARE(SettingsRow(dir.db(), u"购物金额"_s), u"50"_s);
    }

    // The pages and captions, every edit named for screen readers; screenshots of the pages on request.
    void layout()
    {
        TestAppDir dir;
        TForm_memolist w;
        QCOMPARE(w.windowTitle(), u"系统设置"_s);
        auto* pages = Child<QTabWidget>(&w, "PageControl1");
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->currentIndex(), 0);
        // The outer brackets are needed because the preprocessor would otherwise split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE((QStringList{pages->tabText(0), pages->tabText(1), pages->tabText(2)}),
                 (QStringList{u"基本设置"_s, u"店主信息"_s, u"其它"_s}));
        QCOMPARE(Child<QAbstractButton>(&w, "BitBtn1")->text(), u"确定[&O]"_s);
        QCOMPARE(Child<QAbstractButton>(&w, "BitBtn2")->text(), u"取消[&C]"_s);
        QCOMPARE(Child<QAbstractButton>(&w, "suiDBCheckBox7")->text(), u"过期回访自动取消"_s);
        QCOMPARE(UnnamedEdits(&w), QStringList());
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w.show();
            // Grabbing the window shows only the current page, so each page is selected first. The
            // files are numbered from 1 to 3.
            for (int i = 0; i < 3; ++i) {
                pages->setCurrentIndex(i);
                w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/settings-%1.png"_s.arg(i + 1));
            }
        }
    }

    void onlySuperUserWrites()
    {
        TestAppDir dir;
        const Session clerk{u"店员"_s, 0x00FFFFFFu, nullptr};
        const admin::SystemSettings s = admin::LoadSystemSettings(dir.db());
        // Both ways of writing check the session they are given. Init() has made the super user
        // current, so a check of the current session alone would let the clerk through.
        QVERIFY_THROWS_EXCEPTION(RightDenied, admin::SaveSystemSettings(dir.db(), clerk, s));
        QVERIFY_THROWS_EXCEPTION(RightDenied, admin::SaveBackupFolder(dir.db(), clerk, u"/tmp"_s));
        // This bypasses the dialog's code: the database itself refuses a second row marked OK,
        // which keeps the settings to a single such row.
        QVERIFY_THROWS_EXCEPTION(DbError, dir.db().exec(u"INSERT INTO 基本信息 (标志) VALUES ('OK')"_s));
    }
};

QUORVEL_TEST(systemsettings, TestSystemSettings)
#include "tst_systemsettings.moc"
