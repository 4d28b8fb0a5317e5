// The message gateway: captions, nothing shown once the end of the program is requested, and nothing
// shown while a write transaction is open.

#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/DialogWidget.h"
#include "common/EndRequest.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/NestedLoop.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class TestMsg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ResetEndRequest(); }

    void captions()
    {
        ScriptedMsg msg;
        Msg::SetTitle(u"Quorvel(标准版) 1.7"_s);
        msg.answer(true).answer(false);
        Msg::info(u"信息"_s);
        QVERIFY(Msg::askOkCancel(u"确定退出吗？"_s));
        QVERIFY(!Msg::askYesNo(u"继续吗？"_s, u"提示"_s));
        QCOMPARE(msg.shown().size(), 3);
        QCOMPARE(msg.shown()[0].caption, u"Quorvel(标准版) 1.7"_s);
        QCOMPARE(msg.shown()[1].caption, u"请确认"_s);
        QCOMPARE(msg.shown()[1].kind, u"okcancel"_s);
        QCOMPARE(msg.shown()[2].caption, u"提示"_s);
        QCOMPARE(msg.shown()[2].kind, u"yesno"_s);
    }

    void nothingShownAfterEndRequest()
    {
        ScriptedMsg msg;
        msg.answer(true).answerText(u"/tmp/x"_s);
        RequestEnd();
        Msg::info(u"不会显示"_s);
        QVERIFY(!Msg::askOkCancel(u"问题"_s));
        QCOMPARE(Msg::openFileName(u"打开"_s), QString());
        QVERIFY(!Msg::inputText(u"输入"_s, u"名称"_s).has_value());
        QVERIFY(msg.shown().isEmpty());
        QVERIFY(EndRequested());
    }

    // A save dialog starts where its caller says when that folder exists; a bare file name goes into the
    // folder of the last file saved, or the home folder before any save, never the current folder.
    void saveDialogStartFolder()
    {
        QTemporaryDir here;
        QTemporaryDir shop;
        QTemporaryDir chosen;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(here.path()); // the folder the program happened to be started in
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        ScriptedMsg msg;
        msg.answerText({}).answerText({}).answerText({}).answerText(chosen.filePath(u"交易.xlsx"_s));
        msg.answerText({}).answerText({}).answerText({});
        const auto startOf = [&](const QString& proposed) {
            Msg::saveFileName(u"另存为"_s, proposed);
            return msg.shown().last().dir;
        };
        const QString home = QDir::homePath();
        // Before anything was saved.
        QCOMPARE(startOf(shop.path()), shop.path());
        QCOMPARE(startOf(shop.filePath(u"db.mdb"_s)), shop.filePath(u"db.mdb"_s));
        QCOMPARE(startOf(u"MyBAK"_s), QDir(home).filePath(u"MyBAK"_s));
        // After a save: the folder saved to.
        QCOMPARE(Msg::saveFileName(u"另存为"_s, u"交易.xlsx"_s), chosen.filePath(u"交易.xlsx"_s));
        QCOMPARE(startOf(u"2005-03-02_记事.txt"_s), chosen.filePath(u"2005-03-02_记事.txt"_s));
        QCOMPARE(startOf(QString()), chosen.path());
        // A proposal whose folder is gone keeps its name in the same place; once that folder is gone
        // too, the home folder.
        QCOMPARE(startOf(shop.filePath(u"gone/a.jpg"_s)), chosen.filePath(u"a.jpg"_s));
        chosen.remove();
        msg.answerText({});
        QCOMPARE(startOf(u"MyBAK"_s), QDir(home).filePath(u"MyBAK"_s));
        for (const auto& shown : msg.shown())
            QVERIFY2(!shown.dir.startsWith(here.path()), qPrintable(shown.dir));
    }

    void guardShowsTheErrorAndCarriesOn()
    {
        ScriptedMsg msg;
        QVERIFY(!guarded([] { throw DbError(u"数据库操作失败。"_s, u"no such table"_s); }));
        QVERIFY(guarded([] {}));
        QCOMPARE(msg.infoTexts(), QStringList{u"数据库操作失败。\nno such table"_s});
    }

    // A box waiting on the operator inside a write transaction would keep the data file locked for every
    // other station. Debug builds refuse to show it; the guard then shows the error after the rollback.
    void nothingShownInsideAWriteTransaction()
    {
#ifdef NDEBUG
        QSKIP("the check runs in debug builds only");
#endif
        TestAppDir dir;
        ScriptedMsg msg;
        Db& db = dir.db();
        {
            Transaction tx(db);
            QVERIFY(WriteTransactionOpen());
            QVERIFY_THROWS_EXCEPTION(DbError, Msg::info(u"已保存"_s));
            QVERIFY_THROWS_EXCEPTION(DbError, Msg::askYesNo(u"继续吗？"_s));
            {
                Transaction inner(db); // a savepoint inside holds the same lock
                QVERIFY_THROWS_EXCEPTION(DbError, Msg::askOkCancel(u"确定吗？"_s));
                inner.commit();
            }
            QVERIFY_THROWS_EXCEPTION(DbError, Msg::openFileName(u"打开"_s));
            QVERIFY_THROWS_EXCEPTION(DbError, Msg::inputText(u"输入"_s, u"名称"_s));
            tx.commit();
        }
        QVERIFY(!WriteTransactionOpen());
        QVERIFY(msg.shown().isEmpty());
        Msg::info(u"已保存"_s); // after the commit
        QCOMPARE(msg.infoTexts(), QStringList{u"已保存"_s});

        // A handler that asks inside its transaction: nothing is written, and the fault is shown.
        msg.clear();
        QVERIFY(!guarded([&] {
            Transaction tx(db);
            db.exec(u"INSERT INTO 商店目录 (商店名称) VALUES ('甲店')"_s);
            Msg::info(u"已保存"_s);
            tx.commit();
        }));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 商店目录"_s).toInt(), 0);
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY(msg.infoTexts()[0].endsWith(u"\n已保存"_s));
    }

    // The same holds for every other loop a handler waits in (a dialog, the keyring, the network): timers
    // and queued handlers would run inside the transaction.
    void noNestedLoopInsideAWriteTransaction()
    {
#ifdef NDEBUG
        QSKIP("the check runs in debug builds only");
#endif
        TestAppDir dir;
        Db& db = dir.db();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        {
            Transaction tx(db);
            QVERIFY_THROWS_EXCEPTION(DbError, RunNestedLoop(loop, u"keyring"_s));
            QVERIFY(!NestedLoopRunning());
            QDialog dialog;
            QTimer::singleShot(0, &dialog, &QDialog::reject);
            QVERIFY_THROWS_EXCEPTION(DbError, ExecDialog(dialog));
            tx.commit();
        }
        RunNestedLoop(loop, u"keyring"_s); // after the commit
        QVERIFY(!NestedLoopRunning());
    }
};

QUORVEL_TEST(msg, TestMsg)
#include "tst_msg.moc"
