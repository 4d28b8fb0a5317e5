// A title click in the lists of the bookkeeping, stock and customer windows, as the operator meets it:
// the list scrolled sideways to the title, a record in the middle of the list current. Each click
// orders the list as SQL orders its rows (a second click on the same spot reverses it), the same
// record stays current, and the list stays where it was sideways.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/TForm_database.h"
#include "common/SqlListModel.h"
#include "customers/ReturnVisits.h"
#include "customers/TForm_BackSeeSh.h"
#include "customers/TForm_CustomerTradeDetail.h"
#include "customers/TForm_backsee.h"
#include "customers/TForm_mailHistory.h"
#include "data/Dialect.h"
#include "sales/TForm_bank.h"
#include "stock/TForm_PD.h"
#include "stock/TForm_PDHistory.h"
#include "stock/TForm_order.h"
#include "stock/TForm_provide.h"
#include "stock/TForm_selgoods.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows enough for a list longer than its first page, and a record that moves far with each click.
constexpr int Rows = SqlListModel::PageSize + 50;
// The row that is current before a title's first click. It needs a list of at least 121 rows, so
// the test waits for that many.
constexpr int StartRow = 120;

// Three digits make texts sort as their numbers do: 7 gives "007", which comes before "010". From
// 1000 on the text grows longer and that order is lost.
QString Padded(int n) { return u"%1"_s.arg(n, 3, 10, QChar(u'0')); }

// One window's case: how to fill its table, open it and click it, and how to ask SQL for the same
// rows. The condition has to select just the rows the window lists, because the expected order is
// read with it.
struct ListCase {
    QString table;
    QString key;   // the field that names a row
    QString where; // the rows the window lists (all of the table's when empty)
    QVariantList params;
    QString grid;
    QStringList titles; // the fields whose titles are clicked
    // Called before open, so that the rows are in the table when the window first reads it.
    std::function<void(ShopFixture&)> seed;
    std::function<std::unique_ptr<QWidget>()> open;
};

// Fills a table with Rows rows, their values from the row's number.
std::function<void(ShopFixture&)> Fill(const QString& table, std::function<QVariantHash(int)> row)
{
    // Both captures are copies, because the returned function is called after Fill's own arguments
    // are gone.
    return [table, row](ShopFixture& shop) {
        Transaction tx(shop.db());
        for (int i = 0; i < Rows; ++i)
            shop.insertRow(table, row(i));
        tx.commit();
    };
}

template <typename Window>
std::function<std::unique_ptr<QWidget>()> Open()
{
    return [] { return std::make_unique<Window>(); };
}

// The trade number steps by 37 and wraps at Rows: i = 0 gives T020, i = 1 gives T057. The numbers
// stay distinct as long as Rows is no multiple of 37. The fee has only 13 values (i = 2 gives 14 %
// 13 * 10000 = 10000), so many rows tie on it and the key decides their order.
QVariantHash Trade(int i)
{
    // The record the table browser's case stands on (StartRow) comes after the first page of the
    // ascending order, so that its place is read there first.
    return {{u"交易编号"_s, u"T"_s + Padded((i * 37 + 20) % Rows)},
            {u"客户编码"_s, u"C1"_s},
            {u"客户姓名"_s, u"Z"_s},
            {u"交易费用"_s, (i * 7) % 13 * 10000},
            {u"客户要求"_s, u"R"_s + Padded(i % 17)}};
}

// Two windows list this table, one by due and one by closed visits, so the caller gives the state.
// Each case uses a single state for its rows, which lets the whole table stand as the expected
// list without a condition.
QVariantHash Visit(int i, const QString& state)
{
    return {{u"网名"_s, u"N"_s + Padded((i * 41) % Rows)},
            {u"姓名"_s, u"P"_s + Padded(i % 11)},
            {u"业务编号"_s, u"T"_s + Padded(i)},
            {u"业务名称"_s, u"B"_s + Padded((i * 3) % 19)},
            {u"业务发生时间"_s, u"2026-03-15"_s},
            {u"业务结束时间"_s, u"2026-03-15"_s},
            {u"当前状态"_s, state},
            {u"回访时间"_s, u"2026-03-16"_s},
            {u"回访形式"_s, u"F"_s + Padded(i % 7)}};
}

const QList<std::pair<const char*, ListCase>>& Cases()
{
    // Built on the first call and kept for the run, so the test may hold a reference to a case.
    static const QList<std::pair<const char*, ListCase>> cases{
        {"bank ledger",
         {u"银行帐"_s, u"id"_s, {}, {}, u"DBGrid1"_s, {u"金额"_s, u"帐户"_s},
          Fill(u"银行帐"_s,
               [](int i) -> QVariantHash {
                   // The return type is written out because C++ cannot deduce one from a braced
                   // list. The days run from 01 to 17, so none lies after the test's clock.
                   return {{u"业务日期"_s, u"2026-03-%1"_s.arg(1 + i % 17, 2, 10, QChar(u'0'))},
                           {u"帐户"_s, u"A"_s + Padded(i % 9)},
                           {u"类型"_s, u"收"_s},
                           {u"金额"_s, (i * 13) % 29 * 10000},
                           {u"往来对象"_s, u"O"_s + Padded(i)}};
               }),
          Open<TForm_bank>()}},
        {"suppliers",
         {u"供应商目录"_s, u"id"_s, {}, {}, u"DBGrid2"_s, {u"电话"_s},
          Fill(u"供应商目录"_s,
               [](int i) -> QVariantHash {
                   return {{u"供应商名称"_s, u"S"_s + Padded(i)},
                           {u"联系人"_s, u"L"_s + Padded(i % 5)},
                           {u"电话"_s, u"0"_s + Padded((i * 7) % 23)},
                           {u"地址"_s, u"D"_s + Padded(i)}};
               }),
          Open<TForm_provide>()}},
        {"stocktaking",
         {u"库存"_s, u"流水号"_s, {}, {}, u"DBGrid1"_s, {u"库存"_s, u"规格"_s},
          Fill(u"库存"_s,
               [](int i) -> QVariantHash {
                   return {{u"商品编号"_s, u"G"_s + Padded((i * 37) % Rows)},
                           {u"商品名称"_s, u"M"_s},
                           {u"所属类别"_s, u"K"_s + Padded(i % 4)},
                           {u"规格"_s, u"X"_s + Padded(i % 6)},
                           {u"库存"_s, (i * 5) % 17}};
               }),
          Open<TForm_PD>()}},
        {"stocktaking history",
         {u"盘点"_s, u"id"_s, {}, {}, u"DBGrid1"_s, {u"库存"_s},
          [](ShopFixture& shop) {
              // The sheet's head; the lines filled in below carry its number, PD1.
              shop.insertRow(u"盘点单"_s, {{u"单据编号"_s, u"PD1"_s}, {u"日期"_s, u"2026-03-10"_s}});
              // Fill only makes the function, so it is called here at once with the shop.
              Fill(u"盘点"_s, [](int i) -> QVariantHash {
                  return {{u"单据编号"_s, u"PD1"_s}, {u"编号"_s, u"G"_s + Padded(i)}, {u"类别"_s, u"K"_s},
                          {u"名称"_s, u"M"_s},       {u"规格"_s, u"X"_s},               {u"库存"_s, (i * 5) % 17}};
              })(shop);
          },
          Open<TForm_PDHistory>()}},
        {"purchase order",
         {u"采购单"_s, u"id"_s, u"单据编号 = ?"_s, {u"CG1"_s}, u"DBGrid2"_s, {u"数量"_s},
          Fill(u"采购单"_s,
               [](int i) -> QVariantHash {
                   // The added 1 keeps the quantity above zero: i = 0 gives 1, i = 1 gives 38.
                   return {{u"单据编号"_s, u"CG1"_s},   {u"入库"_s, u"否"_s},
                           {u"商品编号"_s, u"G"_s + Padded(i)}, {u"商品名称"_s, u"M"_s},
                           {u"供应商"_s, u"S"_s},       {u"数量"_s, (i * 37) % Rows + 1}};
               }),
          [] {
              auto w = std::make_unique<TForm_order>();
              // The same number as in the case's condition, entered before the window is shown.
              Child<QComboBox>(w.get(), "ComboBox1")->setEditText(u"CG1"_s);
              return std::unique_ptr<QWidget>(std::move(w));
          }}},
        {"goods picker",
         {u"商品目录"_s, u"id"_s, {}, {}, u"DBGrid1"_s, {u"规格"_s},
          Fill(u"商品目录"_s,
               [](int i) -> QVariantHash {
                   return {{u"商品编号"_s, u"G"_s + Padded(i)}, {u"商品名称"_s, u"M"_s},
                           {u"类别"_s, u"K"_s}, {u"规格"_s, u"X"_s + Padded((i * 7) % 9)}, {u"单位"_s, u"U"_s}};
               }),
          Open<TForm_selgoods>()}},
        {"due visits",
         {u"回访"_s, u"id"_s, {}, {}, u"DBGrid2"_s, {u"业务名称"_s},
          Fill(u"回访"_s, [](int i) { return Visit(i, customers::VisitDue); }), Open<TForm_backsee>()}},
        {"visit history",
         {u"回访"_s, u"id"_s, {}, {}, u"DBGrid1"_s, {u"回访形式"_s, u"业务编号"_s},
          Fill(u"回访"_s, [](int i) { return Visit(i, customers::VisitClosed); }), Open<TForm_BackSeeSh>()}},
        {"customer's trades",
         {u"交易"_s, u"流水号"_s, {}, {}, u"DBGrid1"_s, {u"交易费用"_s}, Fill(u"交易"_s, Trade),
          [] {
              auto w = std::make_unique<TForm_CustomerTradeDetail>();
              // Trade gives each row the customer code C1, so the whole table is this customer's
              // list.
              w->NetName = u"C1"_s;
              return std::unique_ptr<QWidget>(std::move(w));
          }}},
        {"mail history",
         {u"历史邮件"_s, u"id"_s, {}, {}, u"DBGrid1"_s, {u"收件人"_s},
          Fill(u"历史邮件"_s,
               [](int i) -> QVariantHash {
                   return {{u"主题"_s, u"H"_s + Padded(i)},     {u"目的地址"_s, u"a@x.cn"_s},
                           {u"收件人"_s, u"R"_s + Padded(i % 13)}, {u"内容"_s, u"B"_s},
                           {u"时间"_s, u"2026-03-01 10:00:00"_s},  {u"类别"_s, u"CJTZ"_s}};
               }),
          Open<TForm_mailHistory>()}},
        // Ties in the table browser follow the table's numbering upward, whatever the order: clicked on
        // distinct values.
        {"table browser",
         {u"交易"_s, u"流水号"_s, {}, {}, u"DBGrid1"_s, {u"交易编号"_s}, Fill(u"交易"_s, Trade),
          Open<TForm_database>()}},
    };
    return cases;
}

// Unwraps proxies, nested ones too, down to the SQL list. Null means the bottom model is of
// another kind, and the callers then read the view's own data.
SqlListModel* ListOf(QAbstractItemModel* model)
{
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
        return ListOf(proxy->sourceModel());
    return qobject_cast<SqlListModel*>(model);
}

// Looks for the field name in the SQL list's columns, or for the title's text where there is no
// such list; -1 when nothing matches.
int ColumnOf(QTableView* grid, const QString& field)
{
    const SqlListModel* list = ListOf(grid->model());
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString name = list ? list->columns().value(c).field
                                  : grid->model()->headerData(c, Qt::Horizontal).toString();
        if (name == field)
            return c;
    }
    return -1;
}

// The key of the record shown in the row: from the list's model, from the purchase order's line (its
// id at Qt::UserRole + 1), or from the key's own column in the table browser.
QVariant KeyAt(QTableView* grid, const ListCase& c, int row)
{
    // A view without a current record reports row -1; the invalid key returned for it does not
    // equal the record the test waits for.
    if (row < 0)
        return {};
    if (SqlListModel* list = ListOf(grid->model()))
        return list->key(row);
    const QVariant id = grid->model()->index(row, 0).data(Qt::UserRole + 1);
    if (id.isValid())
        return id;
    return grid->model()->index(row, ColumnOf(grid, c.key)).data();
}

// Reads the expected order straight from the database. The key is the second sort term and takes
// the same direction, so rows with equal values have one fixed order: a second click on 金额 expects
// 金额 DESC, id DESC.
QStringList ExpectedKeys(Db& db, const ListCase& c, const QString& field, bool pinyin, Qt::SortOrder order)
{
    const QString dir = order == Qt::AscendingOrder ? u" ASC"_s : u" DESC"_s;
    const QString by = pinyin ? MainDialect().nameOrder(field) : field;
    QStringList keys;
    for (QSqlQuery q = db.exec(u"SELECT "_s + c.key + u" FROM "_s + c.table
                                   + (c.where.isEmpty() ? QString() : u" WHERE "_s + c.where) + u" ORDER BY "_s + by
                                   + dir + u", "_s + c.key + dir,
                               c.params);
         q.next();)
        keys << q.value(0).toString();
    return keys;
}

} // namespace

class TestTitleClicks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameRecordSamePlace_data()
    {
        QTest::addColumn<int>("index");
        // Only the case's position goes through the data table; the test looks the case up in the
        // same list.
        for (int i = 0; i < Cases().size(); ++i)
            QTest::newRow(Cases()[i].first) << i;
    }

    void sameRecordSamePlace()
    {
        QFETCH(int, index);
        const ListCase& c = Cases()[index].second;
        FixedClock clock(QDateTime(QDate(2026, 3, 17), QTime(10, 0)));
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        c.seed(shop);

        // Declared after the shop, the clock and the message double, so the window is destroyed
        // before them, also when a failed check returns early.
        std::unique_ptr<QWidget> w = c.open();
        w->resize(900, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* grid = Child<QTableView>(w.get(), qPrintable(c.grid));
        // Narrow enough for every list to be scrolled sideways.
        grid->setFixedWidth(320);
        QTRY_VERIFY(grid->horizontalScrollBar()->maximum() > 0);
        QHeaderView* titles = grid->horizontalHeader();
        QScrollBar* sideways = grid->horizontalScrollBar();
        QTRY_VERIFY(grid->model()->rowCount() > StartRow);

        for (const QString& field : c.titles) {
            const int column = ColumnOf(grid, field);
            // Besides a missing field this refuses column 0, which starts at the left edge and
            // leaves nothing to scroll to.
            QVERIFY2(column > 0, qPrintable(field));
            const SqlListModel* list = ListOf(grid->model());
            const bool pinyin = list && list->columns()[column].pinyin;
            // The operator stands on a record in the middle of the list, scrolled to the title.
            grid->setCurrentIndex(grid->model()->index(StartRow, column));
            // Read anew for each title: the previous title's second click has left the list in
            // another order, with another record at StartRow.
            const QVariant record = KeyAt(grid, c, StartRow);
            QVERIFY(record.isValid());
            // Aims 40 short of the title's start but not past the end of the bar: a start of 500
            // asks for 460, or gives 300 when the bar ends there.
            sideways->setValue(std::min(sideways->maximum(), titles->sectionPosition(column) - 40));
            const int x = sideways->value();
            // At 0 the later comparison could not tell a list that stayed in place from one thrown
            // back to the left edge.
            QVERIFY(x > 0);
            // The middle of the title in the header's visible area, counted after scrolling. Both
            // clicks use this one point.
            const QPoint spot(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                              titles->height() / 2);
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                const QString what = field + (order == Qt::AscendingOrder ? u" first click"_s : u" second click"_s);
                // Before the second click this also shows that the first one did not move another
                // title under the spot.
                QCOMPARE(titles->logicalIndexAt(spot), column);
                QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, spot);
                // Retried, since the list may still be loading after the click. Once the record is
                // current again, the sideways place and the order are compared without further
                // waiting.
                QTRY_VERIFY2_WITH_TIMEOUT(KeyAt(grid, c, grid->currentIndex().row()) == record,
                                          qPrintable(u"%1: the current row %2 holds %3, not %4"_s.arg(what).arg(
                                              grid->currentIndex().row()).arg(
                                              KeyAt(grid, c, grid->currentIndex().row()).toString(),
                                              record.toString())),
                                          30000);
                QVERIFY2(sideways->value() == x,
                         qPrintable(u"%1: scrolled sideways to %2 from %3"_s.arg(what).arg(sideways->value()).arg(x)));
                const QStringList expected = ExpectedKeys(shop.db(), c, field, pinyin, order);
                // The list may have loaded only part of its rows, so the loaded ones are compared
                // with the start of the expected order. The check below makes sure that they reach
                // past StartRow.
                const int shown = std::min<int>(grid->model()->rowCount(), int(expected.size()));
                QVERIFY(shown > StartRow);
                for (int row = 0; row < shown; ++row)
                    QVERIFY2(KeyAt(grid, c, row).toString() == expected[row],
                             qPrintable(u"%1: row %2 holds %3, not %4"_s.arg(what).arg(row).arg(
                                 KeyAt(grid, c, row).toString(), expected[row])));
            }
        }
        // No click, nor the opening of the window, may have brought up a message.
        QCOMPARE(msg.texts(), QStringList{});
    }
};

QUORVEL_TEST(titleclicks, TestTitleClicks)
#include "tst_titleclicks.moc"
