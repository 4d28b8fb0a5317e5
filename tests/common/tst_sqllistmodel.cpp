// The list model: the true total with only a page fetched, sorting in SQL by title clicks, finding a
// row again after a reload, and a list that stays consistent when reading fails.

#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/SqlListModel.h"
#include "data/DbError.h"
#include "data/Money.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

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

// Drags the scroll bar to the end, as the operator does; the view asks the model for more rows.
void scrollToEnd(QTableView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(bar->minimum());
    bar->setValue(bar->maximum());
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
        QCOMPARE(model.rowCount(), SqlListModel::PageSize);
        QVERIFY(model.canFetchMore());
        QCOMPARE(model.data(model.index(0, 2)).toString(), u"1.00"_s);

        // The title rule: ascending first, descending when already ascending on that column.
        model.sortByColumn(2);
        QCOMPARE(model.sortText(), u"零售价 ASC"_s);
        model.sortByColumn(2);
        QCOMPARE(model.sortText(), u"零售价 DESC"_s);
        QCOMPARE(model.value(0, u"商品编号"_s).toString(), u"G450"_s);
        model.sortByColumn(2);
        QCOMPARE(model.sortText(), u"零售价 ASC"_s);

        // A row beyond the first page is found by fetching on.
        QCOMPARE(model.rowOfKey(u"G420"_s), 419);
        QCOMPARE(model.rowCount(), 450); // three pages, the last one short
        QCOMPARE(model.rowOfKey(u"nothing"_s), -1);

        // A new query drops the title sort; a typed % is literal.
        model.setQuery(u"FROM 商品目录 WHERE 商品名称 LIKE ? ESCAPE '\\'"_s, {LikeContains(u"%"_s)},
                       u"商品编号"_s);
        QCOMPARE(model.sortText(), QString());
        QCOMPARE(model.totalCount(), 0);
        QCOMPARE(RecordCountText(450), u"总记录：450条"_s);
        QCOMPARE(CurrentRowText(3), u"当前第：3条"_s);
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
        QCOMPARE(model.rowCount(), SqlListModel::PageSize);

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
        QCOMPARE(model.rowCount(), SqlListModel::PageSize); // as before
        QCOMPARE(model.totalCount(), 300);
        QVERIFY(!model.canFetchMore()); // nothing more until the operator has been told
        QTRY_COMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts().first().contains(detail), qPrintable(msg.infoTexts().first()));
        QVERIFY(model.canFetchMore());

        // The other station commits (or the operator scrolls on): the list reads the rest.
        if (busyLock) {
            QVERIFY(QSqlQuery(other).exec(u"COMMIT"_s));
            scrollToEnd(view);
            scrollToEnd(view);
            QCOMPARE(model.rowCount(), 300);
            QCOMPARE(model.value(299, u"商品编号"_s).toString(), u"G300"_s);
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
        QVERIFY(!model.canFetchMore());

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
