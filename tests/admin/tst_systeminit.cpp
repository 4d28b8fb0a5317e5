// The initialisation: each group empties exactly its tables, a failure in the middle changes nothing,
// the copy made first exists and opens, and the dialog's questions and answers.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/SystemInit.h"
#include "admin/TForm_init.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Schema.h"
#include "data/ServerDump.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The session with every right. init() makes it the current one, and the direct calls of
// InitialiseData are given it as well.
const Session Boss{u"老板"_s, AllRights, nullptr};

// One row in every table of the main file, and an ordered quantity on the stock row.
void FillEveryTable(Db& db)
{
    // The settings table is left out because the checks below read it without a WHERE clause and
    // count on its single row.
    for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main))
        if (t->name != u"基本信息"_s)
            db.exec(u"INSERT INTO \"%1\" DEFAULT VALUES"_s.arg(t->name));
    // This has to follow the inserts, as UPDATE only reaches rows that exist. The 5 makes a reset
    // to 0 visible.
    db.exec(u"UPDATE 库存 SET 订货量 = 5"_s);
}

// Row counts by table name, so that one comparison covers every table of the main file, including
// those a group must leave alone. It sees rows only: a changed value such as 订货量 needs its own
// check.
QMap<QString, int> Counts(Db& db)
{
    QMap<QString, int> counts;
    for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main))
        counts[t->name] = db.scalar(u"SELECT count(*) FROM \"%1\""_s.arg(t->name)).toInt();
    return counts;
}

admin::OwnerInfo Owner(const QString& netName, const QString& name = {})
{
    admin::OwnerInfo o;
    o.netName = netName;
    o.name = name;
    return o;
}

} // namespace

// Each test builds its own TestAppDir and fills it itself, so no test relies on rows left by
// another. The tests call InitialiseData directly for the data rules and drive TForm_init for the
// questions, the copy and the messages.
class TestSystemInit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetCurrentSession(Boss); }
    // Qt Test runs this after a failed test too, where a failed check has already left the test
    // function. The session and the modal driver are therefore reset here and not at the end of
    // each test.
    void cleanup()
    {
        SetCurrentSession({});
        ResetModalDriver();
    }

    // One row for each group number with the tables it must empty. A table that is not named must
    // keep its rows, so a table added to a group has to be added here too.
    void groups_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("emptied");
        QTest::newRow("trades") << 0 << QStringList{u"交易"_s, u"货品列表"_s, u"交易积分"_s, u"月度情况"_s};
        QTest::newRow("customers") << 1 << QStringList{u"客户"_s, u"客户类别目录"_s};
        QTest::newRow("goods") << 2 << QStringList{u"商品目录"_s, u"商品分类目录"_s, u"图例"_s};
        QTest::newRow("others") << 3
                                << QStringList{u"记事本"_s, u"商店目录"_s, u"供应商目录"_s, u"回访"_s, u"报价单"_s};
        // This group empties 库存 itself, which leaves no 订货量 to read. That is why groups() skips
        // that check for group 4.
        QTest::newRow("stock") << 4
                               << QStringList{u"库存"_s, u"出库单"_s, u"出库成本"_s, u"入库单"_s, u"盘点"_s, u"盘点单"_s, u"采购单"_s};
        QTest::newRow("bank") << 5 << QStringList{u"银行帐"_s};
        QTest::newRow("cash book") << 6 << QStringList{u"日常收支"_s};
        QTest::newRow("mails") << 7 << QStringList{u"历史邮件"_s};
    }

    void groups()
    {
        QFETCH(int, group);
        QFETCH(QStringList, emptied);
        TestAppDir dir;
        FillEveryTable(dir.db());
        // The expectation starts from the real counts and only the named tables are set to 0. For
        // group 5 just 银行帐 drops to 0, so one table emptied too many fails as surely as one
        // forgotten.
        QMap<QString, int> expected = Counts(dir.db());
        for (const QString& t : emptied)
            expected[t] = 0;
        admin::InitialiseData(dir.db(), Boss, Owner(u"网名"_s, u"姓名"_s), {group});
        QCOMPARE(Counts(dir.db()), expected);
        // Only the trades' group clears the reservations their trades made.
        if (group != 4)
            QCOMPARE(dir.db().scalar(u"SELECT 订货量 FROM 库存"_s).toInt(), group == 0 ? 0 : 5);
        // In SQL a NULL on either side of || makes the whole result NULL, so this fails if only
        // one of the two names was written.
        QCOMPARE(dir.db().scalar(u"SELECT 网名 || '|' || 姓名 FROM 基本信息"_s).toString(), u"网名|姓名"_s);
    }

    void failureChangesNothing()
    {
        TestAppDir dir;
        FillEveryTable(dir.db());
        const QMap<QString, int> before = Counts(dir.db());
        // The refused table belongs to group 5, which stands between other groups in the list
        // below. It holds a row from FillEveryTable, so there is a delete to refuse.
        FailWrites(dir.db(), u"refuse"_s, u"BEFORE DELETE ON 银行帐"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, admin::InitialiseData(dir.db(), Boss, Owner(u"新网名"_s), {0, 1, 5, 7}));
        QCOMPARE(Counts(dir.db()), before);
        // Counts cannot see this value. Group 0 would have set it to 0, so the 5 shows that the
        // reset was undone or never made.
        QCOMPARE(dir.db().scalar(u"SELECT 订货量 FROM 库存"_s).toInt(), 5);
        // The owner's data belongs to the same all-or-nothing step: the new net name must not be
        // stored either.
        QCOMPARE(dir.db().scalar(u"SELECT coalesce(网名, '') FROM 基本信息"_s).toString(), QString());
        // A session without sufficient rights is refused with RightDenied. Group 0 does not touch
        // the table whose deletes fail, so that obstacle plays no part here.
        const Session clerk{u"店员"_s, 0x00FFFFFFu, nullptr};
        QVERIFY_THROWS_EXCEPTION(RightDenied, admin::InitialiseData(dir.db(), clerk, admin::OwnerInfo{}, {0}));
    }

    // The dialog: a missing settings row is added on opening; the question names the copy; Cancel
    // changes nothing; OK copies, empties and writes the owner's data.
    void dialog()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // The copy's name is built from the clock: 2026-05-04 09:08:07 gives
        // 20260504_090807_init.bak. A fixed time lets the test know the path beforehand.
        FixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7)));
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        // This trade is looked up again in the copy, which proves that the copy was made before
        // the table was emptied.
        dir.db().exec(u"INSERT INTO 交易 (交易编号) VALUES ('JY260504-1')"_s);
        TForm_init w;
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 基本信息 WHERE 标志 = 'OK'"_s).toInt(), 1);
        for (int i = 1; i <= 8; ++i)
            QVERIFY(!Child<QCheckBox>(&w, qPrintable(u"CheckBox%1"_s.arg(i)))->isChecked());
        Child<QLineEdit>(&w, "Edit1")->setText(u"茶叶小铺"_s);
        Child<QCheckBox>(&w, "CheckBox1")->setChecked(true);
        const QString backup = dir.file(u"20260504_090807_init.bak"_s);

        // The answer must be queued before the click, because click() runs the whole handler,
        // question included, before it returns.
        msg.answer(false);
        Child<QAbstractButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.shown().first().caption, u"请确认"_s);
        QVERIFY(msg.shown().first().text.startsWith(u"初始化将会清除所有数据，确定初始化吗？"_s));
        QVERIFY(msg.shown().first().text.contains(backup));
        QVERIFY(msg.shown().first().text.contains(u"月度情况"_s));
        QCOMPARE(msg.infoTexts(), QStringList{u"初始化被取消！"_s});
        // After a refusal there is no file at all: the copy is made only once the question has
        // been accepted.
        QVERIFY(!QFile::exists(backup));
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), 1);

        // Without this, first() and infoTexts() would still report the messages of the cancelled
        // round.
        msg.clear();
        msg.answer(true);
        Child<QAbstractButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"初始化完毕！"_s});
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), 0);
        QCOMPARE(dir.db().scalar(u"SELECT 网名 FROM 基本信息"_s).toString(), u"茶叶小铺"_s);
        if (dir.db().onServer()) {
            // On a server the copy is a dump of the books.
            QCOMPARE(server::CheckDump(backup), QString());
        } else {
            QSqlDatabase copy = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"initcopy"_s);
            copy.setDatabaseName(backup);
            // SQLite creates a missing file when it opens one for writing, so open() would succeed
            // without any copy. Read-only makes a missing copy fail, and the option only counts
            // when set before open().
            copy.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
            QVERIFY(copy.open());
            QSqlQuery q(u"SELECT 交易编号 FROM 交易"_s, copy);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), u"JY260504-1"_s);
        }
        // The connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more,
        // so this stands after the block that held both.
        QSqlDatabase::removeDatabase(u"initcopy"_s);

        // No box ticked: the owner's data only, and no copy.
        msg.clear();
        Child<QCheckBox>(&w, "CheckBox1")->setChecked(false);
        Child<QLineEdit>(&w, "Edit9")->setText(u"shop.example"_s);
        // The first copy still exists, so the clock moves on. A copy made now would be named
        // 20260504_100000_init.bak and could not be mistaken for the earlier one.
        clock.set(QDateTime(QDate(2026, 5, 4), QTime(10, 0, 0)));
        msg.answer(true);
        Child<QAbstractButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"初始化完毕！"_s});
        QVERIFY(!msg.shown().first().text.contains(u".bak"_s));
        QVERIFY(!QFile::exists(dir.file(u"20260504_100000_init.bak"_s)));
        QCOMPARE(dir.db().scalar(u"SELECT 主页 FROM 基本信息"_s).toString(), u"shop.example"_s);
    }

    // A copy that cannot be made stops everything before a table is touched.
    void backupFailureStops()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // The backup folder points to a path the test never creates, so that writing the copy
        // fails after the question was answered with yes.
        dir.db().exec(u"UPDATE 基本信息 SET 备份路径 = ?"_s, {dir.file(u"no/such/folder"_s)});
        dir.db().exec(u"INSERT INTO 交易 (交易编号) VALUES ('JY260504-1')"_s);
        TForm_init w;
        // The name is typed in so that the check of 姓名 below can show that the owner's data was
        // not written either.
        Child<QLineEdit>(&w, "Edit2")->setText(u"新名字"_s);
        Child<QCheckBox>(&w, "CheckBox1")->setChecked(true);
        msg.answer(true);
        Child<QAbstractButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"备份失败！"_s});
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), 1);
        QCOMPARE(dir.db().scalar(u"SELECT coalesce(姓名, '') FROM 基本信息"_s).toString(), QString());
        QVERIFY(QDir(dir.file(u"no/such/folder"_s)).entryList(QDir::Files).isEmpty());
    }

    void enterMovesOn()
    {
        TestAppDir dir;
        TForm_init w;
        QCOMPARE(w.windowTitle(), u"数据初始化"_s);
        QCOMPARE(UnnamedEdits(&w), QStringList());
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w.show();
            w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/init.png"_s);
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        // The focus is put on the first edit explicitly, so that the Return key has a known
        // starting point.
        Child<QLineEdit>(&w, "Edit1")->setFocus();
        QTest::keyClick(Child<QLineEdit>(&w, "Edit1"), Qt::Key_Return);
        QCOMPARE(w.focusWidget(), Child<QLineEdit>(&w, "Edit2"));
        // Return in an edit must only move the focus. Had it pressed a default button, the dialog
        // could have closed.
        QVERIFY(w.isVisible());
    }
};

QUORVEL_TEST(systeminit, TestSystemInit)
#include "tst_systeminit.moc"
