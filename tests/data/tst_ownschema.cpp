// A data file from elsewhere carries only the schema objects the program makes, and every connection
// distrusts what a file holds: its schema calls none of the program's functions.

#include "PlainConnection.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/Backup.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/OwnSchema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray BytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
            << QStringList{u"CREATE VIRTUAL TABLE 交易_fts USING fts4(a)"_s} << u"数据表“交易_fts”"_s;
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
