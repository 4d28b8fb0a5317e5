// Connections, statements and transactions of the data layer.

#include "PlainConnection.h"
#include "SecondProcess.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/ReaderCopy.h"
#include "data/Backup.h"
#include "data/DbError.h"
#include "data/LetterCase.h"
#include "data/Schema.h"
#include "data/SubstringIndex.h"
#include "data/WalCheckpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite's own file system, except that each read takes 2 ms while slowReads is set: a statement that
// reads pages then outlasts any time it is given, however busy the machine is.
std::atomic<bool> slowReads{false};
sqlite3_vfs slowVfs;
sqlite3_io_methods slowMethods;
const sqlite3_io_methods* realMethods = nullptr;

int slowRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    if (slowReads)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return realMethods->xRead(file, buffer, amount, offset);
}

int slowOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    const int rc = real->xOpen(real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
        realMethods = file->pMethods;
        slowMethods = *file->pMethods;
        slowMethods.xRead = slowRead;
        file->pMethods = &slowMethods;
    }
    return rc;
}

// The file system's name for a file URI (?vfs=…).
const char* slowFileSystem()
{
    static const bool registered = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        slowVfs = *real;
        slowVfs.zName = "slowreads";
        slowVfs.pAppData = real;
        slowVfs.xOpen = slowOpen;
        slowVfs.pNext = nullptr;
        return sqlite3_vfs_register(&slowVfs, 0) == SQLITE_OK;
    }();
    return registered ? slowVfs.zName : "";
}

QByteArray BytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a read-only connection's first read of the file says (SQLite's extended code).
int ReadOnlyRead(const QString& path)
{
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK
            ? SQLITE_OK
            : sqlite3_extended_errcode(h);
    sqlite3_close_v2(h);
    return rc;
}

// The notes of a data file, read as another tool would.
QString Notes(const QString& path)
{
    QString notes;
    const QString failed = OnPlainConnection(path, [&notes](QSqlQuery& q) {
        if (!q.exec(u"SELECT group_concat(主题, ',') FROM 记事本"_s) || !q.next())
            return q.lastError().text();
        notes = q.value(0).toString();
        return QString();
    });
    return failed.isEmpty() ? notes : failed;
}

} // namespace

class TestDb : public QObject {
    Q_OBJECT

    // Makes a data file look like one of an earlier build, on a plain connection: the triggers whose
    // names are LIKE the pattern go, then the statements run. The first failure's text, or empty.
    static QString asEarlierBuild(const QString& path, const QString& triggers, const QStringList& statements)
    {
        return OnPlainConnection(path, [&](QSqlQuery& q) {
            QStringList all;
            q.exec(u"SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE '%1'"_s.arg(triggers));
            while (q.next())
                all << u"DROP TRIGGER \"%1\""_s.arg(q.value(0).toString());
            if (all.isEmpty() && !triggers.isEmpty())
                return u"no trigger "_s + triggers;
            return RunEach(q, all + statements);
        });
    }

private Q_SLOTS:
    void missingFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        try {
            Db db({path, false}, u"t"_s);
            QFAIL("a missing data file was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(u"数据文件不存在"_s) && e.message().contains(path), qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    void fileInAnotherFormatIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4096, '\x5a'));
        f.close();
        try {
            Db db({path, false}, u"t"_s);
            QFAIL("a file in another format was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(u"不是本系统的数据文件"_s), qPrintable(e.message()));
        }
    }

    // A file that is not ours, or that cannot be written, is refused with a message naming it, and is
    // left exactly as it was: same bytes, same permissions, no journal beside it.
    void refusedFileIsLeftAsItWas_data()
    {
        QTest::addColumn<QString>("kind"); // how the file is made
        QTest::addColumn<bool>("reference");
        QTest::addColumn<QString>("message");
        const QString notOurs = u"不是本系统的数据文件，或者已经损坏。"_s;
        QTest::newRow("0-byte data file") << u"empty"_s << false << notOurs;
        QTest::newRow("foreign SQLite file") << u"foreign"_s << false << notOurs;
        QTest::newRow("damaged data file") << u"damaged"_s << false << notOurs;
        QTest::newRow("reference file as data file") << u"reference"_s << false << notOurs;
        QTest::newRow("0-byte reference file") << u"empty"_s << true << notOurs;
        QTest::newRow("random reference file") << u"random"_s << true << notOurs;
        QTest::newRow("read-only data file") << u"readonly"_s << false << u"是只读的，不能写入。"_s;
        QTest::newRow("folder not writable") << u"folder"_s << false << u"所在的文件夹"_s;
    }

    void refusedFileIsLeftAsItWas()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reference);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"data"_s));
        const QString folder = dir.filePath(u"data"_s);
        const QString path = folder + (reference ? u"/zip"_s : u"/db17.mdb"_s);
        const auto writeBytes = [&](const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (kind == u"empty"_s) {
            writeBytes({});
        } else if (kind == u"random"_s) {
            QByteArray bytes(8192, '\0');
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            writeBytes(bytes);
        } else if (kind == u"foreign"_s) {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
                other.setDatabaseName(path);
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec(u"CREATE TABLE notes (text TEXT)"_s));
                QVERIFY(QSqlQuery(other).exec(u"INSERT INTO notes VALUES ('theirs')"_s));
                other.close();
            }
            QSqlDatabase::removeDatabase(u"foreign"_s);
        } else if (kind == u"reference"_s) {
            CreateDataFile(path, schema::DbFile::Ref);
        } else {
            CreateDataFile(path, schema::DbFile::Main);
            if (kind == u"damaged"_s) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.seek(100)); // the page type of the schema's first page
                f.write("\xff", 1);
            }
        }
        if (kind == u"readonly"_s)
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QFileDevice::Permissions folderPermissions = QFile::permissions(folder);
        if (kind == u"folder"_s)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, folderPermissions); });

        const auto bytesOf = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        };
        const QByteArray before = bytesOf();
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        const QFileDevice::Permissions folderBefore = QFile::permissions(folder);
        try {
            Db db({path, false}, u"t"_s, reference ? schema::DbFile::Ref : schema::DbFile::Main);
            QFAIL("the file was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        }
        QCOMPARE(bytesOf(), before);
        QCOMPARE(QFile::permissions(path), permissions);
        QCOMPARE(QFile::permissions(folder), folderBefore);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
        QVERIFY(!QSqlDatabase::contains(u"t"_s));
    }

    void freshFilesAreOwnerOnly()
    {
        TestAppDir dir;
        for (const QString& name : {u"db17.mdb"_s, u"zip"_s})
            QCOMPARE(QFile::permissions(dir.file(name)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A file made before the change count, the backup log's count and the one-settings-row index opens
    // and gets them once, with the indexes added since and without those retired; the count then
    // follows the writes, and a second open leaves the file as it is.
    void earlierFileIsUpgradedOnce()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        const QString failed = asEarlierBuild(
            path, u"tr_%"_s,
            {u"DROP TABLE 数据变更"_s, u"DROP TABLE 客户交易数"_s, u"DROP TABLE 交易积分"_s, u"DROP TABLE 出库成本"_s,
             u"DROP INDEX ux_基本信息_标志"_s,
             u"DROP INDEX ix_交易_登记时间"_s, u"DROP INDEX ix_交易_发货时间"_s, u"ALTER TABLE 备份日志 DROP COLUMN 变更次数"_s,
             // The ranking's holders were indexed by their figures, not in row order.
             u"DROP INDEX ix_客户_流水号_排行数字"_s,
             u"CREATE INDEX ix_客户_交易次数_毛利 ON 客户 (交易次数, 毛利) WHERE 交易次数 <> 0 OR 毛利 <> 0"_s});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        const auto count = [](Db& db) { return db.scalar(u"SELECT 次数 FROM 数据变更"_s).toInt(); };
        int written = 0;
        {
            Db db({path, false}, u"earlier"_s);
            QCOMPARE(count(db), 1);
            db.exec(u"INSERT INTO 交易 (交易编号) VALUES ('T1')"_s);
            written = count(db);
            QVERIFY(written > 1);
            QVERIFY(db.exists(u"SELECT 1 FROM pragma_table_info('备份日志') WHERE name = '变更次数'"_s));
            QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ux_基本信息_标志'"_s));
            QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ix_交易_登记时间'"_s));
            QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ix_交易_发货时间'"_s));
            QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ix_客户_流水号_排行数字'"_s));
            QVERIFY(!db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ix_客户_交易次数_毛利'"_s));
        }
        const QByteArray upgraded = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        {
            Db db({path, false}, u"again"_s);
            QCOMPARE(count(db), written);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), upgraded);
    }

    // A file of a build before the customers' trade counts gets them at its open, counted from the
    // trades it holds; they follow the writes from then on.
    void earlierFileGetsCustomerTrades()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        const QString failed = asEarlierBuild(
            path, u"tr_客户交易数_%"_s,
            {u"DROP TABLE 客户交易数"_s, u"INSERT INTO 客户 (网名) VALUES ('buyer')"_s,
             u"INSERT INTO 客户 (网名) VALUES ('other')"_s, u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T0', 'buyer')"_s,
             u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T00', 'BUYER')"_s,
             u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T000', 'nobody')"_s});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        Db db({path, false}, u"earlier"_s);
        const auto counts = [&db] {
            QStringList out;
            for (QSqlQuery q = db.exec(u"SELECT c.网名, k.次数 FROM 客户交易数 k JOIN 客户 c ON c.流水号 = k.客户 "
                                       "ORDER BY 1"_s);
                 q.next();)
                out << q.value(0).toString() + u'=' + q.value(1).toString();
            return out;
        };
        QCOMPARE(counts(), (QStringList{u"buyer=2"_s, u"other=0"_s}));
        QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ix_客户交易数_次数'"_s));
        db.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T1', 'Buyer')"_s);
        db.exec(u"INSERT INTO 客户 (网名) VALUES ('NOBODY')"_s);
        QCOMPARE(counts(), (QStringList{u"buyer=3"_s, u"NOBODY=1"_s, u"other=0"_s}));
    }

    // A file of a build before each trade's converted points and the shipped goods' prices were kept
    // gets both tables at its open: a completed trade counts as converted with the amount it holds (the
    // earlier rule converted at the first completion only), no shipped price is made up.
    void earlierFileGetsLaterTables()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        const QString failed = asEarlierBuild(
            path, u"tr_交易积分_%"_s,
            {u"DROP TABLE 交易积分"_s, u"DROP TABLE 出库成本"_s,
             u"INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 实际收费) VALUES ('T0', '交易完成', '2005-03-01', 800000)"_s,
             u"INSERT INTO 交易 (交易编号, 交易状态, 实际收费) VALUES ('T1', '等待完成', 500000)"_s,
             u"INSERT INTO 出库单 (单据编号, 出库原因, 商品编号, 数量) VALUES ('T0', '出售', 'A', 1)"_s});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        Db db({path, false}, u"earlier"_s);
        QCOMPARE(db.scalar(u"SELECT group_concat(交易编号 || '=' || 换算金额) FROM 交易积分"_s).toString(), u"T0=800000"_s);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 出库成本"_s).toInt(), 0);
        // Their writes count as changes, as every table's do.
        const int before = db.scalar(u"SELECT 次数 FROM 数据变更"_s).toInt();
        db.exec(u"INSERT INTO 出库成本 (出库单, 进货单价) VALUES (1, 10000)"_s);
        QCOMPARE(db.scalar(u"SELECT 次数 FROM 数据变更"_s).toInt(), before + 1);
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"INSERT INTO 出库成本 (出库单, 进货单价) VALUES (1, 20000)"_s));
    }

    // A file of an earlier build compared letters beyond ASCII case by case, as SQLite's own NOCASE does.
    // Its first open makes it compare every letter without regard to case, as a server does: the indexes
    // holding such letters are rebuilt (a lookup and the integrity check find every row), the customers'
    // trade counts follow, and a later name of another case is the same customer. A file that already
    // holds two customers of one name under that rule keeps its rule and every row.
    // A data file's NOCASE orders and matches texts as their every-letter folded forms do, code point by
    // code point: ASCII, letters beyond it and the two mixed at any place. Its indexes are kept in this
    // order; a comparison that strayed from it would leave them out of order.
    void nocaseComparesTheFoldedCodePoints()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        Db db({path, false}, u"t"_s);
        const QStringList texts{u""_s,      u"a"_s,    u"A"_s,     u"ab"_s,    u"abc"_s,     u"ABD"_s,    u"Z"_s,
                                u"_"_s,     u"buyer10"_s, u"BUYER9"_s, u"buyer1"_s, u"é"_s,     u"É"_s,      u"ez"_s,
                                u"éa"_s,    u"aé"_s,   u"aÉb"_s,   u"aéc"_s,   u"Äx"_s,      u"äX"_s,     u"äy"_s,
                                u"ＡＢ"_s,  u"ａｃ"_s, u"王五"_s,  u"王六"_s,  u"王五a"_s,   u"王五B"_s,  u"Σσ"_s,
                                u"σΣ"_s,    u"😀a"_s,  u"😀B"_s,   u"\x7f"_s, u"\u0080"_s, u"İx"_s,   u"ix"_s,
                                u"ıx"_s,    u"ij"_s};
        const auto sign = [](int c) { return (c > 0) - (c < 0); };
        for (const QString& a : texts)
            for (const QString& b : texts) {
                const QList<uint> x = lettercase::Folded(a).toUcs4(), y = lettercase::Folded(b).toUcs4();
                const int expected = x < y ? -1 : y < x ? 1 : 0;
                const int got = db.scalar(u"SELECT CASE WHEN ? = ? COLLATE NOCASE THEN 0 WHEN ? < ? COLLATE NOCASE "
                                          "THEN -1 ELSE 1 END"_s,
                                          {a, b, a, b})
                                    .toInt();
                QVERIFY2(sign(got) == expected, qPrintable(u"%1 / %2: %3, not %4"_s.arg(a, b).arg(got).arg(expected)));
            }
    }

    void earlierFileComparesEveryLetterAfterItsOpen_data()
    {
        QTest::addColumn<QStringList>("customers");
        QTest::addColumn<bool>("converted");
        QTest::newRow("one customer a name") << QStringList{u"Äx"_s, u"ＡＢ"_s, u"王五"_s, u"émile"_s} << true;
        QTest::newRow("two customers of one name") << QStringList{u"Äx"_s, u"äx"_s, u"王五"_s} << false;
    }

    void earlierFileComparesEveryLetterAfterItsOpen()
    {
        QFETCH(QStringList, customers);
        QFETCH(bool, converted);
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        QStringList statements{u"DROP TABLE nocase_every_letter"_s};
        for (const QString& name : customers)
            statements << u"INSERT INTO 客户 (网名) VALUES ('%1')"_s.arg(name);
        statements << u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T1', 'äX'), ('T2', 'ａｂ'), ('T3', 'ÉMILE')"_s;
        const QString failed = asEarlierBuild(path, {}, statements);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        Db db({path, false}, u"earlier"_s);
        QCOMPARE(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'nocase_every_letter'"_s), converted);
        QCOMPARE(db.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QStringList names;
        for (QSqlQuery q = db.exec(u"SELECT 网名 FROM 客户 ORDER BY 流水号"_s); q.next();)
            names << q.value(0).toString();
        QCOMPARE(names, customers);
        const auto customerOf = [&db](const QString& typed) {
            return db.scalar(u"SELECT group_concat(网名) FROM 客户 WHERE 网名 = ?"_s, {typed}).toString();
        };
        const auto counted = [&db](const QString& name) {
            return db.scalar(u"SELECT k.次数 FROM 客户交易数 k JOIN 客户 c ON c.流水号 = k.客户 WHERE c.网名 = ? COLLATE BINARY"_s,
                             {name}).toInt();
        };
        const auto searched = [&db](const QString& typed) {
            const QString like = db.scalar(u"SELECT group_concat(网名) FROM 客户 WHERE 网名 LIKE ? ESCAPE '\\'"_s,
                                           {LikeContains(typed)}).toString();
            const QString indexed = db.scalar(u"SELECT group_concat(网名) FROM 客户 WHERE rowid IN "
                                              "(SELECT rowid FROM 客户_fts WHERE 客户_fts MATCH ?)"_s,
                                              {substring::MatchQuery(typed)}).toString();
            return like == indexed ? like : like + u" / "_s + indexed;
        };
        if (converted) {
            QCOMPARE(searched(u"ÄX"_s), u"Äx"_s);
            QCOMPARE(searched(u"äx"_s), u"Äx"_s);
            QCOMPARE(searched(u"Ａｂ"_s), u"ＡＢ"_s);
            QCOMPARE(searched(u"ÉMI"_s), u"émile"_s);
            db.exec(u"INSERT INTO 客户_fts (客户_fts) VALUES ('integrity-check')"_s);
            QCOMPARE(customerOf(u"äX"_s), u"Äx"_s);
            QCOMPARE(customerOf(u"ａｂ"_s), u"ＡＢ"_s);
            QCOMPARE(counted(u"Äx"_s), 1);
            QCOMPARE(counted(u"ＡＢ"_s), 1);
            QCOMPARE(counted(u"émile"_s), 1);
            QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"INSERT INTO 客户 (网名) VALUES ('ÄX')"_s));
            db.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T4', 'äx')"_s);
            QCOMPARE(counted(u"Äx"_s), 2);
        } else {
            QCOMPARE(searched(u"ÄX"_s), u"Äx"_s);
            QCOMPARE(searched(u"äx"_s), u"äx"_s);
            QCOMPARE(customerOf(u"äx"_s), u"äx"_s);
            QCOMPARE(counted(u"Äx"_s), 0);
            QCOMPARE(counted(u"äx"_s), 1);
        }
    }

    static bool marked(Db& db)
    {
        return db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'nocase_every_letter'"_s);
    }

    // The trades whose customer a lookup by the customer's name does not find.
    static QString tradesWithoutCustomer(Db& db)
    {
        return db.scalar(u"SELECT group_concat(交易编号) FROM 交易 t WHERE 客户编码 IS NOT NULL "
                         "AND NOT EXISTS (SELECT 1 FROM 客户 c WHERE c.网名 = t.客户编码)"_s).toString();
    }

    // A shop may run SQLite's own tool on a converted file. Its REINDEX or VACUUM rebuilds the indexes
    // by SQLite's own rule; the next open of the books orders them by the wider rule again, so that every
    // trade finds its customer. A file converted by a build that left "İ" as it stands is reordered the
    // same way.
    void indexesOfAnotherRuleAreRebuiltAtOpen_data()
    {
        QTest::addColumn<QStringList>("tool"); // run by SQLite's own tool; none: the mark of an earlier build
        QTest::newRow("REINDEX") << QStringList{u"REINDEX"_s};
        QTest::newRow("REINDEX NOCASE") << QStringList{u"REINDEX NOCASE"_s};
        QTest::newRow("VACUUM") << QStringList{u"VACUUM"_s};
        QTest::newRow("converted by an earlier build") << QStringList{};
    }

    void indexesOfAnotherRuleAreRebuiltAtOpen()
    {
        QFETCH(QStringList, tool);
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        QStringList customers{u"äc"_s, u"Äb"_s, u"ＡＢ"_s, u"Ｚz"_s, u"éa"_s, u"b"_s, u"王五"_s};
        QStringList typed{u"ÄC"_s, u"äB"_s, u"ａｂ"_s, u"ｚZ"_s, u"ÉA"_s, u"B"_s, u"王五"_s, u"äc"_s, u"ＡＢ"_s, u"éA"_s};
        if (tool.isEmpty()) {
            // An earlier build's file: its order differs from SQLite's own only in the letters it folded.
            customers = {u"İstanbul"_s, u"b"_s, u"王五"_s};
            typed = {u"istanbul"_s, u"İSTANBUL"_s, u"B"_s, u"王五"_s};
            QStringList statements{u"DROP TABLE nocase_every_letter"_s};
            for (const QString& name : customers)
                statements << u"INSERT INTO 客户 (网名) VALUES ('%1')"_s.arg(name);
            for (int i = 0; i < typed.size(); ++i)
                statements << u"INSERT INTO 交易 (交易编号, 客户编码) VALUES ('T%1', '%2')"_s.arg(i + 1).arg(typed[i]);
            statements << u"CREATE TABLE nocase_every_letter (converted INTEGER)"_s;
            const QString failed = asEarlierBuild(path, {}, statements);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        } else {
            {
                Db db({path, false}, u"converted"_s);
                for (const QString& name : customers)
                    db.exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {name});
                for (int i = 0; i < typed.size(); ++i)
                    db.exec(u"INSERT INTO 交易 (交易编号, 客户编码) VALUES (?, ?)"_s, {u"T%1"_s.arg(i + 1), typed[i]});
                QCOMPARE(tradesWithoutCustomer(db), QString());
            }
            const QString sqliteTool = QStandardPaths::findExecutable(u"sqlite3"_s);
            QVERIFY2(!sqliteTool.isEmpty(), "SQLite's own tool is not installed (scripts/install-deps.sh --tests)");
            for (const QString& statement : tool) {
                QProcess run;
                run.start(sqliteTool, {path, statement});
                QVERIFY(run.waitForFinished(60000));
                QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
            }
        }

        Db db({path, false}, u"reopened"_s);
        QVERIFY(marked(db));
        QCOMPARE(tradesWithoutCustomer(db), QString());
        QCOMPARE(db.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        for (const QString& name : customers)
            QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {name.toUpper()}));
        // The customers' trade counts follow the wider rule.
        QCOMPARE(db.scalar(u"SELECT sum(次数) FROM 客户交易数"_s).toInt(), typed.size());
    }

    // A station that has the books open compares by the rule it opened them with, and writes into their
    // indexes by it: the file is converted only at an open with no other station holding the books, in
    // either journal mode. Until then every station keeps SQLite's own rule.
    void conversionWaitsForTheOtherStations_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("local file") << false;
        QTest::newRow("shared path, rollback journal") << true;
    }

    void conversionWaitsForTheOtherStations()
    {
        QFETCH(bool, shared);
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        const QString failed = asEarlierBuild(path, {}, {u"DROP TABLE nocase_every_letter"_s,
                                                         u"INSERT INTO 客户 (网名) VALUES ('Öl'), ('öL')"_s});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const ConnectionSettings settings{path, shared};
        {
            Db a(settings, u"a"_s);
            QVERIFY(!marked(a)); // the two customers clash under the wider rule
            a.exec(u"UPDATE 客户 SET 网名 = 'Pl' WHERE 网名 = 'öL' COLLATE BINARY"_s);
            {
                Db b(settings, u"b"_s);
                QVERIFY(!marked(b));
                a.exec(u"INSERT INTO 客户 (网名) VALUES ('Äq')"_s);
                a.exec(u"INSERT INTO 客户 (网名) VALUES ('äQ')"_s);
                b.exec(u"INSERT INTO 客户 (网名) VALUES ('Ük')"_s);
                QCOMPARE(b.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
                QCOMPARE(b.scalar(u"SELECT group_concat(网名) FROM 客户 WHERE 网名 = 'äq'"_s).toString(), u"äQ"_s);
            }
            a.exec(u"DELETE FROM 客户 WHERE 网名 = 'äQ' COLLATE BINARY"_s);
        }
        Db alone(settings, u"alone"_s);
        QVERIFY(marked(alone));
        QCOMPARE(alone.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        for (const auto& [typed, found] : {std::pair{u"öl"_s, u"Öl"_s}, {u"äQ"_s, u"Äq"_s}, {u"ÜK"_s, u"Ük"_s}})
            QCOMPARE(alone.scalar(u"SELECT group_concat(网名) FROM 客户 WHERE 网名 = ?"_s, {typed}).toString(), found);
        // A station opening the books after it compares by the wider rule.
        Db other(settings, u"other"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, other.exec(u"INSERT INTO 客户 (网名) VALUES ('äq')"_s));
    }

    void journalModeFollowsTheMode()
    {
        TestAppDir dir;
        QCOMPARE(dir.db().scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
        Db shared({dir.file(u"zip"_s), true}, u"shared"_s, schema::DbFile::Ref);
        QCOMPARE(shared.scalar(u"PRAGMA journal_mode"_s).toString(), u"delete"_s);
    }

    // The program's commits leave the log's copy into the file to a connection of its own, so that the
    // commit that fills the log does not hold the window while the disk syncs the file; what the log
    // holds reaches the file all the same.
    void logIsCopiedIntoTheFileOffTheProgramsThread()
    {
        TestAppDir dir;
        Db& db = dir.db();
        if (db.onServer())
            QSKIP("a data file's log");
        const QString path = dir.file(u"db17.mdb"_s);
        db.exec(u"CREATE TABLE 测试页 (x BLOB)"_s);
        wal::HoldCopiesForTest(true);
        const auto release = qScopeGuard([] { wal::HoldCopiesForTest(false); });
        const int copies = wal::CopiesMadeForTest();
        const qint64 size = QFileInfo(path).size();
        // About three times the log's threshold, a commit at a time.
        for (int i = 0; i < 300; ++i)
            db.exec(u"INSERT INTO 测试页 VALUES (zeroblob(40000))"_s);
        QCOMPARE(QFileInfo(path).size(), size);
        wal::HoldCopiesForTest(false);
        db.exec(u"INSERT INTO 测试页 VALUES (1)"_s);
        QTRY_VERIFY(wal::CopiesMadeForTest() > copies);
        QTRY_VERIFY(QFileInfo(path).size() >= size + 300 * 40000);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 测试页"_s).toInt(), 301);
        // A reader's copy of the books forked after the copies (the free query runs in one) reads them.
        QByteArray counted;
        QVERIFY(ReadInCopy(
            [&path](const auto& send) {
                QSqlDatabase child = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"child"_s);
                child.setDatabaseName(path);
                QSqlQuery q(child);
                if (child.open() && q.exec(u"SELECT count(*) FROM 测试页"_s) && q.next())
                    send(q.value(0).toByteArray());
            },
            [&counted](const QByteArray& frame) { counted = frame; }, 10000, QDeadlineTimer(10000), {}));
        QCOMPARE(counted, QByteArray("301"));
    }

    void textComparesWithoutRegardToCase()
    {
        TestAppDir dir;
        dir.db().exec(u"INSERT INTO 用户管理 (用户名, 姓名) VALUES (?, ?)"_s, {u"admin"_s, u"管理员"_s});
        QCOMPARE(dir.db().scalar(u"SELECT 姓名 FROM 用户管理 WHERE 用户名=?"_s, {u"ADMIN"_s}).toString(), u"管理员"_s);
        // Every letter, as a server compares it; width and accents still count.
        for (const QString& name : {u"ＡＢ"_s, u"Äx"_s, u"Σοφία"_s, u"AB"_s, u"Ax"_s})
            dir.db().exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {name});
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 客户"_s).toInt(), 5);
        for (const QString& typed : {u"ａｂ"_s, u"äX"_s, u"ΣΟΦΊΑ"_s, u"ab"_s, u"aX"_s})
            QVERIFY2(dir.db().exists(u"SELECT 1 FROM 客户 WHERE 网名 = ?"_s, {typed}), qPrintable(typed));
        QVERIFY_THROWS_EXCEPTION(DbError, dir.db().exec(u"INSERT INTO 客户 (网名) VALUES ('äX')"_s));
        // An index is in the order of the folded letters, ASCII and others mixed in one key.
        for (const QString& name : {u"JY-10b"_s, u"jy-10A"_s, u"JY-1"_s, u"Jy-1Ä"_s, u"jy-1ã"_s, u"JY-1z"_s, u"JY-1["_s})
            dir.db().exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {name});
        QStringList ordered;
        for (QSqlQuery q = dir.db().exec(u"SELECT 网名 FROM 客户 INDEXED BY ux_客户_网名 ORDER BY 网名"_s); q.next();)
            ordered << q.value(0).toString();
        QStringList folded = ordered;
        std::sort(folded.begin(), folded.end(),
                  [](const QString& a, const QString& b) { return lettercase::Folded(a) < lettercase::Folded(b); });
        QCOMPARE(ordered, folded);
    }

    void autonumberIsNotReused()
    {
        TestAppDir dir;
        Db& db = dir.db();
        for (int i = 0; i < 3; ++i)
            db.exec(u"INSERT INTO 记事本 (主题) VALUES (?)"_s, {u"n"_s});
        db.exec(u"DELETE FROM 记事本 WHERE 流水号=3"_s);
        db.exec(u"INSERT INTO 记事本 (主题) VALUES (?)"_s, {u"n"_s});
        QCOMPARE(db.scalar(u"SELECT max(流水号) FROM 记事本"_s).toInt(), 4);
        // The hidden row identity of the other tables behaves the same.
        db.exec(u"INSERT INTO 链接 (名称) VALUES ('a')"_s);
        db.exec(u"INSERT INTO 发货方式 (发货方式) VALUES ('a')"_s);
        db.exec(u"INSERT INTO 发货方式 (发货方式) VALUES ('b')"_s);
        db.exec(u"DELETE FROM 发货方式 WHERE 发货方式='b'"_s);
        db.exec(u"INSERT INTO 发货方式 (发货方式) VALUES ('c')"_s);
        QCOMPARE(db.scalar(u"SELECT id FROM 发货方式 WHERE 发货方式='c'"_s).toInt(), 3);
    }

    void settingsRowWithOnlyItsMarkReadsSwitchesOff()
    {
        TestAppDir dir;
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        dir.db().exec(u"INSERT INTO 基本信息 (标志) VALUES ('OK')"_s);
        const schema::Table* t = schema::FindTable(u"基本信息");
        QVERIFY(t);
        int booleans = 0;
        for (const schema::Column& c : t->columns) {
            if (c.type != schema::ColType::Boolean)
                continue;
            ++booleans;
            const QVariant v = dir.db().scalar(u"SELECT \"%1\" FROM 基本信息"_s.arg(c.name));
            QVERIFY2(!v.isNull() && v.toInt() == 0, qPrintable(c.name));
        }
        QVERIFY(booleans >= 13);
        QVERIFY_THROWS_EXCEPTION(DbError, dir.db().exec(u"UPDATE 基本信息 SET ShowTip=2"_s));
    }

    void failedOperationLeavesNothingWritten()
    {
        TestAppDir dir;
        Db& db = dir.db();
        auto count = [&] { return db.scalar(u"SELECT count(*) FROM 商店目录"_s).toInt(); };
        try {
            Transaction tx(db);
            db.exec(u"INSERT INTO 商店目录 (商店名称) VALUES ('a')"_s);
            db.exec(u"INSERT INTO 没有这个表 VALUES (1)"_s);
            tx.commit();
        } catch (const DbError&) {
        }
        QCOMPARE(count(), 0);
        QVERIFY(!db.inTransaction());

        // A nested operation that fails undoes only its own writes when its caller carries on.
        {
            Transaction outer(db);
            db.exec(u"INSERT INTO 商店目录 (商店名称) VALUES ('outer')"_s);
            {
                Transaction inner(db);
                db.exec(u"INSERT INTO 商店目录 (商店名称) VALUES ('inner')"_s);
            }
            outer.commit();
        }
        QCOMPARE(db.scalar(u"SELECT group_concat(商店名称) FROM 商店目录"_s).toString(), u"outer"_s);
    }

    // A relaxed transaction's commit skips the sync of the log, and only its own: the books' writes
    // after it, after one rolled back, and a relaxed one inside a durable one sync as ever; a shared
    // file, with its rollback journal, always syncs.
    void relaxedCommitsOnlyTheirOwn()
    {
        TestAppDir dir;
        Db& db = dir.db();
        const auto sync = [](Db& on) { return on.scalar(u"PRAGMA synchronous"_s).toInt(); };
        constexpr int Normal = 1, Full = 2;
        QCOMPARE(sync(db), Full);
        {
            Transaction tx(db, Transaction::Commit::Relaxed);
            QCOMPARE(sync(db), Normal);
            db.exec(u"INSERT INTO 商店目录 (商店名称) VALUES ('kept')"_s);
            tx.commit();
        }
        QCOMPARE(sync(db), Full);
        QCOMPARE(db.scalar(u"SELECT group_concat(商店名称) FROM 商店目录"_s).toString(), u"kept"_s);
        try {
            Transaction tx(db, Transaction::Commit::Relaxed);
            db.exec(u"INSERT INTO 没有这个表 VALUES (1)"_s);
            tx.commit();
        } catch (const DbError&) {
        }
        QCOMPARE(sync(db), Full);
        {
            Transaction outer(db);
            Transaction inner(db, Transaction::Commit::Relaxed);
            QCOMPARE(sync(db), Full);
            inner.commit();
            outer.commit();
        }
        QCOMPARE(sync(db), Full);

        Db shared({dir.file(u"zip"_s), true}, u"shared"_s, schema::DbFile::Ref);
        Transaction tx(shared, Transaction::Commit::Relaxed);
        QCOMPARE(sync(shared), Full);
    }

    // The new row's own id, also after other rows were added and removed; a statement that adds no row
    // is an error, not the id of an earlier row.
    void insertReturnsTheNewRowsId()
    {
        TestAppDir dir;
        Db& db = dir.db();
        const qint64 first = db.insert(u"发货方式"_s, u"INSERT INTO 发货方式 (发货方式) VALUES (?)"_s, {u"a"_s});
        const qint64 second = db.insert(u"发货方式"_s, u"INSERT INTO 发货方式 (发货方式) VALUES (?)"_s, {u"b"_s});
        db.exec(u"DELETE FROM 发货方式 WHERE id = ?"_s, {second});
        const qint64 third = db.insert(u"发货方式"_s, u"INSERT INTO 发货方式 (发货方式) VALUES (?)"_s, {u"c"_s});
        QCOMPARE(db.scalar(u"SELECT 发货方式 FROM 发货方式 WHERE id = ?"_s, {first}).toString(), u"a"_s);
        QCOMPARE(db.scalar(u"SELECT 发货方式 FROM 发货方式 WHERE id = ?"_s, {third}).toString(), u"c"_s);
        QVERIFY(third > second);
        QVERIFY_THROWS_EXCEPTION(
            DbError, db.insert(u"发货方式"_s, u"INSERT INTO 发货方式 (发货方式) SELECT 发货方式 FROM 发货方式 WHERE 0"_s));
        QVERIFY_THROWS_EXCEPTION(DbError, db.insert(u"没有这个表"_s, u"INSERT INTO 没有这个表 VALUES (1)"_s));
    }

    void requireTransaction()
    {
        TestAppDir dir;
        Db& db = dir.db();
        try {
            db.requireTransaction("a test write");
            QFAIL("no transaction was open");
        } catch (const DbError& e) {
            QVERIFY2(e.detail().contains(u"a test write"_s), qPrintable(e.message()));
        }
        Transaction tx(db);
        db.requireTransaction("a test write");
        Transaction nested(db);
        db.requireTransaction("a test write");
    }

    // A statement given a time answers nothing once that is up, also a plain count, which SQLite runs as
    // one step of its machine however long the table is; the connection answers the next statements.
    // The table is in a file whose reads are slow, so the count's page reads outlast its time.
    void statementWithinItsTimeStopsAPlainCount()
    {
        TestAppDir dir;
        Db& db = dir.db();
        const QString uri = QUrl::fromLocalFile(dir.file(u"filler.db"_s)).toString(QUrl::FullyEncoded)
            + u"?vfs="_s + QString::fromLatin1(slowFileSystem());
        db.exec(u"ATTACH ? AS filler"_s, {uri});
        db.exec(u"CREATE TABLE filler.t (x)"_s);
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                "INSERT INTO filler.t SELECT randomblob(1000) FROM n"_s);
        // Attached anew, with a cache of a few pages: the count reads the table's pages from the file.
        db.exec(u"DETACH filler"_s);
        db.exec(u"ATTACH ? AS filler"_s, {uri});
        const auto detach = qScopeGuard([&db] {
            slowReads = false;
            db.exec(u"DETACH filler"_s);
        });
        db.exec(u"PRAGMA filler.cache_size = 10"_s);
        slowReads = true;
        QVERIFY(!db.scalarWithin(u"SELECT count(*) FROM filler.t"_s, {}, 1));
        QVERIFY(!db.scalarWithin(u"SELECT count(*) FROM filler.t WHERE length(x) > 0"_s, {}, 1));
        slowReads = false;
        QCOMPARE(db.scalar(u"SELECT count(*) FROM filler.t"_s).toInt(), 5000);
        QCOMPARE(db.scalarWithin(u"SELECT count(*) FROM filler.t"_s, {}, 60000).value_or(-1).toInt(), 5000);
        QVERIFY_THROWS_EXCEPTION(DbError, db.scalarWithin(u"SELECT count(*) FROM no_such_table"_s, {}, 1000));
    }

    void likeSearchTakesTypedWildcardsLiterally()
    {
        TestAppDir dir;
        for (const QString& name : {u"100%棉"_s, u"1000棉"_s, u"a_b"_s, u"axb"_s, u"c\\d"_s})
            dir.db().exec(u"INSERT INTO 商店目录 (商店名称) VALUES (?)"_s, {name});
        auto find = [&](const QString& typed) {
            QStringList found;
            QSqlQuery q = dir.db().exec(u"SELECT 商店名称 FROM 商店目录 WHERE 商店名称 LIKE ? ESCAPE '\\' "
                                        "ORDER BY 商店名称"_s, {LikeContains(typed)});
            while (q.next())
                found << q.value(0).toString();
            return found;
        };
        QCOMPARE(find(u"0%"_s), QStringList{u"100%棉"_s});
        QCOMPARE(find(u"_"_s), QStringList{u"a_b"_s});
        QCOMPARE(find(u"\\"_s), QStringList{u"c\\d"_s});
        QCOMPARE(find(u"'"_s), QStringList{});
        QCOMPARE(find(u"棉"_s).size(), 2);
    }

    // A station killed inside a commit on a shared path (rollback journal) leaves a hot journal beside
    // the file, with the commit's pages already in the file. The next start opens the books with the
    // commit undone, and so does the check of a file to restore or upload: a journal is never taken for
    // a foreign or damaged file.
    void crashedCommitIsUndoneAtTheNextOpen_data()
    {
        QTest::addColumn<bool>("check");
        QTest::newRow("the start's open") << false;
        QTest::newRow("the check of a file to restore or upload") << true;
    }

    void crashedCommitIsUndoneAtTheNextOpen()
    {
        QFETCH(bool, check);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        QCOMPARE(RunPlain(path, {u"PRAGMA journal_mode=DELETE"_s, u"INSERT INTO 记事本 (主题) VALUES ('kept')"_s}), QString());
        const QByteArray committed = BytesOf(path);

        QProcess station;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_DIE_IN_COMMIT"_s, path);
        station.setProcessEnvironment(env);
        station.setProcessChannelMode(QProcess::ForwardedChannels);
        station.start(QCoreApplication::applicationFilePath(), {u"db"_s, u"dieInsideCommit"_s});
        QVERIFY(station.waitForFinished(120000));
        QCOMPARE(station.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(path + u"-journal"_s).size() > 0);
        QVERIFY(BytesOf(path) != committed);
        QCOMPARE(ReadOnlyRead(path), SQLITE_READONLY_ROLLBACK);

        if (check) {
            QCOMPARE(CheckDataFile(path), QString());
        } else {
            try {
                Db db({path, true}, u"t"_s);
                QCOMPARE(db.scalar(u"SELECT group_concat(主题) FROM 记事本"_s).toString(), u"kept"_s);
                QCOMPARE(db.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
                db.exec(u"INSERT INTO 记事本 (主题) VALUES ('after')"_s);
            } catch (const DbError& e) {
                QFAIL(qPrintable(e.message() + u' ' + e.detail()));
            }
        }
        QVERIFY(!QFileInfo::exists(path + u"-journal"_s));
        QCOMPARE(Notes(path), check ? u"kept"_s : u"kept,after"_s);
    }

    // The station of crashedCommitIsUndoneAtTheNextOpen: adds notes in one transaction through a page
    // cache too small for them, so that SQLite writes pages into the file before the commit, and is
    // killed before it commits.
    void dieInsideCommit()
    {
        const QByteArray path = qgetenv("QUORVEL_DIE_IN_COMMIT");
        if (path.isEmpty())
            QSKIP("started by crashedCommitIsUndoneAtTheNextOpen only");
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const char* sql = "PRAGMA journal_mode=DELETE; PRAGMA cache_size=8; BEGIN; "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                          "INSERT INTO 记事本 (主题, 内容) SELECT 'lost ' || i, hex(zeroblob(300)) FROM n;";
        char* error = nullptr;
        QVERIFY2(sqlite3_exec(h, sql, nullptr, nullptr, &error) == SQLITE_OK, error);
        std::raise(SIGKILL);
    }

    // Another station saving holds the file's write lock: on a shared path (rollback journal) while its
    // commit writes the file, on a local file (WAL) while its last connection folds the log into the file
    // as it closes. A start meanwhile waits for it as the books' own connections wait, and opens the books
    // with what the station saved. A lock held past the wait is named as another station's save, not as
    // damage, and neither the start nor the check of a file to restore or upload changes the books.
    void startWaitsForAnotherStationsSave_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("letGo");
        QTest::newRow("shared path, lock let go") << true << true;
        QTest::newRow("local file, lock let go") << false << true;
        QTest::newRow("shared path, lock held past the wait") << true << false;
        QTest::newRow("local file, lock held past the wait") << false << false;
    }

    void startWaitsForAnotherStationsSave()
    {
        QFETCH(bool, shared);
        QFETCH(bool, letGo);
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        Db({path, shared}, u"first"_s).exec(u"INSERT INTO 记事本 (主题) VALUES ('kept')"_s);

        QProcess station;
        const QString said = StartSecondProcess(station, u"QUORVEL_HOLD_WRITE_LOCK"_s, path,
                                                {u"db"_s, u"holdWriteLock"_s}, u"held"_s);
        QVERIFY2(said.contains(u"held"_s), qPrintable(said));
        const auto stop = qScopeGuard([&station] {
            if (station.state() == QProcess::NotRunning)
                return;
            station.write("go\n");
            station.closeWriteChannel();
            station.waitForFinished(60000);
        });
        QCOMPARE(ReadOnlyRead(path) & 0xFF, SQLITE_BUSY);
        const QByteArray before = BytesOf(path);

        if (letGo) {
            // The station lets go a moment after it is told: the start is waiting by then.
            station.write("go\n");
            QVERIFY(station.waitForBytesWritten(60000));
            try {
                Db db({path, shared}, u"t"_s);
                QCOMPARE(db.scalar(u"SELECT group_concat(主题) FROM 记事本"_s).toString(), u"kept,station"_s);
            } catch (const DbError& e) {
                QFAIL(qPrintable(e.message() + u' ' + e.detail()));
            }
            QVERIFY(station.waitForFinished(60000));
            QCOMPARE(station.exitCode(), 0);
            return;
        }
        try {
            Db db({path, shared}, u"t"_s);
            QFAIL("opened while another station held the lock");
        } catch (const DbError& e) {
            QVERIFY2(e.message() == StationSavingText, qPrintable(e.message() + u' ' + e.detail()));
        }
        QCOMPARE(CheckDataFile(path), StationSavingText);
        QCOMPARE(BytesOf(path), before);
        QVERIFY(!QFileInfo::exists(path + u"-journal"_s));
    }

    // The station of startWaitsForAnotherStationsSave: holds the file's write lock, as a save's commit
    // holds it, until a line comes on its input; a moment later it saves a note and lets go.
    void holdWriteLock()
    {
        const QByteArray path = qgetenv("QUORVEL_HOLD_WRITE_LOCK");
        if (path.isEmpty())
            QSKIP("started by the tests of another station's save only");
        sqlite3* h = nullptr;
        QCOMPARE(sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const auto close = qScopeGuard([h] { sqlite3_close_v2(h); });
        char* error = nullptr;
        // Kept for the whole connection: a file in WAL mode is then held as its last connection holds
        // it while it closes; one in rollback-journal mode as a commit holds it.
        QVERIFY2(sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, &error) == SQLITE_OK, error);
        std::printf("held\n");
        std::fflush(stdout);
        char line[16];
        QVERIFY(std::fgets(line, sizeof line, stdin));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QVERIFY2(sqlite3_exec(h, "INSERT INTO 记事本 (主题) VALUES ('station'); COMMIT", nullptr, nullptr, &error) == SQLITE_OK, error);
    }

    // The start's look at the search indexes of books on a shared path (rollback journal) meets another
    // station's save: the write lock, taken after the look has read the file's schema, held past the
    // wait. A lock says nothing of the indexes: none is called damaged (each would be made afresh and
    // the operator told so), and the look says it met a lock, so that it is tried again later. (Books
    // in WAL mode are read beside a writer: a station's save does not keep this look out.)
    void searchIndexLookMeetsAStationsSave()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        Db({path, true}, u"first"_s).exec(u"INSERT INTO 客户 (网名) VALUES ('aaa'), ('bbb')"_s);
        QCOMPARE(DamagedSearchIndexes(path), QStringList());

        QProcess station;
        QString said;
        // The station saves as the look is about to try the first index.
        substring::SetProbeHook([&station, &said, &path] {
            if (station.state() == QProcess::NotRunning)
                said = StartSecondProcess(station, u"QUORVEL_HOLD_WRITE_LOCK"_s, path, {u"db"_s, u"holdWriteLock"_s}, u"held"_s);
        });
        const auto stop = qScopeGuard([&station] {
            substring::SetProbeHook({});
            if (station.state() == QProcess::NotRunning)
                return;
            station.write("go\n");
            station.closeWriteChannel();
            station.waitForFinished(60000);
        });
        bool locked = false;
        const QStringList damaged = DamagedSearchIndexes(path, &locked);
        QVERIFY2(said.contains(u"held"_s), qPrintable(said));
        QCOMPARE(damaged, QStringList());
        QVERIFY(locked);
    }

    // A data file's CHECK constraint or index expression that names a function of the program never
    // runs it: the file is refused at the open, or the write at the write. SQLite tells the schema's
    // calls only of a function the connection had before it read the schema.
    void fileSchemaRunsNoFunctionOfTheProgram_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QString lastColumn = u"已经提醒 INTEGER NOT NULL DEFAULT 0 CHECK (已经提醒 IN (0, 1))"_s;
        QTest::newRow("CHECK calling the sort key")
            << u"记事本"_s << lastColumn << lastColumn + u" CHECK (zh_key(主题) IS NOT NULL)"_s;
        QTest::newRow("index of the sort key")
            << u"ix_记事本_设置提醒_已经提醒"_s << u"(设置提醒, 已经提醒)"_s << u"(设置提醒, 已经提醒, zh_key(主题))"_s;
        QTest::newRow("CHECK calling the conversion's function")
            << u"记事本"_s << lastColumn << lastColumn + u" CHECK (nocase_order_moves(主题) IS NOT NULL)"_s;
    }

    void fileSchemaRunsNoFunctionOfTheProgram()
    {
        QFETCH(QString, object);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        // Written into the schema as it stands: SQLite would not make the object without the function.
        const QString altered = OnPlainConnection(path, [&](QSqlQuery& q) {
            if (!q.exec(u"PRAGMA writable_schema = ON"_s) || !q.prepare(u"UPDATE sqlite_schema SET sql = replace(sql, ?, ?) WHERE name = ?"_s))
                return q.lastError().text();
            q.addBindValue(from);
            q.addBindValue(to);
            q.addBindValue(object);
            if (!q.exec())
                return q.lastError().text();
            return q.numRowsAffected() == 1 ? QString() : u"not altered"_s;
        });
        QVERIFY2(altered.isEmpty(), qPrintable(altered));

        QString refused;
        try {
            Db db({path, false}, u"t"_s);
            db.exec(u"INSERT INTO 记事本 (主题) VALUES ('x')"_s);
        } catch (const DbError& e) {
            refused = e.message() + u' ' + e.detail();
        }
        QVERIFY2(!refused.isEmpty(), "the file's schema ran the function");
    }

    // A download stopped (Ctrl-C, a kill) while it makes its empty data file leaves nothing beside the
    // name. The tool is held the moment that file's journal appears, then stopped by the signal.
    void stoppedDownloadLeavesNoSideFile_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("kill") << int(SIGTERM);
    }

    void stoppedDownloadLeavesNoSideFile()
    {
        QFETCH(int, stop);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"books.mdb"_s);
        const QByteArray journal = "books.mdb.part.new-journal";
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE) >= 0);
        // Until the tool is held inside the making of the file: a hold that came after it is let go and
        // the download tried again.
        bool held = false;
        for (int attempt = 0; attempt < 5 && !held; ++attempt) {
            alignas(inotify_event) char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
            QProcess tool;
            tool.start(QString::fromUtf8(QUORVEL_SERVER_TOOL),
                       {u"download"_s, u"postgresql:///books?host=/nonexistent"_s, file});
            QVERIFY(tool.waitForStarted());
            bool seen = false;
            QElapsedTimer clock;
            clock.start();
            while (!seen && tool.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
                pollfd ready{watch, POLLIN, 0};
                if (poll(&ready, 1, 50) <= 0)
                    continue;
                const ssize_t n = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (!seen && event->len > 0 && journal == event->name) {
                        kill(pid_t(tool.processId()), SIGSTOP);
                        seen = true;
                    }
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            held = seen && QFileInfo::exists(file + u".part.new"_s) && QFileInfo::exists(file + u".part.new-journal"_s);
            if (held)
                kill(pid_t(tool.processId()), stop);
            if (seen)
                kill(pid_t(tool.processId()), SIGCONT);
            QVERIFY(tool.waitForFinished(120000));
            if (held)
                QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(u", "_s), QString());
        }
        QVERIFY2(held, "the download was never held while it made its file");
    }

    void chineseNamesSortByReading()
    {
        TestAppDir dir;
        for (const QString& name : {u"张三"_s, u"李四"_s, u"王五"_s, u"安然"_s, u"陈晨"_s})
            dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, ?)"_s, {name, name});
        QStringList order;
        QSqlQuery q = dir.db().exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名 COLLATE zh"_s);
        while (q.next())
            order << q.value(0).toString();
        QCOMPARE(order, (QStringList{u"安然"_s, u"陈晨"_s, u"李四"_s, u"王五"_s, u"张三"_s}));
    }
};

QUORVEL_TEST(db, TestDb)
#include "tst_db.moc"
