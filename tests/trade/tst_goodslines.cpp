// The goods-line editor: its checks in their order, the line total and the discount from a typed
// total, serial numbers, member pricing, the read-only state, the number-only edits, and the trade
// editor's own rules.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "trade/GoodsLineEditorWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {
// Looks an edit up by its object name, the same names the focus checks below compare with
// objectName().
QLineEdit* edit(QWidget& w, const char* name) { return Child<QLineEdit>(&w, name); }
// Serves the QPushButtons only: SpeedButton9 is a QToolButton and has to be fetched with its own
// Child call.
void click(QWidget& w, const char* name) { Child<QPushButton>(&w, name)->click(); }
// The key goes straight to the named edit, whether or not it has the focus, so a case may press
// Enter in an edit without showing the widget first.
void enter(QWidget& w, const char* name) { QTest::keyClick(edit(w, name), Qt::Key_Return); }

// The eight line edits' texts: code, name, spec, unit, quantity, price, discount, total.
QStringList lineTexts(QWidget& w)
{
    QStringList texts;
    // This order, not the numbers in the names, fixes the positions in every list compared with
    // the result. A change here shifts the expected texts in tradeEditorRules_data as well.
    for (const char* name : {"Edit1", "Edit2", "Edit19", "Edit20", "Edit5", "Edit4", "Edit16", "Edit17"})
        texts << edit(w, name)->text();
    return texts;
}

// Sends only the focus-out event. The focus itself does not move and the widget need not be shown,
// so a focus found elsewhere afterwards was set by the editor in answer to the event.
void leave(QLineEdit* e)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

// Enters one complete line through the widget itself: the first click on SpeedButton12 starts the
// new line, the second saves it. The editor is back in read-only mode afterwards, with the saved
// line as the current one.
void typeLine(GoodsLineEditorWidget& w, const QString& code, const QString& name, const QString& qty,
              const QString& price)
{
    click(w, "SpeedButton12");
    edit(w, "Edit1")->setText(code);
    edit(w, "Edit2")->setText(name);
    edit(w, "Edit5")->setText(qty);
    edit(w, "Edit4")->setText(price);
    edit(w, "Edit16")->setText(u"1"_s);
    QString total;
    // The total is computed here and set by hand because not every rule set fills it while the
    // numbers are set; under the trade editor's rules it waits until an edit is left. An empty
    // result means the check passed, hence the negation.
    QVERIFY(!ComputeLineTotal(qty, price, u"1"_s, &total));
    edit(w, "Edit17")->setText(total);
    click(w, "SpeedButton12");
}
} // namespace

// Slots with a "_data" twin run once for each row that twin adds. The cases that build the widget
// create TestAppDir and ScriptedMsg before it, so the widget is destroyed first and both outlive
// it.
class TestGoodsLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Most failing rows carry a second fault in a later field, so the expected message proves the
    // order of the checks and not just their presence. "no name", for example, also has the
    // quantity "x", yet only the name is reported. A new check needs a row of the same kind.
    void lineChecksInOrder_data()
    {
        QTest::addColumn<QStringList>("texts"); // code, name, quantity, price, discount, total
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty") << QStringList{{}, {}, {}, {}, {}, {}} << u"商品编号不能为空!"_s;
        QTest::newRow("no name") << QStringList{u"A"_s, {}, u"x"_s, {}, {}, {}} << u"商品名称不能为空!"_s;
        QTest::newRow("quantity 1.5") << QStringList{u"A"_s, u"a"_s, u"1.5"_s, u"x"_s, {}, {}} << u"数量应该为整数！"_s;
        QTest::newRow("price letters") << QStringList{u"A"_s, u"a"_s, u"2"_s, u"x"_s, u"x"_s, {}} << u"成交单价应该为数字！"_s;
        // Saving is stricter than computing: an empty discount is refused here, while
        // ComputeLineTotal counts it as 1.
        QTest::newRow("discount empty") << QStringList{u"A"_s, u"a"_s, u"2"_s, u"3"_s, {}, u"x"_s} << u"折扣应该为数字！"_s;
        QTest::newRow("total letters") << QStringList{u"A"_s, u"a"_s, u"2"_s, u"3"_s, u"1"_s, u"x"_s} << u"合计金额应该为数字！"_s;
        QTest::newRow("all good") << QStringList{u"A"_s, u"a"_s, u"2"_s, u"3"_s, u"1"_s, u"6"_s} << QString();
        // Amounts and quantities beyond the limits are refused as too large, not wrapped later in a sum.
        const QString huge = u"99999999999999"_s;
        QTest::newRow("price too large") << QStringList{u"A"_s, u"a"_s, u"2"_s, huge, u"1"_s, u"6"_s} << u"金额太大，无法计算！"_s;
        QTest::newRow("discount too large") << QStringList{u"A"_s, u"a"_s, u"2"_s, u"3"_s, huge, u"6"_s} << u"金额太大，无法计算！"_s;
        QTest::newRow("total too large") << QStringList{u"A"_s, u"a"_s, u"1"_s, u"3"_s, u"1"_s, huge} << u"金额太大，无法计算！"_s;
        // Money keeps four decimals, so 99999999.99995 becomes 100000000.0000 and passes the limit
        // of 99999999.9999. The limit therefore has to be tested on the rounded amount, not on the
        // typed text.
        QTest::newRow("total rounds past the limit")
            << QStringList{u"A"_s, u"a"_s, u"1"_s, u"3"_s, u"1"_s, u"99999999.99995"_s} << u"金额太大，无法计算！"_s;
        // The limit itself is still accepted. The row also shows that CheckLine does not compare
        // the total with the other figures: 1 × 3 × 1 is 3, not 99999999.9999.
        QTest::newRow("total at the limit")
            << QStringList{u"A"_s, u"a"_s, u"1"_s, u"3"_s, u"1"_s, u"99999999.9999"_s} << QString();
        QTest::newRow("quantity too large") << QStringList{u"A"_s, u"a"_s, u"1000000"_s, u"3"_s, u"1"_s, u"6"_s} << u"数量太大，无法计算！"_s;
        // Negative quantities are valid, and the largest accepted size has six digits: -999999
        // passes where 1000000 above is refused.
        QTest::newRow("quantity at the limit") << QStringList{u"A"_s, u"a"_s, u"-999999"_s, u"3"_s, u"1"_s, u"6"_s} << QString();
    }

    void lineChecksInOrder()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        // The two fields between name and quantity stay empty in every row, so the rows that pass
        // also show that neither is required.
        const auto failure = CheckLine({texts[0], texts[1], {}, {}, texts[2], texts[3], texts[4], texts[5]});
        // No failure is turned into an empty string, which is what the passing rows expect as
        // their message.
        QCOMPARE(failure ? failure->message : QString(), message);
    }

    // Lines that reach the model by another way than the check (an old file) still never wrap the
    // live total: the sum is refused as too large.
    void liveTotalOfTenMaximalLines()
    {
        GoodsLineModel model;
        GoodsLine l;
        l.code = u"A"_s;
        l.total = Money::fromRaw(999'999'999'999'999'999); // 99 999 999 999 999.9999
        // Ten is the smallest count that overflows: nine such totals make 8 999 999 999 999 999
        // 991 raw units, which still fits a signed 64-bit integer (at most 9 223 372 036 854 775
        // 807), while ten make 9 999 999 999 999 999 990.
        for (int i = 0; i < 10; ++i)
            model.add(l);
        try {
            (void)model.total();
            QFAIL("the total wrapped around");
        } catch (const MoneyOverflow& e) {
            // The same wording as CheckLine uses for a single amount that is too large, so the
            // user sees one message for both.
            QCOMPARE(e.message(), u"金额太大，无法计算！"_s);
        }
    }

    void totals_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        // Holds the computed total, or the failure's message in the rows where the computation is
        // refused.
        QTest::addColumn<QString>("total");
        QTest::newRow("empty discount counts 1") << u"2"_s << u"10.5"_s << QString() << u"21"_s;
        QTest::newRow("empty quantity counts 0") << QString() << u"10.5"_s << u"1"_s << u"0"_s;
        // 3 × 12 × 0.85 = 30.6.
        QTest::newRow("discount") << u"3"_s << u"12"_s << u"0.85"_s << u"30.6"_s;
        QTest::newRow("quantity not whole") << u"2.5"_s << u"1"_s << u"1"_s << u"数量应该为整数！"_s;
        // A comma is not taken as a decimal point; the text is refused instead of being read as
        // 1.5 or 15.
        QTest::newRow("price not a number") << u"2"_s << u"1,5"_s << u"1"_s << u"成交单价应该为数字！"_s;
    }

    void totals()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, total);
        QString computed;
        const auto failure = ComputeLineTotal(quantity, price, discount, &computed);
        QCOMPARE(failure ? failure->message : computed, total);
        // These two checks do not depend on the row. The discount is the total divided by the full
        // price: 30 / (3 × 12) = 30 / 36, given as text with 15 digits. With a zero among the
        // factors there is nothing to divide by, and no discount comes back.
        QCOMPARE(DiscountFromTotal(u"30"_s, u"3"_s, u"12"_s).value_or(QString()), u"0.833333333333333"_s);
        QVERIFY(!DiscountFromTotal(u"30"_s, u"0"_s, u"12"_s));
    }

    void serialsAndTypedTotal()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        GoodsLineEditorWidget w;
        typeLine(w, u"A"_s, u"甲"_s, u"1"_s, u"1"_s);
        typeLine(w, u"B"_s, u"乙"_s, u"1"_s, u"1"_s);
        typeLine(w, u"C"_s, u"丙"_s, u"1"_s, u"1"_s);
        // Makes B, the middle line, the current one, since the delete button acts on the current
        // line.
        Child<QTableView>(&w, "DBGrid1")->setCurrentIndex(w.model()->index(1, 0));
        // The answer has to be queued before the click, because the confirmation is asked while
        // the click is being handled.
        msg.answer(true);
        click(w, "SpeedButton10");
        // The new line counts the lines before it: serial 3, like the third line.
        click(w, "SpeedButton12");
        edit(w, "Edit1")->setText(u"D"_s);
        edit(w, "Edit2")->setText(u"丁"_s);
        edit(w, "Edit5")->setText(u"3"_s);
        edit(w, "Edit4")->setText(u"12"_s);
        edit(w, "Edit16")->setText(u"1"_s);
        edit(w, "Edit17")->setText(u"30"_s);
        enter(w, "Edit17"); // a typed total sets the discount and saves the line
        QCOMPARE(w.model()->rowCount(), 3);
        const GoodsLine& d = w.model()->line(2);
        QCOMPARE(d.serial, 3);
        // C keeps the serial 3 it got as third line, because deleting B renumbers nothing. The new
        // line gets 2 remaining lines + 1 = 3 as well, so a serial does not identify a line.
        QCOMPARE(w.model()->line(1).serial, 3);
        // The typed total is stored as typed and not recomputed from the rounded discount: 3 × 12
        // × 0.8333 would give 29.9988.
        QCOMPARE(d.total.toString(), u"30"_s);
        // 30 / 36 = 0.8333…, cut to the four decimals Money keeps.
        QCOMPARE(d.discount.toString(), u"0.8333"_s);
        QCOMPARE(w.mode(), GoodsLineEditorWidget::Mode::ReadOnly);
    }

    void memberPricingAndReadOnly()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // Retail price 100 and member price 90 differ, so the price that appears in the edit tells
        // which column was used.
        dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 规格, 单位, 零售价, 会员价) VALUES ('G1', '手机', '黑', '台', ?, ?)"_s,
                      {Money::fromUnits(100).toDb(), Money::fromUnits(90).toDb()});
        GoodsLineEditorWidget w;
        QTest::keyClicks(edit(w, "Edit2"), u"x"_s);
        QCOMPARE(msg.infoTexts(), QStringList{u"当前状态为只读状态，请点击“修改”或者“添加”进行编辑！"_s});
        QCOMPARE(edit(w, "Edit2")->text(), QString());

        // The flag chooses between retail price (false) and member price (true); the second
        // argument is the discount a looked-up line receives.
        w.setPricing(false, *Money::parse(u"0.85"));
        click(w, "SpeedButton12");
        // Under the default rules, changing the code is enough to look it up, without Enter. The
        // line is filled from the catalogue with quantity 1, and its total follows at once: 1 ×
        // 100 × 0.85 = 85.
        edit(w, "Edit1")->setText(u"G1"_s);
        QCOMPARE(edit(w, "Edit2")->text(), u"手机"_s);
        QCOMPARE(edit(w, "Edit4")->text(), u"100"_s);
        QCOMPARE(edit(w, "Edit16")->text(), u"0.85"_s);
        QCOMPARE(edit(w, "Edit5")->text(), u"1"_s);
        QCOMPARE(edit(w, "Edit17")->text(), u"85"_s);

        w.reset();
        w.setPricing(true, Money::fromUnits(1));
        click(w, "SpeedButton12");
        edit(w, "Edit4")->setText(u"95"_s); // a price already typed stays
        edit(w, "Edit1")->setText(u"G1"_s);
        QCOMPARE(edit(w, "Edit4")->text(), u"95"_s);
        edit(w, "Edit4")->clear();
        // QLineEdit reports a change only when the text really differs, so setting "G1" again
        // would look nothing up. The trailing space makes it a change, and the code is still
        // found; the price edit, now empty, takes the member price 90.
        edit(w, "Edit1")->setText(u"G1 "_s);
        QCOMPARE(edit(w, "Edit4")->text(), u"90"_s);

        // Enter in the code edit refuses a code the catalogue does not know.
        msg.clear();
        edit(w, "Edit1")->setText(u"NOPE"_s);
        enter(w, "Edit1");
        // Exactly one message: setting the unknown code stays silent, and only Enter reports it.
        QCOMPARE(msg.infoTexts(), QStringList{u"商品目录中不存在该商品，请先建立目录！"_s});
    }

    // While read-only no key types, looks up or picks: Ctrl+C in the code edit opens no picker.
    void readOnlyHoldsForEveryKey_data()
    {
        QTest::addColumn<QString>("editName");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("refused"); // answered with the read-only message
        QTest::newRow("letter in the name") << u"Edit2"_s << int(Qt::Key_X) << int(Qt::NoModifier) << true;
        QTest::newRow("Enter in the code") << u"Edit1"_s << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl+C in the code") << u"Edit1"_s << int(Qt::Key_C) << int(Qt::ControlModifier) << true;
        QTest::newRow("Backspace in the price") << u"Edit4"_s << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        // A cursor key changes no text, so it passes without the read-only message.
        QTest::newRow("arrow in the code") << u"Edit1"_s << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
    }

    void readOnlyHoldsForEveryKey()
    {
        QFETCH(QString, editName);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, refused);
        TestAppDir dir;
        ScriptedMsg msg;
        GoodsLineEditorWidget w;
        // Leaves one saved line whose values fill the edits, so the comparison below would notice
        // any text that was altered or overwritten.
        typeLine(w, u"A"_s, u"甲"_s, u"2"_s, u"3"_s);
        QCOMPARE(w.mode(), GoodsLineEditorWidget::Mode::ReadOnly);
        bool picked = false;
        w.pickGoods = [&picked](QWidget*, CatalogueGoods* g) {
            picked = true;
            *g = CatalogueGoods{u"B"_s, u"乙"_s, u"小"_s, u"个"_s, {}, Money::fromUnits(9), {}, {}, {}, 0};
            return true;
        };
        const QStringList before = lineTexts(w);
        QTest::keyClick(Child<QLineEdit>(&w, qPrintable(editName)), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!picked);
        QCOMPARE(lineTexts(w), before);
        QCOMPARE(msg.infoTexts(),
                 refused ? QStringList{u"当前状态为只读状态，请点击“修改”或者“添加”进行编辑！"_s} : QStringList());
        // Enter in a read-only edit must not save the shown line a second time.
        QCOMPARE(w.model()->rowCount(), 1);
    }

    // Letters never get into the number edits; what a validator lets through is still checked.
    void numberEditsTakeNumbersOnly()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        GoodsLineEditorWidget w;
        click(w, "SpeedButton12");
        // keyClicks sends one character after another, so a refused one is dropped alone and the
        // rest still arrive: the quantity loses "a" and "." and becomes 125, the price loses its
        // letters and its second point, the discount its comma.
        QTest::keyClicks(edit(w, "Edit5"), u"1a2.5"_s);
        QTest::keyClicks(edit(w, "Edit4"), u"x1.5.0y"_s);
        QTest::keyClicks(edit(w, "Edit16"), u"-0,9"_s);
        QCOMPARE(edit(w, "Edit5")->text(), u"125"_s);
        QCOMPARE(edit(w, "Edit4")->text(), u"1.50"_s);
        QCOMPARE(edit(w, "Edit16")->text(), u"-09"_s);
        edit(w, "Edit5")->clear();
        // A lone minus has to be let through, as it may begin a negative number. It is not a
        // number yet, so Enter must still refuse it.
        QTest::keyClicks(edit(w, "Edit5"), u"-"_s);
        enter(w, "Edit5");
        QCOMPARE(msg.infoTexts(), QStringList{u"数量应该为整数！"_s});
    }

    // The trade editor's differences from the registration, case by case.
    void tradeEditorRules_data()
    {
        // "enter" followed by a code presses Enter in the code edit, "picker" opens the picker
        // with Ctrl+C, and anything else takes the branch with the typed total.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("texts"); // the eight edits afterwards
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("lines");
        const QStringList none;
        // The price 7 typed beforehand survives the lookup, and the total stays empty because no
        // number edit was left.
        QTest::newRow("code in the stock, not in the catalogue")
            << u"enter S1"_s << QStringList{u"S1"_s, u"库存甲"_s, u"大"_s, u"件"_s, u"1"_s, u"7"_s, u"1"_s, {}}
            << none << u"Edit4"_s << 0;
        // An unknown code stays in its edit, but nothing is filled in, not even the quantity 1,
        // and the focus goes to the name.
        QTest::newRow("code in the catalogue, not in the stock")
            << u"enter C1"_s << QStringList{u"C1"_s, {}, {}, {}, {}, u"7"_s, u"1"_s, {}}
            << QStringList{u"库存不存在该商品！"_s} << u"Edit2"_s << 0;
        QTest::newRow("the picker replaces what is there")
            << u"picker"_s << QStringList{u"P1"_s, u"选甲"_s, u"红"_s, u"双"_s, u"1"_s, u"25"_s, u"1"_s, {}}
            << none << u"Edit4"_s << 0;
        QTest::newRow("a typed total leaves the discount")
            << u"total 30"_s << QStringList{u"S1"_s, u"库存甲"_s, u"大"_s, u"件"_s, u"3"_s, u"12"_s, u"1"_s, u"30"_s}
            << none << u"SpeedButton12"_s << 1;
    }

    void tradeEditorRules()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        QFETCH(int, lines);
        TestAppDir dir;
        ScriptedMsg msg;
        dir.db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 规格, 单位, 库存) VALUES ('S1', '库存甲', '大', '件', 5)"_s);
        // S1 is in both tables with different name, spec and unit, so the expected 库存甲, 大 and 件
        // can only have come from the stock row.
        dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 规格, 单位, 零售价) VALUES ('C1', '目录乙', '中', '个', ?), "
                      "('S1', '目录甲', '小', '只', ?)"_s,
                      {Money::fromUnits(50).toDb(), Money::fromUnits(60).toDb()});
        GoodsLineEditorWidget w;
        w.setRules(GoodsLineEditorWidget::Rules::TradeEditor);
        w.pickGoods = [](QWidget*, CatalogueGoods* g) {
            *g = CatalogueGoods{u"P1"_s, u"选甲"_s, u"红"_s, u"双"_s, {}, Money::fromUnits(25), {}, {}, {}, 0};
            return true;
        };
        w.show();
        QCOMPARE(Child<QToolButton>(&w, "SpeedButton9")->toolTip(), u"点击选择商品"_s);

        // A new line starts with discount 1; modifying and deleting stay possible meanwhile.
        click(w, "SpeedButton12");
        QCOMPARE(lineTexts(w), (QStringList{{}, {}, {}, {}, {}, {}, u"1"_s, {}}));
        QVERIFY(Child<QPushButton>(&w, "SpeedButton11")->isEnabled());
        QVERIFY(Child<QPushButton>(&w, "SpeedButton10")->isEnabled());
        // Name, spec and price are filled in first so that each action shows what it overwrites
        // and what it leaves: the picker replaces all three, while Enter on a code keeps the
        // price.
        edit(w, "Edit2")->setText(u"手写"_s);
        edit(w, "Edit19")->setText(u"旧"_s);
        edit(w, "Edit4")->setText(u"7"_s);

        if (action.startsWith(u"enter "_s)) {
            edit(w, "Edit1")->setText(action.mid(6)); // typing looks nothing up
            QCOMPARE(edit(w, "Edit2")->text(), u"手写"_s);
            // Emptied for C1, where the failed lookup writes nothing: the row expects both edits
            // to be empty afterwards.
            edit(w, "Edit2")->clear();
            edit(w, "Edit19")->clear();
            enter(w, "Edit1");
        } else if (action == u"picker"_s) {
            QTest::keyClick(edit(w, "Edit1"), Qt::Key_C, Qt::ControlModifier);
        } else {
            // Name and spec still hold 手写 and 旧 here, so the expected 库存甲 and 大 show that a
            // successful lookup overwrites filled edits too.
            edit(w, "Edit1")->setText(u"S1"_s);
            enter(w, "Edit1");
            edit(w, "Edit5")->setText(u"3"_s);
            edit(w, "Edit4")->setText(u"12"_s);
            edit(w, "Edit17")->setText(u"30"_s);
            enter(w, "Edit17");
            focus = QString(); // the line is saved; where the focus goes is the grid's business
        }
        QCOMPARE(lineTexts(w), texts);
        QCOMPARE(msg.infoTexts(), messages);
        // QWidget::focusWidget() names the child that last took the focus inside this widget, so
        // the check does not depend on the test window being the active one.
        if (!focus.isEmpty())
            QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
        QCOMPARE(w.model()->rowCount(), lines);
        if (lines) {
            const GoodsLine& l = w.model()->line(0);
            // The discount stays 1 although 3 × 12 is 36 and the total 30. Under the default rules
            // the same figures store 0.8333, so under these rules quantity × price × discount need
            // not equal the stored total.
            QCOMPARE(l.discount, Money::fromUnits(1));
            QCOMPARE(l.total, Money::fromUnits(30));
        }
    }

    // The trade editor computes the total when a number edit is left, never while typing.
    void tradeEditorTotalWhenLeft()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        GoodsLineEditorWidget w;
        w.setRules(GoodsLineEditorWidget::Rules::TradeEditor);
        click(w, "SpeedButton12");
        QTest::keyClicks(edit(w, "Edit5"), u"2"_s);
        // Keys sent this way move no focus, so going on from quantity to price does not count as
        // leaving the quantity, and the total must still be empty.
        QTest::keyClicks(edit(w, "Edit4"), u"10.5"_s);
        QCOMPARE(edit(w, "Edit17")->text(), QString());
        leave(edit(w, "Edit4"));
        // 2 × 10.5 = 21, with the discount 1 that a new line starts with under these rules.
        QCOMPARE(edit(w, "Edit17")->text(), u"21"_s);
        QCOMPARE(msg.shown().size(), 0);
    }

    // Leaving quantity, price or discount runs the total's own checks, in its order, with its messages
    // and focus; a failed check leaves the total as it was.
    void leavingANumberEditChecksTheTotal_data()
    {
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QStringList>("numbers"); // quantity, price, discount
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("total");
        // Every row is added once for each of the two rule sets, with the set's name in the row
        // name to tell them apart. The rule set travels as an int and is cast back in the test.
        for (const auto& [rules, name] : {std::pair{GoodsLineEditorWidget::Rules::TradeEditor, "trade editor"},
                                          std::pair{GoodsLineEditorWidget::Rules::Exchange, "exchange"}}) {
            const int r = int(rules);
            // 2 × 10.5 × 0.9 = 18.9.
            QTest::addRow("%s: good figures", name) << r << u"Edit16"_s << QStringList{u"2"_s, u"10.5"_s, u"0.9"_s}
                                                    << QString() << QString() << u"18.9"_s;
            QTest::addRow("%s: empty discount counts 1", name)
                << r << u"Edit4"_s << QStringList{u"2"_s, u"10.5"_s, {}} << QString() << QString() << u"21"_s;
            // The total 9 in the failing rows is the value the test puts in beforehand, so it
            // shows that a refused computation neither clears nor changes the edit.
            QTest::addRow("%s: quantity left half typed", name) << r << u"Edit5"_s << QStringList{u"-"_s, u"3"_s, u"1"_s}
                                                                << u"数量应该为整数！"_s << u"Edit5"_s << u"9"_s;
            QTest::addRow("%s: price left half typed", name) << r << u"Edit4"_s << QStringList{u"2"_s, u"."_s, u"1"_s}
                                                             << u"成交单价应该为数字！"_s << u"Edit4"_s << u"9"_s;
            QTest::addRow("%s: discount left half typed", name) << r << u"Edit16"_s << QStringList{u"2"_s, u"3"_s, u"-"_s}
                                                                << u"折扣应该为数字！"_s << u"Edit16"_s << u"9"_s;
            // The quantity is checked first, whichever edit is left.
            QTest::addRow("%s: price left, quantity bad", name) << r << u"Edit4"_s << QStringList{u"1.5"_s, u"3"_s, u"1"_s}
                                                                << u"数量应该为整数！"_s << u"Edit5"_s << u"9"_s;
        }
    }

    void leavingANumberEditChecksTheTotal()
    {
        QFETCH(int, rules);
        QFETCH(QString, left);
        QFETCH(QStringList, numbers);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, total);
        TestAppDir dir;
        ScriptedMsg msg;
        GoodsLineEditorWidget w;
        w.setRules(GoodsLineEditorWidget::Rules(rules));
        w.show();
        click(w, "SpeedButton12");
        edit(w, "Edit17")->setText(u"9"_s);
        // setText bypasses the filtering of typed keys, which is how "1.5" gets into the quantity
        // although typing it would give 15.
        edit(w, "Edit5")->setText(numbers[0]);
        edit(w, "Edit4")->setText(numbers[1]);
        edit(w, "Edit16")->setText(numbers[2]);
        // Where a validator does not accept the text, QLineEdit may hold back editingFinished, as
        // for a lone "-". The check therefore has to follow the loss of focus itself, or the
        // half-typed rows would pass in silence.
        leave(edit(w, qPrintable(left)));
        QCOMPARE(msg.infoTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!focus.isEmpty())
            QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
        QCOMPARE(edit(w, "Edit17")->text(), total);
        // Leaving an edit neither saves nor abandons the new line, whether the check passed or
        // failed.
        QCOMPARE(w.mode(), GoodsLineEditorWidget::Mode::Adding);
    }

    // 删除 works in every state of the trade editor and the exchange: deleting the line being modified
    // ends the modification; a line being added stays as typed.
    void deleteInEveryState_data()
    {
        QTest::addColumn<int>("rules");
        QTest::addColumn<QString>("state");
        // When B is deleted its neighbour A becomes current and fills the edits, except while
        // adding, where the typed C stays in them.
        QTest::addColumn<QStringList>("shown");  // code, name, quantity of the edits afterwards
        QTest::addColumn<QString>("remaining"); // the lines' codes
        QTest::addColumn<int>("mode");
        for (const auto& [rules, name] : {std::pair{GoodsLineEditorWidget::Rules::TradeEditor, "trade editor"},
                                          std::pair{GoodsLineEditorWidget::Rules::Exchange, "exchange"}}) {
            QTest::addRow("%s: read-only", name) << int(rules) << u"read-only"_s
                                                 << QStringList{u"A"_s, u"甲"_s, u"1"_s} << u"A"_s
                                                 << int(GoodsLineEditorWidget::Mode::ReadOnly);
            QTest::addRow("%s: modifying", name) << int(rules) << u"modifying"_s
                                                 << QStringList{u"A"_s, u"甲"_s, u"1"_s} << u"A"_s
                                                 << int(GoodsLineEditorWidget::Mode::ReadOnly);
            // C exists only in the edits, so the deletion takes the current saved line B and
            // leaves A as the one line in the model.
            QTest::addRow("%s: adding", name) << int(rules) << u"adding"_s << QStringList{u"C"_s, u"丙"_s, u"3"_s}
                                              << u"A"_s << int(GoodsLineEditorWidget::Mode::Adding);
        }
    }

    void deleteInEveryState()
    {
        QFETCH(int, rules);
        QFETCH(QString, state);
        QFETCH(QStringList, shown);
        QFETCH(QString, remaining);
        QFETCH(int, mode);
        TestAppDir dir;
        ScriptedMsg msg;
        GoodsLineEditorWidget w;
        w.setRules(GoodsLineEditorWidget::Rules(rules));
        typeLine(w, u"A"_s, u"甲"_s, u"1"_s, u"1"_s);
        typeLine(w, u"B"_s, u"乙"_s, u"2"_s, u"1"_s);
        QCOMPARE(w.model()->line(1).code, u"B"_s); // the current line
        if (state == u"modifying"_s) {
            click(w, "SpeedButton11");
            // This unsaved quantity must vanish with the line: the edits have to show A's quantity
            // 1 afterwards, not 5.
            edit(w, "Edit5")->setText(u"5"_s);
        } else if (state == u"adding"_s) {
            click(w, "SpeedButton12");
            edit(w, "Edit1")->setText(u"C"_s);
            edit(w, "Edit2")->setText(u"丙"_s);
            edit(w, "Edit5")->setText(u"3"_s);
        }
        QVERIFY(Child<QPushButton>(&w, "SpeedButton10")->isEnabled());
        msg.answer(true);
        click(w, "SpeedButton10");
        QCOMPARE(msg.texts().last(), u"确定删除吗？"_s);
        QStringList codes;
        for (const GoodsLine& l : w.model()->lines())
            codes << l.code;
        QCOMPARE(codes.join(u','), remaining);
        QCOMPARE(int(w.mode()), mode);
        QCOMPARE((QStringList{edit(w, "Edit1")->text(), edit(w, "Edit2")->text(), edit(w, "Edit5")->text()}), shown);
        // Also after a modification cut short by the deletion, the button must offer to modify
        // again, or its next click would be read against a line that is gone.
        QCOMPARE(Child<QPushButton>(&w, "SpeedButton11")->text(), u"修改[&M]"_s);
    }
};

// The moc include that follows has to stay below the class: the class is defined in a .cpp, and
// the generated code needs its full definition.
QUORVEL_TEST(goodslines, TestGoodsLines)
#include "tst_goodslines.moc"
