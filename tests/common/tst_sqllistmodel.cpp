// The list model: the true total with only a page fetched, sorting in SQL by title clicks, finding a
// row again after a reload, and a list that stays consistent when reading fails.

#include "CountedWhenDrawn.h"
#include "ScriptedMsg.h"
#include "StatementsRun.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/SqlListModel.h"
#include "data/BackgroundCount.h"
#include "data/DbError.h"
#include "data/Money.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <sqlite3.h>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

void addGoods(Db& db, int count)
{
    Transaction tx(db);
    for (int i = 1; i <= count; ++i)
        db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 零售价) VALUES (?, ?, ?)"_s,
                {u"G%1"_s.arg(i, 3, 10, QChar(u'0')), u"货品%1"_s.arg(i), Money::fromUnits(i).toDb()});
    tx.commit();
}

// count_gate(), a condition that holds for every row: it notes the threads that test it and, once
// closed at a call, holds that call until it is opened. Each connection opened while it lives has it.
class CountGate {
public:
    CountGate()
    {
        self = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    }
    ~CountGate()
    {
        open();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install));
        self = nullptr;
    }
    CountGate(const CountGate&) = delete;
    CountGate& operator=(const CountGate&) = delete;

    // A connection opened before the gate.
    static void addTo(sqlite3* handle) { install(handle, nullptr, nullptr); }
    void closeAt(int call)
    {
        const std::lock_guard lock(m_mutex);
        m_closedAt = call;
        m_calls = 0;
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closedAt = 0;
        }
        m_opened.notify_all();
    }
    void reset()
    {
        const std::lock_guard lock(m_mutex);
        m_calls = 0;
        m_others = false;
    }
    int calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool onOtherThreads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_others;
    }

private:
    static int install(sqlite3* handle, const char**, const void*)
    {
        sqlite3_create_function(handle, "count_gate", 0, SQLITE_UTF8, nullptr, &call, nullptr, nullptr);
        return SQLITE_OK;
    }
    static void call(sqlite3_context* context, int, sqlite3_value**)
    {
        CountGate& g = *self;
        std::unique_lock lock(g.m_mutex);
        ++g.m_calls;
        g.m_others = g.m_others || std::this_thread::get_id() != g.m_owner;
        if (g.m_closedAt > 0 && g.m_calls >= g.m_closedAt)
            g.m_opened.wait_for(lock, std::chrono::seconds(20), [&g] { return g.m_closedAt == 0; });
        sqlite3_result_int(context, 1);
    }

    static inline CountGate* self = nullptr;
    const std::thread::id m_owner = std::this_thread::get_id();
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    int m_closedAt = 1; // closed at the first call
    int m_calls = 0;
    bool m_others = false;
};

// Drags the scroll bar to the end, as the operator does; the view asks the model for more rows.
void scrollToEnd(QTableView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(bar->minimum());
    bar->setValue(bar->maximum());
}

// 1000 goods whose 规格 has NULLs, empty texts and a run of equal values across the first page
// boundary, and whose names (sorted by their keys) have the same.
void addKeysetFixture(Db& db)
{
    Transaction tx(db);
    static const QStringList names{u"张三"_s, u"李四"_s, u"abc"_s, u"ABC"_s, u"王五"_s, u"10"_s, u"9"_s, u"安然"_s};
    for (int i = 1; i <= 1000; ++i) {
        QVariant size = u"S%1"_s.arg(i * 37 % 97, 2, 10, QChar(u'0'));
        if (i >= 150 && i < 260)
            size = u"S50"_s;
        else if (i % 7 == 0)
            size = QVariant(QMetaType(QMetaType::QString));
        else if (i % 11 == 0)
            size = u""_s;
        const QVariant name = i % 13 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(names[i % names.size()]);
        db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 规格) VALUES (?, ?, ?)"_s,
                {u"G%1"_s.arg(i, 4, 10, QChar(u'0')), name, size});
    }
    tx.commit();
}

QList<qint64> ids(QSqlQuery q)
{
    QList<qint64> result;
    while (q.next())
        result << q.value(0).toLongLong();
    return result;
}

QList<qint64> listedIds(const SqlListModel& model, const QList<int>& rows)
{
    QList<qint64> result(model.rowCount(), -1);
    for (int row : rows)
        result[row] = model.key(row).toLongLong();
    return result;
}

// The SQLite virtual machine's steps while `work` runs on the connection: a measure of the rows a
// statement walks that does not depend on the machine's speed.
qint64 vmSteps(Db& db, const std::function<void()>& work)
{
    qint64 steps = 0;
    sqlite3* handle = NativeHandle(db.database());
    sqlite3_progress_handler(
        handle, 1, [](void* counter) { return ++*static_cast<qint64*>(counter), 0; }, &steps);
    const auto off = qScopeGuard([handle] { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
    work();
    return steps;
}

// The same, summed over the statements as each ends: also counts the statements run under a time
// limit, whose own progress handler takes the place of vmSteps's.
qint64 statementSteps(Db& db, const std::function<void()>& work)
{
    qint64 steps = 0;
    sqlite3* handle = NativeHandle(db.database());
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_PROFILE,
        [](unsigned, void* counter, void* statement, void*) {
            *static_cast<qint64*>(counter) += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 0);
            return 0;
        },
        &steps);
    const auto off = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });
    work();
    return steps;
}

} // namespace

class TestSqlListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesSortAndFind()
    {
        TestAppDir dir;
        addGoods(dir.db(), 450);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false},
                          {u"商品名称"_s, {}, schema::ColType::Text, 80, true},
                          {u"零售价"_s, {}, schema::ColType::Currency, 80, false}});
        model.setQuery(u"FROM 商品目录 WHERE 商品名称 LIKE ? ESCAPE '\\'"_s, {LikeContains(u"货品"_s)},
                       u"商品编号"_s, u"商品编号"_s);
        QCOMPARE(model.totalCount(), 450);
        QCOMPARE(model.rowCount(), 450);
        QCOMPARE(model.data(model.index(0, 2)).toString(), u"1.00"_s);

        // The title rule: ascending first, descending when already ascending on that column.
        model.sortByColumn(2);
        QCOMPARE(model.sortText(), u"零售价 ASC"_s);
        model.sortByColumn(2);
        QCOMPARE(model.sortText(), u"零售价 DESC"_s);
        QCOMPARE(model.value(0, u"商品编号"_s).toString(), u"G450"_s);
        model.sortByColumn(2);
        QCOMPARE(model.sortText(), u"零售价 ASC"_s);

        // A row beyond the first page is found by counting, and its page read.
        QCOMPARE(model.rowOfKey(u"G420"_s), 419);
        QCOMPARE(model.value(419, u"商品编号"_s).toString(), u"G420"_s);
        QCOMPARE(model.rowOfKey(u"nothing"_s), -1);

        // A new query drops the title sort; a typed % is literal.
        model.setQuery(u"FROM 商品目录 WHERE 商品名称 LIKE ? ESCAPE '\\'"_s, {LikeContains(u"%"_s)},
                       u"商品编号"_s);
        QCOMPARE(model.sortText(), QString());
        QCOMPARE(model.totalCount(), 0);
        QCOMPARE(RecordCountText(450), u"总记录：450条"_s);
        QCOMPARE(CurrentRowText(3), u"当前第：3条"_s);
    }

    // Pages read by key give the plain ordered query's rows, whichever way the operator moves: from
    // the top, from the end, jumping about, or to a row found far down; NULLs and equal sort values
    // across a page boundary included.
    void keysetPagesMatchThePlainOrder_data()
    {
        QTest::addColumn<int>("column"); // -1: no title sort, the key alone
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("plainOrder");
        QTest::newRow("key") << -1 << false << u"id"_s;
        QTest::newRow("size ascending") << 1 << false << u"规格, id"_s;
        QTest::newRow("size descending") << 1 << true << u"规格 DESC, id DESC"_s;
        QTest::newRow("name ascending") << 0 << false << u"商品名称 COLLATE zh, id"_s;
        QTest::newRow("name descending") << 0 << true << u"商品名称 COLLATE zh DESC, id DESC"_s;
    }

    void keysetPagesMatchThePlainOrder()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QString, plainOrder);
        TestAppDir dir;
        addKeysetFixture(dir.db());
        const QList<qint64> expected = ids(dir.db().exec(u"SELECT id FROM 商品目录 ORDER BY "_s + plainOrder));
        QCOMPARE(expected.size(), 1000);

        QList<int> forward(1000);
        std::iota(forward.begin(), forward.end(), 0);
        QList<int> backward(forward.crbegin(), forward.crend());
        // Pages in an order that reads some from a neighbour above, some from one below and some by a
        // jump from the nearest known place.
        QList<int> jumps;
        for (int page : {2, 4, 3, 0, 1})
            for (int i = 0; i < SqlListModel::PageSize; ++i)
                jumps << page * SqlListModel::PageSize + (page == 3 ? SqlListModel::PageSize - 1 - i : i);

        for (const auto& [how, rows] : {std::pair{"forward", forward}, {"backward", backward}, {"jumps", jumps}}) {
            SqlListModel model(dir.db());
            model.setColumns({{u"商品名称"_s, {}, schema::ColType::Text, 80, true},
                              {u"规格"_s, {}, schema::ColType::Text, 80, false}});
            model.setQuery(u"FROM 商品目录"_s, {}, u"id"_s);
            if (column >= 0) {
                model.sortByColumn(column);
                if (descending)
                    model.sortByColumn(column);
            }
            QCOMPARE(model.rowCount(), 1000);
            QVERIFY2(listedIds(model, rows) == expected, how);
        }

        // A row far down: its place from one count, its page alone read.
        SqlListModel model(dir.db());
        model.setColumns({{u"商品名称"_s, {}, schema::ColType::Text, 80, true},
                          {u"规格"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 商品目录 WHERE 商品编号 <> ?"_s, {u"none"_s}, u"id"_s);
        if (column >= 0) {
            model.sortByColumn(column);
            if (descending)
                model.sortByColumn(column);
        }
        for (int row : {870, 999, 401, 0, 533})
            QCOMPARE(model.rowOfKey(expected[row]), row);
        QCOMPARE(listedIds(model, backward), expected);
    }

    // The row the operator stands on is found again (after a refresh or a title click) where it is:
    // one on the last page of a long list (Ctrl+End, then an action there) is placed by the few rows
    // after it, however many precede it; one anywhere else by the rows before it.
    void rowFoundAgainInALongList_data()
    {
        QTest::addColumn<int>("column"); // -1: the key's order
        QTest::addColumn<bool>("descending");
        QTest::addColumn<int>("fromEnd"); // the row's place counted from the list's end
        QTest::addColumn<bool>("nearEnd");
        QTest::newRow("key, last row") << -1 << false << 1 << true;
        QTest::newRow("name ascending, last row") << 0 << false << 1 << true;
        QTest::newRow("name descending, last row") << 0 << true << 1 << true;
        QTest::newRow("name ascending, near the end") << 0 << false << 150 << true;
        QTest::newRow("name descending, middle") << 0 << true << 9000 << false;
        QTest::newRow("key, middle") << -1 << false << 2 * SqlListModel::FirstCount + 17 << false;
    }

    void rowFoundAgainInALongList()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(int, fromEnd);
        QFETCH(bool, nearEnd);
        TestAppDir dir;
        const int rows = 4 * SqlListModel::FirstCount;
        // Names repeat, so rows of one name stand in the order of their keys.
        dir.db().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO 商品目录 (商品编号, 商品名称) SELECT 'G' || i, '货品' || (i * 7919 % 997) FROM n"_s,
                      {rows});
        SqlListModel model(dir.db());
        model.setColumns({{u"商品名称"_s, {}, schema::ColType::Text, 80, true}});
        model.setQuery(u"FROM 商品目录"_s, {}, u"id"_s);
        if (column >= 0) {
            model.sortByColumn(column);
            if (descending)
                model.sortByColumn(column);
        }
        QVERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), rows);
        const QString order = column < 0 ? u"id"_s : descending ? u"商品名称 COLLATE zh DESC, id DESC"_s : u"商品名称 COLLATE zh, id"_s;
        const QList<qint64> expected = ids(dir.db().exec(u"SELECT id FROM 商品目录 ORDER BY "_s + order));
        const int row = rows - fromEnd;
        int found = -1;
        const qint64 steps = vmSteps(dir.db(), [&] { found = model.rowOfKey(expected[row]); });
        QCOMPARE(found, row);
        QCOMPARE(model.key(row).toLongLong(), expected[row]);
        QCOMPARE(model.key(row - 1).toLongLong(), expected[row - 1]);
        if (nearEnd)
            QVERIFY2(steps < rows, qPrintable(u"%1 steps for a row %2 from the end of %3"_s.arg(steps).arg(fromEnd).arg(rows)));
    }

    // A sorted list reads its rows without a sort value as a run of their own, a statement of the
    // list's condition each (a search gathered from its index gathers its rows once for each): where
    // the table holds no such row, the first page asks the condition once; where it holds one, that
    // row still comes first. Whether there is one is asked again only once the data may have changed.
    void sortRunWithoutValuesOnlyWhenThere()
    {
        TestAppDir dir;
        addGoods(dir.db(), 450);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false},
                          {u"规格"_s, {}, schema::ColType::Text, 80, false}});
        const QString fromWhere = u"FROM 商品目录 WHERE 商品名称 LIKE ? ESCAPE '\\'"_s;
        struct Run {
            qsizetype pageReads, asked;
        };
        const auto search = [&](const QString& word) {
            const QStringList run = statementsRun(dir.db(), [&] {
                model.setQuery(fromWhere, {LikeContains(word)}, u"id"_s, u"商品编号"_s);
                model.sortByColumn(1);
            });
            return Run{std::count_if(run.begin(), run.end(),
                                     [](const QString& sql) { return sql.contains(u"LIKE"_s) && sql.contains(u"ORDER BY"_s); }),
                       std::count_if(run.begin(), run.end(), [](const QString& sql) { return sql.contains(u"IS NULL LIMIT 1"_s); })};
        };
        dir.db().exec(u"UPDATE 商品目录 SET 规格 = 'S' || (id % 7)"_s);
        Run run = search(u"货品"_s);
        QCOMPARE(run.pageReads, 2); // the key's order, then the size's
        QCOMPARE(run.asked, 2);
        QCOMPARE(model.totalCount(), 450);
        QCOMPARE(model.value(0, u"规格"_s).toString(), u"S0"_s);
        // Another word, nothing written since: not asked again.
        run = search(u"货"_s);
        QCOMPARE(run.pageReads, 2);
        QCOMPARE(run.asked, 0);

        dir.db().exec(u"UPDATE 商品目录 SET 规格 = NULL WHERE 商品编号 = 'G123'"_s);
        run = search(u"货品"_s);
        QCOMPARE(run.pageReads, 3);
        QCOMPARE(run.asked, 2);
        QCOMPARE(model.value(0, u"商品编号"_s).toString(), u"G123"_s);
        QCOMPARE(model.value(1, u"规格"_s).toString(), u"S0"_s);
        const QList<qint64> order = ids(dir.db().exec(u"SELECT id FROM 商品目录 ORDER BY 规格, id"_s));
        for (int row : {300, 449})
            QCOMPARE(model.rowOfKey(order[row]), row);
    }

    // On a data file a list counted before it shows walks its rows once: a condition found in few
    // rows walks most of the list for the first page, and the count goes on from that page's last row
    // instead of walking the list again; a short first page is the whole list and is not counted.
    void searchWalksItsRowsOnce_data()
    {
        QTest::addColumn<int>("every"); // one goods in this many matches
        QTest::newRow("a short first page") << 60;
        QTest::newRow("a full first page far down the list") << 40;
    }

    void searchWalksItsRowsOnce()
    {
        QFETCH(int, every);
        TestAppDir dir;
        addGoods(dir.db(), 10000);
        dir.db().exec(u"UPDATE 商品目录 SET 商品名称 = '稀有' || id WHERE id % ? = 0"_s, {every});
        const QString fromWhere = u"FROM 商品目录 WHERE 商品名称 LIKE ? ESCAPE '\\'"_s;
        const QVariantList word{LikeContains(u"稀有"_s)};
        const qint64 walk = statementSteps(dir.db(), [&] { dir.db().scalar(u"SELECT count(*) "_s + fromWhere, word); });
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        const qint64 steps = statementSteps(dir.db(), [&] { model.setQuery(fromWhere, word, u"id"_s); });
        QCOMPARE(model.totalCount(), 10000 / every);
        QVERIFY(model.totalFinal());
        QCOMPARE(model.key(model.totalCount() - 1).toInt(), 10000 / every * every);
        QVERIFY2(steps < walk * 13 / 10, qPrintable(u"%1 steps, one walk of the list %2"_s.arg(steps).arg(walk)));
    }

    // A row added between two page reads: the next page starts right after the last row shown, so
    // nothing is shown twice or skipped, and the new row is in it when it sorts there.
    void rowAddedBetweenPageReads()
    {
        TestAppDir dir;
        addKeysetFixture(dir.db());
        SqlListModel model(dir.db());
        model.setColumns({{u"规格"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 商品目录"_s, {}, u"id"_s, u"规格"_s);
        const QList<qint64> firstPage = ids(dir.db().exec(u"SELECT id FROM 商品目录 ORDER BY 规格, id LIMIT 200"_s));
        QList<int> pageRows(SqlListModel::PageSize);
        std::iota(pageRows.begin(), pageRows.end(), 0);
        QCOMPARE(listedIds(model, pageRows).mid(0, 200), firstPage);

        // One row sorts before the edge of the first page (it is not shown until a reload), one right
        // after it (with the edge's own value).
        const QVariant edgeSize = model.value(199, u"规格"_s);
        dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 规格) VALUES ('NEW1', NULL)"_s);
        const qint64 after = dir.db().insert(u"商品目录"_s, u"INSERT INTO 商品目录 (商品编号, 规格) VALUES ('NEW2', ?)"_s, {edgeSize});
        const QList<qint64> now = ids(dir.db().exec(u"SELECT id FROM 商品目录 ORDER BY 规格, id"_s));
        const qsizetype edgeAt = now.indexOf(firstPage.last());
        QList<int> secondRows(SqlListModel::PageSize);
        std::iota(secondRows.begin(), secondRows.end(), SqlListModel::PageSize);
        const QList<qint64> secondPage = listedIds(model, secondRows).mid(200, 200);
        QCOMPARE(secondPage, now.mid(edgeAt + 1, 200));
        QVERIFY(secondPage.contains(after));
        for (qint64 id : secondPage)
            QVERIFY(!firstPage.contains(id));

        model.reload();
        QCOMPARE(model.rowCount(), 1002);
        QCOMPARE(model.rowOfKey(after), int(now.indexOf(after)));
    }

    // A reload counts again whenever the file changed since the last count: a write of this
    // connection or a commit of another (another station).
    void reloadCountsWhatOthersWrote()
    {
        TestAppDir dir;
        addGoods(dir.db(), 3);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 商品目录"_s, {}, u"id"_s, u"商品编号"_s);
        QCOMPARE(model.totalCount(), 3);
        dir.db().exec(u"DELETE FROM 商品目录 WHERE 商品编号 = 'G001'"_s);
        model.reload();
        QCOMPARE(model.totalCount(), 2);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"station2"_s);
            other.setDatabaseName(dir.file(u"db17.mdb"_s));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(u"INSERT INTO 商品目录 (商品编号) VALUES ('G900')"_s));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"station2"_s);
        model.reload();
        QCOMPARE(model.totalCount(), 3);
        QCOMPARE(model.value(2, u"商品编号"_s).toString(), u"G900"_s);
    }

    // A title click whose order is read elsewhere: its keys give the plain ordered query's rows (NULLs
    // and equal values included), a second click with nothing written reverses them without a read,
    // and one after another station's write reads the order again instead of reversing a stale one.
    void orderReadElsewhereFollowsOtherStations()
    {
        TestAppDir dir;
        addKeysetFixture(dir.db());
        const qint64 steps = std::exchange(SqlListModel::quickPageSteps, 0);
        const auto restore = qScopeGuard([steps] { SqlListModel::quickPageSteps = steps; });
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false},
                          {u"规格"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 商品目录"_s, {}, u"id"_s, u"商品编号"_s);
        const auto expect = [&](const QString& order, const char* what) {
            const QList<qint64> expected = ids(dir.db().exec(u"SELECT id FROM 商品目录 ORDER BY "_s + order));
            QCOMPARE(model.rowCount(), int(expected.size()));
            QList<int> rows(expected.size());
            std::iota(rows.begin(), rows.end(), 0);
            QVERIFY2(listedIds(model, rows) == expected, what);
        };
        const QVariant placed = model.key(0);
        model.sortByColumn(1);
        QVERIFY(model.readingFirstPage());
        QCOMPARE(model.locateKey(placed), SqlListModel::Locating);
        QSignalSpy located(&model, &SqlListModel::keyLocated);
        QTRY_VERIFY(!model.readingFirstPage());
        QCOMPARE(located.size(), 1);
        expect(u"规格, id"_s, "ascending");
        QCOMPARE(model.key(located[0][1].toInt()), placed);

        model.sortByColumn(1);
        QVERIFY(!model.readingFirstPage()); // the same keys, reversed
        expect(u"规格 DESC, id DESC"_s, "reversed");

        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"station2"_s);
            other.setDatabaseName(dir.file(u"db17.mdb"_s));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(u"UPDATE 商品目录 SET 规格 = 'S00' WHERE 商品编号 = 'G0500'"_s));
            QVERIFY(QSqlQuery(other).exec(u"DELETE FROM 商品目录 WHERE 商品编号 = 'G0001'"_s));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"station2"_s);
        model.sortByColumn(1);
        QVERIFY(model.readingFirstPage());
        QTRY_VERIFY(!model.readingFirstPage());
        expect(u"规格, id"_s, "after another station's writes");
    }

    // Ctrl+End goes to the true last row at once, however many rows the list holds.
    void ctrlEndReachesTheLastRow()
    {
        TestAppDir dir;
        addKeysetFixture(dir.db());
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false},
                          {u"规格"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 商品目录"_s, {}, u"id"_s, u"规格"_s);
        QTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.currentIndex().row(), 999);
        QCOMPARE(model.key(999).toLongLong(),
                 dir.db().scalar(u"SELECT id FROM 商品目录 ORDER BY 规格 DESC, id DESC LIMIT 1"_s).toLongLong());
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    }

    // A list that shows its first page before it is counted on the window's own thread (a data file
    // shared over the network) is drawn before the count begins: the operator sees the rows as soon as
    // they are read, and the count follows.
    void firstPageIsDrawnBeforeTheCount()
    {
        TestAppDir dir;
        ConnStr.shared = true;
        SetDataConnections(ConnStr, RefConnStr);
        addGoods(dir.db(), 3 * SqlListModel::PageSize);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        QTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QString fromWhere = u"FROM 商品目录 WHERE 零售价 > ?"_s;
        CountedWhenDrawn drawn(view, model);
        model.setQuery(fromWhere, {0}, u"商品编号"_s, u"商品编号"_s, fromWhere, {0});
        QCOMPARE(model.totalCount(), SqlListModel::PageSize);
        QTRY_VERIFY(drawn.counted.has_value());
        QVERIFY(!*drawn.counted);
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), 3 * SqlListModel::PageSize);

        // A view that is not drawn (its window hidden) does not keep the list from being counted.
        view.hide();
        model.setQuery(fromWhere, {1}, u"商品编号"_s, u"商品编号"_s, fromWhere, {1});
        QVERIFY(!model.totalFinal());
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), dir.db().scalar(u"SELECT count(*) "_s + fromWhere, {1}).toInt());
    }

    // A search's count on a data file runs on a connection and a thread of its own: the list is there
    // and the window answers while it runs, and the total follows. A count no longer wanted (the next
    // search) is stopped; inside an operation's transaction the count sees its writes, on this thread.
    void fileCountRunsOnItsOwn()
    {
        TestAppDir dir;
        addGoods(dir.db(), 3 * SqlListModel::PageSize);
        CountGate gate;
        gate.addTo(NativeHandle(dir.db().database()));
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        const QString fromWhere = u"FROM 商品目录 WHERE 零售价 > ?"_s;
        const QString gated = fromWhere + u" AND count_gate()"_s;
        model.setQuery(fromWhere, {0}, u"商品编号"_s, u"商品编号"_s, gated, {0});
        QTRY_VERIFY(gate.calls() > 0);
        QVERIFY(gate.onOtherThreads());
        QTest::qWait(50);
        QVERIFY(!model.totalFinal());
        QCOMPARE(model.totalCount(), SqlListModel::PageSize);
        QCOMPARE(model.value(SqlListModel::PageSize - 1, u"商品编号"_s).toString(), u"G200"_s);
        gate.open();
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), 3 * SqlListModel::PageSize);

        // Held at the tenth row, then left for another search: the rest of the rows are not counted.
        gate.closeAt(10);
        model.setQuery(fromWhere, {1}, u"商品编号"_s, u"商品编号"_s, gated, {1});
        QTRY_COMPARE(gate.calls(), 10);
        model.setQuery(fromWhere, {0}, u"商品编号"_s, u"商品编号"_s, fromWhere, {0});
        gate.open();
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), 3 * SqlListModel::PageSize);
        CloseCountConnections(dir.db().settings());
        QCOMPARE(gate.calls(), 10);

        Transaction tx(dir.db());
        dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 零售价) VALUES ('G900', ?)"_s, {Money::fromUnits(1).toDb()});
        gate.reset();
        model.setQuery(fromWhere, {0}, u"商品编号"_s, u"商品编号"_s, gated, {0});
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), 3 * SqlListModel::PageSize + 1);
        QVERIFY(!gate.onOtherThreads());
    }

    // A stop that comes as a data file's count ends, or after it, does not stop the next count on the
    // connection kept for it: stops at every moment of short counts, each followed by one that must
    // answer.
    void fileCountStoppedAtAnyMoment()
    {
        TestAppDir dir;
        const ConnectionSettings& books = dir.db().settings();
        const QString rows = u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                             "SELECT count(*) FROM n"_s;
        for (int i = 0; i < 60; ++i) {
            BackgroundCount stopped(books, rows, {20000 * (i % 6)});
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 20)));
            stopped.cancel();
            stopped.wait();
            QCOMPARE(BackgroundCount(books, rows, {7}).wait().value_or(-1), 7);
        }
        CloseCountConnections(books);
    }

    // A list longer than FirstCount opens with that many rows, "≥" in its count, and is counted on in
    // slices while the operator works; the rows found on are added at its end. A row asked for beyond
    // what is counted so far finishes the count at once.
    void longListIsCountedOnInSlices_data()
    {
        QTest::addColumn<bool>("askFarRow");
        QTest::newRow("counted in slices") << false;
        QTest::newRow("a far row finishes the count") << true;
    }

    void longListIsCountedOnInSlices()
    {
        QFETCH(bool, askFarRow);
        // As if counting the list took longer than a list may wait for it.
        const int wait = std::exchange(SqlListModel::countWaitMs, 0);
        const auto restore = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });
        TestAppDir dir;
        const int rows = 2 * SqlListModel::FirstCount + 1234;
        addGoods(dir.db(), rows);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        QSignalSpy counted(&model, &SqlListModel::totalCounted);
        QSignalSpy inserted(&model, &SqlListModel::rowsInserted);
        // Every other row matches, in the list's order: the count walks twice as many rows as it finds.
        model.setQuery(u"FROM 商品目录 WHERE CAST(substr(商品编号, 2) AS INTEGER) % 2 = ?"_s, {1}, u"商品编号"_s,
                       u"零售价 DESC"_s);
        const int matching = (rows + 1) / 2;
        if (matching <= SqlListModel::FirstCount)
            QSKIP("the fixture is too short to be counted on");
        QCOMPARE(model.totalCount(), SqlListModel::FirstCount);
        QVERIFY(!model.totalFinal());
        QCOMPARE(RecordCountText(model), u"总记录：≥%1条"_s.arg(SqlListModel::FirstCount));
        if (askFarRow) {
            QCOMPARE(model.rowOfKey(u"G001"_s), matching - 1);
            QVERIFY(model.totalFinal());
        } else {
            QTRY_VERIFY(model.totalFinal());
        }
        QCOMPARE(model.totalCount(), matching);
        QCOMPARE(model.rowCount(), matching);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(RecordCountText(model), u"总记录：%1条"_s.arg(matching));
        // Pages near the end, read after the count, are the list's own last rows.
        QCOMPARE(model.value(matching - 1, u"商品编号"_s).toString(), u"G001"_s);
        QCOMPARE(model.value(matching - 2, u"商品编号"_s).toString(), u"G003"_s);
        // A reload of the unchanged list knows its total at once.
        model.reload();
        QVERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), matching);
    }

    // The end of a list still being counted, read ahead: when it reaches back to the rows counted (or
    // shown) so far, the list has its true total at once; otherwise its last rows follow those and the
    // rest goes between them when the count ends.
    void endReadWhileCounted_data()
    {
        QTest::addColumn<int>("extra");  // matching rows beyond FirstCount
        QTest::addColumn<bool>("slice"); // the count has taken a slice before the end is read
        QTest::newRow("end within a page of the shown rows") << 150 << false;
        QTest::newRow("end within a page of the counted rows") << 150 << true;
        QTest::newRow("far end") << SqlListModel::FirstCount + 700 << false;
    }

    void endReadWhileCounted()
    {
        QFETCH(int, extra);
        QFETCH(bool, slice);
        const int wait = std::exchange(SqlListModel::countWaitMs, 0);
        const auto restore = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });
        TestAppDir dir;
        const int matching = SqlListModel::FirstCount + extra;
        addGoods(dir.db(), 2 * matching);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        QSignalSpy counted(&model, &SqlListModel::totalCounted);
        model.setQuery(u"FROM 商品目录 WHERE id % 2 = ?"_s, {1}, u"id"_s, u"零售价 DESC"_s);
        QVERIFY(!model.totalFinal());
        if (slice) {
            QTest::qWait(0);
            QCoreApplication::processEvents();
        }
        model.readEnd();
        // The last row is the list's own last row: the cheapest goods item that matches.
        QCOMPARE(model.value(model.rowCount() - 1, u"商品编号"_s).toString(), u"G001"_s);
        QCOMPARE(model.value(model.rowCount() - 2, u"商品编号"_s).toString(), u"G003"_s);
        if (extra < SqlListModel::PageSize) {
            QVERIFY(model.totalFinal());
            QCOMPARE(counted.size(), 1);
        } else {
            QVERIFY(!model.totalFinal());
            QCOMPARE(model.totalCount(), SqlListModel::FirstCount + SqlListModel::PageSize);
            QCOMPARE(RecordCountText(model), u"总记录：≥%1条"_s.arg(SqlListModel::FirstCount + SqlListModel::PageSize));
            QTRY_VERIFY(model.totalFinal());
        }
        QCOMPARE(model.totalCount(), matching);
        QCOMPARE(model.rowCount(), matching);
        QCOMPARE(model.value(matching - 1, u"商品编号"_s).toString(), u"G001"_s);
        // The rows counted on sit between, in order.
        for (int row : {SqlListModel::FirstCount - 1, SqlListModel::FirstCount, matching - SqlListModel::PageSize - 1})
            QCOMPARE(model.value(row, u"商品编号"_s).toString(), u"G%1"_s.arg(2 * (matching - row) - 1, 3, 10, QChar(u'0')));
        QCOMPARE(model.rowOfKey(1), matching - 1);
    }

    // A slice of the counting that cannot be read leaves the list as far as it was counted, and says
    // so: it never passes off what was counted as the total.
    void failingSliceKeepsTheListUncounted()
    {
        const int wait = std::exchange(SqlListModel::countWaitMs, 0);
        const auto restore = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });
        TestAppDir dir;
        addGoods(dir.db(), 2 * SqlListModel::FirstCount + 1234);
        SqlListModel model(dir.db());
        // The rows past the first thousands cannot be read (abs of the smallest integer fails).
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false},
                          {u"CASE WHEN id > 8000 THEN abs(-9223372036854775807 - 1) END"_s, u"x"_s,
                           schema::ColType::Integer, 80, false}});
        QSignalSpy counted(&model, &SqlListModel::totalCounted);
        model.setQuery(u"FROM 商品目录 WHERE id % 2 = ?"_s, {1}, u"id"_s);
        QCOMPARE(model.totalCount(), SqlListModel::FirstCount);
        QTest::qWait(200);
        QCOMPARE(counted.size(), 0);
        QVERIFY(!model.totalFinal());
        QCOMPARE(RecordCountText(model), u"总记录：≥%1条"_s.arg(SqlListModel::FirstCount));
    }

    // A page that cannot be read while the operator scrolls: no exception reaches Qt, the rows stay,
    // the message is shown once, and the list fetches on when the cause has gone.
    void failingPageReadWhileScrolling_data()
    {
        QTest::addColumn<bool>("busyLock");
        QTest::addColumn<QString>("detail");
        QTest::newRow("a row that cannot be read") << false << u"integer overflow"_s;
        QTest::newRow("another station holds the file") << true << u"database is locked"_s;
    }

    void failingPageReadWhileScrolling()
    {
        QFETCH(bool, busyLock);
        QFETCH(QString, detail);
        TestAppDir dir;
        ConnStr.shared = true; // a rollback journal: readers wait for a writer, as on a share
        SetDataConnections(ConnStr, RefConnStr);
        ScriptedMsg msg;
        addGoods(dir.db(), 300);
        dir.db().exec(u"PRAGMA busy_timeout = 50"_s); // not the five seconds of a real station

        SqlListModel model(dir.db());
        // The second column can be read for the first page only (abs of the smallest integer fails).
        const QString failing = busyLock ? u"零售价"_s
                                         : u"CASE WHEN 商品编号 > 'G250' THEN abs(-9223372036854775807 - 1) END"_s;
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false},
                          {failing, u"零售价"_s, schema::ColType::Integer, 80, false}});
        model.setQuery(u"FROM 商品目录"_s, {}, u"商品编号"_s, u"商品编号"_s);
        QTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"station2"_s);
        const auto closeOther = qScopeGuard([&] {
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"station2"_s);
        });
        if (busyLock) {
            other.setDatabaseName(dir.file(u"db17.mdb"_s));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(u"BEGIN EXCLUSIVE"_s));
        }

        scrollToEnd(view);
        QCOMPARE(model.rowCount(), 300);
        QCOMPARE(model.value(0, u"商品编号"_s).toString(), u"G001"_s); // the rows read stay
        QVERIFY(!model.value(299, u"商品编号"_s).isValid());          // nothing more is read until told
        QTRY_COMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts().first().contains(detail), qPrintable(msg.infoTexts().first()));

        // The other station commits (or the operator scrolls on): the list reads the rest.
        if (busyLock) {
            QVERIFY(QSqlQuery(other).exec(u"COMMIT"_s));
            scrollToEnd(view);
            QCOMPARE(model.value(299, u"商品编号"_s).toString(), u"G300"_s);
            QCOMPARE(model.value(200, u"商品编号"_s).toString(), u"G201"_s);
            QCOMPARE(msg.infoTexts().size(), 1);
        } else {
            QCOMPARE(model.rowOfKey(u"G300"_s), -1); // stops at the failing page, no endless loop
            QTRY_COMPARE(msg.infoTexts().size(), 2);
        }
    }

    // A query that fails when the list is read again leaves an empty list with a finished reset, so
    // the view does not run the failing query again on the next scroll.
    void failingReloadLeavesAnEmptyList()
    {
        TestAppDir dir;
        addGoods(dir.db(), 300);
        SqlListModel model(dir.db());
        model.setColumns({{u"商品编号"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 商品目录 WHERE 商品名称 LIKE ?"_s, {u"%货%"_s}, u"商品编号"_s);
        QCOMPARE(model.totalCount(), 300);
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // SQLite refuses a LIKE pattern this long ("LIKE or GLOB pattern too complex").
        const QString tooComplex = u'%' + QString(17000, QChar(0x8D27)) + u'%';
        QVERIFY_THROWS_EXCEPTION(DbError, model.setQuery(u"FROM 商品目录 WHERE 商品名称 LIKE ?"_s, {tooComplex},
                                                         u"商品编号"_s));
        QCOMPARE(aboutToReset.size(), 1);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.totalCount(), 0);

        // The search helper refuses such a text before it reaches SQLite.
        try {
            LikeContains(QString(17000, QChar(0x8D27)));
            QFAIL("a search text of 17 000 characters was accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"查询内容太长，最多可以输入200个字！"_s);
        }
        QCOMPARE(LikeContains(QString(MaxSearchLength, u'a')).size(), MaxSearchLength + 2);
    }
};

QUORVEL_TEST(sqllistmodel, TestSqlListModel)
#include "tst_sqllistmodel.moc"
