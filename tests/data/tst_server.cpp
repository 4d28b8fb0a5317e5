// The main data on a PostgreSQL server: the address config.ini names, the tables made from the schema
// script, and what the data layer does differently there (keys of new rows, Yes/No values, the write
// lock, the free query's reader role). The cases on a server run only where QUORVEL_TEST_SERVER names
// one (the "@server" run).

#include "TestRegistry.h"
#include "HeapPeak.h"
#include "WorkTime.h"

#include "ServerMessages.h"
#include "ShopFixture.h"
#include "data/DbError.h"
#include "data/LetterCase.h"
#include "data/ServerDb.h"
#include "admin/Maintenance.h"
#include "admin/ShellService.h"
#include "admin/TableBrowser.h"
#include "common/SqlListModel.h"
#include "data/Backup.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "data/ServerCopy.h"
#include "data/BackgroundCount.h"
#include "data/ServerDump.h"
#include "data/SubstringIndex.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

// QSKIP leaves the function it stands in, so the check is a macro.
#define NEED_SERVER()                                                                                     \
    if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))                                               \
    QSKIP("runs against a server only")

class TestServer : public QObject {
    Q_OBJECT

    // Every row of every table of the books, in key order, one text per row.
    static QStringList books(Db& db)
    {
        QStringList out;
        for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main)) {
            QStringList columns;
            for (const schema::Column& c : t->columns)
                columns.append(c.name.contains(u'/') ? u'"' + c.name + u'"' : c.name);
            for (QSqlQuery q = db.exec(u"SELECT %1 FROM %2 ORDER BY 1"_s.arg(columns.join(u", "_s), t->name)); q.next();) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.value(i).isNull() ? u"NULL"_s : q.value(i).toString());
                out << t->name + u": "_s + cells.join(u'|');
            }
        }
        return out;
    }

    // Each customer's kept trade count, by the customer's name.
    static QStringList customerTrades(Db& db)
    {
        QStringList out;
        for (QSqlQuery q = db.exec(u"SELECT c.网名, k.次数 FROM 客户交易数 k JOIN 客户 c ON c.流水号 = k.客户 ORDER BY 1"_s);
             q.next();)
            out << q.value(0).toString() + u'=' + q.value(1).toString();
        return out;
    }

    // A few books of every kind: trades with many lines, a customer, money, a setting changed.
    static void fill(Db& db)
    {
        for (int i = 1; i <= 3; ++i) {
            db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 交易状态, 实际收费, 收到货款) VALUES (?, ?, '张三', '交易完成', ?, 1)"_s,
                    {u"T%1"_s.arg(i), u"王%1"_s.arg(i), Money::fromDb(qint64(i) * 12345).toDb()});
            // 210 lines in all: a copy up writes a full batch of rows and a part of one.
            for (int line = 1; line <= 70; ++line)
                db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量, 合计) VALUES (?, ?, '围巾', 2, 1000000)"_s,
                        {u"T%1"_s.arg(i), u"A%1"_s.arg(line)});
        }
        db.exec(u"INSERT INTO 客户 (网名, 姓名, 地址, 积分) VALUES ('王1', '王五', '杭州 \"西湖\"', 7)"_s);
        db.exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余) VALUES ('2026-12-01', '工行', '收', 5000, 5000)"_s);
        db.exec(u"UPDATE 基本信息 SET 警告天 = 9"_s);
    }

    // Completed trades T00001, T00002, … named by `name`, an expression of their number g, committed
    // with synchronous_commit on, as IndexedReads needs them.
    static void AddTrades(Db& db, int count, const QString& name)
    {
        db.exec(u"SET synchronous_commit = on"_s);
        db.exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 交易状态) SELECT 'T' || lpad(g::text, 5, '0'), "_s + name
                    + u", '交易完成' FROM generate_series(1, ?) g"_s,
                {count});
    }

    // The trades' pages all marked visible (so that an index alone can answer) and the planner held to
    // indexes while it lives (too few rows for it to prefer one by cost); reads() is the number of rows
    // the server has read from the table through an index so far. The trades must have been written
    // with synchronous_commit on: the test cluster commits without waiting for its log, and a vacuum
    // marks no page visible to all while the rows' commit is not yet written there.
    class IndexedReads {
    public:
        explicit IndexedReads(Db& db) : m_db(db)
        {
            // A vacuum leaves a page unmarked while a transaction that might still see its rows' earlier
            // state runs; until the pages are marked, every row an index finds is read from the table as
            // well (beside the whole suite, 2 403 rows were counted for one placing). Vacuumed again
            // until every page is marked, within a generous wait.
            QDeadlineTimer deadline(60000);
            for (;;) {
                m_db.exec(u"VACUUM (FREEZE, ANALYZE) 交易"_s);
                if (m_db.scalar(u"SELECT relallvisible >= relpages FROM pg_class WHERE oid = '交易'::regclass"_s).toBool())
                    break;
                if (deadline.hasExpired()) {
                    QTest::qFail("the trades' pages were never all marked visible by a vacuum", __FILE__, __LINE__);
                    break;
                }
                QThread::msleep(200);
            }
            m_db.exec(u"SET enable_seqscan = off"_s);
            m_db.exec(u"SET enable_bitmapscan = off"_s);
        }
        ~IndexedReads()
        {
            try {
                m_db.exec(u"RESET enable_seqscan"_s);
                m_db.exec(u"RESET enable_bitmapscan"_s);
            } catch (const DbError&) {
            }
        }
        IndexedReads(const IndexedReads&) = delete;
        IndexedReads& operator=(const IndexedReads&) = delete;
        qint64 reads() const
        {
            m_db.exec(u"SELECT pg_stat_force_next_flush()"_s);
            return m_db.scalar(u"SELECT idx_tup_fetch FROM pg_stat_user_tables WHERE relname = '交易'"_s).toLongLong();
        }

    private:
        Db& m_db;
    };


private Q_SLOTS:
    void address_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("expected"); // host|port|database|user|options, or "!" + a word of the refusal
        QTest::newRow("host, port, user") << u"postgresql://shop@db.local:5433/books"_s << u"db.local|5433|books|shop|"_s;
        QTest::newRow("socket folder and TLS") << u"postgres:///books?host=/run/pg&user=shop&sslmode=require"_s
                                               << u"/run/pg|-1|books|shop|sslmode=require"_s;
        QTest::newRow("password in the address") << u"postgresql://shop:secret@db/books"_s << u"!口令"_s;
        QTest::newRow("password as a parameter") << u"postgresql://db/books?password=secret"_s << u"!口令"_s;
        QTest::newRow("no database") << u"postgresql://db"_s << u"!数据库名称"_s;
        QTest::newRow("a value that would add a word") << u"postgresql://db/books?sslmode=require%20host%3Devil"_s
                                                       << u"!sslmode"_s;
        QTest::newRow("a file path") << u"/srv/share/db17.mdb"_s << u"!postgresql://"_s;
    }
    void address()
    {
        QFETCH(QString, uri);
        QFETCH(QString, expected);
        try {
            const server::Address a = server::ParseAddress(uri);
            QCOMPARE(QStringList({a.host, QString::number(a.port), a.database, a.user, a.options.join(u' ')}).join(u'|'),
                     expected);
        } catch (const DbError& e) {
            QVERIFY2(expected.startsWith(u'!') && e.message().contains(expected.mid(1)), qPrintable(e.message()));
        }
    }

    // The server's tables are made from the same script as a data file: every table and column of the
    // schema description is there, under its own name.
    void schemaOnServer()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        QVERIFY(db.onServer());
        // The substring index lives in a data file only: asked of a server, nothing is being filled.
        QVERIFY(!substring::Filling(db));
        QList<const schema::Table*> tables = schema::TablesOf(schema::DbFile::Main);
        for (const QString& shared : server::SharedReferenceTables())
            tables.append(schema::FindTable(shared));
        for (const schema::Table* t : tables) {
            QStringList columns;
            for (const schema::Column& c : t->columns)
                columns.append(c.name.contains(u'/') ? u'"' + c.name + u'"' : c.name);
            db.exec(u"SELECT %1 FROM %2 WHERE 1 = 0"_s.arg(columns.join(u", "_s), t->name));
        }
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 基本信息"_s).toInt(), 1);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM HTML模板"_s).toInt(), 2);
        // A text column compares without regard to case, as in a data file, and its unique index too.
        db.exec(u"INSERT INTO 交易 (交易编号) VALUES ('ab-1')"_s);
        QVERIFY(db.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 = ?"_s, {u"AB-1"_s}));
        QVERIFY(db.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 LIKE ? ESCAPE '\\'"_s, {u"%B-%"_s}));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"INSERT INTO 交易 (交易编号) VALUES ('AB-1')"_s));
    }

    // A count that would keep a list waiting gives way on a server too: the server stops it, and the
    // statements after it run without that limit.
    void countGivesWay()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        QVERIFY(!db.scalarWithin(u"SELECT count(*) FROM pg_sleep(2)"_s, {}, 50));
        QCOMPARE(db.scalarWithin(u"SELECT count(*) FROM 交易 WHERE 交易编号 <> ?"_s, {u"x"_s}, 1000).value_or(-1).toInt(), 0);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM pg_sleep(0.2)"_s).toInt(), 1);
        QCOMPARE(db.scalar(u"SHOW statement_timeout"_s).toString(), u"0"_s);
        // A statement that fails is no statement stopped in time.
        QVERIFY_THROWS_EXCEPTION(DbError, db.scalarWithin(u"SELECT 1 / 0"_s, {}, 50));
    }

    // A list's count runs on a connection of its own, which stays open for the next count: a new one
    // makes the server start a process and read the tables' descriptions again for each. Also when its
    // statement was stopped; a connection the server dropped meanwhile is opened again. The books
    // closed, none stays open.
    void countConnectionKept()
    {
        NEED_SERVER();
        ShopFixture shop;
        const ConnectionSettings& books = shop.db().settings();
        const auto counted = [&](const QString& statement) {
            return BackgroundCount(books, statement, {}).wait().value_or(-1);
        };
        const auto others = [&] {
            return shop.db()
                .scalar(u"SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"_s)
                .toInt();
        };
        const qint64 pid = counted(u"SELECT pg_backend_pid()"_s);
        QVERIFY(pid > 0);
        QCOMPARE(counted(u"SELECT pg_backend_pid()"_s), pid);
        QCOMPARE(others(), 1);

        // Stopped while it runs: the next count is on the same connection, and counts. (Its owner
        // does not wait for the stop; here it does, so that the connection is back for the next.)
        {
            BackgroundCount slow(books, u"SELECT count(*) FROM pg_sleep(60)"_s, {});
            QTRY_VERIFY(shop.db().exists(u"SELECT 1 FROM pg_stat_activity WHERE pid = ? AND state = 'active'"_s, {pid}));
            slow.cancel();
            QVERIFY(!slow.wait());
        }
        QCOMPARE(counted(u"SELECT pg_backend_pid()"_s), pid);
        QCOMPARE(others(), 1);

        // A stop that comes as the statement ends, or after it, may not stop the next count: stops at
        // every moment of short counts, each followed by one that must answer.
        for (int i = 0; i < 60; ++i) {
            BackgroundCount stopped(books, u"SELECT count(*) FROM generate_series(1, ?)"_s, {20000 * (i % 6)});
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 20)));
            stopped.cancel();
            stopped.wait();
            QCOMPARE(counted(u"SELECT count(*) FROM generate_series(1, 7)"_s), 7);
        }
        const qint64 next = counted(u"SELECT pg_backend_pid()"_s);
        QCOMPARE(next, pid);

        // Dropped by the server while it was kept: opened again.
        shop.db().exec(u"SELECT pg_terminate_backend(?)"_s, {next});
        QTRY_VERIFY(!shop.db().exists(u"SELECT 1 FROM pg_stat_activity WHERE pid = ?"_s, {next}));
        const qint64 again = counted(u"SELECT pg_backend_pid()"_s);
        QVERIFY(again > 0 && again != next);
        QCOMPARE(counted(u"SELECT count(*) FROM 交易"_s), shop.db().scalar(u"SELECT count(*) FROM 交易"_s).toLongLong());

        CloseCountConnections(books);
        QTRY_COMPARE(others(), 0);
    }

    // A count's owner goes at once, also while its worker still waits for the server: a list closed
    // or searched again does not hold up the window. Here the worker waits on a socket that takes the
    // connection and never answers.
    void countOwnerGoesWithoutWaiting()
    {
        NEED_SERVER();
        QTemporaryDir dir;
        const int port = 5499;
        const QByteArray path = QFile::encodeName(dir.filePath(u".s.PGSQL.%1"_s.arg(port)));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener, 4), 0);
        const auto closeListener = qScopeGuard([&] { ::close(listener); });

        const QString uri = u"postgresql:///x?host=%1&port=%2&user=quorvel"_s.arg(dir.path()).arg(port);
        int peer = -1;
        {
            BackgroundCount count(ConnectionSettings{{}, false, uri}, u"SELECT 1"_s, {});
            peer = ::accept(listener, nullptr, nullptr);
            QVERIFY(peer >= 0);
        }
        // Gone while the worker still waits: had it waited for the worker, the connection attempt
        // would have given up (after its timeout) and closed its end.
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        }
        QVERIFY2(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK), "the worker's connection was closed");
        ::close(peer);
        // The worker's connection fails now; the books' close waits for it to end.
        CloseCountConnections(ConnectionSettings{{}, false, uri});
    }

    // The program's own connection plans without the server's parallel workers, whose start takes
    // longer than its statements, and so does a list's count on a connection of its own, which runs
    // beside them.
    void noParallelWorkers()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        // Too few rows for the planner to choose workers by cost: only whether it may.
        const QStringList cheap{u"parallel_setup_cost"_s, u"parallel_tuple_cost"_s, u"min_parallel_table_scan_size"_s};
        for (const QString& setting : cheap)
            db.exec(u"SET %1 = 0"_s.arg(setting));
        QStringList plan;
        for (QSqlQuery q = db.exec(u"EXPLAIN SELECT count(*) FROM 交易 WHERE 客户姓名 <> 'x'"_s); q.next();)
            plan << q.value(0).toString();
        for (const QString& setting : cheap)
            db.exec(u"RESET %1"_s.arg(setting));
        QVERIFY2(!plan.join(u'\n').contains(u"Gather"_s), qPrintable(plan.join(u'\n')));

        // The server's own setting allows them (PostgreSQL's default).
        QVERIFY(db.scalar(u"SELECT reset_val::bigint FROM pg_settings WHERE name = 'max_parallel_workers_per_gather'"_s).toLongLong() > 0);
        const QString setting = u"SELECT current_setting('max_parallel_workers_per_gather')::bigint"_s;
        QCOMPARE(BackgroundCount(db.settings(), setting, {}).wait().value_or(-1), 0);
    }

    // A relaxed transaction's commit does not wait for the server's log flush; the books' writes after
    // it, and a relaxed one inside a durable one, do.
    void relaxedCommitsOnlyTheirOwn()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        const auto flush = [&] { return db.scalar(u"SELECT current_setting('synchronous_commit')"_s).toString(); };
        // The test cluster itself does not wait for its log: the session takes an operator's server's setting.
        db.exec(u"SET synchronous_commit = on"_s);
        const auto reset = qScopeGuard([&] { db.exec(u"RESET synchronous_commit"_s); });
        const QString server = flush();
        QCOMPARE(server, u"on"_s);
        {
            Transaction tx(db, Transaction::Commit::Relaxed);
            QCOMPARE(flush(), u"off"_s);
            tx.commit();
        }
        QCOMPARE(flush(), server);
        Transaction outer(db);
        Transaction inner(db, Transaction::Commit::Relaxed);
        QCOMPARE(flush(), server);
    }

    void keysAndValues()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        // New rows get the next number also after rows written with their own numbers (the first rows).
        const qint64 first = db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {u"运费"_s, u"支"_s});
        QCOMPARE(db.scalar(u"SELECT max(id) FROM 收支项目"_s).toLongLong(), first);
        QCOMPARE(db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {u"杂费"_s, u"支"_s}), first + 1);
        const qint64 w = db.insert(u"快递单"_s, u"INSERT INTO 快递单 (标题, 文件名) VALUES (?, ?)"_s, {u"第三种"_s, u"c.frf"_s});
        QVERIFY(w > 2);
        // Yes/No values are 0 and 1, also when bound as booleans.
        db.exec(u"UPDATE 基本信息 SET ShowTip = ?"_s, {true});
        QCOMPARE(db.scalar(u"SELECT ShowTip FROM 基本信息"_s).toInt(), 1);
        // Sums of money come back whole.
        db.exec(u"INSERT INTO 交易 (交易编号, 实际收费) VALUES ('1', 15000), ('2', 25001)"_s);
        QCOMPARE(db.scalar(u"SELECT sum(实际收费) FROM 交易"_s).toLongLong(), 40001);
        // The change count moves with every write.
        const QString before = db.scalar(u"SELECT 次数 FROM 数据变更"_s).toString();
        db.exec(u"UPDATE 交易 SET 备注 = 'x'"_s);
        QVERIFY(db.scalar(u"SELECT 次数 FROM 数据变更"_s).toString() != before);
    }

    // A statement with values reaches the server as one message, answered once: no PREPARE before it
    // and no DEALLOCATE after it, each a round trip of its own.
    void valuesSentInOneMessage()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        const QStringList sent = serverMessages(db, [&] {
            QSqlQuery q = db.exec(u"SELECT count(*) FROM 交易 WHERE 交易编号 = ? OR 客户姓名 LIKE ? ESCAPE '\\'"_s,
                                  {u"JY-1"_s, u"%王%"_s});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        });
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent[0].startsWith(u"Query\t"_s) && sent[0].contains(u"'JY-1'"_s), qPrintable(sent[0]));
    }

    // Values keep their text whatever it holds, wherever the placeholders stand; a ? in the statement's
    // own quotes and comments is no placeholder.
    void valuesKeepTheirText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("read");
        QTest::newRow("quote") << QVariant(u"O'Brien's"_s) << u"O'Brien's"_s;
        QTest::newRow("backslash") << QVariant(u"a\\'b\\"_s) << u"a\\'b\\"_s;
        QTest::newRow("placeholder and comments") << QVariant(u"? -- /* $$ $x$ ?"_s) << u"? -- /* $$ $x$ ?"_s;
        QTest::newRow("number") << QVariant(qint64(-9007199254740993)) << u"-9007199254740993"_s;
        QTest::newRow("fraction") << QVariant(0.1) << u"0.1"_s;
        QTest::newRow("yes") << QVariant(true) << u"1"_s;
        QTest::newRow("empty") << QVariant(u""_s) << u""_s;
        QTest::newRow("null text") << QVariant(QString()) << u"NULL"_s;
        QTest::newRow("null") << QVariant() << u"NULL"_s;
    }

    void valuesKeepTheirText()
    {
        NEED_SERVER();
        QFETCH(QVariant, value);
        QFETCH(QString, read);
        ShopFixture shop;
        Db& db = shop.db();
        QSqlQuery q = db.exec(u"SELECT coalesce(?::text, 'NULL'), '?''?' /* ? */, \"?x\" -- ?\n"
                              u"FROM (SELECT 1 AS \"?x\") AS t WHERE ? = 1 AND $$?$$ = '?'"_s,
                              {value, 1});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), read);
        QCOMPARE(q.value(1).toString(), u"?'?"_s);
        QCOMPARE(q.value(2).toInt(), 1);
        // A number into a text column, and a text into a number's, as a bound value went.
        db.exec(u"INSERT INTO 交易 (交易编号, 实际收费) VALUES (?, ?)"_s, {12345, u"15000"_s});
        QCOMPARE(db.scalar(u"SELECT 实际收费 FROM 交易 WHERE 交易编号 = ?"_s, {u"12345"_s}).toLongLong(), 15000);
        // Placeholders and values that differ in number fail the statement.
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"SELECT ?, ?"_s, {1}));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"SELECT ?"_s, {1, 2}));
    }

    // Writers follow one another as on a data file: a second station's write transaction waits for the
    // first one's commit, and then reads what it wrote.
    void writersTakeTurns()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& first = shop.db();
        Db second(first.settings(), u"second-station"_s);
        Transaction tx(first);
        first.exec(u"INSERT INTO 交易 (交易编号) VALUES ('T1')"_s);
        // The second station cannot take the lock while the first holds it, neither for an operation
        // nor for a single write; it says the data is busy.
        second.exec(u"SET lock_timeout = '200ms'"_s);
        for (const std::function<void()>& write : std::initializer_list<std::function<void()>>{
                 [&] { Transaction{second}; },
                 [&] { second.exec(u"UPDATE 基本信息 SET 警告天 = 3"_s); }}) {
            try {
                write();
                QFAIL("the second station wrote while the first held the lock");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(u"数据正忙"_s), qPrintable(e.message()));
            }
        }
        tx.commit();
        {
            Transaction tx2(second);
            QVERIFY(second.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 = 'T1'"_s));
            tx2.commit();
        }
    }

    // A data file copied up and down again gives the same books; a second copy up is refused.
    void copyUpAndDown()
    {
        NEED_SERVER();
        ShopFixture shop;
        QTemporaryDir files;
        const QString original = files.filePath(u"db17.mdb"_s);
        CreateDataFile(original, schema::DbFile::Main);
        QStringList expected;
        {
            Db file({original, false, {}}, u"original"_s);
            fill(file);
            expected = books(file);
        }
        server::CopyUp(original, shop.dir.serverAddress());
        QCOMPARE(books(shop.db()), expected);
        QCOMPARE(customerTrades(shop.db()), QStringList{u"王1=1"_s});
        // The planner has the copied tables' figures before the first search, and the tables are
        // vacuumed: the first sessions do not mark every row they read as committed, nor wait on the
        // server's own vacuum of them.
        for (const QString& table : {u"交易"_s, u"货品列表"_s, u"客户"_s}) {
            QVERIFY2(shop.db().scalar(u"SELECT count(*) FROM pg_stats WHERE tablename = ?"_s, {table}).toInt() > 0,
                     qPrintable(table));
            QVERIFY2(shop.db().exists(u"SELECT 1 FROM pg_stat_user_tables WHERE relname = ? AND last_vacuum IS NOT NULL"_s,
                                      {table}),
                     qPrintable(table));
        }

        QVERIFY_THROWS_EXCEPTION(DbError, server::CopyUp(original, shop.dir.serverAddress()));
        QCOMPARE(books(shop.db()), expected);

        const QString back = files.filePath(u"back.mdb"_s);
        server::CopyDown(shop.dir.serverAddress(), back);
        Db file({back, false, {}}, u"back"_s);
        QCOMPARE(books(file), expected);
        QCOMPARE(customerTrades(file), QStringList{u"王1=1"_s});
        // The names' sort keys were written on the way down.
        QCOMPARE(file.scalar(u"SELECT count(*) FROM 交易 WHERE 客户编码_zhkey IS NULL"_s).toInt(), 0);
        // An existing file is never overwritten.
        QVERIFY_THROWS_EXCEPTION(DbError, server::CopyDown(shop.dir.serverAddress(), back));
        // New rows on the server continue after the copied numbers.
        QCOMPARE(shop.db().insert(u"交易"_s, u"INSERT INTO 交易 (交易编号) VALUES ('T9')"_s), 4);
    }

    // Net names in full-width and accented letters of either case are one name on both sides: the books
    // go across whole, with each customer's trades. A file of an earlier build that still holds two
    // customers of such a name (it kept SQLite's own rule) is refused before anything is written, and
    // the refusal names them; so are trades whose customer only the server would find.
    void copyCarriesNamesOfEveryLetterCase()
    {
        NEED_SERVER();
        ShopFixture shop;
        QTemporaryDir files;
        // An earlier file holding "ＡＢ" and "ａｂ", "Äx" and "äx" as two customers each.
        const QString earlier = files.filePath(u"earlier.mdb"_s);
        CreateDataFile(earlier, schema::DbFile::Main);
        {
            QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain"_s);
            plain.setDatabaseName(earlier);
            QVERIFY(plain.open());
            QSqlQuery q(plain);
            QVERIFY(q.exec(u"DROP TABLE nocase_every_letter"_s));
            QVERIFY(q.exec(u"INSERT INTO 客户 (网名) VALUES ('ＡＢ'), ('ａｂ'), ('Äx'), ('äx'), ('Tom')"_s));
            q.finish();
            plain.close();
        }
        QSqlDatabase::removeDatabase(u"plain"_s);
        const QStringList before = books(shop.db());
        try {
            server::CopyUp(earlier, shop.dir.serverAddress());
            QFAIL("copied up");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(u"客户的网名“ＡＢ”、“ａｂ”"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"客户的网名“Äx”、“äx”"_s), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(u"Tom"_s), qPrintable(e.message()));
        }
        QCOMPARE(books(shop.db()), before);

        const QString original = files.filePath(u"db17.mdb"_s);
        CreateDataFile(original, schema::DbFile::Main);
        {
            Db file({original, false, {}}, u"original"_s);
            int n = 0;
            for (const QString& name : {u"ＡＢ"_s, u"Äx"_s, u"Tom"_s})
                file.exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {name});
            for (const QString& name : {u"ＡＢ"_s, u"ａｂ"_s, u"Äx"_s, u"äX"_s, u"tom"_s})
                file.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES (?, ?)"_s, {u"T%1"_s.arg(++n), name});
            QVERIFY_THROWS_EXCEPTION(DbError, file.exec(u"INSERT INTO 客户 (网名) VALUES ('ａｂ')"_s));
        }
        server::CopyUp(original, shop.dir.serverAddress());
        const QStringList counts{u"Tom=1"_s, u"Äx=2"_s, u"ＡＢ=2"_s};
        QCOMPARE(customerTrades(shop.db()), counts);
        const QString back = files.filePath(u"back.mdb"_s);
        server::CopyDown(shop.dir.serverAddress(), back);
        {
            Db file({back, false, {}}, u"back"_s);
            QCOMPARE(books(file), books(shop.db()));
            QCOMPARE(customerTrades(file), counts);
            QCOMPARE(file.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        }
    }

    // A data file folds every code point as the server's lower() does, by which the server's text
    // columns compare: the server names the code points its lower() changes, and every other one stays
    // as it is. The data file's own comparison agrees on each one the server changes.
    void foldIsTheServersLower()
    {
        NEED_SERVER();
        ShopFixture shop;
        QHash<char32_t, QString> lowered;
        for (QSqlQuery q = shop.db().exec(u"SELECT c, lower(chr(c)) FROM generate_series(1, 1114111) c "
                                          "WHERE (c < 55296 OR c > 57343) AND lower(chr(c)) <> chr(c)"_s);
             q.next();)
            lowered.insert(char32_t(q.value(0).toUInt()), q.value(1).toString());
        QVERIFY(lowered.size() > 1000);
        QStringList differ;
        for (char32_t c = 1; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString text = QString::fromUcs4(&c, 1);
            if (lettercase::Folded(text) != lowered.value(c, text))
                differ << u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0')).toUpper();
        }
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u", "_s)));

        QTemporaryDir files;
        const QString path = files.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        Db file({path, false, {}}, u"file"_s);
        for (auto it = lowered.cbegin(); it != lowered.cend(); ++it) {
            const QString text = QString::fromUcs4(&it.key(), 1);
            if (!file.scalar(u"SELECT ? = ? COLLATE NOCASE"_s, {text, it.value()}).toBool())
                differ << u"U+%1"_s.arg(uint(it.key()), 4, 16, QChar(u'0')).toUpper();
        }
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u", "_s)));
    }

    // "İ" (U+0130) is one letter with "i" on both sides. A data file holding "İx" and "ix" as two
    // customers (one that keeps SQLite's own rule, or one converted by a build that left "İ" as it
    // stands) is refused before anything is written, naming them; the trades of customer "İx" typed "ix"
    // stay his on the way down.
    void copyFoldsTheDottedCapitalI()
    {
        NEED_SERVER();
        ShopFixture shop;
        QTemporaryDir files;
        const QList<std::pair<const char*, QStringList>> twoCustomers{
            {"SQLite's own rule", {}},
            {"an earlier build's rule", {u"CREATE TABLE nocase_every_letter (converted INTEGER)"_s}},
        };
        for (const auto& [rule, marking] : twoCustomers) {
            const QString path = files.filePath(QString::fromUtf8(rule) + u".mdb"_s);
            CreateDataFile(path, schema::DbFile::Main);
            {
                QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain"_s);
                plain.setDatabaseName(path);
                QVERIFY(plain.open());
                QSqlQuery q(plain);
                for (const QString& statement : QStringList{u"DROP TABLE nocase_every_letter"_s,
                                                            u"INSERT INTO 客户 (网名) VALUES ('İx'), ('ix')"_s,
                                                            u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T1', 'ix')"_s}
                                                    + marking)
                    QVERIFY2(q.exec(statement), qPrintable(statement + q.lastError().text()));
                q.finish();
                plain.close();
            }
            QSqlDatabase::removeDatabase(u"plain"_s);
            try {
                server::CopyUp(path, shop.dir.serverAddress());
                QFAIL(rule);
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(u"客户的网名“ix”、“İx”被视为同一个"_s)
                             || e.message().contains(u"客户的网名“İx”、“ix”被视为同一个"_s),
                         qPrintable(e.message() + e.detail()));
            }
            QVERIFY(!shop.db().exists(u"SELECT 1 FROM 客户"_s));
        }

        shop.db().exec(u"INSERT INTO 客户 (网名) VALUES ('İx')"_s);
        shop.db().exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T1', 'İx'), ('T2', 'ix')"_s);
        QCOMPARE(customerTrades(shop.db()), QStringList{u"İx=2"_s});
        const QString back = files.filePath(u"back.mdb"_s);
        server::CopyDown(shop.dir.serverAddress(), back);
        Db file({back, false, {}}, u"back"_s);
        QCOMPARE(customerTrades(file), QStringList{u"İx=2"_s});
        QCOMPARE(file.scalar(u"SELECT group_concat(c.网名) FROM 交易 t JOIN 客户 c ON c.网名 = t.客户编码"_s).toString(),
                 u"İx,İx"_s);
    }

    // Books of an earlier build, or a restored dump of them, lack the customers' trade counts or their
    // triggers (a dump's restore leaves the replaced books' table, without triggers): the next open of
    // the books makes them afresh from the trades, once, and they follow the writes again.
    void customerTradesMadeAtOpen()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        const QList<std::pair<const char*, QStringList>> earlier{
            {"no table", {u"DROP TABLE 客户交易数"_s, u"DROP TRIGGER tr_客户交易数_交易 ON 交易"_s,
                          u"DROP TRIGGER tr_客户交易数_客户 ON 客户"_s, u"DROP FUNCTION count_customer_trades()"_s,
                          u"DROP FUNCTION count_customer_rows()"_s}},
            {"a stale table without triggers",
             {u"UPDATE 客户交易数 SET 次数 = 5"_s, u"DROP TRIGGER tr_客户交易数_交易 ON 交易"_s,
              u"DROP TRIGGER tr_客户交易数_客户 ON 客户"_s}},
            {"one trigger missing", {u"UPDATE 客户交易数 SET 次数 = 5"_s, u"DROP TRIGGER tr_客户交易数_客户 ON 客户"_s}},
        };
        for (const auto& [what, statements] : earlier) {
            for (const QString& statement : statements)
                shop.db().exec(statement);
            Db opened(shop.db().settings(), u"opened"_s);
            QVERIFY2(opened.keepsCustomerTrades(), what);
            QVERIFY2(customerTrades(opened) == QStringList{u"王1=1"_s}, what);
            opened.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES (?, '王1')"_s, {QString::fromUtf8(what)});
            QVERIFY2(customerTrades(opened) == QStringList{u"王1=2"_s}, what);
            opened.exec(u"DELETE FROM 交易 WHERE 交易编号 = ?"_s, {QString::fromUtf8(what)});
        }
    }

    // A list sorted by a name counts the rows before a row (to keep its place) from the name's index
    // alone, as a data file's index does, whose entries end with the row's number. Books of an earlier
    // build whose index lacks the key get it again at their next open.
    void nameOrderCountedFromTheIndex()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        const auto plan = [](Db& db) {
            // Too few rows for the planner to prefer an index by cost: only whether one serves counts.
            db.exec(u"SET enable_seqscan = off"_s);
            db.exec(u"SET enable_bitmapscan = off"_s);
            QStringList lines;
            for (QSqlQuery q = db.exec(u"EXPLAIN SELECT count(*) FROM 交易 WHERE (客户姓名 COLLATE zh, 流水号) < ('张三', 2)"_s);
                 q.next();)
                lines << q.value(0).toString();
            db.exec(u"RESET enable_seqscan"_s);
            db.exec(u"RESET enable_bitmapscan"_s);
            return lines.join(u'\n');
        };
        const QString served = u"Index Only Scan using \"ix_交易_客户姓名_zhkey\""_s;
        QString p = plan(shop.db());
        QVERIFY2(p.contains(served), qPrintable(p));

        shop.db().exec(u"DROP INDEX ix_交易_客户姓名_zhkey"_s);
        shop.db().exec(u"CREATE INDEX ix_交易_客户姓名_zhkey ON 交易 (客户姓名 COLLATE zh)"_s);
        QVERIFY(!plan(shop.db()).contains(served));
        Db opened(shop.db().settings(), u"opened"_s);
        p = plan(opened);
        QVERIFY2(p.contains(served), qPrintable(p));
    }

    // A list sorted by a column whose unique index lacks the key (the trade number) places a far row
    // by the index alone: the rows before it are not each read from the table.
    void farRowPlacedWithoutReadingTheTable()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        const int trades = 3000;
        AddTrades(db, trades, u"'张三'"_s);
        const IndexedReads table(db);
        SqlListModel model(db);
        model.setColumns({{u"交易编号"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 交易"_s, {}, u"流水号"_s);
        model.sortByColumn(0);
        QTRY_VERIFY(model.totalFinal());
        const int row = 2000;
        const QVariant key = db.scalar(u"SELECT 流水号 FROM 交易 WHERE 交易编号 = ?"_s, {u"T%1"_s.arg(row + 1, 5, 10, QChar(u'0'))});
        const qint64 before = table.reads();
        QCOMPARE(model.rowOfKey(key), row);
        // Its own row and the page around it are read; the 2 000 rows before it were each read once.
        const qint64 read = table.reads() - before;
        QVERIFY2(read <= 2 * SqlListModel::PageSize + 10, qPrintable(u"%1 rows read from the table"_s.arg(read)));
    }

    // A far page of a long list (the scroll bar dragged there, a row kept far down) is read from its
    // place in the order's index: the rows before it are not each read from the table only to be
    // passed by. Its rows are those of the server's own order, also where the jump passes the run of
    // rows without a name, in both directions.
    void farPageReadWithoutReadingTheRowsBefore()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        const int trades = 3000;
        // Every 11th without a name: the first 272 rows ascending, the last descending.
        AddTrades(db, trades,
                  u"CASE WHEN g % 11 = 0 THEN NULL ELSE (ARRAY['张三', '李四', 'abc', '王五', '安然'])[g % 5 + 1] || (g % 97) END"_s);
        const IndexedReads table(db);
        for (const bool down : {false, true}) {
            QList<qint64> expected;
            for (QSqlQuery q = db.exec(u"SELECT 流水号 FROM 交易 ORDER BY 客户姓名 COLLATE zh "_s
                                       + (down ? u"DESC NULLS LAST, 流水号 DESC"_s : u"NULLS FIRST, 流水号"_s));
                 q.next();)
                expected << q.value(0).toLongLong();
            SqlListModel model(db);
            // The trade number, outside the name's index: a row read is a row read from the table.
            model.setColumns({{u"客户姓名"_s, {}, schema::ColType::Text, 80, true},
                              {u"交易编号"_s, {}, schema::ColType::Text, 80, false}});
            model.setQuery(u"FROM 交易"_s, {}, u"流水号"_s);
            model.sortByColumn(0);
            if (down)
                model.sortByColumn(0);
            QTRY_VERIFY(model.totalFinal());
            QCOMPARE(model.totalCount(), trades);
            // Rows whose page is reached by a jump past others, and pages next to a known end.
            for (const auto& [row, jump] : {std::pair{1500, true}, {2950, false}, {700, true}, {250, false}, {2400, true}}) {
                model.reload(); // only the first page is known again
                const qint64 before = table.reads();
                QCOMPARE(model.key(row).toLongLong(), expected[row]);
                const qint64 read = table.reads() - before;
                if (jump)
                    QVERIFY2(read <= SqlListModel::PageSize + 10,
                             qPrintable(u"row %1: %2 rows read from the table"_s.arg(row).arg(read)));
                for (int near : {row - 1, row + 1})
                    if (near < trades)
                        QCOMPARE(model.key(near).toLongLong(), expected[near]);
            }
        }
    }

    // Each of `rows`, placed again after a reload of the list sorted by its one column's title (clicked
    // twice: descending), the list taken as long (placed from its shorter side, which a sample of every
    // row names for certain) and as short (from its start), is where the server's own order has it.
    static void checkRowsPlaced(Db& db, const ListColumn& column, const QString& fromWhere, const QVariantList& params,
                                const QString& ascending, const QString& descending, const QList<int>& rows)
    {
        const int from = SqlListModel::shorterSideFrom;
        const int sample = SqlListModel::shorterSideSample;
        const auto restore = qScopeGuard([&] {
            SqlListModel::shorterSideFrom = from;
            SqlListModel::shorterSideSample = sample;
        });
        SqlListModel::shorterSideSample = 1;
        for (const bool longList : {true, false}) {
            SqlListModel::shorterSideFrom = longList ? 0 : 1000;
            for (const bool down : {false, true}) {
                QList<qint64> expected;
                for (QSqlQuery q = db.exec(u"SELECT 流水号 FROM 交易 ORDER BY "_s + (down ? descending : ascending)); q.next();)
                    expected << q.value(0).toLongLong();
                SqlListModel model(db);
                model.setColumns({column});
                model.setQuery(fromWhere, params, u"流水号"_s);
                model.sortByColumn(0);
                if (down)
                    model.sortByColumn(0);
                QTRY_VERIFY(model.totalFinal());
                QCOMPARE(model.totalCount(), 600);
                for (int row : rows) {
                    model.reload(); // only the first page is known again
                    QCOMPARE(model.rowOfKey(expected[row]), row);
                    QCOMPARE(model.key(row).toLongLong(), expected[row]);
                    QCOMPARE(model.key(row - 1).toLongLong(), expected[row - 1]);
                }
            }
        }
    }

    // A row of a long list is placed from its shorter side, before it or after it, and the place is the
    // same either way; a row of a short list is placed from the list's start. NULLs, empty names,
    // names that differ only in case, in width or in tones, runs of equal names, both sort directions.
    void rowPlacedFromEitherSide()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        // 600 trades: 12 names in runs, every 13th without a name.
        db.exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 交易状态) SELECT 'T' || g, CASE WHEN g % 13 = 0 THEN NULL "
                "ELSE (ARRAY['张三', '李四', 'abc', 'ABC', '王五', '10', '9', '安然', '', 'ａｂｃ', 'mā', 'ma'])[g % 12 + 1] END, "
                "'交易完成' FROM generate_series(1, 600) g"_s);
        // Rows of each run and without a name, in the first part and in the later part.
        checkRowsPlaced(db, {u"客户姓名"_s, {}, schema::ColType::Text, 80, true}, u"FROM 交易 WHERE 交易状态 = ?"_s,
                        {u"交易完成"_s}, u"客户姓名 COLLATE zh NULLS FIRST, 流水号"_s,
                        u"客户姓名 COLLATE zh DESC NULLS LAST, 流水号 DESC"_s, {40, 45, 210, 299, 300, 301, 370, 420, 560, 598});
    }

    // A list sorted by a column that a unique index keeps apart (the trade number) places a row by
    // the column's values, in the column's own order: case does not count, rows without a value come
    // first ascending and last descending.
    void rowPlacedByAUniqueColumn()
    {
        NEED_SERVER();
        ShopFixture shop;
        Db& db = shop.db();
        db.exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 交易状态) SELECT CASE WHEN g % 17 = 0 THEN NULL "
                "WHEN g % 3 = 0 THEN 't' || lpad(g::text, 4, '0') ELSE 'T' || lpad(g::text, 4, '0') END, '张三', "
                "'交易完成' FROM generate_series(1, 600) g"_s);
        checkRowsPlaced(db, {u"交易编号"_s, {}, schema::ColType::Text, 80, false}, u"FROM 交易"_s, {},
                        u"交易编号 NULLS FIRST, 流水号"_s, u"交易编号 DESC NULLS LAST, 流水号 DESC"_s,
                        {10, 40, 210, 299, 300, 301, 420, 560, 580, 598});
    }

    // Books of a build before each trade's converted points and the shipped goods' prices were kept get
    // both tables at their next open, filled as on a data file, and their writes count as changes.
    void laterTablesMadeAtOpen()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        shop.db().exec(u"UPDATE 交易 SET 交易完成时间 = '2005-03-01' WHERE 交易编号 = 'T2'"_s);
        shop.db().exec(u"DROP TABLE 交易积分"_s);
        shop.db().exec(u"DROP TABLE 出库成本"_s);
        Db opened(shop.db().settings(), u"opened"_s);
        QCOMPARE(opened.scalar(u"SELECT string_agg(交易编号 || '=' || 换算金额, ',') FROM 交易积分"_s).toString(),
                 u"T2=24690"_s);
        QCOMPARE(opened.scalar(u"SELECT count(*) FROM 出库成本"_s).toInt(), 0);
        const qint64 before = opened.scalar(u"SELECT 次数 FROM 数据变更"_s).toLongLong();
        opened.exec(u"INSERT INTO 出库成本 (出库单, 进货单价) VALUES (1, 10000)"_s);
        QVERIFY(opened.scalar(u"SELECT 次数 FROM 数据变更"_s).toLongLong() > before);
    }

    // Two stations open books without the counts at one moment, while a third holds its writes on the
    // trades open: both find the counts missing and wait; then one makes them and the other makes them
    // again after it, and both keep them.
    void twoStationsMakeCustomerTradesAtOnce()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        for (const QString& statement :
             {u"DROP TABLE 客户交易数"_s, u"DROP TRIGGER tr_客户交易数_交易 ON 交易"_s, u"DROP TRIGGER tr_客户交易数_客户 ON 客户"_s})
            shop.db().exec(statement);
        const QString writerName = u"writer"_s;
        {
            QSqlDatabase writer = server::Open(writerName, shop.dir.serverAddress());
            QSqlQuery w(writer);
            QVERIFY(w.exec(u"BEGIN"_s));
            QVERIFY(w.exec(u"LOCK TABLE 交易 IN ROW EXCLUSIVE MODE"_s));
            std::atomic<int> keeping{0};
            std::atomic<int> failed{0};
            const ConnectionSettings settings = shop.db().settings();
            const auto station = [&](int i) {
                try {
                    Db opened(settings, u"station-%1"_s.arg(i));
                    keeping += opened.keepsCustomerTrades() ? 1 : 0;
                } catch (const DbError&) {
                    ++failed;
                }
            };
            std::thread a(station, 1);
            std::thread b(station, 2);
            QTest::qWait(500);
            QVERIFY(w.exec(u"COMMIT"_s));
            a.join();
            b.join();
            QCOMPARE(failed.load(), 0);
            QCOMPARE(keeping.load(), 2);
            writer.close();
        }
        QSqlDatabase::removeDatabase(writerName);
        QCOMPARE(customerTrades(shop.db()), QStringList{u"王1=1"_s});
        shop.db().exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T8', '王1')"_s);
        QCOMPARE(customerTrades(shop.db()), QStringList{u"王1=2"_s});
    }

    // Backups on a server are dumps: written, checked, and restored into the same database in one
    // step, after the books being replaced are kept; a data file is refused as a server's backup.
    void dumpAndRestore()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        const QStringList filled = books(shop.db());
        const QString dump = shop.dir.file(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(shop.db(), dump, shop.dir.path()), CopyResult::Done);
        QVERIFY(server::IsDumpFile(dump));
        QCOMPARE(CheckCopy(dump), QString());

        shop.db().exec(u"DELETE FROM 交易"_s);
        const RestoreOutcome refused = RestoreDataFile(shop.dir.file(u"zip"_s), shop.dir.path(), QDateTime::currentDateTime());
        QVERIFY(!refused.done);
        QCOMPARE(shop.db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), 0);

        const RestoreOutcome restored = RestoreDataFile(dump, shop.dir.path(), QDateTime::currentDateTime());
        QVERIFY2(restored.done, qPrintable(restored.problem));
        QCOMPARE(books(MainDb()), filled);
        QVERIFY(server::IsDumpFile(restored.keptAs));
        // The restored books still count their changes and keep their indexes.
        QVERIFY_THROWS_EXCEPTION(DbError, MainDb().exec(u"INSERT INTO 交易 (交易编号) VALUES ('t1')"_s));
        QVERIFY(CompactDataFile(shop.dir.path()));
        // The free query's role reads the restored books as before.
        std::unique_ptr<QAbstractItemModel> m(admin::RunFreeQuery(MainDb().settings().location(), u"SELECT count(*) FROM 交易"_s, nullptr));
        QCOMPARE(m->data(m->index(0, 0)).toInt(), 3);
        RefreshMnemonicCodes(MainDb(), {}, {});
        QCOMPARE(MainDb().scalar(u"SELECT 助记码 FROM 客户 WHERE 网名 = '王1'"_s).toString(), u"WW"_s);
    }

    // A restore on a server that cannot go ahead says why in Chinese (the tools' own words may follow),
    // and the books stay as they were: a file that is no dump of the books, a dump cut short on its
    // disk, and books that could not be kept as a dump before they would be replaced.
    void serverRestoreRefusalsSaidInChinese_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no dump") << u"no dump"_s;
        QTest::newRow("dump cut short") << u"cut short"_s;
        QTest::newRow("current books not kept") << u"not kept"_s;
    }

    void serverRestoreRefusalsSaidInChinese()
    {
        NEED_SERVER();
        QFETCH(QString, kind);
        ShopFixture shop;
        fill(shop.db());
        const QStringList filled = books(shop.db());
        QString file = shop.dir.file(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(shop.db(), file, shop.dir.path()), CopyResult::Done);
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        if (kind == u"no dump"_s) {
            file = shop.dir.file(u"zip"_s);
        } else if (kind == u"cut short"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
        } else {
            // A pg_dump that fails: the books cannot be kept.
            QFile fake(bin.filePath(u"pg_dump"_s));
            QVERIFY(fake.open(QIODevice::WriteOnly));
            fake.write("#!/bin/sh\necho 'pg_dump: error: connection failed' >&2\nexit 1\n");
            fake.close();
            QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        }
        const RestoreOutcome outcome = RestoreDataFile(file, shop.dir.path(), QDateTime::currentDateTime());
        QVERIFY(!outcome.done);
        QVERIFY2(!outcome.problem.isEmpty() && outcome.problem.front().unicode() >= 0x2e80, qPrintable(outcome.problem));
        qputenv("PATH", path);
        QCOMPARE(books(MainDb()), filled);
    }

    // The exit backup of books on a server is a dump written beside the day's backup and put in its
    // place only when complete: a dump cut short (pg_dump killed, the server gone) leaves the day's
    // earlier backup as it was, and no side file; the next one is made in full.
    void exitDumpCutShort()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        const QDate day(2026, 12, 14);
        const QString backup = BackupFolder(shop.db(), shop.dir.path()) + u"/20261214_qvrl.bak"_s;
        QCOMPARE(BackupOnExit(shop.db(), shop.dir.path(), day), CopyResult::Done);
        const auto bytes = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray first = bytes(backup);
        QVERIFY(server::IsDumpFile(backup));

        // A pg_dump that has written part of its file when it is killed.
        QTemporaryDir bin;
        {
            QFile fake(bin.filePath(u"pg_dump"_s));
            QVERIFY(fake.open(QIODevice::WriteOnly));
            fake.write("#!/bin/sh\nfor a; do case \"$a\" in --file=*) printf PGDMP-part > \"${a#--file=}\";; esac; done\n"
                       "kill -9 $$\n");
            fake.close();
            QVERIFY(fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        shop.db().exec(u"UPDATE 基本信息 SET 警告天 = 3"_s);
        QCOMPARE(BackupOnExit(shop.db(), shop.dir.path(), day), CopyResult::Failed);
        QCOMPARE(bytes(backup), first);
        QCOMPARE(server::CheckDump(backup), QString());
        QCOMPARE(QDir(QFileInfo(backup).path()).entryList({u"*.new*"_s}, QDir::Files), QStringList{});
        QVERIFY(ExitBackupNeeded(shop.db()));

        qputenv("PATH", path);
        QCOMPARE(BackupOnExit(shop.db(), shop.dir.path(), day), CopyResult::Done);
        QVERIFY(bytes(backup) != first);
        QCOMPARE(server::CheckDump(backup), QString());
        QVERIFY(!ExitBackupNeeded(shop.db()));
    }

    // The free query on a server reads the books and nothing else, whatever the statement tries: each
    // attack is refused or comes to nothing, and afterwards the books, the passwords, the numbering and
    // the other stations' connections are as they were, and the write lock is free.
    void freeQueryAttacks_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused"); // false: the statement may run, as long as it leaves nothing
        QTest::newRow("a second statement drops a table") << u"SELECT 1; COMMIT; DROP TABLE 记事本"_s << true;
        QTest::newRow("a second statement wipes the passwords")
            << u"SELECT 1; COMMIT; UPDATE 用户管理 SET 密码 = NULL"_s << true;
        QTest::newRow("a second statement runs a program")
            << u"SELECT 1; COMMIT; COPY (SELECT 1) TO PROGRAM 'touch %MARK%'"_s << true;
        QTest::newRow("a program run by COPY") << u"COPY (SELECT 1) TO PROGRAM 'touch %MARK%'"_s << true;
        QTest::newRow("a delete inside WITH") << u"WITH d AS (DELETE FROM 交易 RETURNING 1) SELECT count(*) FROM d"_s << true;
        QTest::newRow("rows locked for update") << u"SELECT * FROM 交易 FOR UPDATE"_s << true;
        QTest::newRow("read-write again")
            << u"SELECT set_config('transaction_read_only', 'off', true), count(*) FROM 交易"_s << true;
        QTest::newRow("password hashes") << u"SELECT 用户名, 密码 FROM 用户管理"_s << true;
        QTest::newRow("password hashes, whole rows") << u"SELECT u::text FROM 用户管理 u"_s << true;
        QTest::newRow("password hashes, a query in a query")
            << u"SELECT query_to_xml('SELECT 密码 FROM 用户管理', true, true, '')"_s << true;
        QTest::newRow("another role") << u"SET ROLE %OWNER%"_s << true;
        QTest::newRow("another role inside a select")
            << u"SELECT set_config('role', '%OWNER%', false), query_to_xml('SELECT 密码 FROM 用户管理', true, true, '')"_s
            << true;
        QTest::newRow("dblink") << u"SELECT dblink_exec('%CONNINFO%', 'DROP TABLE 记事本')"_s << true;
        QTest::newRow("a file of the server") << u"SELECT pg_read_file('/etc/passwd')"_s << true;
        QTest::newRow("a number drawn") << u"SELECT nextval(pg_get_serial_sequence('交易', '%KEY%'))"_s << true;
        QTest::newRow("the books' own trigger function") << u"SELECT count_change()"_s << true;
        QTest::newRow("the other stations' connections")
            << u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
               "WHERE datname = current_database() AND pid <> pg_backend_pid()"_s
            << true;
        QTest::newRow("the shop's write lock, kept") << u"SELECT pg_advisory_lock(7301)"_s << false;
        QTest::newRow("the shop's write lock, shared") << u"SELECT pg_advisory_lock_shared(7301)"_s << false;
    }
    void freeQueryAttacks()
    {
        NEED_SERVER();
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        ShopFixture shop;
        fill(shop.db());
        shop.db().exec(u"INSERT INTO 用户管理 (用户名, 密码, 权限) VALUES ('boss', '$argon2id$v=19$hash', '超级用户')"_s);
        // dblink where the server has it, so that the attack meets the function itself.
        try {
            shop.db().exec(u"CREATE EXTENSION IF NOT EXISTS dblink"_s);
        } catch (const DbError&) {
        }
        const QString address = shop.db().settings().location();
        const server::Address a = server::ParseAddress(address);
        const QString mark = QDir::temp().filePath(u"quorvel-attack-"_s + QUuid::createUuid().toString(QUuid::Id128));
        const QString key = schema::FindTable(u"交易"_s)->keyColumn().toLower();
        sql.replace(u"%MARK%"_s, mark)
            .replace(u"%OWNER%"_s, a.user)
            .replace(u"%KEY%"_s, key)
            .replace(u"%CONNINFO%"_s, u"host=%1 port=%2 user=%3 dbname=%4"_s.arg(a.host).arg(a.port).arg(a.user, a.database));
        const QString sequence = u"SELECT last_value || '/' || is_called FROM "_s
                                 + shop.db().scalar(u"SELECT pg_get_serial_sequence('交易', ?)"_s, {key}).toString();
        // The books with the passwords, and the numbering; the damage, or why they cannot be read.
        const auto state = [&] {
            try {
                return books(shop.db()) << shop.db().scalar(sequence).toString();
            } catch (const DbError& e) {
                return QStringList{e.message(), e.detail()};
            }
        };
        const QStringList before = state();

        bool threw = false;
        try {
            delete admin::RunFreeQuery(address, sql, nullptr);
        } catch (const AppError&) {
            threw = true;
        }
        QCOMPARE(state(), before);
        const bool ran = QFileInfo::exists(mark);
        QFile::remove(mark);
        QVERIFY(!ran);
        // The write lock is free: a write transaction begins at once.
        QString busy;
        try {
            shop.db().exec(u"SET lock_timeout = '500ms'"_s);
            Transaction(shop.db()).commit();
        } catch (const DbError& e) {
            busy = e.message();
        }
        QVERIFY2(busy.isEmpty(), qPrintable(busy));
        if (refused)
            QVERIFY(threw);
    }

    // The limits hold on a server too: rows, size, and time, also against a statement that clears its
    // own time limit or sends rows slowly; afterwards the write lock is free and a good query runs.
    void freeQueryLimitsOnServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("maxRows");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<QString>("why");
        QTest::newRow("rows") << u"SELECT generate_series(1, 1000000000)"_s << qint64(1000) << qint64(1024)
                              << 60000 << u"查询结果太大：超过1000行。"_s;
        QTest::newRow("size") << u"SELECT repeat('x', 1000000), generate_series(1, 1000000000)"_s << qint64(100000)
                              << qint64(10) << 60000 << u"查询结果太大：超过10 MB。"_s;
        QTest::newRow("time") << u"SELECT pg_sleep(600)"_s << qint64(100000) << qint64(1024) << 300
                              << u"查询结果太大：0.3秒内没有完成。"_s;
        QTest::newRow("time, with the write lock held")
            << u"SELECT pg_advisory_lock(7301), pg_sleep(600)"_s << qint64(100000) << qint64(1024) << 300
            << u"查询结果太大：0.3秒内没有完成。"_s;
        QTest::newRow("time, its own limit cleared")
            << u"SELECT set_config('statement_timeout', '0', true), pg_sleep(600)"_s << qint64(100000) << qint64(1024)
            << 300 << u"查询结果太大：0.3秒内没有完成。"_s;
        QTest::newRow("time, rows sent slowly") << u"SELECT n, pg_sleep(0.1) FROM generate_series(1, 100000) n"_s
                                                << qint64(100000) << qint64(1024) << 300
                                                << u"查询结果太大：0.3秒内没有完成。"_s;
    }
    void freeQueryLimitsOnServer()
    {
        NEED_SERVER();
        QFETCH(QString, sql);
        QFETCH(qint64, maxRows);
        QFETCH(qint64, maxBytes);
        QFETCH(int, timeLimitMs);
        QFETCH(QString, why);
        ShopFixture shop;
        fill(shop.db());
        const QString address = shop.db().settings().location();
        const admin::FreeQueryLimits limits{maxRows, maxBytes << 20, timeLimitMs};
        try {
            delete admin::RunFreeQuery(address, sql, nullptr, limits);
            QFAIL("the query ran past its limit");
        } catch (const admin::FreeQueryRefused& e) {
            QCOMPARE(e.message(), why);
        }
        shop.db().exec(u"SET lock_timeout = '500ms'"_s);
        Transaction(shop.db()).commit();
        std::unique_ptr<QAbstractItemModel> m(admin::RunFreeQuery(address, u"SELECT 交易编号 FROM 交易"_s, nullptr, limits));
        QCOMPARE(m->rowCount(), 3);
    }

    // A huge value is stopped on the server, before libpq holds its row: refused quickly, holding
    // little here, writing nothing; a text that would close the wrapping query early is refused as
    // the statement it is; a row within the bound passes.
    void freeQueryHugeValueOnServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("why"); // empty: refused as a failed statement
        QTest::newRow("one value of 100 000 000 bytes") << u"SELECT repeat('x', 100000000)"_s << u"查询结果太大：超过16 MB。"_s;
        QTest::newRow("two values of 100 000 000 bytes")
            << u"SELECT repeat('x', 100000000), repeat('y', 100000000)"_s << u"查询结果太大：超过16 MB。"_s;
        QTest::newRow("after rows within the bound")
            << u"SELECT n, repeat('x', n * 10000000) FROM generate_series(1, 3) n;"_s << u"查询结果太大：超过16 MB。"_s;
        QTest::newRow("a text that closes the wrapping query")
            << u"SELECT 1) q UNION ALL SELECT repeat('x', 100000000) FROM (SELECT 1"_s << QString();
    }
    void freeQueryHugeValueOnServer()
    {
        NEED_SERVER();
        QFETCH(QString, sql);
        QFETCH(QString, why);
        ShopFixture shop;
        fill(shop.db());
        const QString address = shop.db().settings().location();
        const QStringList before = books(shop.db());
        QString refusal;
        bool failed = false;
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] {
            try {
                delete admin::RunFreeQuery(address, sql, nullptr);
            } catch (const admin::FreeQueryRefused& e) {
                refusal = e.message();
            } catch (const AppError&) {
                failed = true;
            }
        });
        // The server's own time limit may come first on a busy machine (two values of 100 MB took the
        // server past its 15 s beside builds and other test programs): a refusal just the same, and the
        // bounds below hold for it too.
        if (why.isEmpty())
            QVERIFY(failed);
        else if (refusal != u"查询结果太大：15秒内没有完成。"_s)
            QCOMPARE(refusal, why);
        // Generous bounds: the server builds the values in well under a second each (its time is not
        // this process's: the wall clock's wide margin bounds it); a row at the bound is held by libpq,
        // and as the grid's value.
        QVERIFY_WITHIN(clock, 10000, sql);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 64 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(peak)));
        QCOMPARE(books(shop.db()), before);
        std::unique_ptr<QAbstractItemModel> m(
            admin::RunFreeQuery(address, u"SELECT n, repeat('x', 1000000) FROM generate_series(1, 3) n"_s, nullptr));
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->index(2, 1).data().toString().size(), 1000000);
    }

    // A server not set up for the free query refuses it with a message that names the missing role,
    // rather than run it as the shop; granting the role its rights again lets the query run.
    void freeQueryNeedsTheReaderRole_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("grantRepairs");
        QTest::newRow("the role cannot log in") << u"REVOKE CONNECT ON DATABASE %DB% FROM PUBLIC"_s << false;
        QTest::newRow("the role cannot read the books") << u"REVOKE SELECT ON 交易 FROM quorvel_reader"_s << true;
        QTest::newRow("the role may read the passwords") << u"GRANT SELECT ON 用户管理 TO quorvel_reader"_s << true;
    }
    void freeQueryNeedsTheReaderRole()
    {
        NEED_SERVER();
        QFETCH(QString, change);
        QFETCH(bool, grantRepairs);
        ShopFixture shop;
        fill(shop.db());
        const QString address = shop.db().settings().location();
        shop.db().exec(QString(change).replace(u"%DB%"_s, server::ParseAddress(address).database));
        try {
            delete admin::RunFreeQuery(address, u"SELECT count(*) FROM 交易"_s, nullptr);
            QFAIL("the query ran without the reader role");
        } catch (const admin::FreeQueryRefused& e) {
            QVERIFY2(e.message().contains(server::ReaderRole), qPrintable(e.message()));
        }
        if (grantRepairs) {
            server::GrantReader(address);
            std::unique_ptr<QAbstractItemModel> m(admin::RunFreeQuery(address, u"SELECT count(*) FROM 交易"_s, nullptr));
            QCOMPARE(m->data(m->index(0, 0)).toInt(), 3);
        }
    }

    // A good query reads what the books hold; the accounts can be read without their passwords.
    void freeQueryReads()
    {
        NEED_SERVER();
        ShopFixture shop;
        fill(shop.db());
        shop.db().exec(u"INSERT INTO 用户管理 (用户名, 密码, 权限) VALUES ('boss', '$argon2id$v=19$hash', '超级用户')"_s);
        const QString address = shop.db().settings().location();
        std::unique_ptr<QAbstractItemModel> m(admin::RunFreeQuery(address, u"SELECT count(*) FROM 交易"_s, nullptr));
        QCOMPARE(m->data(m->index(0, 0)).toInt(), 3);
        m.reset(admin::RunFreeQuery(address, u"SELECT 用户名, 权限 FROM 用户管理 WHERE 用户名 = 'boss'"_s, nullptr));
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->data(m->index(0, 1)).toString(), u"超级用户"_s);
        m.reset(admin::RunFreeQuery(address, u"SELECT 交易编号, 实际收费 FROM 交易 WHERE 1 = 0"_s, nullptr));
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), u"交易编号"_s);
    }
};

QUORVEL_TEST(server, TestServer)
#include "tst_server.moc"
