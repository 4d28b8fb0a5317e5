// The schema files against the C++ description, and what a fresh main file holds.

#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/DbError.h"
#include "data/Schema.h"
#include "data/SubstringIndex.h"
#include "data/LetterCase.h"
#include "data/SortKeys.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace schema;

// Holds the hand-written table description and the files a program folder starts with to each
// other, so that neither can change alone. The main test walks both databases, first comparing the
// list of tables, then each table column by column, pairing the live column data with tags read
// from the comments in the stored CREATE text. The other tests write to or read a fresh folder to
// check that keys clash across letter case and that the seed rows exist. Each test builds its own
// folder, so none depends on another's rows.
class TestSchema : public QObject {
    Q_OBJECT

private:
    static Db& dbOf(TestAppDir& dir, DbFile file) { return file == DbFile::Main ? dir.db() : dir.ref(); }

    // column name -> the tag after "--" on its line in the stored CREATE statement
    static QHash<QString, QString> tagsOf(const QString& createSql)
    {
        QHash<QString, QString> tags;
        // The name is either quoted or a run of non-blanks, and the tag must be one word ending
        // the line: '"a/b" TEXT, -- text(50)' gives a/b -> text(50). A line without such a tag
        // adds nothing, so its column later looks up an empty tag.
        static const QRegularExpression line(u"^\\s*(\"[^\"]+\"|\\S+)\\s.*--\\s*(\\S+)\\s*$"_s);
        for (const QString& l : createSql.split(u'\n')) {
            const auto m = line.match(l);
            if (m.hasMatch())
                tags.insert(m.captured(1).remove(u'"'), m.captured(2));
        }
        return tags;
    }

private Q_SLOTS:
    void sqlMatchesDescription()
    {
        TestAppDir dir;
        // Fixed totals, 42 + 5 = 47: adding or removing a table means changing these numbers too.
        QCOMPARE(Tables().size(), 47);
        QCOMPARE(TablesOf(DbFile::Main).size(), 42);
        QCOMPARE(TablesOf(DbFile::Ref).size(), 5);

        for (DbFile file : {DbFile::Main, DbFile::Ref}) {
            Db& db = dbOf(dir, file);
            QStringList inSql;
            // In LIKE a bare underscore matches any character, hence the escape; the filter drops
            // SQLite's own tables such as sqlite_sequence. Ordering by rowid matters because the
            // names are later compared as an ordered list.
            QSqlQuery q = db.exec(u"SELECT name, sql FROM sqlite_master WHERE type='table' "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"_s);
            QHash<QString, QString> createSql;
            while (q.next()) {
                // The substring indexes, the sort keys' version table, the customers' trade counts and
                // the mark of the text rule hold no operator data and are not described.
                if (substring::IsIndexTable(q.value(0).toString())
                    || q.value(0).toString() == QString::fromUtf16(sortkeys::VersionTable)
                    || q.value(0).toString() == CustomerTradesTable || q.value(0).toString() == lettercase::MarkTable)
                    continue;
                inSql << q.value(0).toString();
                createSql.insert(q.value(0).toString(), q.value(1).toString());
            }
            QStringList described;
            for (const Table* t : TablesOf(file))
                described << t->name;
            // A missing, extra or misplaced table fails here and ends the test, so the loop below
            // can count on finding a CREATE text for each described table.
            QCOMPARE(inSql, described);

            for (const Table* t : TablesOf(file)) {
                const QString where = t->name;
                QVERIFY2(createSql.value(t->name).contains(u") STRICT"_s), qPrintable(where));
                const QHash<QString, QString> tags = tagsOf(createSql.value(t->name));
                // table_xinfo also lists generated and hidden columns, which table_info leaves
                // out. The fields read below are 1 name, 2 type, 3 not null, 4 default, 5 place in
                // the primary key.
                QSqlQuery info = db.exec(u"PRAGMA table_xinfo(\"%1\")"_s.arg(t->name));
                int i = 0;
                int keys = 0;
                while (info.next()) {
                    // Sort-key columns stand after the described ones, as an upgraded file adds them.
                    if (sortkeys::IsKeyColumn(t->name, info.value(1).toString())) {
                        // i counts the described columns met so far, so a sort key is accepted
                        // only once all of them have passed.
                        QVERIFY2(i == t->columns.size(), qPrintable(where + u": sort key before a column"_s));
                        QCOMPARE(info.value(2).toString(), u"BLOB"_s);
                        ++keys;
                        continue;
                    }
                    // Must come before the index below, which would otherwise run past the end of
                    // the description.
                    QVERIFY2(i < t->columns.size(), qPrintable(where + u": extra column "_s + info.value(1).toString()));
                    const Column& c = t->columns[i++];
                    const QString at = t->name + u'.' + c.name;
                    QCOMPARE(info.value(1).toString(), c.name);
                    const bool numeric = c.type == ColType::Integer || c.type == ColType::Currency
                        || c.type == ColType::Boolean || c.type == ColType::AutoNumber || c.type == ColType::RowId;
                    QVERIFY2(info.value(2).toString() == (numeric ? u"INTEGER"_s : u"TEXT"_s), qPrintable(at));
                    const bool key = c.type == ColType::AutoNumber || c.type == ColType::RowId;
                    // The key field is a position counted from 1, and 0 means not in the key. A
                    // composite key therefore fails, as its second column would report 2.
                    QVERIFY2(info.value(5).toInt() == (key ? 1 : 0), qPrintable(at));
                    // Numbers the rules add to are never empty; the month's other costs are typed by
                    // the operator and stay empty until first saved.
                    if (numeric && !key && at != u"月度情况.其它费用"_s) {
                        QVERIFY2(info.value(3).toInt() == 1, qPrintable(at + u" may be NULL"_s));
                        // SQLite reports a default as the text of its expression, so it is
                        // compared with the string 0.
                        QVERIFY2(info.value(4).toString() == u"0"_s, qPrintable(at + u" has no default 0"_s));
                    }
                    // A byte limit takes precedence over the type's own tag: a limit of 50 expects
                    // text(50).
                    const QString tag = c.byteLimit > 0 ? u"text(%1)"_s.arg(c.byteLimit) : TypeTag(c.type);
                    QVERIFY2(tags.value(c.name) == tag,
                             qPrintable(at + u": SQL says "_s + tags.value(c.name) + u", description "_s + tag));
                    if (c.type == ColType::RowId)
                        QCOMPARE(c.name, u"id"_s);
                }
                // Catches description entries left over when the file's columns run out: 5
                // described and 4 found leaves i at 4.
                QVERIFY2(i == t->columns.size(), qPrintable(where + u": columns missing in SQL"_s));
                int keyColumns = 0;
                for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns())
                    keyColumns += k.table == t->name ? 1 : 0;
                QVERIFY2(keys == keyColumns, qPrintable(where + u": sort key columns"_s));
            }
        }
    }

    void keysAreUniqueWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("trade number") << u"交易"_s << u"交易编号"_s;
        QTest::newRow("customer net name") << u"客户"_s << u"网名"_s;
        QTest::newRow("catalogue goods code") << u"商品目录"_s << u"商品编号"_s;
        QTest::newRow("stock goods code") << u"库存"_s << u"商品编号"_s;
        QTest::newRow("stocktaking number") << u"盘点单"_s << u"单据编号"_s;
        QTest::newRow("login name") << u"用户管理"_s << u"用户名"_s;
    }

    void keysAreUniqueWithoutRegardToCase()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        TestAppDir dir;
        // Table and column names cannot be bound as values, so they are put into the text; only
        // the key itself is bound.
        const QString insert = u"INSERT INTO %1 (%2) VALUES (?)"_s.arg(table, column);
        dir.db().exec(insert, {u"Key-1"_s});
        QVERIFY_THROWS_EXCEPTION(DbError, dir.db().exec(insert, {u"KEY-1"_s}));
        // A different key still goes in, which shows that the refusal above was about the repeated
        // key and not about the statement.
        dir.db().exec(insert, {u"Key-2"_s});
    }

    void freshMainFileHoldsItsSeedRows()
    {
        TestAppDir dir;
        QSqlQuery q = dir.db().exec(u"SELECT 标志, 开启回访功能, 允许负库存, 警告天 FROM 基本信息"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"OK"_s);
        QVERIFY(q.value(3).toInt() > 0);
        // The settings table must hold exactly one row.
        QVERIFY(!q.next());
        for (const auto& [item, kind] : {std::pair{u"商品售出"_s, u"收"_s}, {u"邮资/其它费用"_s, u"支"_s},
                                         {u"直接销售"_s, u"收"_s}, {u"入库/进货"_s, u"支"_s}})
            QVERIFY2(dir.db().exists(u"SELECT 1 FROM 收支项目 WHERE 项目=? AND 类型=?"_s, {item, kind}),
                     qPrintable(item));
        // The reference file comes with its tips, postcodes and stamp combinations.
        QVERIFY(dir.ref().scalar(u"SELECT count(*) FROM zip"_s).toInt() >= 31);
    }
};

QUORVEL_TEST(schema, TestSchema)
#include "tst_schema.moc"
