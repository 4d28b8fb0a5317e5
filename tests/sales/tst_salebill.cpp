// The counter-sale bill and its window "商品出售": line amounts and totals, typed codes, the member
// level's price level and discount, the hand-chosen price level, the keys, and a sale posted through
// the window's questions.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "sales/SaleBill.h"
#include "sales/TForm_sell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using sales::SaleLineText;

namespace {

// Goods A1 and A10 (retail 30, member 25, wholesale 20), B with a bar code; member levels of each rule.
struct Counter : TestAppDir {
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 0))};

    Counter()
    {
        db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 单位, 规格, 零售价, 会员价, 批发价, 条码) VALUES "
                  "('A1', '围巾', '条', '大', 300000, 250000, 200000, ''), "
                  "('A10', '手套', '副', '', 99000, 80000, 70000, ''), "
                  "('B', '帽子', '顶', '', 150000, 120000, 100000, '690123')"_s);
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存) VALUES ('A1', '围巾', 10), ('A10', '手套', 10), "
                  "('B', '帽子', 10)"_s);
        db().exec(u"INSERT INTO 会员等级目录 (会员等级, 优惠措施, 折扣) VALUES ('金卡', '折扣', 8000), "
                  "('银卡', '会员价', 10000), ('普通', '无', 10000)"_s);
        db().exec(u"INSERT INTO 客户类别目录 (类别) VALUES ('零售')"_s);
        db().exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES ('现金', 0), ('工行', 1)"_s);
        db().exec(u"INSERT INTO 客户 (网名, 姓名, 类别, 会员等级) VALUES ('老李', '李四', '零售', '银卡')"_s);
        SetCurrentSession({u"店员"_s, AllRights});
    }
};

QString cellText(TForm_sell& w, int line, int column)
{
    return Child<QTableWidget>(&w, "StringGrid1")->item(line - 1, column)->text();
}

// 编号|名称|数目|单价|折扣|金额 of a line as the grid shows it.
QString shownLine(TForm_sell& w, int line)
{
    QStringList cells;
    for (int c : {1, 2, 5, 6, 7, 8})
        cells << cellText(w, line, c);
    return cells.join(u'|');
}

} // namespace

class TestSaleBill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineAmount_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("amount");
        QTest::newRow("plain") << u"3"_s << u"29.9"_s << u"1"_s << u"89.7"_s;
        QTest::newRow("discounted") << u"1"_s << u"100.9"_s << u"0.8"_s << u"80.72"_s;
        QTest::newRow("empty price") << u"3"_s << u""_s << u"1"_s << u"0"_s;
        QTest::newRow("no number") << u"x"_s << u"5"_s << u"1"_s << u"0"_s;
    }

    void lineAmount()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, amount);
        SaleLineText l;
        l.quantity = quantity;
        l.price = price;
        l.discount = discount;
        QCOMPARE(sales::LineAmount(l), amount);
    }

    void memberTerms_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("priceLevel");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("handChoice");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("折扣 0.8") << u"金卡"_s << u"折扣价"_s << 0.8 << u"零售价"_s << QString();
        QTest::newRow("会员价, 批发价 by hand") << u"银卡"_s << u"会员价"_s << 1.0 << u"批发价"_s
                                          << u"该会员不能以批发价购买商品"_s;
        QTest::newRow("会员价, 会员价 by hand") << u"银卡"_s << u"会员价"_s << 1.0 << u"会员价"_s << QString();
        QTest::newRow("无") << u"普通"_s << u"零售价"_s << 1.0 << u"会员价"_s << u"该会员不能以会员价购买商品"_s;
        QTest::newRow("unknown level") << u"铜卡"_s << u"零售价"_s << 1.0 << u"零售价"_s << QString();
        QTest::newRow("no member: any level") << u""_s << u"零售价"_s << 1.0 << u"批发价"_s << QString();
    }

    void memberTerms()
    {
        QFETCH(QString, level);
        QFETCH(QString, priceLevel);
        QFETCH(double, discount);
        QFETCH(QString, handChoice);
        QFETCH(QString, refusal);
        Counter shop;
        const sales::MemberTerms terms = sales::TermsOfMemberLevel(shop.db(), level);
        QCOMPARE(terms.priceLevel, priceLevel);
        QCOMPARE(terms.discount, discount);
        QCOMPARE(sales::PriceLevelRefusal(shop.db(), level, handChoice).value_or(QString()), refusal);
    }

    void windowPreparesTheNextNumber()
    {
        Counter shop;
        shop.db().exec(u"INSERT INTO 交易 (交易编号) VALUES ('sc-240305-1'), ('sc-240305-2')"_s);
        ScriptedMsg msg;
        TForm_sell w;
        QCOMPARE(w.windowTitle(), u"商品出售"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit1")->text(), u"sc-240305-3"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit2")->text(), u"店员"_s);
        QCOMPARE(Child<QLineEdit>(&w, "suiEdit1")->text(), u"2024-03-05"_s);
        QCOMPARE(Child<QComboBox>(&w, "suiComboBox2")->count(), 3);
        QCOMPARE(Child<QTableWidget>(&w, "StringGrid1")->rowCount(), 29);
    }

    void typedCodesAndTotals()
    {
        Counter shop;
        ScriptedMsg msg;
        TForm_sell w;
        // Every keystroke looks the code up: A fills nothing, A1 the scarf, A10 the gloves.
        w.StringGrid1SetEditText(1, 1, u"A"_s);
        QCOMPARE(shownLine(w, 1), u"A|||||"_s);
        w.StringGrid1SetEditText(1, 1, u"A1"_s);
        QCOMPARE(shownLine(w, 1), u"A1|围巾|1|30|1|30"_s);
        w.StringGrid1SetEditText(1, 1, u"A10"_s);
        QCOMPARE(shownLine(w, 1), u"A10|手套|1|9.9|1|9.9"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit15")->text(), u"9.9"_s);

        // 实收 typed, then a quantity edited: the total overwrites 实收.
        Child<QLineEdit>(&w, "Edit14")->setText(u"10"_s);
        w.StringGrid1SetEditText(1, 5, u"3"_s);
        QCOMPARE(cellText(w, 1, 8), u"29.7"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit15")->text(), u"29.7"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit14")->text(), u"29.7"_s);
        // A cell that is no number is said and counts 0.
        w.StringGrid1SetEditText(1, 6, u"9a"_s);
        QCOMPARE(msg.infoTexts(), QStringList{u"该项目应该为数字！"_s});
        QCOMPARE(cellText(w, 1, 8), u"0"_s);
    }

    void memberLevelAndPriceLevel()
    {
        Counter shop;
        ScriptedMsg msg;
        TForm_sell w;
        auto* netName = Child<QLineEdit>(&w, "Edit3");
        auto* priceLevel = Child<QComboBox>(&w, "suiComboBox2");
        auto* member = Child<QComboBox>(&w, "suiComboBox1");
        // The live lookup fills the buyer and the member level's price level.
        netName->setText(u"老李"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit8")->text(), u"李四"_s);
        QCOMPARE(member->currentText(), u"银卡"_s);
        QCOMPARE(priceLevel->currentText(), u"会员价"_s);
        w.StringGrid1SetEditText(1, 1, u"A1"_s);
        QCOMPARE(shownLine(w, 1), u"A1|围巾|1|25|1|25"_s);
        // By hand: 批发价 is refused and 会员价 put back.
        priceLevel->setCurrentText(u"批发价"_s);
        QCOMPARE(msg.infoTexts(), QStringList{u"该会员不能以批发价购买商品"_s});
        QCOMPARE(priceLevel->currentText(), u"会员价"_s);

        // A discount level: later lines get retail price × 0.8; lines entered keep theirs.
        member->setCurrentText(u"金卡"_s);
        QCOMPARE(priceLevel->currentText(), u"折扣价"_s);
        QCOMPARE(w.bill().discountFactor(), 0.8);
        w.StringGrid1SetEditText(2, 1, u"B"_s);
        QCOMPARE(shownLine(w, 2), u"B|帽子|1|15|0.8|12"_s);
        QCOMPARE(shownLine(w, 1), u"A1|围巾|1|25|1|25"_s);

        // A 网名 not in the directory empties the buyer and goes back to retail and 1.
        netName->setText(u"新人"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit8")->text(), QString());
        QCOMPARE(member->currentText(), QString());
        QCOMPARE(priceLevel->currentText(), u"零售价"_s);
        QCOMPARE(w.bill().discountFactor(), 1.0);
    }

    void keysBarcodeAndVoid()
    {
        Counter shop;
        ScriptedMsg msg;
        TForm_sell w;
        auto* grid = Child<QTableWidget>(&w, "StringGrid1");
        // Enter on line 29 in the code column stays on line 29; in the middle columns it moves right.
        grid->setCurrentCell(28, 1);
        w.StringGrid1KeyPress();
        QCOMPARE(grid->currentRow(), 28);
        QCOMPARE(grid->currentColumn(), 1);
        grid->setCurrentCell(3, 5);
        w.StringGrid1KeyPress();
        QCOMPARE(grid->currentColumn(), 6);

        // A bar code fills the current line and moves on; an unknown one is said.
        grid->setCurrentCell(0, 1);
        auto* barcode = Child<QLineEdit>(&w, "suiEdit2");
        barcode->setText(u"690123"_s);
        Q_EMIT barcode->returnPressed();
        QCOMPARE(shownLine(w, 1), u"B|帽子|1|15|1|15"_s);
        QCOMPARE(w.CurrentLine, 2);
        QCOMPARE(barcode->text(), QString());
        barcode->setText(u"000"_s);
        Q_EMIT barcode->returnPressed();
        QCOMPARE(msg.infoTexts(), QStringList{u"该条码的商品不存在，请在商品目录增加！"_s});

        // 作废 after 25 lines: every line, 应收 and 实收 empty.
        for (int n = 1; n <= 25; ++n)
            w.StringGrid1SetEditText(n, 1, n % 2 ? u"A1"_s : u"B"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit15")->text(), u"570"_s);
        Child<QPushButton>(&w, "BitBtn5")->click();
        for (int n = 1; n <= 29; ++n)
            QCOMPARE(shownLine(w, n), u"|||||"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit15")->text(), QString());
        QCOMPARE(Child<QLineEdit>(&w, "Edit14")->text(), QString());
    }

    void postingThroughTheWindow()
    {
        Counter shop;
        ScriptedMsg msg;
        TForm_sell w;
        Child<QCheckBox>(&w, "CheckBox1")->setChecked(false);
        // The bank tick follows the method.
        auto* method = Child<QComboBox>(&w, "ComboBox2");
        method->setCurrentText(u"工行"_s);
        QVERIFY(Child<QCheckBox>(&w, "suiCheckBox1")->isChecked());
        method->setCurrentText(u"现金"_s);
        QVERIFY(!Child<QCheckBox>(&w, "suiCheckBox1")->isChecked());

        Child<QLineEdit>(&w, "Edit8")->setText(u"王五"_s);
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(u"零售"_s);
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(u"门市"_s);
        w.StringGrid1SetEditText(1, 1, u"A1"_s);
        w.StringGrid1SetEditText(2, 1, u"B"_s);
        Child<QLineEdit>(&w, "Edit14")->setText(u"45.0"_s);
        // An empty 网名 is generated; 45.0 against 45 is asked about; the sale is posted.
        msg.answer(true).answer(true);
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.texts(), (QStringList{u"客户网名不能为空，如果没有系统可以自动生成；确认要自动生成吗！"_s,
                                           u"实收款和应收款不符，请确认！"_s,
                                           u"该客户为新客户，即将加入客户目录。更详细信息请在客户目录编辑 ！"_s,
                                           u"售出成功！"_s}));
        QCOMPARE(w.SaleNo, u"sc-240305-1"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 客户编码 FROM 交易 WHERE 交易编号 = 'sc-240305-1'"_s).toString(),
                 u"KH240305-1"_s);
        // The next bill: a new number, empty buyer, grid and amounts; 备注 stays.
        QCOMPARE(Child<QLineEdit>(&w, "Edit1")->text(), u"sc-240305-2"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit3")->text(), QString());
        QCOMPARE(Child<QLineEdit>(&w, "Edit8")->text(), QString());
        QCOMPARE(shownLine(w, 1), u"|||||"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit15")->text(), QString());
        QCOMPARE(Child<QPlainTextEdit>(&w, "suiMemo1")->toPlainText(), u"门市"_s);

        // A refused bill says why and writes nothing.
        msg.clear();
        Child<QLineEdit>(&w, "Edit3")->setText(u"老李"_s);
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(QString());
        w.StringGrid1SetEditText(1, 1, u"A1"_s);
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.texts(), QStringList{u"请选择客户类别！"_s});
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1);

        // An existing customer is confirmed; Cancel stops before anything is written.
        msg.clear();
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(u"零售"_s);
        msg.answer(false);
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.texts(), QStringList{u"该客户已经存在，请确认。否则，请取消操作，重新填写客户名称！"_s});
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1);
    }

    // Figures typed on a line without goods count in 应收 (15 + 2 × 15): the window refuses the bill,
    // names the line, puts the cursor on its 编号 and writes nothing.
    void lineWithoutGoodsRefused()
    {
        Counter shop;
        ScriptedMsg msg;
        TForm_sell w;
        Child<QCheckBox>(&w, "CheckBox1")->setChecked(false);
        Child<QLineEdit>(&w, "Edit3")->setText(u"王五"_s);
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(u"零售"_s);
        w.StringGrid1SetEditText(1, 1, u"B"_s);
        w.StringGrid1SetEditText(2, 5, u"2"_s);
        w.StringGrid1SetEditText(2, 6, u"15"_s);
        w.StringGrid1SetEditText(2, 7, u"1"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit15")->text(), u"45"_s);
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.texts(), QStringList{u"第2行:没有商品编号，请填写编号或者清空该行！"_s});
        auto* grid = Child<QTableWidget>(&w, "StringGrid1");
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), 1);
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 交易"_s).toInt(), 0);
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 客户"_s).toInt(), 1);
    }

    // The bill as the operator sees it with three lines, for QUORVEL_SCREENSHOTS.
    void screenshot()
    {
        if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            QSKIP("QUORVEL_SCREENSHOTS is not set");
        Counter shop;
        ScriptedMsg msg;
        TForm_sell w;
        Child<QLineEdit>(&w, "Edit3")->setText(u"老李"_s);
        w.StringGrid1SetEditText(1, 1, u"A1"_s);
        w.StringGrid1SetEditText(2, 1, u"A10"_s);
        w.StringGrid1SetEditText(2, 5, u"2"_s);
        w.StringGrid1SetEditText(3, 1, u"B"_s);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/sell.png"_s));
    }
};

QUORVEL_TEST(salebill, TestSaleBill)
#include "tst_salebill.moc"
