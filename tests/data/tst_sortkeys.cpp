// The sort keys beside the name columns: written on insert and rename on every connection, in the
// order the collator compared names in before, brought up to date in a file of an earlier build, and
// never leaving a trigger in the file that another tool could not run.

#include "SecondProcess.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/SqlListModel.h"
#include "data/DbError.h"
#include "data/SortKeys.h"
#include "data/SubstringIndex.h"
#include "data/UpgradeProgress.h"

#include <QCollator>
#include <QLocale>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Chinese, Latin in both cases, digits, punctuation, blanks, an empty name and no name at all.
const QList<QVariant>& fixtureNames()
{
    static const QList<QVariant> names{
        u"张三"_s, u"李四"_s, u"王五"_s, u"安然"_s, u"陈晨"_s, u"长城"_s, u"阿"_s, u"啊"_s, u"中国"_s,
        u"abc"_s,  u"ABC"_s,  u"Abc"_s,  u"abd"_s,  u"zeta"_s, u"Zeta"_s, u"10"_s, u"9"_s,  u"2a"_s,
        u"a10"_s,  u"a9"_s,   u"-x"_s,   u"_y"_s,   u" 空格"_s, u"王五"_s, u""_s,  u"张3"_s, u"李 四"_s,
        QVariant(QMetaType(QMetaType::QString)), u"Ä"_s, u"a"_s, u"𠀀"_s,
    };
    return names;
}

QStringList column(QSqlQuery q)
{
    QStringList values;
    while (q.next())
        values << (q.value(0).isNull() ? u"<null>"_s : q.value(0).toString());
    return values;
}

// Opens the test's data file as another tool would: no zh_key, no triggers.
class PlainConnection {
public:
    explicit PlainConnection(const QString& path) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~PlainConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString& sql) { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }
    QStringList names(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.exec(sql);
        return column(std::move(q));
    }

private:
    QString m_name;
};

// Takes the sort keys out of a closed data file, as an earlier build wrote it.
bool DropSortKeys(const QString& path)
{
    PlainConnection plain(path);
    for (const QString& index : plain.names(u"SELECT name FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s))
        if (!plain.exec(u"DROP INDEX \"%1\""_s.arg(index)))
            return false;
    for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns())
        if (!plain.exec(u"ALTER TABLE \"%1\" DROP COLUMN \"%2\""_s.arg(k.table, sortkeys::KeyColumnOf(k.column))))
            return false;
    return plain.exec(u"DROP TABLE zhkey_version"_s);
}

} // namespace

class TestSortKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every key column follows its name on insert, on rename, and back to no name.
    void keysFollowInsertAndRename()
    {
        TestAppDir dir;
        Db& db = dir.db();
        for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns()) {
            const QString where = k.table + u'.' + k.column;
            const QString key = sortkeys::KeyColumnOf(k.column);
            const qint64 id = db.insert(k.table, u"INSERT INTO \"%1\" (\"%2\") VALUES (?)"_s.arg(k.table, k.column), {u"张三"_s});
            const auto stored = [&] {
                return db.scalar(u"SELECT \"%1\" FROM \"%2\" WHERE rowid = ?"_s.arg(key, k.table), {id});
            };
            QVERIFY2(stored().toByteArray() == sortkeys::SortKey(u"张三"_s), qPrintable(where));
            db.exec(u"UPDATE \"%1\" SET \"%2\" = ? WHERE rowid = ?"_s.arg(k.table, k.column), {u"Li Si"_s, id});
            QVERIFY2(stored().toByteArray() == sortkeys::SortKey(u"Li Si"_s), qPrintable(where));
            db.exec(u"UPDATE \"%1\" SET \"%2\" = NULL WHERE rowid = ?"_s.arg(k.table, k.column), {id});
            QVERIFY2(stored().isNull(), qPrintable(where));
        }
        // A row inserted with several names gets all their keys.
        const qint64 id = db.insert(u"交易"_s, u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 所在店铺) VALUES ('T1', 'ab', '李', '店')"_s);
        QVERIFY(db.scalar(u"SELECT 客户编码_zhkey = zh_key('ab') AND 客户姓名_zhkey = zh_key('李') "
                          "AND 所在店铺_zhkey = zh_key('店') FROM 交易 WHERE 流水号 = ?"_s, {id}).toBool());
    }

    // The keys give the order the collator gave (NULL first, equal names by row), both ways, and a
    // list sorted by the name's title reads that order.
    void keysOrderAsTheCollator()
    {
        TestAppDir dir;
        Db& db = dir.db();
        {
            Transaction tx(db);
            for (const QVariant& name : fixtureNames())
                db.exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, ?)"_s, {QUuid::createUuid().toString(), name});
            tx.commit();
        }
        const QStringList byCollator = column(db.exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名 COLLATE zh, 流水号"_s));
        QCOMPARE(column(db.exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名_zhkey, 流水号"_s)), byCollator);
        QCOMPARE(column(db.exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名_zhkey DESC, 流水号 DESC"_s)),
                 column(db.exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名 COLLATE zh DESC, 流水号 DESC"_s)));
        {
            // Keys an earlier build stored, with bytes after the collator's key, among the new ones:
            // the same order.
            Transaction tx(db);
            db.exec(u"UPDATE 客户 SET 姓名_zhkey = CAST(姓名_zhkey || x'674E56DB' AS BLOB) WHERE 流水号 % 2 = 0"_s);
            QCOMPARE(column(db.exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名_zhkey, 流水号"_s)), byCollator);
        }

        // The same order as Qt's collator over the texts (what the program compared with before).
        QStringList texts;
        for (const QVariant& name : fixtureNames())
            if (!name.isNull())
                texts << name.toString();
        QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
        std::stable_sort(texts.begin(), texts.end(), [&](const QString& a, const QString& b) {
            const int c = collator.compare(a, b);
            return c != 0 ? c < 0 : a.compare(b) < 0;
        });
        QCOMPARE(byCollator.mid(1), texts);

        SqlListModel model(db);
        model.setColumns({{u"姓名"_s, {}, schema::ColType::Text, 80, true}});
        model.setQuery(u"FROM 客户"_s, {}, u"流水号"_s);
        model.sortByColumn(0);
        QStringList listed;
        for (int row = 0; row < model.rowCount(); ++row)
            listed << (model.value(row, u"姓名"_s).isNull() ? u"<null>"_s : model.value(row, u"姓名"_s).toString());
        QCOMPARE(listed, byCollator);
    }

    // A file of an earlier build (no key columns, indexes or version) gets them, with every key
    // filled, when it is opened; keys of another collator version are rebuilt.
    void earlierFileIsBroughtUpToDate()
    {
        TestAppDir dir;
        const QString path = dir.file(u"db17.mdb"_s);
        dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('wang', '王五')"_s);
        CloseDataConnections();
        {
            PlainConnection plain(path);
            const QStringList indexes = plain.names(u"SELECT name FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s);
            QCOMPARE(indexes.size(), 12);
            for (const QString& index : indexes)
                QVERIFY(plain.exec(u"DROP INDEX \"%1\""_s.arg(index)));
            for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns())
                QVERIFY2(plain.exec(u"ALTER TABLE \"%1\" DROP COLUMN \"%2\""_s.arg(k.table, sortkeys::KeyColumnOf(k.column))),
                         qPrintable(k.table + k.column));
            QVERIFY(plain.exec(u"DROP TABLE zhkey_version"_s));
            // Written by the earlier build.
            QVERIFY(plain.exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('li', '李四')"_s));
        }
        Db& db = MainDb();
        QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s).toInt(), 12);
        QCOMPARE(db.scalar(u"SELECT version FROM zhkey_version"_s).toString(), sortkeys::CollatorVersion());
        QCOMPARE(column(db.exec(u"SELECT 姓名 FROM 客户 ORDER BY 姓名_zhkey"_s)), (QStringList{u"李四"_s, u"王五"_s}));
        QVERIFY(!db.exists(u"SELECT 1 FROM 客户 WHERE 网名_zhkey IS NOT zh_key(网名) OR 姓名_zhkey IS NOT zh_key(姓名)"_s));

        // Keys made under another collator are made again.
        db.exec(u"UPDATE zhkey_version SET version = 'icu-zh-0/0'"_s);
        db.exec(u"UPDATE 客户 SET 姓名_zhkey = x'00'"_s);
        CloseDataConnections();
        QVERIFY(!MainDb().exists(u"SELECT 1 FROM 客户 WHERE 姓名_zhkey IS NOT zh_key(姓名)"_s));
        QCOMPARE(MainDb().scalar(u"SELECT version FROM zhkey_version"_s).toString(), sortkeys::CollatorVersion());
        // Made again after the keys, not moved under them.
        QCOMPARE(MainDb().scalar(u"SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s).toInt(), 12);
    }

    // The first open of an earlier file also samples the indexes for the planner, where the file has
    // no figures yet: the first search does not do it with the operator waiting. An up-to-date file's
    // open does no work, that included.
    void firstOpenSamplesIndexes()
    {
        TestAppDir dir;
        const QString path = dir.file(u"db17.mdb"_s);
        dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('wang', '王五')"_s);
        CloseDataConnections();
        const auto sampled = [&path] {
            PlainConnection plain(path);
            return plain.names(u"SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_stat1'"_s);
        };
        QCOMPARE(sampled(), QStringList{u"0"_s});
        UpgradeMainFile();
        QCOMPARE(sampled(), QStringList{u"0"_s});
        QVERIFY(DropSortKeys(path));
        UpgradeMainFile();
        QCOMPARE(sampled(), QStringList{u"1"_s});
    }

    // The first open of an earlier file stopped by the operator keeps the steps it finished: each
    // table's keys and each index are steps of their own, and the next open goes on from the step it
    // stopped in, not from the first. The open runs on a thread of its own, as the program runs it.
    void stoppedFirstOpenKeepsFinishedSteps_data()
    {
        QTest::addColumn<QString>("stopIn");
        QTest::addColumn<QStringList>("keyed"); // the tables whose keys are kept
        QTest::newRow("in the goods lines' keys") << u"计算排序键（货品列表）"_s << QStringList{u"交易"_s};
        QTest::newRow("in the customers' keys") << u"计算排序键（客户）"_s
                                                << QStringList{u"交易"_s, u"货品列表"_s, u"商品目录"_s};
        QTest::newRow("in the indexes") << u"建立排序索引"_s
                                        << QStringList{u"交易"_s, u"货品列表"_s, u"商品目录"_s, u"客户"_s};
        // The planner's figures: made by the next open, not left to the first search.
        QTest::newRow("in the planner's figures") << u"统计索引"_s
                                                  << QStringList{u"交易"_s, u"货品列表"_s, u"商品目录"_s, u"客户"_s};
    }

    void stoppedFirstOpenKeepsFinishedSteps()
    {
        QFETCH(QString, stopIn);
        QFETCH(QStringList, keyed);
        TestAppDir dir;
        const QString path = dir.file(u"db17.mdb"_s);
        for (int i = 0; i < 50; ++i) {
            const QString name = fixtureNames()[i % fixtureNames().size()].toString();
            const QString trade = u"JY-%1"_s.arg(i);
            dir.db().exec(u"INSERT INTO 客户 (网名, 姓名, 城市) VALUES (?, ?, '杭州')"_s, {u"net%1"_s.arg(i), name});
            dir.db().exec(u"INSERT INTO 交易 (交易编号, 客户姓名) VALUES (?, ?)"_s, {trade, name});
            dir.db().exec(u"INSERT INTO 货品列表 (交易编号, 名称) VALUES (?, ?)"_s, {trade, name});
        }
        CloseDataConnections();
        QVERIFY(DropSortKeys(path));

        QStringList steps;
        const auto uninstall = qScopeGuard([] { SetUpgradeProgress(nullptr); });
        const auto record = [&steps](const QString& step) {
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
        };
        SetUpgradeProgress([&](const QString& step, qint64, qint64) {
            record(step);
            return !step.endsWith(stopIn);
        });
        QString stopped;
        std::thread opening([&stopped] {
            try {
                UpgradeMainFile();
            } catch (const DbError& e) {
                stopped = e.message();
            }
        });
        opening.join();
        QCOMPARE(stopped, u"数据文件的升级已停止，下次打开时继续。"_s);
        {
            PlainConnection plain(path);
            for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns()) {
                const bool kept = keyed.contains(k.table);
                const QString key = sortkeys::KeyColumnOf(k.column);
                QCOMPARE(plain.names(u"SELECT count(*) FROM pragma_table_info('%1') WHERE name = '%2'"_s.arg(k.table, key)),
                         QStringList{kept ? u"1"_s : u"0"_s});
                // Every name has its key.
                if (kept)
                    QCOMPARE(plain.names(u"SELECT count(\"%2\") = count(\"%3\") FROM \"%1\""_s.arg(k.table, key, k.column)),
                             QStringList{u"1"_s});
            }
        }

        // The next open goes on from the step that was stopped.
        const QString stoppedStep = steps.last();
        steps.clear();
        SetUpgradeProgress([&](const QString& step, qint64, qint64) {
            record(step);
            return true;
        });
        std::thread reopening([] { UpgradeMainFile(); });
        reopening.join();
        SetUpgradeProgress(nullptr);
        Db& db = MainDb();
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.first(), stoppedStep);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s).toInt(), 12);
        QCOMPARE(db.scalar(u"SELECT version FROM zhkey_version"_s).toString(), sortkeys::CollatorVersion());
        QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_stat1'"_s));
        for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns())
            QVERIFY2(!db.exists(u"SELECT 1 FROM \"%1\" WHERE \"%2\" IS NOT zh_key(\"%3\")"_s.arg(
                         k.table, sortkeys::KeyColumnOf(k.column), k.column)),
                     qPrintable(k.table + k.column));
    }

    // The first open of an earlier file is killed half way, inside the step that fills a search index:
    // the next open finishes the work, and the books are whole: every sort key, every index, and
    // searches that find what LIKE finds.
    void killedFirstOpenFinishesNextTime()
    {
        TestAppDir dir;
        const QString path = dir.file(u"db17.mdb"_s);
        const QStringList names{u"张三"_s, u"李四"_s, u"王五"_s, u"安然"_s, u"陈晨"_s};
        for (int i = 0; i < 60; ++i) {
            const QString name = names[i % names.size()];
            const QString trade = u"JY-%1"_s.arg(i);
            dir.db().exec(u"INSERT INTO 客户 (网名, 姓名, 城市) VALUES (?, ?, ?)"_s, {u"net%1"_s.arg(i), name, u"杭州"_s});
            dir.db().exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 备注) VALUES (?, ?, ?)"_s,
                          {trade, name, i % 3 ? u"加急发货"_s : u"普通"_s});
            dir.db().exec(u"INSERT INTO 货品列表 (交易编号, 名称, 商品编号) VALUES (?, ?, ?)"_s,
                          {trade, i % 2 ? u"运动鞋"_s : u"纯棉T恤"_s, u"G%1"_s.arg(i % 5)});
        }
        // Made an earlier build's file: no search indexes, no sort keys.
        for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s})
            dir.db().exec(u"DROP TABLE "_s + index);
        dir.db().exec(u"PRAGMA user_version = 0"_s);
        CloseDataConnections();
        QVERIFY(DropSortKeys(path));

        QProcess opening;
        const QString said = StartSecondProcess(opening, u"QUORVEL_KILLED_OPEN"_s, path,
                                                {u"sortkeys"_s, u"openUntilKilled"_s}, u"half"_s);
        QVERIFY2(said.contains(u"half"_s), qPrintable(said));
        opening.kill();
        QVERIFY(opening.waitForFinished(20000));

        Db& db = MainDb();
        QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s).toInt(), 12);
        for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns())
            QVERIFY2(!db.exists(u"SELECT 1 FROM \"%1\" WHERE \"%2\" IS NOT zh_key(\"%3\")"_s.arg(
                         k.table, sortkeys::KeyColumnOf(k.column), k.column)),
                     qPrintable(k.table + k.column));
        QCOMPARE(column(db.exec(u"SELECT DISTINCT 客户姓名 FROM 交易 ORDER BY 客户姓名_zhkey"_s)),
                 (QStringList{u"安然"_s, u"陈晨"_s, u"李四"_s, u"王五"_s, u"张三"_s}));
        const QList<std::tuple<QString, QString, QString>> searches{
            {u"交易"_s, u"客户姓名"_s, u"张三"_s}, {u"交易"_s, u"备注"_s, u"加急"_s}, {u"交易"_s, u"备注"_s, u"普"_s},
            {u"货品列表"_s, u"名称"_s, u"运动鞋"_s}, {u"货品列表"_s, u"名称"_s, u"T恤"_s}, {u"客户"_s, u"姓名"_s, u"陈晨"_s}};
        for (const auto& [table, col, word] : searches) {
            const substring::IndexedTable* index = substring::IndexFor(table, {col});
            QVERIFY(index);
            db.exec(u"INSERT INTO %1 (%1) VALUES ('integrity-check')"_s.arg(index->index));
            const QStringList byIndex = column(db.exec(
                u"SELECT rowid FROM %1 WHERE rowid IN (SELECT rowid FROM %2 WHERE %2 MATCH ?) AND %3 LIKE ? ORDER BY rowid"_s
                    .arg(table, index->index, col),
                {substring::MatchQuery(word), u'%' + word + u'%'}));
            const QStringList byLike = column(db.exec(
                u"SELECT rowid FROM %1 WHERE %2 LIKE ? ORDER BY rowid"_s.arg(table, col), {u'%' + word + u'%'}));
            QVERIFY2(!byLike.isEmpty(), qPrintable(word));
            QCOMPARE(byIndex, byLike);
        }
    }

    // The program of killedFirstOpenFinishesNextTime whose first open is killed: it says when it is
    // half way through filling the goods lines' search index, and is held there.
    void openUntilKilled()
    {
        const QString path = qEnvironmentVariable("QUORVEL_KILLED_OPEN");
        if (path.isEmpty())
            QSKIP("started by killedFirstOpenFinishesNextTime only");
        SetDataConnections({path, false}, {});
        SetUpgradeProgress([](const QString& step, qint64 done, qint64) {
            if (step.contains(u"货品列表"_s) && step.contains(u"搜索"_s) && done > 0) {
                std::printf("half\n");
                std::fflush(stdout);
                QThread::sleep(60);
            }
            return true;
        });
        MainDb();
        QFAIL("the open was not held");
    }

    // The file names no trigger and no function of ours: a plain SQLite connection writes names.
    void fileStaysOpenToOtherTools()
    {
        TestAppDir dir;
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 客户姓名) VALUES ('T1', '张三')"_s);
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%zh_key%'"_s).toInt(), 0);
        PlainConnection plain(dir.file(u"db17.mdb"_s));
        QVERIFY(plain.exec(u"INSERT INTO 交易 (交易编号, 客户姓名) VALUES ('T2', '李四')"_s));
        QVERIFY(plain.exec(u"UPDATE 交易 SET 客户姓名 = '王五' WHERE 交易编号 = 'T1'"_s));
    }
};

QUORVEL_TEST(sortkeys, TestSortKeys)
#include "tst_sortkeys.moc"
