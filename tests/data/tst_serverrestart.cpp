// A station across an abrupt restart of its server: the operation in flight fails whole and says the
// server was lost, and the next operation works on a new connection; a statement outside a transaction
// simply runs on the new one. Runs only in the "@server" run,
// which names the tests' own cluster and the script that restarts it (and runs nothing else meanwhile).

#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/DbError.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

void restartServer()
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(qEnvironmentVariable("QUORVEL_TEST_SERVER_SCRIPT"),
            {u"restart"_s, qEnvironmentVariable("QUORVEL_TEST_SERVER_DIR")});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
}

// The tests' cluster commits without waiting for its log (synchronous_commit=off, for speed), so an
// abrupt stop could lose a transaction committed a moment before; a shop's server waits, as this
// session then does.
void commitDurably(Db& db)
{
    db.exec(u"SET synchronous_commit = on"_s);
}

int count(Db& db)
{
    return db.scalar(u"SELECT count(*) FROM 收支项目 WHERE 项目 IN ('运费', '杂费', '房租', '邮费')"_s).toInt();
}

} // namespace

class TestServerRestart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stationComesBack()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER") || qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER_DIR"))
            QSKIP("runs against the tests' own server only");
        TestAppDir dir;
        Db& db = dir.db();
        QVERIFY(db.onServer());
        commitDurably(db);
        db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {u"运费"_s, u"支"_s});

        // In flight: one row written in the operation's transaction, then the server goes.
        {
            Transaction tx(db);
            db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {u"杂费"_s, u"支"_s});
            restartServer();
            try {
                db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {u"房租"_s, u"支"_s});
                tx.commit();
                QFAIL("the write after the restart succeeded");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(u"连接断开"_s), qPrintable(e.message()));
            }
        }

        // The next operation works, and nothing of the one in flight was kept.
        commitDurably(db);
        QCOMPARE(count(db), 1);
        db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {u"邮费"_s, u"支"_s});
        QCOMPARE(count(db), 2);

        // Outside a transaction nothing is in flight: the statement runs on a new connection.
        restartServer();
        QCOMPARE(count(db), 2);
    }

    // A start whose connection is cut while it lists the books' tables (a restart at that moment) says
    // the server could not be reached, never that the books are not this program's. The cut is made
    // certain: for this test's login, the listing's current_schema() ends the connection itself.
    void startCutWhileListingTables()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        TestAppDir dir;
        Db& db = dir.db();
        const ConnectionSettings settings = db.settings();
        db.exec(u"CREATE SCHEMA cut"_s);
        db.exec(u"CREATE FUNCTION cut.current_schema() RETURNS name LANGUAGE sql "
                "AS 'SELECT pg_terminate_backend(pg_backend_pid())::text::name'"_s);
        const auto searchPath = [&db](const QString& set) {
            db.exec(u"DO $$ BEGIN EXECUTE format('ALTER ROLE %I IN DATABASE %I %s', current_user, current_database(), '"_s
                    + set + u"'); END $$"_s);
        };
        searchPath(u"SET search_path = cut, pg_catalog, public"_s);
        const auto back = qScopeGuard([&] {
            searchPath(u"RESET search_path"_s);
            db.exec(u"DROP SCHEMA cut CASCADE"_s);
        });
        try {
            Db cut(settings, u"cut"_s);
            QFAIL("the books opened on a connection that was cut");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(u"无法连接数据库服务器："_s), qPrintable(e.message()));
        }
    }
};

QUORVEL_TEST(serverrestart, TestServerRestart)
#include "tst_serverrestart.moc"
