// The command quorvel-server as the shop's administrator runs it: a refusal or a failure is one
// Chinese line, and copying a data file up as the books' owner (no superuser) says nothing more than
// that it was copied. The cases on a server run only where QUORVEL_TEST_SERVER names one.

#include "PlainConnection.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/Backup.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <optional>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunTool(const QStringList& args)
{
    QProcess p;
    p.start(QString::fromUtf8(QUORVEL_SERVER_TOOL), args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The same server as `address`, another database and login.
QString WithDatabase(const QString& address, const QString& database, const QString& user)
{
    QUrl url(address);
    url.setPath(u'/' + database);
    QUrlQuery query(url);
    query.removeAllQueryItems(u"user"_s);
    query.addQueryItem(u"user"_s, user);
    url.setQuery(query);
    return url.toString();
}

void OnServer(const QString& address, const QStringList& statements)
{
    try {
        server::RunStatements(address, statements, u"%1"_s);
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

} // namespace

class TestServerTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each refusal is the one line that says what is wrong: no SQL, no libpq or driver lines, nothing
    // twice, and no word of a configuration file for an address typed on the command line.
    void oneLineEach_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("address"); // "BOOKS": a database that holds books already
        QTest::addColumn<QString>("says");
        QTest::newRow("password in the address") << false << u"postgresql://shop:secret@localhost/books"_s
                                                 << u"数据库服务器的地址有误：地址里不能写口令，请写在 ~/.pgpass 中"_s;
        QTest::newRow("no server there") << false << u"postgresql:///books?host=/nonexistent-quorvel&port=5433"_s
                                         << u"无法连接数据库服务器：postgresql:///books?host=/nonexistent-quorvel&port=5433（"_s;
        QTest::newRow("books already there") << true << u"BOOKS"_s << u"已经建有本系统的数据表，没有再建立。"_s;
    }

    void oneLineEach()
    {
        QFETCH(bool, onServer);
        QFETCH(QString, address);
        QFETCH(QString, says);
        if (onServer && qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        std::optional<TestAppDir> dir;
        if (address == u"BOOKS"_s) {
            dir.emplace();
            address = dir->serverAddress();
        }
        const Run r = RunTool({u"create"_s, address});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1, qPrintable(r.err));
        QVERIFY2(lines[0].contains(says), qPrintable(r.err));
        for (const QString& word : {u"ERROR"_s, u"QPSQL"_s, u"NOTICE"_s, u"配置文件"_s})
            QVERIFY2(!lines[0].contains(word), qPrintable(r.err));
    }

    // A data file carrying a trigger the program never makes goes nowhere: refused before the server
    // is reached, naming the trigger.
    void uploadRefusesAForeignTrigger()
    {
        TestAppDir dir;
        QTemporaryDir out;
        const QString file = out.filePath(u"db17.mdb"_s);
        CreateDataFile(file, schema::DbFile::Main);
        QCOMPARE(RunPlain(file, {u"CREATE TRIGGER tr_runaway AFTER UPDATE ON 数据变更 BEGIN SELECT max(x) FROM (WITH "
                                 "RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000000000) "
                                 "SELECT x FROM c); END"_s}),
                 QString());
        const Run r = RunTool({u"upload"_s, file, u"postgresql:///books?host=/nonexistent-quorvel&port=5433"_s});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1 && lines[0].contains(u"含有本系统不建立的触发器“tr_runaway”"_s), qPrintable(r.err));
    }

    // A download leaves the new file alone beside what was there, also where a download killed before
    // left its half-made file, its journal and its write-ahead log (whose pages SQLite would read into
    // the next file of that name), and says so in the language of its refusals.
    void downloadLeavesNothingBeside()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        TestAppDir dir;
        QTemporaryDir out;
        const QString file = out.filePath(u"copy.mdb"_s);
        {
            QFile f(file + u".part-journal"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left by a download that was killed");
        }
        {
            sqlite3* killed = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(file + u".part"_s).constData(), &killed), SQLITE_OK);
            int keepLog = 1;
            sqlite3_file_control(killed, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
            sqlite3_db_config(killed, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            QCOMPARE(sqlite3_exec(killed, "PRAGMA journal_mode=WAL; CREATE TABLE killed (a); INSERT INTO killed VALUES (1)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(killed);
        }
        QVERIFY(QFileInfo(file + u".part-wal"_s).size() > 0);
        const Run r = RunTool({u"download"_s, dir.serverAddress(), file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, u"已把 %1 的账目复制到 %2。\n"_s.arg(dir.serverAddress(), file));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"copy.mdb"_s});
        QCOMPARE(CheckDataFile(file), QString());
    }

    // The README's set-up: a login that owns the database and is no superuser makes the tables and
    // copies the books up; the server's figures of the books' tables are taken without a warning for
    // each system table that login may not analyze.
    void uploadAsTheBooksOwner()
    {
        const QString maintenance = qEnvironmentVariable("QUORVEL_TEST_SERVER");
        if (maintenance.isEmpty())
            QSKIP("runs against a server only");
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString owner = u"shop_"_s + id;
        const QString database = u"books_"_s + id;
        OnServer(maintenance, {u"CREATE ROLE %1 LOGIN"_s.arg(owner), u"CREATE DATABASE %1 OWNER %2"_s.arg(database, owner)});
        const auto drop = qScopeGuard([&] {
            OnServer(maintenance, {u"DROP DATABASE %1 WITH (FORCE)"_s.arg(database), u"DROP ROLE %1"_s.arg(owner)});
        });
        const QString books = WithDatabase(maintenance, database, owner);
        TestAppDir dir; // its fresh data file is what goes up, with a few customers
        {
            Db file({dir.file(u"db17.mdb"_s), false, {}}, u"file-"_s + id);
            file.exec(u"INSERT INTO 客户 (网名) VALUES ('a'), ('B'), ('c')"_s);
        }

        Run r = RunTool({u"create"_s, books});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        r = RunTool({u"upload"_s, dir.file(u"db17.mdb"_s), books});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err.left(2000)));
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).size(), 1);

        // What the first open of the books would make is there, with the planner's figures of it: the
        // first sessions neither build it nor plan without it. Read as the server's administrator: the
        // figures of an index are not shown to the books' owner.
        const QString name = u"check-"_s + id;
        {
            QUrl administrator(maintenance);
            administrator.setPath(u'/' + database);
            QSqlDatabase db = server::Open(name, administrator.toString());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT indexname FROM pg_indexes WHERE indexname LIKE '%\\_folded' ORDER BY 1"_s));
            QStringList folded;
            while (q.next())
                folded << q.value(0).toString();
            QCOMPARE(folded, (QStringList{u"ix_客户_网名_folded"_s, u"ix_货品列表_交易编号_folded"_s}));
            QVERIFY(q.exec(u"SELECT count(*) FROM pg_statistic WHERE starelid = 'ix_客户_网名_folded'::regclass"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

QUORVEL_TEST(servertool, TestServerTool)
#include "tst_servertool.moc"
