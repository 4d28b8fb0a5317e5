// The list model: the true total with only a page fetched, sorting in SQL by title clicks, finding a
// row again after a reload.

#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/SqlListModel.h"
#include "data/Money.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestSqlListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesSortAndFind()
    {
        TestAppDir dir;
        {
            Transaction tx(dir.db());
            for (int i = 1; i <= 450; ++i)
                dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 零售价) VALUES (?, ?, ?)"_s,
                              {u"G%1"_s.arg(i, 3, 10, QChar(u'0')), u"货品%1"_s.arg(i), Money::fromUnits(i).toDb()});
            tx.commit();
        }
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
};

QUORVEL_TEST(sqllistmodel, TestSqlListModel)
#include "tst_sqllistmodel.moc"
