// The stock windows offscreen: the stock-in and stock-out bills (questions, refusals, the lines they
// write), the supplier directory, the current stock view and the bill browsers, and a new shop's first
// goods going in, out with a trade, and out again by a bill.

#include "Committed.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "money/MoneyBook.h"
#include "stock/BillBrowserWidget.h"
#include "stock/StockLedger.h"
#include "stock/TForm_StockIN.h"
#include "stock/TForm_StockOUT.h"
#include "stock/Suppliers.h"
#include "stock/TForm_provide.h"
#include "stock/TForm_viewstock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};
    Shop() : ShopFixture({u"张三"_s, AllRights}) { SetCurrentSession(session); }
    ~Shop() { SetCurrentSession({}); }

    void catalogue(const QString& code, const QString& name, const char* price, int warn = 0)
    {
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位, 进货价, 警戒库存) VALUES (?, ?, '文具', '个', ?, ?)"_s,
                  {code, name, Money::parse(QString::fromUtf8(price))->toDb(), warn});
    }
    qint64 onHand(const QString& code)
    {
        return db().scalar(u"SELECT 库存 FROM 库存 WHERE 商品编号=?"_s, {code}).toLongLong();
    }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }
};

// Types into a grid cell as the operator commits it.
void typeCell(StockBillWidget& w, int line, int column, const QString& text)
{
    w.grid()->setCurrentCell(line - 1, column);
    w.setCell(line, column, text);
}

void press(QWidget* w, const char* button) { Child<QPushButton>(w, button)->click(); }

const QStringList BillTables{u"库存"_s, u"入库单"_s, u"出库单"_s, u"商品目录"_s, u"日常收支"_s};

} // namespace

class TestStockWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stockInFillsFromTheCatalogue()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.catalogue(u"A1"_s, u"铅笔"_s, "1.5", 6);
        TForm_StockIN w;
        QCOMPARE(Child<QLineEdit>(&w, "Edit1")->text(), u"rk-050317-1"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit2")->text(), u"张三"_s);
        QCOMPARE(Child<QLineEdit>(&w, "suiEdit2")->text(), u"2005-03-17"_s);
        typeCell(w, 1, stock::CodeColumn, u" a1 "_s);
        QCOMPARE(w.lineCells(1).mid(1, 8),
                 (QStringList{u" a1 "_s, u"铅笔"_s, u"文具"_s, u"个"_s, QString(), u"1"_s, u"1.5"_s, u"1.5"_s}));
        QCOMPARE(w.warnLevel(1), std::optional<qint64>(6));
        typeCell(w, 1, stock::QuantityColumn, u"4"_s);
        QCOMPARE(w.cell(1, stock::AmountColumn), u"6"_s);
        QCOMPARE(Child<QLabel>(&w, "Label4")->text(), u"金额合计：6"_s);
        // A committed code that is not found leaves no other item's name or price on the line.
        w.setCell(1, 9, u"样品"_s);
        typeCell(w, 1, stock::CodeColumn, u"ZZ"_s);
        QCOMPARE(w.lineCells(1).mid(1), (QStringList{u"ZZ"_s, {}, {}, {}, {}, {}, {}, {}, u"样品"_s}));
        QCOMPARE(w.warnLevel(1), std::nullopt);
        QCOMPARE(Child<QLabel>(&w, "Label4")->text(), u"金额合计：0"_s);
        QVERIFY(msg.texts().isEmpty());
    }

    // Enter in a bill grid moves on to the next line's code cell: from a cell being edited (the code is
    // committed and looked up on its way) and from a cell that is only current.
    void enterMovesToTheNextCode()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.catalogue(u"A1"_s, u"铅笔"_s, "1.5");
        TForm_StockIN in;
        TForm_StockOUT out;
        for (StockBillWidget* w : {static_cast<StockBillWidget*>(&in), static_cast<StockBillWidget*>(&out)}) {
            QTableWidget* grid = w->grid();
            grid->setCurrentCell(0, stock::QuantityColumn);
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(grid->currentRow(), 1);
            QCOMPARE(grid->currentColumn(), int(stock::CodeColumn));
            grid->editItem(grid->item(1, stock::CodeColumn));
            QLineEdit* editor = nullptr; // the open one: a closed editor lingers hidden until deleted
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
                if (!e->isHidden())
                    editor = e;
            QVERIFY(editor);
            QTest::keyClicks(editor, u"A1"_s);
            QTest::keyClick(editor, Qt::Key_Return);
            QCOMPARE(w->cell(2, stock::NameColumn), u"铅笔"_s);
            QCOMPARE(grid->currentRow(), 2);
            QCOMPARE(grid->currentColumn(), int(stock::CodeColumn));
        }
        QVERIFY(msg.texts().isEmpty());
    }

    // An unknown code answered Cancel and then Yes: the bill line and the stock row, no catalogue row;
    // two lines of one item move it twice; the warning level of goods without a catalogue row is kept.
    void stockInUnknownGoods()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 警戒库存) VALUES ('X9', '旧', 1, 3)"_s);
        TForm_StockIN w;
        for (int line : {1, 3}) {
            typeCell(w, line, stock::CodeColumn, u"X9"_s);
            for (const auto& [column, text] : QList<std::pair<int, QString>>{
                     {stock::NameColumn, u"新品"_s}, {stock::QuantityColumn, u"2"_s}, {stock::PriceColumn, u"3"_s}})
                typeCell(w, line, column, text);
        }
        msg.answer(false).answer(true);
        press(&w, "BitBtn1");
        QCOMPARE(msg.texts(), (QStringList{u"商品:X9不存在,要将该商品添加到商品目录中吗？"_s, u"该商品是否入库？"_s,
                                           u"入库成功！"_s}));
        QCOMPARE(msg.shown()[0].caption, u"该商品不存在"_s);
        QCOMPARE(shop.count(u"SELECT count(*) FROM 入库单 WHERE 单据编号='rk-050317-1' AND 商品名称='新品'"_s), 2);
        QCOMPARE(shop.count(u"SELECT count(*) FROM 商品目录"_s), 0);
        QCOMPARE(shop.onHand(u"X9"_s), qint64(5));
        QCOMPARE(shop.count(u"SELECT 警戒库存 FROM 库存"_s), 3);
        QCOMPARE(w.cell(1, stock::CodeColumn), QString());
        QCOMPARE(Child<QLineEdit>(&w, "Edit1")->text(), u"rk-050317-2"_s);
    }

    void stockInRefusals_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("No at the second question") << 0 << QStringList{u"商品:N1不存在,要将该商品添加到商品目录中吗？"_s,
                                                                       u"该商品是否入库？"_s};
        QTest::newRow("typed number already used") << 1 << QStringList{u"单据编号rk-050317-9已经存在，请重新输入！"_s};
        QTest::newRow("empty bill") << 2 << QStringList{stock::NoBillLines};
        QTest::newRow("date not a date") << 3 << QStringList{u"日期格式不正确，请按“年-月-日”（如2005-03-17）输入！"_s};
        QTest::newRow("failure after the first line") << 4 << QStringList{u"数据库操作失败。"_s};
    }

    void stockInRefusals()
    {
        QFETCH(int, fault);
        QFETCH(QStringList, messages);
        Shop shop;
        ScriptedMsg msg;
        shop.catalogue(u"A1"_s, u"铅笔"_s, "1");
        shop.db().exec(u"INSERT INTO 入库单 (单据编号, 商品编号) VALUES ('rk-050317-9', 'Z')"_s);
        TForm_StockIN w;
        if (fault != 2) {
            typeCell(w, 1, stock::CodeColumn, u"A1"_s);
            typeCell(w, 2, stock::CodeColumn, fault == 0 ? u"N1"_s : u"A1"_s);
            typeCell(w, 2, stock::NameColumn, u"新"_s);
            typeCell(w, 2, stock::QuantityColumn, u"1"_s);
            typeCell(w, 2, stock::PriceColumn, u"1"_s);
        }
        if (fault == 0)
            msg.answer(false).answer(false);
        if (fault == 1)
            Child<QLineEdit>(&w, "Edit1")->setText(u"rk-050317-9"_s);
        if (fault == 3)
            Child<QLineEdit>(&w, "suiEdit2")->setText(u"2005-13-01"_s);
        if (fault == 4)
            FailWrites(shop.db(), u"t"_s, u"BEFORE INSERT ON 库存"_s);
        const QStringList before = w.lineCells(2);
        const ShopFixture::Snapshot tables = shop.snapshot(BillTables);
        press(&w, "BitBtn1");
        if (fault == 4)
            QVERIFY(!msg.texts().isEmpty());
        else
            QCOMPARE(msg.texts(), messages);
        QCOMPARE(shop.diff(tables), QStringList{});
        QCOMPARE(w.lineCells(2), before); // the grid as it was
    }

    void stockOut()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.catalogue(u"A1"_s, u"铅笔"_s, "1");
        shop.stock(u"A1"_s, 8);
        TForm_StockOUT w;
        QCOMPARE(Child<QComboBox>(&w, "ComboBox1")->currentText(), QString());
        typeCell(w, 1, stock::CodeColumn, u"A1"_s);
        QCOMPARE(w.lineCells(1).mid(1), (QStringList{u"A1"_s, u"铅笔"_s, u"文具"_s, u"个"_s, {}, u"1"_s, u"0"_s, {}}));
        typeCell(w, 1, stock::QuantityColumn, u"5"_s);
        typeCell(w, 2, stock::CodeColumn, u"A1"_s);
        typeCell(w, 2, stock::QuantityColumn, u"5"_s);
        press(&w, "BitBtn3");
        QCOMPARE(msg.texts(), QStringList{u"出库原因不能为空"_s});
        Child<QComboBox>(&w, "ComboBox1")->setEditText(u"报废"_s);
        msg.clear();
        press(&w, "BitBtn3"); // 5 + 5 against 8
        QCOMPARE(msg.texts(), QStringList{u"铅笔:该商品库存不足，出库失败！"_s});
        QCOMPARE(shop.onHand(u"A1"_s), qint64(8));
        // A code without a stock row refuses the bill, naming it; nothing is written.
        typeCell(w, 2, stock::CodeColumn, u"B2"_s);
        typeCell(w, 2, stock::NameColumn, u"无库存"_s);
        typeCell(w, 2, stock::QuantityColumn, u"1"_s);
        typeCell(w, 2, stock::PriceColumn, u"0"_s);
        msg.clear();
        press(&w, "BitBtn3");
        QCOMPARE(msg.texts(), QStringList{u"第2行:商品B2不存在，出库失败！"_s});
        QCOMPARE(shop.count(u"SELECT count(*) FROM 出库单"_s), 0);
        typeCell(w, 2, stock::CodeColumn, QString());
        msg.clear();
        press(&w, "BitBtn3");
        QCOMPARE(msg.texts(), QStringList{u"出库成功！"_s});
        QCOMPARE(shop.onHand(u"A1"_s), qint64(3));
    }

    void supplierDirectory()
    {
        Shop shop;
        ScriptedMsg msg;
        TForm_provide w;
        press(&w, "BitBtn1");
        Child<QLineEdit>(&w, "DBEdit1")->setText(u"华光"_s);
        Child<QLineEdit>(&w, "DBEdit5")->setText(u"123456789"_s);
        press(&w, "BitBtn1");
        QCOMPARE(msg.texts(), QStringList{u"邮编太长，请简写！"_s});
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"保存[&S]"_s);
        Child<QLineEdit>(&w, "DBEdit5")->setText(u"12345678"_s);
        press(&w, "BitBtn1");
        QCOMPARE(msg.texts().last(), u"供应商信息添加成功！"_s);
        QCOMPARE(w.listModel()->totalCount(), 1);
        // Enter in a box over its limit keeps the focus there.
        press(&w, "BitBtn1");
        Child<QLineEdit>(&w, "DBEdit1")->setText(u"华光"_s);
        msg.clear();
        QTest::keyClick(Child<QLineEdit>(&w, "DBEdit1"), Qt::Key_Return);
        QCOMPARE(msg.texts(), QStringList{u"供应商名称重复，请重新输入！"_s});
        // A stock-in window offers the name.
        Child<QLineEdit>(&w, "DBEdit1")->setText(u"远东"_s);
        press(&w, "BitBtn1");
        TForm_StockIN in;
        QCOMPARE(Child<QComboBox>(&in, "ComboBox2")->count(), 2);
    }

    // Two cells copied from a spreadsheet or lines of a page pasted into the name: the window refuses
    // each as the supplier already there, on Enter and on 保存, and the directory keeps one row.
    void supplierWindowTakesTabsAndBreaksAsBlanks()
    {
        Shop shop;
        ScriptedMsg msg;
        TForm_provide w;
        press(&w, "BitBtn1");
        Child<QLineEdit>(&w, "DBEdit1")->setText(u"华光 纸业"_s);
        press(&w, "BitBtn1");
        QCOMPARE(msg.texts(), QStringList{u"供应商信息添加成功！"_s});
        press(&w, "BitBtn1");
        for (const QString& pasted : {u"华光\t纸业"_s, u"华光\n纸业"_s, u"华光\r\n纸业"_s}) {
            msg.clear();
            Child<QLineEdit>(&w, "DBEdit1")->setText(pasted);
            QTest::keyClick(Child<QLineEdit>(&w, "DBEdit1"), Qt::Key_Return);
            press(&w, "BitBtn1");
            QCOMPARE(msg.texts(), QStringList(2, u"供应商名称重复，请重新输入！"_s));
            QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"保存[&S]"_s);
        }
        QCOMPARE(stock::SupplierNames(shop.db()), QStringList{u"华光 纸业"_s});
    }

    void stockViewOpensWithEveryRow()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.db().exec(u"UPDATE 基本信息 SET 不显示零库存=1"_s);
        shop.stock(u"B"_s, 0);
        shop.stock(u"A"_s, -3);
        shop.db().exec(u"UPDATE 库存 SET 进货单价=?, 所属类别='文具' WHERE 商品编号='A'"_s, {Money::fromUnits(2).toDb()});
        TForm_viewstock w;
        QCOMPARE(w.listModel()->totalCount(), 2); // zero stock listed until a class is chosen
        QCOMPARE(w.listModel()->value(0, u"商品编号"_s).toString(), u"A"_s);
        QVERIFY(Child<QCheckBox>(&w, "suiCheckBox1")->isChecked());
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：2条"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit2")->text(), u"0"_s);
        QCOMPARE(w.listModel()->data(w.listModel()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        // The 库存 column is yellow in a row no rule colours; a rule's colour wins over it.
        qsizetype onHand = 0;
        while (w.listModel()->columns()[onHand].field != u"库存"_s)
            ++onHand;
        const auto background = [&](int row, qsizetype column) {
            return w.listModel()->data(w.listModel()->index(row, int(column)), Qt::BackgroundRole);
        };
        QCOMPARE(background(1, onHand).value<QColor>(), QColor(255, 255, 0));
        QVERIFY(!background(1, onHand - 1).isValid());
        QCOMPARE(background(0, onHand).value<QColor>(), QColor(255, 0, 0));
        Child<QLineEdit>(&w, "Edit_Find")->setText(u"没有"_s);
        press(&w, "SpeedButton1");
        QCOMPARE(msg.texts(), QStringList{u"无此记录，请重新输入！"_s});
        QCOMPARE(w.listModel()->totalCount(), 0);
        // Deleting needs the stock right and a row without goods on hand or reserved.
        Child<QLineEdit>(&w, "Edit_Find")->setText(u"B"_s);
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(u"按商品编号查询"_s);
        press(&w, "SpeedButton1");
        QCOMPARE(w.listModel()->totalCount(), 1);
        msg.clear();
        msg.answer(true);
        press(&w, "SpeedButton5");
        QCOMPARE(msg.texts(), QStringList{u"确定删除吗？"_s});
        QCOMPARE(shop.count(u"SELECT count(*) FROM 库存"_s), 1);
    }

    // A stock row an earlier build stored with a pasted no-break space in its code: no typed or
    // pasted code reaches it any more (each is cleaned to a plain space), but the stock view lists it,
    // and its detail opens from there, so the operator can write its code as the books now keep it.
    void rowWithAPastedSpaceOpensFromTheList()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.stock(u"X\u00A0Y"_s, 10);
        QVERIFY(!stock::FindStockRow(shop.db(), u"X\u00A0Y"_s));
        TForm_viewstock w;
        QCOMPARE(w.listModel()->totalCount(), 1);
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QString shown, onHand;
        OnNextModal([&](QWidget* detail) {
            shown = Child<QLineEdit>(detail, "DBEdit1")->text();
            onHand = Child<QLineEdit>(detail, "DBEdit4")->text();
            Child<QLineEdit>(detail, "DBEdit1")->setText(u"X Y"_s);
            press(detail, "BitBtn8");
            // A second save reads the row it wrote.
            Child<QLineEdit>(detail, "DBEdit4")->setText(u"11"_s);
            press(detail, "BitBtn8");
        });
        press(&w, "BitBtn2");
        QVERIFY(AllModalsHandled());
        QCOMPARE(shown, u"X\u00A0Y"_s);
        QCOMPARE(onHand, u"10"_s);
        QCOMPARE(msg.texts(), (QStringList{u"更新完毕!"_s, u"更新完毕!"_s}));
        QCOMPARE(shop.db().scalar(u"SELECT 商品编号 || '|' || 库存 FROM 库存"_s).toString(), u"X Y|11"_s);
        QCOMPARE(stock::FindStockRow(shop.db(), u"X\u00A0Y"_s).value().onHand, qint64(11));
    }

    void browserDeletion()
    {
        Shop shop;
        ScriptedMsg msg;
        stock::StockInBill in;
        in.handledBy = u"张三"_s;
        in.reason = u"进货"_s;
        stock::StockInLine line;
        line.code = u"A"_s;
        line.name = u"铅笔"_s;
        line.quantity = 10;
        in.lines = {line, line};
        stock::SaveStockInBill(shop.db(), shop.session, in, &money::BookStockInExpense);
        shop.db().exec(u"UPDATE 库存 SET 库存=4"_s);
        Committed(shop.db(), [&] { stock::Issue(shop.db(), shop.session, u"JY-1"_s, {{u"A"_s, u"铅笔"_s, {}, {}, 1, {}, {}}}); });
        {
            TForm_bill_IN w;
            QCOMPARE(w.billModel()->totalCount(), 1);
            QCOMPARE(w.lineModel()->totalCount(), 2);
            grabIfAsked(&w, u"billbrowser.png"_s);
            msg.answer(true);
            press(&w, "SpeedButton1");
            QCOMPARE(msg.texts(), (QStringList{u"库存将引起变动，确定删除吗？"_s, u"入库单被删除！"_s}));
            QCOMPARE(shop.onHand(u"A"_s), qint64(-17));
            QCOMPARE(w.billModel()->totalCount(), 0);
            // Its expense in the cash book goes with it.
            QCOMPARE(shop.count(u"SELECT count(*) FROM 日常收支"_s), 0);
        }
        msg.clear();
        TForm_billSh out;
        QCOMPARE(out.currentNumber(), u"JY-1"_s);
        msg.answer(true);
        press(&out, "SpeedButton1");
        QCOMPARE(msg.texts(), (QStringList{u"库存将引起变动，确定删除吗？"_s, stock::SaleBillKept}));
        QCOMPARE(shop.onHand(u"A"_s), qint64(-17));
        QCOMPARE(out.billModel()->totalCount(), 1);
    }

    // A new shop: catalogue item → stock-in of 10 → a trade reserves and ships 3 → a stock-out of 2
    // "报废"; the stock view and the browsers follow every step.
    void newShopWalkthrough()
    {
        Shop shop;
        ScriptedMsg msg;
        shop.catalogue(u"P1"_s, u"钢笔"_s, "2.5");
        {
            TForm_StockIN in;
            typeCell(in, 1, stock::CodeColumn, u"P1"_s);
            typeCell(in, 1, stock::QuantityColumn, u"10"_s);
            typeCell(in, 2, stock::CodeColumn, u"P1"_s);
            typeCell(in, 2, stock::QuantityColumn, u"2"_s);
            grabIfAsked(&in, u"stockin.png"_s);
            typeCell(in, 2, stock::CodeColumn, QString()); // the line takes no part
            QCOMPARE(Child<QLabel>(&in, "Label4")->text(), u"金额合计：30"_s);
            press(&in, "BitBtn1");
        }
        const auto view = [&] {
            TForm_viewstock w;
            return std::pair<qint64, QString>{w.listModel()->value(0, u"库存"_s).toLongLong(),
                                              Child<QLineEdit>(&w, "Edit2")->text()};
        };
        QCOMPARE(view(), (std::pair<qint64, QString>{10, u"25"_s}));
        const QList<stock::TradeLine> trade{{u"P1"_s, u"钢笔"_s, {}, {}, 3, {}, {}}};
        Committed(shop.db(), [&] { stock::Reserve(shop.db(), trade); });
        Committed(shop.db(), [&] { stock::Issue(shop.db(), shop.session, u"JY-050317-1"_s, trade); });
        QCOMPARE(view(), (std::pair<qint64, QString>{7, u"18"_s}));
        QCOMPARE(shop.count(u"SELECT 订货量 FROM 库存"_s), 0);
        {
            TForm_StockOUT out;
            Child<QComboBox>(&out, "ComboBox1")->setEditText(u"报废"_s);
            typeCell(out, 1, stock::CodeColumn, u"P1"_s);
            typeCell(out, 1, stock::QuantityColumn, u"2"_s);
            press(&out, "BitBtn3");
        }
        QCOMPARE(shop.onHand(u"P1"_s), qint64(5));
        TForm_billSh outBills;
        TForm_bill_IN inBills;
        QCOMPARE(outBills.billModel()->totalCount(), 2);
        QCOMPARE(inBills.billModel()->totalCount(), 1);
        QCOMPARE(inBills.lineModel()->totalCount(), 1);
        QCOMPARE(msg.infoTexts(), (QStringList{u"入库成功！"_s, u"出库成功！"_s}));
        shop.db().exec(u"UPDATE 库存 SET 警戒库存=6"_s);
        shop.stock(u"Q2"_s, 1, 4);
        shop.stock(u"A0"_s, 9);
        TForm_viewstock w;
        w.resize(1000, 400);
        grabIfAsked(&w, u"stockview.png"_s);
    }

private:
    // Screenshots for the notes, when QUORVEL_SCREENSHOTS names a folder.
    static void grabIfAsked(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        if (w->size().width() < 900)
            w->resize(1000, 600);
        w->grab().save(QDir(dir).filePath(name));
    }
};

QUORVEL_TEST(stockwindows, TestStockWindows)
#include "tst_stockwindows.moc"
