// The purchase-order and stocktaking windows offscreen: generating an order from the stock view's
// dialog, editing and receiving it in the order window, a stock-in bill saved as an order, counts typed
// into the stocktaking grid and confirmed, and the past stocktakings.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "reports/engine/ReportExport.h"
#include "stock/PurchaseOrders.h"
#include "stock/PurchaseOrdersUi.h"
#include "stock/StockBills.h"
#include "stock/TForm_CreateOrder.h"
#include "stock/TForm_PD.h"
#include "stock/TForm_PDHistory.h"
#include "stock/TForm_PDreport.h"
#include "stock/TForm_StockIN.h"
#include "stock/TForm_order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};
    Shop() : ShopFixture({u"张三"_s, AllRights}) { SetCurrentSession(session); }
    ~Shop() { SetCurrentSession({}); }

    void stock(const QString& code, qint64 onHand, qint64 warn, const char* price)
    {
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 库存, 警戒库存, 进货单价) VALUES (?, ?, '文具', ?, ?, ?)"_s,
                  {code, u"品"_s + code, onHand, warn, Money::parse(QString::fromUtf8(price))->toDb()});
    }
    QString rows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = db().exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out.join(u' ');
    }
};

void press(QWidget* w, const char* button) { Child<QPushButton>(w, button)->click(); }

void shoot(QWidget& w, const QString& name)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
        return;
    w.resize(900, 420);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u'/' + name));
}

// Types a count into the stocktaking grid's "实际库存" cell of a row, as a committed editor does.
void typeCount(TForm_PD& w, int row, const QString& text)
{
    QAbstractItemModel* grid = Child<QTableView>(&w, "DBGrid1")->model();
    QVERIFY(grid->flags(grid->index(row, stock::CountColumn)) & Qt::ItemIsEditable);
    QVERIFY(!(grid->flags(grid->index(row, stock::CountColumn - 1)) & Qt::ItemIsEditable));
    QVERIFY(grid->setData(grid->index(row, stock::CountColumn), text));
}

void confirmCount(const QString& remark)
{
    OnNextModal([remark](QWidget* dialog) {
        QCOMPARE(Child<QLineEdit>(dialog, "Edit1")->text(), u"张三"_s);
        QCOMPARE(Child<QDateEdit>(dialog, "DateTimePicker1")->date(), QDate(2005, 3, 17));
        // The long date reads in Chinese, its weekday too.
        QCOMPARE(Child<QDateEdit>(dialog, "DateTimePicker1")->text(), u"2005年3月17日星期四"_s);
        Child<QLineEdit>(dialog, "Edit2")->setText(remark);
        Child<QPushButton>(dialog, "suiButton1")->click();
    });
}

} // namespace

class TestOrderWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ResetModalDriver(); }

    // Generation asks about goods on open orders, says when there is nothing to order; the order
    // window loads it, a price corrected in the grid recomputes the amount, and the receipt raises the
    // stock, closes the order and is refused a second time.
    void generateEditAndReceive()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.stock(u"A"_s, 10, 15, "3");
        shop.stock(u"B"_s, 0, 2, "1");
        {
            TForm_CreateOrder dialog;
            press(&dialog, "suiButton1");
            Child<QCheckBox>(&dialog, "suiCheckBox1")->setChecked(true);
            press(&dialog, "suiButton1");
            msg.answer(false);
            press(&dialog, "suiButton1"); // both goods stand on the first order now: cancelled
        }
        QCOMPARE(msg.texts(), (QStringList{u"请选择筛选条件！"_s, u"采购单生成完毕，单号：CG050317-1"_s,
                                           u"有2种货品已在未入库的采购单中，确定还要生成采购单吗？"_s}));
        QCOMPARE(shop.rows(u"SELECT DISTINCT 单据编号 FROM 采购单"_s), u"CG050317-1"_s);
        msg.clear();

        TForm_order w;
        auto* picker = Child<QComboBox>(&w, "ComboBox1");
        QCOMPARE(picker->currentText(), TForm_order::NoOrderChosen);
        QVERIFY(!Child<QPushButton>(&w, "SpeedButton2")->isEnabled());
        picker->setCurrentIndex(0);
        QVERIFY(Child<QPushButton>(&w, "SpeedButton2")->isEnabled());
        QStandardItemModel* lines = w.lines();
        QCOMPARE(lines->rowCount(), 2);
        QCOMPARE(lines->item(0, TForm_order::QuantityCol)->text(), u"5"_s);
        lines->item(0, TForm_order::PriceCol)->setText(u"4"_s);
        QCOMPARE(lines->item(0, TForm_order::AmountCol)->text(), u"20"_s);
        lines->item(1, TForm_order::QuantityCol)->setText(u"x"_s); // refused, the stored value shown again
        QCOMPARE(lines->item(1, TForm_order::QuantityCol)->text(), u"2"_s);
        QCOMPARE(msg.texts(), QStringList{u"数量应该为数字！"_s});
        msg.clear();

        msg.answer(true).answer(true).answer(false); // receive; A into the catalogue, B not
        press(&w, "SpeedButton2");
        QCOMPARE(msg.texts(), (QStringList{u"货品入库将把当前采购单的商品全部入库，确定吗？"_s,
                                           u"商品:A不存在,要将该商品添加到商品目录中吗？"_s,
                                           u"商品:B不存在,要将该商品添加到商品目录中吗？"_s, u"入库完毕!"_s}));
        QCOMPARE(shop.rows(u"SELECT 商品编号 || '/' || 类别 FROM 商品目录"_s), u"A/未分类"_s);
        QCOMPARE(shop.rows(u"SELECT 商品编号 || '=' || 库存 || '@' || 进货单价 FROM 库存 ORDER BY 流水号"_s),
                 u"A=15@33333 B=2@10000"_s);
        QCOMPARE(picker->count(), 0);
        QCOMPARE(picker->currentText(), TForm_order::NoOrderChosen);
        QCOMPARE(lines->rowCount(), 0);

        // Typed again by number: the lines load, the receipt is refused before any question.
        msg.clear();
        picker->setEditText(u"CG050317-1"_s);
        QCOMPARE(lines->rowCount(), 2);
        press(&w, "SpeedButton2");
        QCOMPARE(msg.texts(), QStringList{stock::NothingToReceive});
        QVERIFY(AllModalsHandled());
    }

    // A line added by 新建 under a typed number is refused while its code is empty; the order is
    // deleted after the question.
    void newLinesAndDeletion()
    {
        Shop shop;
        ScriptedMsg msg;
        TForm_order w;
        Child<QComboBox>(&w, "ComboBox1")->setEditText(u"CG-手工"_s);
        w.N1Click();
        QCOMPARE(w.lines()->rowCount(), 1);
        QCOMPARE(shop.rows(u"SELECT 单据编号 || '/' || 入库 || '/' || 填单时间 || '/' || 经办人 FROM 采购单"_s),
                 u"CG-手工/否/2005-03-17/张三"_s);
        w.lines()->item(0, TForm_order::QuantityCol)->setText(u"3"_s);
        press(&w, "SpeedButton2");
        QCOMPARE(msg.texts(), QStringList{u"采购单第1行的商品编号为空，入库失败！"_s});
        msg.clear();
        msg.answer(false).answer(true);
        press(&w, "SpeedButton1");
        QCOMPARE(shop.rows(u"SELECT count(*) FROM 采购单"_s), u"1"_s);
        press(&w, "SpeedButton1");
        QCOMPARE(msg.texts(), (QStringList{u"确定删除整个单据吗？"_s, u"确定删除整个单据吗？"_s}));
        QCOMPARE(shop.rows(u"SELECT count(*) FROM 采购单"_s), u"0"_s);
        QVERIFY(!Child<QTableView>(&w, "DBGrid2")->isEnabled());
    }

    // "存为采购单" of the stock-in bill: the lines become an open order, the bill is cleared and
    // proposes the next free number, which is still drawn afresh when the bill is saved.
    void stockInSavedAsOrder()
    {
        Shop shop;
        ScriptedMsg msg;
        TForm_StockIN bill;
        Child<QComboBox>(&bill, "ComboBox2")->setEditText(u"华光"_s);
        bill.setCell(1, stock::CodeColumn, u"N"_s);
        bill.setCell(1, stock::NameColumn, u"新品"_s);
        bill.setCell(1, stock::QuantityColumn, u"2"_s);
        bill.setCell(1, stock::PriceColumn, u"1.5"_s);
        bill.setCell(1, stock::AmountColumn, u"3"_s);
        // Another station takes the number the bill proposed.
        shop.db().exec(u"INSERT INTO 入库单 (单据编号, 商品编号, 数量) VALUES ('rk-050317-1', 'Z', 1)"_s);
        msg.answer(false).answer(true); // not into the catalogue, but keep the line
        press(&bill, "suiButton1");
        QCOMPARE(msg.texts().last(), u"该单据成功保存为采购单！"_s);
        QCOMPARE(shop.rows(u"SELECT 单据编号 || '/' || 供应商 || '/' || 商品编号 || '/' || 数量 || '/' || 总金额 || '/' || 入库 FROM 采购单"_s),
                 u"CG050317-1/华光/N/2/30000/否"_s);
        QCOMPARE(shop.rows(u"SELECT count(*) FROM 库存"_s) + shop.rows(u"SELECT count(*) FROM 商品目录"_s), u"00"_s);
        QCOMPARE(bill.cell(1, stock::CodeColumn), QString());
        QCOMPARE(Child<QLineEdit>(&bill, "Edit1")->text(), u"rk-050317-2"_s);

        // And the one shown now: the bill saved here draws the next free one.
        shop.db().exec(u"INSERT INTO 入库单 (单据编号, 商品编号, 数量) VALUES ('rk-050317-2', 'Z', 1)"_s);
        bill.setCell(1, stock::CodeColumn, u"N"_s);
        bill.setCell(1, stock::NameColumn, u"新品"_s);
        bill.setCell(1, stock::QuantityColumn, u"1"_s);
        bill.setCell(1, stock::PriceColumn, u"2"_s);
        bill.setCell(1, stock::AmountColumn, u"2"_s);
        msg.clear();
        msg.answer(false).answer(true);
        press(&bill, "BitBtn1");
        QCOMPARE(msg.texts().last(), u"入库成功！"_s);
        QCOMPARE(shop.rows(u"SELECT DISTINCT 单据编号 FROM 入库单 ORDER BY 单据编号"_s), u"rk-050317-1 rk-050317-2 rk-050317-3"_s);
    }

    // Counts typed over a search are kept; the confirmation applies every count (the hidden one too),
    // refuses a bad count naming its code and a confirmation without counts.
    void stocktaking()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.stock(u"A"_s, 15, 0, "1.5");
        shop.stock(u"B"_s, 4, 0, "2");
        shop.stock(u"C"_s, 7, 0, "1");
        shop.db().exec(u"UPDATE 库存 SET 商品名称='铅笔' WHERE 商品编号='B'"_s);
        TForm_PD w;
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：3条"_s);
        typeCount(w, 0, u"12"_s);
        typeCount(w, 1, u"5 "_s);
        shoot(w, u"stocktaking.png"_s);

        // A search by name hides A and C; the counts stay stored.
        Child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(2);
        Child<QLineEdit>(&w, "Edit_Find")->setText(u"铅"_s);
        press(&w, "BitBtn1");
        QCOMPARE(w.model()->totalCount(), 1);

        confirmCount(u"月末"_s);
        press(&w, "suiButton1");
        QCOMPARE(msg.texts(), QStringList{u"编号为：B的配件实际库存有误！"_s});
        typeCount(w, 0, u" 5"_s);
        msg.clear();
        confirmCount(u"月末"_s);
        press(&w, "suiButton1");
        QCOMPARE(msg.texts(), QStringList{u"库存盘点完毕！\n----------------------\n盈亏数量:-2\n盈亏金额:-2.5\n----------------------"_s});
        QCOMPARE(shop.rows(u"SELECT 编号 || '=' || 盘点库存 || '/' || 盈亏数量 || '/' || 盈亏金额 FROM 盘点 ORDER BY id"_s),
                 u"A=12/-3/-4 B=5/1/2"_s);
        QCOMPARE(shop.rows(u"SELECT 单据编号 || '/' || 日期 || '/' || 经办人 || '/' || 备注 || '/' || 盈亏金额 FROM 盘点单"_s),
                 u"pd-050317-1/2005-03-17/张三/月末/-25000"_s);
        QCOMPARE(shop.rows(u"SELECT 库存 || '/' || 盘点库存 FROM 库存 ORDER BY 流水号"_s), u"12/ 5/ 7/"_s);
        QCOMPARE(w.model()->totalCount(), 3);

        msg.clear();
        confirmCount(QString());
        press(&w, "suiButton1");
        QCOMPARE(msg.texts(), QStringList{stock::NoCounts});

        // The history shows the stocktaking and its lines.
        TForm_PDHistory history;
        QCOMPARE(history.headers()->totalCount(), 1);
        QCOMPARE(history.lines()->totalCount(), 2);
        QVERIFY(AllModalsHandled());
    }

    // 查看货品进货价 governs the purchase prices of the order and stocktaking windows as it does the
    // catalogue's: the price and amount columns, the rows an order prints and exports, a price written
    // by the order service, the stocktaking's price column and the value it reports, the history's
    // price and value columns.
    void purchasePriceRight_data()
    {
        QTest::addColumn<bool>("mayView");
        QTest::newRow("with 查看货品进货价") << true;
        QTest::newRow("without 查看货品进货价") << false;
    }

    void purchasePriceRight()
    {
        QFETCH(bool, mayView);
        Shop shop;
        ScriptedMsg msg;
        shop.stock(u"A"_s, 10, 0, "3");
        shop.db().exec(u"INSERT INTO 采购单 (单据编号, 入库, 商品编号, 商品名称, 数量, 进货单价, 总金额) "
                       "VALUES ('CG-1', '否', 'A', '品A', 5, 30000, 150000)"_s);
        shop.session.rights = mayView ? AllRights : AllRights & ~rights::ViewPurchasePrice;
        SetCurrentSession(shop.session);

        TForm_order order;
        Child<QComboBox>(&order, "ComboBox1")->setCurrentIndex(0);
        QStandardItemModel* lines = order.lines();
        auto* grid = Child<QTableView>(&order, "DBGrid2");
        QCOMPARE(lines->rowCount(), 1);
        for (int c : {int(TForm_order::PriceCol), int(TForm_order::AmountCol)})
            QCOMPARE(grid->isColumnHidden(c), !mayView);
        QCOMPARE(lines->item(0, TForm_order::PriceCol)->text(), mayView ? u"3"_s : QString());
        QCOMPARE(lines->item(0, TForm_order::AmountCol)->text(), mayView ? u"15"_s : QString());
        // The amount still follows the quantity at the stored price.
        lines->item(0, TForm_order::QuantityCol)->setText(u"6"_s);
        QCOMPARE(shop.rows(u"SELECT 进货单价 || '/' || 总金额 FROM 采购单"_s), u"30000/180000"_s);
        QCOMPARE(lines->item(0, TForm_order::AmountCol)->text(), mayView ? u"18"_s : QString());
        // The service takes no price from someone who may not see it.
        stock::OrderLine priced = stock::OrderLines(shop.db(), u"CG-1"_s).first();
        const stock::OrderLine before = priced;
        priced.price = Money::fromUnits(1);
        stock::SaveOrderLine(shop.db(), shop.session, before, priced);
        QCOMPARE(shop.rows(u"SELECT 进货单价 || '/' || 总金额 FROM 采购单"_s),
                 mayView ? u"10000/60000"_s : u"30000/180000"_s);
        // What the order's print and export read.
        QCOMPARE(shop.rows(u"SELECT COALESCE(进货单价, '-') || '/' || COALESCE(总金额, '-') || '/' || 数量 FROM (SELECT "_s
                           + stock::OrderRowColumns(shop.session) + u" FROM 采购单)"_s),
                 mayView ? u"10000/60000/6"_s : u"-/-/6"_s);
        // A goods item chosen in the picker brings its purchase price only for who may see it.
        shop.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 进货价) VALUES ('P', '笔', 50000)"_s);
        grid->setCurrentIndex(lines->index(0, TForm_order::CodeCol));
        OnNextModal([](QWidget* picker) {
            auto* goods = Child<QTableView>(picker, "DBGrid1");
            goods->setCurrentIndex(goods->model()->index(0, 0));
            goods->setFocus();
            QTest::keyClick(goods, Qt::Key_Return);
        });
        order.DBGrid2EditButtonClick();
        QCOMPARE(shop.rows(u"SELECT 商品编号 || '/' || 进货单价 || '/' || 总金额 FROM 采购单"_s),
                 mayView ? u"P/50000/50000"_s : u"P/30000/30000"_s);
        QCOMPARE(lines->item(0, TForm_order::PriceCol)->text(), mayView ? u"5"_s : QString());

        TForm_PD count;
        auto* countGrid = Child<QTableView>(&count, "DBGrid1");
        QCOMPARE(countGrid->isColumnHidden(stock::CountPriceColumn), !mayView);
        QCOMPARE(countGrid->model()->index(0, stock::CountPriceColumn).data().toString(), mayView ? u"3.00"_s : QString());
        typeCount(count, 0, u"8"_s);
        confirmCount(QString());
        press(&count, "suiButton1");
        QCOMPARE(msg.texts().last(), mayView ? u"库存盘点完毕！\n----------------------\n盈亏数量:-2\n盈亏金额:-6\n----------------------"_s
                                             : u"库存盘点完毕！\n----------------------\n盈亏数量:-2\n----------------------"_s);

        TForm_PDHistory history;
        QStringList shown;
        for (const SqlListModel* list : {history.headers(), history.lines()})
            for (const ListColumn& c : list->columns())
                shown << c.field;
        QCOMPARE(shown.contains(u"进货单价"_s), mayView);
        QCOMPARE(shown.contains(u"盈亏金额"_s), mayView);
        QCOMPARE(shown.contains(u"盈亏数量"_s), true);
        QVERIFY(AllModalsHandled());
    }

    // The count sheet lists the rows of the search, numbered, with room for the count.
    void countSheet()
    {
        Shop shop;
        shop.stock(u"B"_s, 4, 0, "2");
        shop.stock(u"A"_s, 15, 0, "1.5");
        shop.stock(u"C"_s, 7, 0, "1");
        const stock::CountFilter filter = stock::SearchCountRows(u"按编号查询"_s, u" a"_s);
        TForm_PDreport sheet;
        sheet.Open(shop.db(), stock::CountSheetSql(filter), filter.params);
        QVERIFY(sheet.SetLabel(u"QRLabel_Date"_s, u"打印日期：2005-03-17"_s));
        sheet.Prepare();
        QStringList rows;
        for (const QStringList& row : report::TextRows(sheet.QuickRep1.pages()))
            rows << row.join(u'|');
        QCOMPARE(rows, (QStringList{u"库存盘点表"_s, u"序号|编号|名称|规格|当前库存|实际数量"_s, u"1|A|品A|15"_s,
                                    u"总条目：1|打印日期：2005-03-17|经办人签字："_s, u"页码：1"_s}));
        const stock::CountFilter all = stock::AllCountRows();
        TForm_PDreport full;
        full.Open(shop.db(), stock::CountSheetSql(all), all.params);
        full.Prepare();
        QCOMPARE(report::TextRows(full.QuickRep1.pages()).at(3).first(), u"2"_s);
    }
};

QUORVEL_TEST(orderwindows, TestOrderWindows)
#include "tst_orderwindows.moc"
