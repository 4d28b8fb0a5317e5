// A data file from elsewhere carries only the schema objects the program makes, and every connection
// distrusts what a file holds: its schema calls none of the program's functions.

#include "HeapPeak.h"
#include "IndexCheck.h"
#include "PlainConnection.h"
#include "TestAppDir.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "data/Backup.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/OwnSchema.h"
#include "import/OldDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray BytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Alters a closed data file on a plain connection that may rewrite its schema's text, as SQLite's own
// tool can: the first failure, or empty.
QString Rewrite(const QString& path, const QStringList& statements)
{
    return RunPlain(path, QStringList{u"PRAGMA writable_schema = ON"_s} + statements + QStringList{u"PRAGMA writable_schema = OFF"_s});
}

// The entries a file comes in by, each answering its refusal (empty when it let the file in).
QString AtStart(const QString& path)
{
    try {
        Db db({path, false}, u"t"_s);
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

QString AtTakeOver(const QString& path)
{
    try {
        import::OpenSqliteOldDatabase(path);
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestOwnSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each object a file from elsewhere may bring is named in the refusal, by the check of a file to
    // restore or upload and by the start's open, which leaves the file as it was.
    void foreignObjectsRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("named");
        QTest::newRow("recursive trigger on the change count")
            << QStringList{u"CREATE TRIGGER tr_runaway AFTER UPDATE ON 数据变更 BEGIN SELECT max(x) FROM (WITH RECURSIVE "
                           "c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000000000) SELECT x FROM c); END"_s}
            << u"触发器“tr_runaway”"_s;
        QTest::newRow("own trigger's name, another statement")
            << QStringList{u"DROP TRIGGER tr_交易_ins"_s,
                           u"CREATE TRIGGER tr_交易_ins AFTER INSERT ON 交易 BEGIN DELETE FROM 客户; END"_s}
            << u"触发器“tr_交易_ins”"_s;
        QTest::newRow("view calling the sort key") << QStringList{u"CREATE VIEW v_keys AS SELECT zh_key(网名) FROM 客户"_s}
                                                   << u"视图“v_keys”"_s;
        QTest::newRow("index of its own") << QStringList{u"CREATE INDEX ix_theirs ON 客户 (姓名)"_s} << u"索引“ix_theirs”"_s;
        QTest::newRow("table of its own") << QStringList{u"CREATE TABLE theirs (a TEXT)"_s} << u"数据表“theirs”"_s;
        QTest::newRow("search index of another kind")
            << QStringList{u"CREATE VIRTUAL TABLE 交易_fts USING fts4(a)"_s}
            // and the tables of its own, which are not those of the program's search indexes
            << u"数据表“交易_fts”、数据表“交易_fts_content”、数据表“交易_fts_segments”、数据表“交易_fts_segdir”、"
               "数据表“交易_fts_docsize”等6个对象"_s;
    }

    void foreignObjectsRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        QCOMPARE(RunPlain(path, statements), QString());

        QCOMPARE(CheckDataFile(path), u"数据文件含有本系统不建立的%1。"_s.arg(named));

        const QByteArray before = BytesOf(path);
        try {
            Db db({path, false}, u"t"_s);
            QFAIL("the file was opened");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), u"数据文件 %1 含有本系统不建立的%2。"_s.arg(QDir::toNativeSeparators(path), named));
        }
        QCOMPARE(BytesOf(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"db17.mdb"_s});
    }

    // Everything the program makes in its files passes: the script's objects, the search indexes with
    // their own tables, the sort keys and their version, the planner's figures, the indexes an earlier
    // build made, and the reference file's objects.
    void ownObjectsPass()
    {
        TestAppDir dir;
        if (dir.db().onServer())
            QSKIP("the books are on a server");
        try {
            dir.db().exec(u"ANALYZE"_s);
            dir.db().exec(u"CREATE INDEX %1 ON 货品列表 (交易编号, 名称_zhkey)"_s.arg(RetiredIndexes().first()));
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message() + u' ' + e.detail()));
        }
        CloseDataConnections();
        QCOMPARE(CheckDataFile(dir.file(u"db17.mdb"_s)), QString());
        QCOMPARE(CheckDataFile(dir.file(u"zip"_s), schema::DbFile::Ref), QString());
        QTemporaryDir fresh;
        CreateDataFile(fresh.filePath(u"db17.mdb"_s), schema::DbFile::Main);
        QCOMPARE(CheckDataFile(fresh.filePath(u"db17.mdb"_s)), QString());
    }


    // A table or an index of the program's name but another definition, a table named like a search
    // index's own, a definition SQLite cannot read, a search index that cannot open: each is refused by
    // name, in the operator's language, at the start, by the restore's check (the upload's too) and by
    // the backup's, before any of the file's expressions runs: the checks of one file together stay
    // within a small budget of processor time and memory. The start leaves the file and its folder
    // as they were.
    void redefinedObjectsRefusedEverywhere_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("openedFirst"); // the search indexes made by one open before
        QTest::addColumn<QString>("named");
        const QString changes = u"CREATE TABLE 数据变更 (id INTEGER PRIMARY KEY AUTOINCREMENT, 次数 INTEGER NOT NULL DEFAULT 0 "
                                "CHECK (次数 + length(replace(hex(zeroblob(100000000)),'0','ab')) > 0)) STRICT"_s;
        QTest::newRow("CHECK of a costly expression")
            << QStringList{u"UPDATE sqlite_schema SET sql = '%1' WHERE name = '数据变更'"_s.arg(QString(changes).replace(u"'"_s, u"''"_s))}
            << false << u"数据表“数据变更”"_s;
        QTest::newRow("generated column")
            << QStringList{u"ALTER TABLE 客户 ADD COLUMN 网名_x TEXT AS (length(hex(zeroblob(100000000))))"_s,
                           u"INSERT INTO 客户 (网名) VALUES ('a'), ('b'), ('c')"_s}
            << false << u"数据表“客户”"_s;
        QTest::newRow("own index on an expression")
            << QStringList{u"DROP INDEX ix_客户_姓名"_s, u"CREATE INDEX ix_客户_姓名 ON 客户 (length(hex(zeroblob(100000000))))"_s}
            << false << u"索引“ix_客户_姓名”"_s;
        QTest::newRow("own index made unique")
            << QStringList{u"DROP INDEX ix_记事本_设置提醒_已经提醒"_s, u"CREATE UNIQUE INDEX ix_记事本_设置提醒_已经提醒 ON 记事本 (设置提醒, 已经提醒)"_s}
            << false << u"索引“ix_记事本_设置提醒_已经提醒”"_s;
        QTest::newRow("own index made partial")
            << QStringList{u"DROP INDEX ix_交易_交易完成时间"_s, u"CREATE INDEX ix_交易_交易完成时间 ON 交易 (交易完成时间) WHERE 0"_s}
            << false << u"索引“ix_交易_交易完成时间”"_s;
        QTest::newRow("own index calling the sort key")
            << QStringList{u"DROP INDEX ix_记事本_设置提醒_已经提醒"_s, u"CREATE INDEX ix_记事本_设置提醒_已经提醒 ON 记事本 (lower(主题))"_s,
                           u"INSERT INTO 记事本 (主题) VALUES ('王')"_s,
                           u"UPDATE sqlite_schema SET sql = replace(sql, 'lower(', 'zh_key(') WHERE name = 'ix_记事本_设置提醒_已经提醒'"_s}
            << false << u"索引“ix_记事本_设置提醒_已经提醒”"_s;
        QTest::newRow("column of an unknown collation")
            << QStringList{u"UPDATE sqlite_schema SET sql = replace(sql, '名称 TEXT COLLATE NOCASE', '名称 TEXT COLLATE zz_nosuch') WHERE name = '链接'"_s}
            << false << u"数据表“链接”"_s;
        QTest::newRow("table named like a search index's own")
            << QStringList{u"CREATE TABLE 客户_fts_zz (a TEXT)"_s} << false << u"数据表“客户_fts_zz”"_s;
        QTest::newRow("definition SQLite cannot read")
            << QStringList{u"UPDATE sqlite_schema SET sql = 'CREATE INDEX ix_图例_编号 ON 图例 (编号' WHERE name = 'ix_图例_编号'"_s}
            << false << u"“ix_图例_编号”"_s;
    }

    void redefinedObjectsRefusedEverywhere()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, openedFirst);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        if (openedFirst) {
            Db db({path, false}, u"first"_s);
            db.exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('王五', '王五')"_s);
        }
        QCOMPARE(Rewrite(path, statements), QString());
        const QByteArray before = BytesOf(path);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);

        // Each refusal names the object, in Chinese: none of the engine's English reaches the operator.
        static const QRegularExpression english(u"[A-Za-z]{3,} [A-Za-z]{3,}"_s);
        const auto refusedByName = [&](const char* entry, const QString& text) {
            QVERIFY2(text.contains(named) && !text.contains(english), qPrintable(QString::fromLatin1(entry) + u": "_s + text));
        };
        testsupport::WorkTime time;
        QString start, restore, backup;
        const long long heap = testsupport::HeapPeak::of([&] {
            start = AtStart(path);
            restore = CheckDataFile(path);
            backup = CheckCopy(path);
        });
        refusedByName("start", start);
        refusedByName("restore", restore);
        refusedByName("backup", backup);
        QVERIFY2(time.within(2000), qPrintable(time.describe()));
        QVERIFY2(heap < 40'000'000, qPrintable(QString::number(heap)));
        QCOMPARE(BytesOf(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    }

    // The take-over of an earlier version's file reads every row of its tables: a table that runs code
    // as it is read is refused by name before any is read, as is a definition SQLite cannot read.
    void earlierVersionFileThatRunsCodeRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("named");
        QTest::newRow("generated column")
            << QStringList{u"ALTER TABLE 客户 ADD COLUMN 网名_x TEXT AS (length(hex(zeroblob(100000000))))"_s}
            << u"数据表“客户”"_s;
        QTest::newRow("virtual table") << QStringList{u"CREATE VIRTUAL TABLE 交易 USING fts5(a)"_s} << u"数据表“交易”"_s;
        QTest::newRow("definition SQLite cannot read")
            << QStringList{u"CREATE INDEX ix_客户 ON 客户 (网名)"_s,
                           u"PRAGMA writable_schema = ON"_s,
                           u"UPDATE sqlite_schema SET sql = 'CREATE INDEX ix_客户 ON 客户 (网名' WHERE name = 'ix_客户'"_s}
            << u"“ix_客户”"_s;
    }

    void earlierVersionFileThatRunsCodeRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db.db"_s);
        QStringList all{u"CREATE TABLE 客户 (网名 TEXT, 姓名 TEXT)"_s};
        for (int i = 0; i < 100; ++i)
            all << u"INSERT INTO 客户 (网名) VALUES ('客户%1')"_s.arg(i);
        QCOMPARE(RunPlain(path, all + statements), QString());
        testsupport::WorkTime time;
        QString refusal;
        const long long heap = testsupport::HeapPeak::of([&] { refusal = AtTakeOver(path); });
        QVERIFY2(refusal.contains(named) && !refusal.contains(QRegularExpression(u"[A-Za-z]{3,} [A-Za-z]{3,}"_s)), qPrintable(refusal));
        QVERIFY2(time.within(1000), qPrintable(time.describe()));
        QVERIFY2(heap < 20'000'000, qPrintable(QString::number(heap)));
    }

    // A file whose search index's pages are damaged, which the pages' own check does not see: the
    // restore's copy gets its indexes made afresh from their tables, and the planner's figures the file
    // brought are dropped, to be made by the program's own analysis.
    void incomingCopyGetsItsOwnIndexesAndFigures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        {
            Db db({path, false}, u"first"_s);
            for (int i = 0; i < 50; ++i)
                db.exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, '王五')"_s, {u"客户%1"_s.arg(i)});
            db.exec(u"ANALYZE"_s);
        }
        QCOMPARE(RunPlain(path, {u"UPDATE sqlite_stat1 SET stat = '100000 100000' WHERE idx = 'ix_交易_交易完成时间'"_s,
                                 u"UPDATE 客户_fts_data SET block = substr(block, 1, 20) || x'ffffffffffff' || substr(block, 27) "
                                 "WHERE id = (SELECT max(id) FROM 客户_fts_data)"_s}),
                 QString());
        QCOMPARE(RepairCopyIndexes(path), QString());
        QCOMPARE(RunPlain(path, {u"SELECT 1 FROM sqlite_stat1"_s}).isEmpty(), false);
        Db db({path, false}, u"after"_s);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_schema WHERE name = '%1'"_s.arg(QLatin1StringView(FiguresDueTable))).toInt(), 1);
        QSqlQuery q = db.exec(u"SELECT count(*) FROM 客户_fts WHERE 客户_fts MATCH '\"王\"'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 50);
    }

    // A search index whose own records are overwritten answers no search: every search and every
    // write of its table would fail. It holds nothing but what its table holds, so the start, the
    // restore and the backup's check take the file and make the index afresh.
    void unusableIndexMadeAfreshWhereverTheFileComesIn_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("structure record") << u"UPDATE 客户_fts_data SET block = x'00000000ffffffff' WHERE id = 10"_s;
        QTest::newRow("settings") << u"UPDATE 客户_fts_config SET v = 99 WHERE k = 'version'"_s;
    }

    void unusableIndexMadeAfreshWhereverTheFileComesIn()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        {
            Db db({path, false}, u"first"_s);
            for (int i = 0; i < 300; ++i)
                db.exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, ?)"_s, {u"wang%1"_s.arg(i), i % 3 ? u"王五"_s : u"李四"_s});
        }
        QCOMPARE(RunPlain(path, {damage}), QString());
        const QString copy = dir.filePath(u"copy.mdb"_s);
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(!indextest::IndexProblem(path).isEmpty());

        const auto searches = [](Db& db) {
            return db.scalar(u"SELECT count(*) FROM 客户 WHERE rowid IN (SELECT rowid FROM 客户_fts WHERE 客户_fts MATCH ?)"_s, {substring::MatchQuery(u"李四"_s)}).toInt();
        };
        QCOMPARE(CheckDataFile(path), QString());
        QCOMPARE(CheckCopy(copy), QString());
        QCOMPARE(indextest::IndexProblem(copy), QString());
        try {
            Db db({path, false}, u"start"_s);
            QCOMPARE(searches(db), 100);
            db.exec(u"UPDATE 客户 SET 姓名 = '李四' WHERE 网名 = 'wang1'"_s);
            QCOMPARE(searches(db), 101);
            db.exec(u"INSERT INTO 客户_fts (客户_fts) VALUES ('integrity-check')"_s);
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message() + u' ' + e.detail()));
        }
    }

    // Planner's figures written into a file by another tool (or by hand) are not kept: the start's
    // open makes the file's own in their place; the program's own figures are kept from start to start.
    void figuresTheProgramDidNotMakeAreMadeAfresh()
    {
        TestAppDir dir;
        const QString path = dir.file(u"db17.mdb"_s);
        const auto add = [&dir](int from) {
            Transaction tx(dir.db());
            for (int i = from; i < from + 200; ++i)
                dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, '王五')"_s, {u"wang%1"_s.arg(i)});
            tx.commit();
            CloseDataConnections();
        };
        const auto stat = [&path] {
            QString value;
            OnPlainConnection(path, [&value](QSqlQuery& q) {
                if (q.exec(u"SELECT stat FROM sqlite_stat1 WHERE idx = 'ix_客户_姓名'"_s) && q.next())
                    value = q.value(0).toString();
                return QString();
            });
            return value;
        };
        add(0);
        QCOMPARE(RunPlain(path, {u"ANALYZE"_s}), QString()); // another tool's figures, true ones
        UpgradeMainFile();
        QCOMPARE(stat(), u"200 200"_s);
        // The program's own figures are kept from start to start.
        add(200);
        UpgradeMainFile();
        QCOMPARE(stat(), u"200 200"_s);

        QCOMPARE(RunPlain(path, {u"UPDATE sqlite_stat1 SET stat = '100000 1' WHERE idx = 'ix_客户_姓名'"_s}), QString());
        UpgradeMainFile();
        QCOMPARE(stat(), u"400 400"_s);
    }

    // A copy of the books in WAL mode, without its log, is checked as it stands: in a folder that may
    // not be written as in one that may, where nothing is left beside it.
    void walCopyCheckedWithoutWritingBesideIt()
    {
        QTemporaryDir dir;
        const QString books = dir.filePath(u"db17.mdb"_s);
        CreateDataFile(books, schema::DbFile::Main);
        {
            Db db({books, false}, u"books"_s);
            db.exec(u"INSERT INTO 客户 (网名) VALUES ('王五')"_s);
        }
        QDir(dir.path()).mkdir(u"copy"_s);
        const QString copy = dir.filePath(u"copy/db17.mdb"_s);
        QVERIFY(QFile::copy(books, copy));
        QCOMPARE(BytesOf(copy).mid(18, 2), QByteArray("\x02\x02", 2));
        QCOMPARE(CheckDataFile(copy), QString());
        QCOMPARE(QDir(dir.filePath(u"copy"_s)).entryList(QDir::Files), QStringList{u"db17.mdb"_s});
        QVERIFY(QFile::setPermissions(dir.filePath(u"copy"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto writable = qScopeGuard([&] {
            QFile::setPermissions(dir.filePath(u"copy"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        QCOMPARE(CheckDataFile(copy), QString());
        QCOMPARE(CheckCopy(copy), QString());
        QCOMPARE(QDir(dir.filePath(u"copy"_s)).entryList(QDir::Files), QStringList{u"db17.mdb"_s});
    }

    // A view in the file cannot call the program's sort key, which the program's own statements still
    // can; the defensive flag and the cell checks are on. A reader's connection trusts no schema; the
    // books' own trusts the schema its open checked (its search indexes' triggers need it).
    void connectionDistrustsTheFile()
    {
        TestAppDir dir;
        if (dir.db().onServer())
            QSKIP("the books are on a server");
        Db& db = dir.db();
        {
            QSqlDatabase reader = OpenReader(u"reader"_s, dir.file(u"db17.mdb"_s));
            QSqlQuery q(reader);
            QVERIFY(q.exec(u"PRAGMA trusted_schema"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            q.finish();
            reader.close();
        }
        QSqlDatabase::removeDatabase(u"reader"_s);
        QCOMPARE(db.scalar(u"PRAGMA cell_size_check"_s).toInt(), 1);
        int defensive = -1;
        sqlite3_db_config(NativeHandle(db.database()), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
        QCOMPARE(defensive, 1);
        try {
            QVERIFY(!db.scalar(u"SELECT zh_key('王')"_s).toByteArray().isEmpty());
            db.exec(u"CREATE VIEW v_keys AS SELECT zh_key('王') AS k"_s);
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message() + u' ' + e.detail()));
        }
        try {
            db.scalar(u"SELECT k FROM v_keys"_s);
            QFAIL("a view of the file called zh_key");
        } catch (const DbError& e) {
            QVERIFY2(e.detail().contains(u"unsafe use of zh_key()"_s), qPrintable(e.detail()));
        }
        db.exec(u"DROP VIEW v_keys"_s);
    }
};

QUORVEL_TEST(ownschema, TestOwnSchema)
#include "tst_ownschema.moc"
