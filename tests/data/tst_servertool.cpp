// The command quorvel-server as the shop's administrator runs it: a refusal or a failure is one
// Chinese line, and copying a data file up as the books' owner (no superuser) says nothing more than
// that it was copied. The cases on a server run only where QUORVEL_TEST_SERVER names one.

#include "PlainConnection.h"
#include "SecondProcess.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/Backup.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlError>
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

QByteArray BytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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

// A new database on the test server, made by `made` (its name for %1), dropped when the object goes.
struct ServerDatabase {
    const QString maintenance = qEnvironmentVariable("QUORVEL_TEST_SERVER");
    const QString name = u"fold_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString address;
    explicit ServerDatabase(const QString& made)
    {
        server::RunStatements(maintenance, {made.arg(name)}, u"%1"_s);
        address = WithDatabase(maintenance, name, QUrlQuery(QUrl(maintenance)).queryItemValue(u"user"_s));
    }
    ~ServerDatabase()
    {
        try {
            server::RunStatements(maintenance, {u"DROP DATABASE %1 WITH (FORCE)"_s.arg(name)}, u"%1"_s);
        } catch (const DbError&) {
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
};

// Rows of a statement on a server database, each row's values joined by '|'; a failure as its one row.
QStringList ServerRows(const QString& address, const QString& sql)
{
    const QString name = u"rows-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList rows;
    {
        QSqlDatabase db = server::Open(name, address);
        QSqlQuery q(db);
        if (!q.exec(sql))
            rows << u"failed: "_s + q.lastError().text();
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? u"-"_s : q.value(i).toString());
            rows << values.join(u'|');
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Each trade with the customer it belongs to, as the books' own comparison finds him.
const QString TradeCustomers =
    u"SELECT t.交易编号, c.网名 FROM 交易 t LEFT JOIN 客户 c ON c.网名 = t.客户编码 ORDER BY t.交易编号"_s;

// A data file whose customers differ only in letters that the ways of folding take apart: each trade's
// customer is written in another case or a look-alike form of his name.
void LetterCaseShop(const QString& path)
{
    CreateDataFile(path, schema::DbFile::Main);
    Db file({path, false, {}}, u"letter-case-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QStringList customers{u"ix"_s, u"ıx"_s, u"ａｂ"_s, u"äb"_s, u"οδοσ"_s, u"οδος"_s, u"ßx"_s, u"k"_s,
                                u"\uAB70"_s, u"\u2D00"_s, u"\u10D0"_s};
    for (const QString& name : customers)
        file.exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {name});
    const QStringList trades{u"İx"_s, u"ix"_s, u"IX"_s, u"ıx"_s, u"ＡＢ"_s, u"ａｂ"_s, u"Äb"_s, u"äB"_s, u"ΟΔΟΣ"_s,
                             u"οδοσ"_s, u"οδος"_s, u"ẞx"_s, u"ßx"_s, u"\u212A"_s, u"k"_s, u"\u13A0"_s, u"\uAB70"_s,
                             u"\u10A0"_s, u"\u2D00"_s, u"\u1C90"_s, u"\u10D0"_s};
    int n = 0;
    for (const QString& name : trades)
        file.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES (?, ?)"_s, {u"T%1"_s.arg(++n, 2, 10, QChar(u'0')), name});
}

// Runs SQLite's own command-line tool on a file, with `input` on its standard input; its output, or
// nothing when it failed (the failure is then in *failure).
std::optional<QByteArray> SqliteTool(const QStringList& args, const QByteArray& input, QString* failure)
{
    const QString tool = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (tool.isEmpty()) {
        *failure = u"SQLite's own tool is not installed (scripts/install-deps.sh --tests)"_s;
        return std::nullopt;
    }
    QProcess run;
    run.start(tool, args);
    run.write(input);
    run.closeWriteChannel();
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        *failure = u"sqlite3 %1: %2"_s.arg(args.join(u' '), QString::fromUtf8(run.readAllStandardError()));
        return std::nullopt;
    }
    return run.readAllStandardOutput();
}

// The bytes of a file, to tell whether anything wrote into it.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of a statement on a data file, as ServerRows gives them.
QStringList FileRows(const QString& path, const QString& sql)
{
    Db file({path, false, {}}, u"rows-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QStringList rows;
    for (QSqlQuery q = file.exec(sql); q.next();) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? u"-"_s : q.value(i).toString());
        rows << values.join(u'|');
    }
    return rows;
}

// The line of the README's server set-up that makes the books' database, as it stands after su -c.
QString ReadmeCreatedb()
{
    QFile readme(QString::fromUtf8(QUORVEL_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression line(u"\"(createdb --owner=shop [^\"]*)\""_s);
    return line.match(QString::fromUtf8(readme.readAll())).captured(1);
}

// libpq's environment for the server of a test address (its socket folder, port and login).
QProcessEnvironment LibpqEnvironment(const QString& address)
{
    const QUrlQuery query{QUrl(address)};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGHOST"_s, query.queryItemValue(u"host"_s, QUrl::FullyDecoded));
    env.insert(u"PGPORT"_s, query.queryItemValue(u"port"_s));
    env.insert(u"PGUSER"_s, query.queryItemValue(u"user"_s));
    return env;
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

    // The books' database folds letters as the program does, or nothing of the books goes there:
    // create, upload and the program's open refuse it in one line, naming its encoding, LC_CTYPE and
    // collation provider and the README's command that makes a fitting one, and leave it as it was. A
    // fitting one takes the books with each trade's customer as the data file has him.
    void databaseFoldsAsTheProgram_data()
    {
        QTest::addColumn<QString>("made"); // CREATE DATABASE's options
        QTest::addColumn<QStringList>("says"); // empty: the books go there
        const QString otherFold = u"比较文字的方式与本系统不同"_s;
        QTest::newRow("C.UTF-8") << u"ENCODING UTF8 LOCALE 'C.UTF-8' LOCALE_PROVIDER libc"_s << QStringList{};
        QTest::newRow("en_US.UTF-8") << u"ENCODING UTF8 LOCALE 'en_US.UTF-8' LOCALE_PROVIDER libc"_s << QStringList{};
        QTest::newRow("LC_CTYPE C") << u"ENCODING UTF8 LOCALE 'C' LOCALE_PROVIDER libc"_s
                                    << QStringList{otherFold, u"（编码 UTF8，LC_CTYPE C，排序规则提供者 libc）"_s};
        QTest::newRow("Turkish") << u"ENCODING UTF8 LOCALE 'tr_TR.UTF-8' LOCALE_PROVIDER libc"_s
                                 << QStringList{otherFold, u"（编码 UTF8，LC_CTYPE tr_TR.UTF-8，排序规则提供者 libc）"_s};
        QTest::newRow("ICU") << u"ENCODING UTF8 LOCALE 'C.UTF-8' LOCALE_PROVIDER icu ICU_LOCALE 'en'"_s
                             << QStringList{otherFold, u"（编码 UTF8，LC_CTYPE C.UTF-8，排序规则提供者 icu（en））"_s};
        QTest::newRow("SQL_ASCII") << u"ENCODING SQL_ASCII LOCALE 'C' LOCALE_PROVIDER libc"_s
                                   << QStringList{u"数据库的编码必须是 UTF8"_s, u"编码 SQL_ASCII，LC_CTYPE C"_s};
    }

    void databaseFoldsAsTheProgram()
    {
        QFETCH(QString, made);
        QFETCH(QStringList, says);
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        const ServerDatabase books(u"CREATE DATABASE %1 TEMPLATE template0 "_s + made);
        QTemporaryDir files;
        const QString file = files.filePath(u"db17.mdb"_s);
        LetterCaseShop(file);
        const bool refused = !says.isEmpty();
        const bool utf8 = !made.contains(u"SQL_ASCII"_s);
        if (refused)
            says << ReadmeCreatedb();
        // What went otherwise, gathered so that one run shows every step of a database.
        QStringList faults;
        const auto sayAll = [&](const QString& step, const QString& said) {
            for (const QString& words : says)
                if (!said.contains(words))
                    faults << u"%1 does not say “%2”: %3"_s.arg(step, words, said);
        };
        const auto refusal = [&](const QString& step, const Run& r) {
            const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
            if (r.exitCode != 1 || lines.size() != 1 || !r.out.isEmpty())
                faults << u"%1 ended with %2: %3"_s.arg(step).arg(r.exitCode).arg((r.out + r.err).left(1000));
            else
                sayAll(step, lines[0]);
        };

        Run r = RunTool({u"create"_s, books.address});
        if (!refused)
            QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), qPrintable(r.err));
        else
            refusal(u"create"_s, r);
        // Books there already, as a build that did not ask made them (the tables themselves need UTF8).
        if (refused && utf8 && ServerRows(books.address, u"SELECT to_regclass('交易') IS NULL"_s) == QStringList{u"true"_s})
            OnServer(books.address, QStringList{u"BEGIN"_s} + server::SchemaStatements() + QStringList{u"COMMIT"_s});

        r = RunTool({u"upload"_s, file, books.address});
        if (!refused) {
            QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), qPrintable(r.err));
            QCOMPARE(ServerRows(books.address, TradeCustomers), FileRows(file, TradeCustomers));
        } else {
            refusal(u"upload"_s, r);
            // (trades, of them without a customer)
            const QStringList left = utf8 ? ServerRows(books.address, u"SELECT count(*), count(*) FILTER (WHERE NOT EXISTS "
                                                                     "(SELECT FROM 客户 c WHERE c.网名 = t.客户编码)) FROM 交易 t"_s)
                                          : QStringList{u"0|0"_s};
            if (left != QStringList{u"0|0"_s})
                faults << u"upload left trades on the server (all|without a customer): "_s + left.join(u", "_s);
        }

        if (utf8) {
            try {
                Db opened({{}, false, books.address}, u"open-"_s + books.name);
                if (refused)
                    faults << u"the program opened the books"_s;
            } catch (const DbError& e) {
                if (!refused)
                    QFAIL(qPrintable(e.message()));
                sayAll(u"open"_s, e.message());
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The upload compares each trade's customer on the server with the data file's before it keeps
    // anything: a server that files trades under other customers (here by a trigger of its own, with
    // every count and sum unchanged) keeps none of the books, and the refusal names the first trade.
    void uploadComparesEachTradesCustomer()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        TestAppDir dir;
        QTemporaryDir files;
        const QString file = files.filePath(u"db17.mdb"_s);
        CreateDataFile(file, schema::DbFile::Main);
        {
            Db shop({file, false, {}}, u"swapped-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
            shop.exec(u"INSERT INTO 客户 (网名) VALUES ('ab'), ('ba')"_s);
            shop.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T1', 'ab'), ('T2', 'ba')"_s);
        }
        OnServer(dir.serverAddress(),
                 {u"CREATE FUNCTION swap_customer() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$ BEGIN NEW.客户编码 := translate(NEW.客户编码, 'ab', 'ba'); RETURN NEW; END $$"_s,
                  u"CREATE TRIGGER tr_swap_customer BEFORE INSERT ON 交易 FOR EACH ROW EXECUTE FUNCTION swap_customer()"_s});
        const Run r = RunTool({u"upload"_s, file, dir.serverAddress()});
        QVERIFY2(r.exitCode == 1 && r.out.isEmpty(), qPrintable(r.out + r.err));
        QCOMPARE(r.err, u"复制后的数据与原数据不符，没有保存。（T1 → ab / T1 → ba）\n"_s);
        QCOMPARE(ServerRows(dir.serverAddress(), u"SELECT count(*) FROM 交易"_s), QStringList{u"0"_s});
    }

    // SQLite's own tool rebuilds a data file's indexes by its own rule of letter case: its REINDEX or
    // VACUUM, a dump of the file read into a new one, the same in UTF-16. The start takes such a file
    // and orders those indexes by the program's rule again; so does the upload, on a copy of its own:
    // the operator's file stays as it was, and the books arrive with each trade's customer as the
    // program finds him in the file.
    void uploadTakesAFileRebuiltBySqlitesTool_data()
    {
        QTest::addColumn<QStringList>("statements"); // run by the tool on the file itself
        QTest::addColumn<QString>("dumpedAfter");    // the dump goes into a new file after this; "-": none
        QTest::newRow("REINDEX") << QStringList{u"REINDEX"_s} << u"-"_s;
        QTest::newRow("VACUUM") << QStringList{u"VACUUM"_s} << u"-"_s;
        QTest::newRow("dump into a new file") << QStringList{} << QString();
        QTest::newRow("UTF-16") << QStringList{} << u"PRAGMA encoding = 'UTF-16le';"_s;
    }

    void uploadTakesAFileRebuiltBySqlitesTool()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, dumpedAfter);
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        TestAppDir dir;
        QTemporaryDir files;
        const QString shop = files.filePath(u"shop.mdb"_s);
        LetterCaseShop(shop);
        const QString customers = u"SELECT 流水号, 网名 FROM 客户 ORDER BY 流水号"_s;
        const QStringList trades = FileRows(shop, TradeCustomers);
        const QStringList named = FileRows(shop, customers);
        // Each trade has its customer in the program's books.
        QVERIFY2(!trades.join(u'\n').contains(u"|-"_s), qPrintable(trades.join(u'\n')));

        QVERIFY(QDir(files.path()).mkdir(u"rebuilt"_s));
        const QString rebuilt = files.filePath(u"rebuilt/db17.mdb"_s);
        QString failure;
        if (dumpedAfter == u"-"_s) {
            QVERIFY(QFile::copy(shop, rebuilt));
            for (const QString& statement : statements)
                QVERIFY2(SqliteTool({rebuilt, statement}, {}, &failure), qPrintable(failure));
        } else {
            const std::optional<QByteArray> dump = SqliteTool({shop, u".dump"_s}, {}, &failure);
            QVERIFY2(dump, qPrintable(failure));
            QVERIFY2(SqliteTool({rebuilt}, dumpedAfter.toUtf8() + '\n' + *dump, &failure), qPrintable(failure));
        }
        const QByteArray before = FileBytes(rebuilt);
        const QStringList beside = QDir(files.filePath(u"rebuilt"_s)).entryList(QDir::Files | QDir::Hidden);

        const Run r = RunTool({u"upload"_s, rebuilt, dir.serverAddress()});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), qPrintable(r.err.left(2000)));
        QCOMPARE(ServerRows(dir.serverAddress(), TradeCustomers), trades);
        QCOMPARE(ServerRows(dir.serverAddress(), customers), named);
        QVERIFY(FileBytes(rebuilt) == before);
        QCOMPARE(QDir(files.filePath(u"rebuilt"_s)).entryList(QDir::Files | QDir::Hidden), beside);
    }

    // A data file carrying an object the program never makes, or one of its own redefined, goes
    // nowhere: refused before the server is reached, naming the object.
    void uploadRefusesForeignObjects_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("named");
        QTest::newRow("trigger") << QStringList{u"CREATE TRIGGER tr_runaway AFTER UPDATE ON 数据变更 BEGIN SELECT max(x) FROM (WITH "
                                                "RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000000000) "
                                                "SELECT x FROM c); END"_s}
                                 << u"触发器“tr_runaway”"_s;
        QTest::newRow("generated column")
            << QStringList{u"ALTER TABLE 客户 ADD COLUMN 网名_x TEXT AS (length(hex(zeroblob(100000000))))"_s,
                           u"INSERT INTO 客户 (网名) VALUES ('a'), ('b'), ('c')"_s}
            << u"数据表“客户”"_s;
        QTest::newRow("own index made partial")
            << QStringList{u"DROP INDEX ix_交易_交易完成时间"_s, u"CREATE INDEX ix_交易_交易完成时间 ON 交易 (交易完成时间) WHERE 0"_s}
            << u"索引“ix_交易_交易完成时间”"_s;
    }

    void uploadRefusesForeignObjects()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, named);
        TestAppDir dir;
        QTemporaryDir out;
        const QString file = out.filePath(u"db17.mdb"_s);
        CreateDataFile(file, schema::DbFile::Main);
        QCOMPARE(RunPlain(file, statements), QString());
        const Run r = RunTool({u"upload"_s, file, u"postgresql:///books?host=/nonexistent-quorvel&port=5433"_s});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1 && lines[0].contains(u"含有本系统不建立的"_s) && lines[0].contains(named), qPrintable(r.err));
    }

    // A data file that another station is saving (its write lock held past the wait) is not called
    // damaged: the upload says that another station is saving and leaves the file as it was.
    void uploadBesideAnotherStationsSave()
    {
        QTemporaryDir out;
        const QString file = out.filePath(u"db17.mdb"_s);
        CreateDataFile(file, schema::DbFile::Main);
        QProcess station;
        const QString said = StartSecondProcess(station, u"QUORVEL_HOLD_WRITE_LOCK"_s, file,
                                                {u"db"_s, u"holdWriteLock"_s}, u"held"_s);
        QVERIFY2(said.contains(u"held"_s), qPrintable(said));
        const auto stop = qScopeGuard([&station] {
            station.write("go\n");
            station.closeWriteChannel();
            station.waitForFinished(60000);
        });
        const QByteArray before = BytesOf(file);
        const Run r = RunTool({u"upload"_s, file, u"postgresql:///books?host=/nonexistent-quorvel&port=5433"_s});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(StationSavingText) && !r.err.contains(u"损坏"_s), qPrintable(r.err));
        QCOMPARE(BytesOf(file), before);
    }

    // A copy of the books in WAL mode, without its log, in a folder nobody may write (a read-only
    // mount, which holds for the super user too): checked as it stands, and the upload goes on to the
    // server rather than calling the file damaged.
    void walCopyInAReadOnlyFolderIsChecked()
    {
        TestAppDir dir;
        QTemporaryDir out;
        const QString folder = out.filePath(u"copy"_s);
        QVERIFY(QDir(out.path()).mkdir(u"copy"_s));
        const QString file = folder + u"/db17.mdb"_s;
        CreateDataFile(file, schema::DbFile::Main);
        QCOMPARE(RunPlain(file, {u"PRAGMA journal_mode = WAL"_s, u"INSERT INTO 客户 (网名) VALUES ('王五')"_s}), QString());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"db17.mdb"_s});
        QProcess p;
        p.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, u"--"_s, u"sh"_s, u"-c"_s,
                               u"mount --bind -o ro \"$1\" \"$1\" || exit 3; "
                               "if touch \"$1/x\" 2>/dev/null; then echo 'mount: still writable' >&2; exit 3; fi; "
                               "exec \"$2\" upload \"$3\" \"$4\""_s,
                               u"sh"_s, folder, QString::fromUtf8(QUORVEL_SERVER_TOOL), file,
                               u"postgresql:///books?host=/nonexistent-quorvel&port=5433"_s});
        if (!p.waitForStarted(10000))
            QSKIP("unshare (util-linux) is not there");
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (p.exitCode() == 3 || err.startsWith(u"unshare:"_s))
            QSKIP(qPrintable(u"a read-only mount cannot be made here: "_s + err));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(!err.contains(u"数据文件"_s) && !err.contains(u"database file"_s), qPrintable(err));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"db17.mdb"_s});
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

    // Books an earlier build put on a database whose LC_CTYPE is C, which folds ASCII letters only: its
    // customers "Äx" and "äx" are two there, and one under the program's rule. The download carries
    // every one of them into a data file: a name that would become one with another is renamed, and
    // so is every trade, visit and points row that names it, so that each stays on its customer (and a
    // trade of no customer on no customer); the renames are listed, one line each. The file then goes
    // up to a database that folds as the program does, as the README says.
    void downloadRenamesNamesThatBecomeOne()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        const ServerDatabase books(u"CREATE DATABASE %1 TEMPLATE template0 ENCODING UTF8 LOCALE 'C' LOCALE_PROVIDER libc"_s);
        // The tables and rows as an earlier build left them there, which asked nothing of the database.
        OnServer(books.address, QStringList{u"BEGIN"_s} + server::SchemaStatements() + QStringList{u"COMMIT"_s});
        OnServer(books.address,
                 {u"INSERT INTO 客户 (流水号, 网名) VALUES (1, 'Äx'), (2, 'äx'), (3, 'ＡＢ'), (4, 'ａｂ'), (5, 'İx'), (6, 'ix'), "
                  "(7, 'ıx'), (8, '王五'), (9, 'Σοφία'), (10, 'ΣΟΦΊΑ')"_s,
                  u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T01', 'Äx'), ('T02', 'äx'), ('T03', 'ÄX'), ('T04', 'äX'), "
                  "('T05', 'ＡＢ'), ('T06', 'ａｂ'), ('T07', 'Ａｂ'), ('T08', 'İx'), ('T09', 'ix'), ('T10', 'IX'), ('T11', 'ıx'), "
                  "('T12', '王五'), ('T13', 'Σοφία'), ('T14', 'ΣΟΦΊΑ'), ('T15', 'nobody'), ('T16', NULL), ('T17', 'Ａｂ')"_s,
                  u"INSERT INTO 回访 (网名, 业务编号) VALUES ('äx', 'T02'), ('Äx', 'T01'), ('ａｂ', 'T06'), ('Ａｂ', 'T07')"_s,
                  u"INSERT INTO 消费积分 (客户, 积分) VALUES ('ix', 5), ('İx', 7), ('ΣΟΦΊΑ', 9)"_s});
        // Each row that names a customer, with the customer's number as the books' own comparison finds him.
        const QStringList owners{
            u"SELECT t.交易编号, c.流水号 FROM 交易 t LEFT JOIN 客户 c ON c.网名 = t.客户编码 ORDER BY t.交易编号"_s,
            u"SELECT r.业务编号, c.流水号 FROM 回访 r LEFT JOIN 客户 c ON c.网名 = r.网名 ORDER BY r.业务编号"_s,
            u"SELECT p.积分, c.流水号 FROM 消费积分 p LEFT JOIN 客户 c ON c.网名 = p.客户 ORDER BY p.积分"_s};
        QList<QStringList> onServer;
        for (const QString& sql : owners)
            onServer << ServerRows(books.address, sql);
        QVERIFY2(onServer[0].contains(u"T07|-"_s) && onServer[0].contains(u"T10|6"_s), qPrintable(onServer[0].join(u", "_s)));

        QTemporaryDir files;
        const QString file = files.filePath(u"books.mdb"_s);
        const Run r = RunTool({u"download"_s, books.address, file});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"已把 %1 的账目复制到 %2。"_s.arg(books.address, file),
                              u"下列名称或编号按本系统的规则会与另一个相同，已改名（共 5 个）："_s,
                              u"客户“äx” → “äx（2）”"_s,
                              u"客户“ａｂ” → “ａｂ（2）”"_s,
                              u"客户“ix” → “ix（2）”"_s,
                              u"客户“ΣΟΦΊΑ” → “ΣΟΦΊΑ（2）”"_s,
                              u"没有对应客户的网名“Ａｂ” → “Ａｂ（3）”"_s}));
        for (qsizetype i = 0; i < owners.size(); ++i)
            QCOMPARE(FileRows(file, owners[i]), onServer[i]);
        QStringList customers = ServerRows(books.address, u"SELECT 流水号, 网名 FROM 客户 ORDER BY 流水号"_s);
        customers.replace(1, u"2|äx（2）"_s);
        customers.replace(3, u"4|ａｂ（2）"_s);
        customers.replace(5, u"6|ix（2）"_s);
        customers.replace(9, u"10|ΣΟΦΊΑ（2）"_s);
        QCOMPARE(FileRows(file, u"SELECT 流水号, 网名 FROM 客户 ORDER BY 流水号"_s), customers);
        const QString counted = u"SELECT c.流水号, k.次数 FROM 客户 c JOIN 客户交易数 k ON k.客户 = c.流水号 ORDER BY c.流水号"_s;
        QCOMPARE(FileRows(file, counted), ServerRows(books.address, counted));
        QCOMPARE(FileRows(file, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});

        // On to a database that folds as the program does, with every row on its customer.
        TestAppDir fitting;
        const Run up = RunTool({u"upload"_s, file, fitting.serverAddress()});
        QVERIFY2(up.exitCode == 0 && up.err.isEmpty(), qPrintable(up.err));
        for (qsizetype i = 0; i < owners.size(); ++i)
            QCOMPARE(ServerRows(fitting.serverAddress(), owners[i]), onServer[i]);
    }

    // The other keys the data file keeps one of each value in, and the net names of the mail history, on
    // books an earlier build put on a database whose LC_CTYPE is C: each key that would become one with
    // another is renamed as a net name is, and every row naming it by text follows it, so that each
    // stays on what it named there. Each case: its rows there; queries whose answers (each row with
    // what it names) must be the same in the file as there; the renames listed; a query of the file with
    // the rows it must give.
    void downloadRenamesEveryKeyThatBecomesOne_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("owners");
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QStringList>("inFile");
        QTest::newRow("goods codes")
            << QStringList{u"INSERT INTO 商品目录 (id, 商品编号) VALUES (1, 'ÄB'), (2, 'äb'), (3, 'ＣＤ'), (4, 'ef')"_s,
                           u"INSERT INTO 库存 (流水号, 商品编号) VALUES (1, 'äb'), (2, 'ÄB'), (3, 'ｃｄ'), (4, 'EF')"_s,
                           u"INSERT INTO 货品列表 (交易编号, 商品编号) VALUES ('T1', 'ÄB'), ('T1', 'äB'), ('T2', 'äb'), "
                           "('T3', 'ｃｄ'), ('T3', 'ＣＤ'), ('T4', 'Äb'), ('T4', 'Ef')"_s,
                           u"INSERT INTO 登记 (商品编号) VALUES ('äb'), ('ｃｄ')"_s,
                           u"INSERT INTO 条码 (商品编号) VALUES ('äb'), ('ÄB')"_s,
                           u"INSERT INTO 出库单 (单据编号, 商品编号) VALUES ('ck-1', 'äb'), ('ck-1', 'ｃｄ')"_s,
                           u"INSERT INTO 入库单 (单据编号, 商品编号) VALUES ('rk-1', 'äB'), ('rk-1', 'ÄB')"_s,
                           u"INSERT INTO 采购单 (单据编号, 商品编号) VALUES ('cg-1', 'ｃｄ')"_s,
                           u"INSERT INTO 盘点 (单据编号, 编号) VALUES ('pd-1', 'äb'), ('pd-1', 'ｃｄ')"_s,
                           u"INSERT INTO 图例 (编号, 路径) VALUES ('äb', 'b.jpg'), ('ÄB', 'a.jpg')"_s}
            << QStringList{u"SELECT l.id, g.id, s.流水号 FROM 货品列表 l LEFT JOIN 商品目录 g ON g.商品编号 = l.商品编号 "
                           "LEFT JOIN 库存 s ON s.商品编号 = l.商品编号 ORDER BY l.id"_s,
                           u"SELECT s.流水号, g.id FROM 库存 s LEFT JOIN 商品目录 g ON g.商品编号 = s.商品编号 ORDER BY s.流水号"_s,
                           u"SELECT r.id, s.流水号 FROM 登记 r LEFT JOIN 库存 s ON s.商品编号 = r.商品编号 ORDER BY r.id"_s,
                           u"SELECT r.id, g.id FROM 条码 r LEFT JOIN 商品目录 g ON g.商品编号 = r.商品编号 ORDER BY r.id"_s,
                           u"SELECT r.id, s.流水号 FROM 出库单 r LEFT JOIN 库存 s ON s.商品编号 = r.商品编号 ORDER BY r.id"_s,
                           u"SELECT r.id, s.流水号 FROM 入库单 r LEFT JOIN 库存 s ON s.商品编号 = r.商品编号 ORDER BY r.id"_s,
                           u"SELECT r.id, s.流水号 FROM 采购单 r LEFT JOIN 库存 s ON s.商品编号 = r.商品编号 ORDER BY r.id"_s,
                           u"SELECT r.id, s.流水号 FROM 盘点 r LEFT JOIN 库存 s ON s.商品编号 = r.编号 ORDER BY r.id"_s,
                           u"SELECT r.id, g.id FROM 图例 r LEFT JOIN 商品目录 g ON g.商品编号 = r.编号 ORDER BY r.id"_s}
            << QStringList{u"商品编号“äb” → “äb（2）”"_s, u"商品编号“ｃｄ” → “ｃｄ（2）”"_s}
            << QStringList{u"SELECT 商品编号 FROM 商品目录 ORDER BY id"_s, u"ÄB"_s, u"äb（2）"_s, u"ＣＤ"_s, u"ef"_s};
        // A trade's number is named by its goods lines, points, visits and stock rows, and, written
        // into a text, by its money rows, which find it by that text exactly.
        QTest::newRow("trade numbers")
            << QStringList{u"INSERT INTO 交易 (流水号, 交易编号) VALUES (1, 'TÄ1'), (2, 'tä1'), (3, 'T2')"_s,
                           u"INSERT INTO 货品列表 (交易编号, 商品编号) VALUES ('TÄ1', 'a'), ('tä1', 'b'), ('tÄ1', 'c'), ('Tä1', 'd')"_s,
                           u"INSERT INTO 交易积分 (交易编号, 换算金额) VALUES ('tä1', 1), ('TÄ1', 2)"_s,
                           u"INSERT INTO 回访 (业务编号) VALUES ('tä1'), ('TÄ1')"_s,
                           u"INSERT INTO 出库单 (单据编号, 出库原因, 备注) VALUES ('tä1', '出售', ''), ('TÄ1', '出售', ''), "
                           "('ck-9', '售出', 'tä1')"_s,
                           u"INSERT INTO 入库单 (单据编号, 入库原因) VALUES ('tä1', '退货')"_s,
                           u"INSERT INTO 银行帐 (备注, 金额) VALUES ('业务编号:TÄ1', 1), ('业务编号:tä1', 2)"_s,
                           u"INSERT INTO 日常收支 (摘要, 金额) VALUES ('业务编号:tä1', 1), ('业务编号:tä1邮资和其它费用支出', 2), "
                           "('业务编号:TÄ1邮资和其它费用支出', 3)"_s}
            << QStringList{u"SELECT r.id, t.流水号 FROM 货品列表 r LEFT JOIN 交易 t ON t.交易编号 = r.交易编号 ORDER BY r.id"_s,
                           u"SELECT r.id, t.流水号 FROM 交易积分 r LEFT JOIN 交易 t ON t.交易编号 = r.交易编号 ORDER BY r.id"_s,
                           u"SELECT r.id, t.流水号 FROM 回访 r LEFT JOIN 交易 t ON t.交易编号 = r.业务编号 ORDER BY r.id"_s,
                           u"SELECT r.id, t.流水号, u.流水号 FROM 出库单 r LEFT JOIN 交易 t ON t.交易编号 = r.单据编号 "
                           "LEFT JOIN 交易 u ON u.交易编号 = r.备注 ORDER BY r.id"_s,
                           u"SELECT r.id, t.流水号 FROM 入库单 r LEFT JOIN 交易 t ON t.交易编号 = r.单据编号 ORDER BY r.id"_s,
                           // The money rows' texts compared exactly, as the money book finds them.
                           u"SELECT r.id, t.流水号 FROM 银行帐 r LEFT JOIN 交易 t "
                           "ON replace(r.备注, '业务编号:', '') = CAST(t.交易编号 AS TEXT) || '' ORDER BY r.id"_s,
                           u"SELECT r.id, t.流水号 FROM 日常收支 r LEFT JOIN 交易 t "
                           "ON replace(replace(r.摘要, '业务编号:', ''), '邮资和其它费用支出', '') = CAST(t.交易编号 AS TEXT) || '' ORDER BY r.id"_s}
            << QStringList{u"交易编号“tä1” → “tä1（2）”"_s}
            << QStringList{u"SELECT 交易编号 FROM 交易 ORDER BY 流水号"_s, u"TÄ1"_s, u"tä1（2）"_s, u"T2"_s};
        QTest::newRow("stocktaking bills")
            << QStringList{u"INSERT INTO 盘点单 (id, 单据编号) VALUES (1, 'PDÄ'), (2, 'pdä')"_s,
                           u"INSERT INTO 盘点 (单据编号, 编号) VALUES ('pdä', 'a'), ('PDÄ', 'b'), ('pdÄ', 'c')"_s}
            << QStringList{u"SELECT r.id, b.id FROM 盘点 r LEFT JOIN 盘点单 b ON b.单据编号 = r.单据编号 ORDER BY r.id"_s}
            << QStringList{u"盘点单号“pdä” → “pdä（2）”"_s}
            << QStringList{u"SELECT 单据编号 FROM 盘点单 ORDER BY id"_s, u"PDÄ"_s, u"pdä（2）"_s};
        // A login keeps to its limit of eight bytes.
        QTest::newRow("logins")
            << QStringList{u"INSERT INTO 用户管理 (id, 用户名) VALUES (101, 'Ｌi'), (102, 'ｌi'), (103, 'ＡＢＣＤ'), (104, 'ａｂｃｄ')"_s}
            << QStringList{}
            << QStringList{u"用户名“ｌi” → “ｌi（2）”"_s, u"用户名“ａｂｃｄ” → “ａ（2）”"_s}
            << QStringList{u"SELECT 用户名 FROM 用户管理 WHERE id > 100 ORDER BY id"_s, u"Ｌi"_s, u"ｌi（2）"_s, u"ＡＢＣＤ"_s, u"ａ（2）"_s};
        QTest::newRow("mail history")
            << QStringList{u"INSERT INTO 客户 (流水号, 网名) VALUES (1, 'Äx'), (2, 'äx')"_s,
                           u"INSERT INTO 历史邮件 (收件人) VALUES ('äx'), ('Äx'), ('ÄX'), ('äX'), ('nobody')"_s}
            << QStringList{u"SELECT r.id, c.流水号 FROM 历史邮件 r LEFT JOIN 客户 c ON c.网名 = r.收件人 ORDER BY r.id"_s}
            << QStringList{u"客户“äx” → “äx（2）”"_s}
            << QStringList{u"SELECT 收件人 FROM 历史邮件 ORDER BY id"_s, u"äx（2）"_s, u"Äx"_s, u"ÄX"_s, u"äx（2）"_s, u"nobody"_s};
    }

    void downloadRenamesEveryKeyThatBecomesOne()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        QFETCH(QStringList, rows);
        QFETCH(QStringList, owners);
        QFETCH(QStringList, renamed);
        QFETCH(QStringList, inFile);
        const ServerDatabase books(u"CREATE DATABASE %1 TEMPLATE template0 ENCODING UTF8 LOCALE 'C' LOCALE_PROVIDER libc"_s);
        OnServer(books.address, QStringList{u"BEGIN"_s} + server::SchemaStatements() + QStringList{u"COMMIT"_s});
        OnServer(books.address, rows);
        QList<QStringList> onServer;
        for (const QString& sql : owners)
            onServer << ServerRows(books.address, sql);

        QTemporaryDir files;
        const QString file = files.filePath(u"books.mdb"_s);
        const Run r = RunTool({u"download"_s, books.address, file});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), qPrintable(r.err));
        for (qsizetype i = 0; i < owners.size(); ++i)
            QCOMPARE(FileRows(file, owners[i]), onServer[i]);
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts),
                 QStringList({u"已把 %1 的账目复制到 %2。"_s.arg(books.address, file),
                              u"下列名称或编号按本系统的规则会与另一个相同，已改名（共 %1 个）："_s.arg(renamed.size())})
                     + renamed);
        QCOMPARE(FileRows(file, inFile.first()), inFile.mid(1));
        QCOMPARE(FileRows(file, u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    }

    // The README's set-up: a login that owns the database the README's command makes and is no
    // superuser makes the tables and copies the books up, names in letters of every kind included; the
    // server's figures of the books' tables are taken without a warning for each system table that
    // login may not analyze.
    void uploadAsTheBooksOwner()
    {
        const QString maintenance = qEnvironmentVariable("QUORVEL_TEST_SERVER");
        if (maintenance.isEmpty())
            QSKIP("runs against a server only");
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString owner = u"shop_"_s + id;
        const QString database = u"books_"_s + id;
        OnServer(maintenance, {u"CREATE ROLE %1 LOGIN"_s.arg(owner)});
        const auto drop = qScopeGuard([&] {
            OnServer(maintenance, {u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(database), u"DROP ROLE %1"_s.arg(owner)});
        });
        // The database as the README's command makes it, on a cluster whose own default folds letters
        // otherwise than the program (scripts/test-server.sh): the command must name what it needs.
        QStringList createdb = ReadmeCreatedb().split(u' ');
        QVERIFY2(createdb.size() > 2 && createdb.takeFirst() == u"createdb"_s && createdb.last() == u"books"_s,
                 qPrintable(createdb.join(u' ')));
        createdb.last() = database;
        createdb.replace(createdb.indexOf(u"--owner=shop"_s), u"--owner="_s + owner);
        {
            QProcess made;
            made.setProcessEnvironment(LibpqEnvironment(maintenance));
            made.start(u"createdb"_s, createdb);
            QVERIFY(made.waitForFinished(60000));
            QVERIFY2(made.exitCode() == 0, made.readAllStandardError().constData());
        }
        const QString books = WithDatabase(maintenance, database, owner);
        TestAppDir dir; // its fresh data file is what goes up, with a few customers
        {
            Db file({dir.file(u"db17.mdb"_s), false, {}}, u"file-"_s + id);
            file.exec(u"INSERT INTO 客户 (网名) VALUES ('a'), ('B'), ('c'), ('ＡＢ'), ('οδοσ'), ('οδος'), ('İx'), ('ıx')"_s);
            file.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T1', 'ａｂ'), ('T2', 'ΟΔΟΣ'), ('T3', 'ix'), ('T4', 'IX')"_s);
        }

        Run r = RunTool({u"create"_s, books});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        r = RunTool({u"upload"_s, dir.file(u"db17.mdb"_s), books});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err.left(2000)));
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).size(), 1);
        QCOMPARE(ServerRows(books, TradeCustomers), FileRows(dir.file(u"db17.mdb"_s), TradeCustomers));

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
