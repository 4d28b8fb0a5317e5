// The registration window: member pricing, the questions before registering, discard and showing
// again, and the analysis of a pasted mail.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "trade/GoodsLineEditorWidget.h"
#include "trade/TForm_reg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {
QLineEdit* edit(QWidget* w, const char* name) { return Child<QLineEdit>(w, name); }

// Enters one goods line as an operator would. SpeedButton12 opens a new line, code and quantity
// are set, and Return in Edit17 stores it. Call it while the line editor is idle: when a line is
// already being added, the same button saves that line instead of opening a new one, as the end of
// analysedOrder relies on.
void addLine(TForm_reg& w, const QString& code, const QString& qty)
{
    Child<QPushButton>(&w, "SpeedButton12")->click();
    edit(&w, "Edit1")->setText(code);
    edit(&w, "Edit5")->setText(qty);
    QTest::keyClick(edit(&w, "Edit17"), Qt::Key_Return);
}
} // namespace

// Each test runs against a fresh application directory and database, scripted message boxes and a
// fixed clock, built in init and dropped in cleanup. The tests create their own window, so it is
// destroyed before cleanup takes the database away. Because boxes are answered from a script, a
// test queues its answers before the click that raises the questions.
class TestRegWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        // The trade numbers that the tests expect contain this date: 2005-03-17 gives JY-050317-1
        // for the first trade.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        SetCurrentSession({.rights = AllRights});
        Db& db = dir->db();
        db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 零售价, 会员价) VALUES ('G1', '围巾', ?, ?)"_s,
                {Money::fromUnits(100).toDb(), Money::fromUnits(80).toDb()});
        // The two levels price differently. 金卡 multiplies the retail price by 0.85, while 银卡 takes
        // the catalogue's member price, so G1 costs 85 for one and 80 for the other.
        db.exec(u"INSERT INTO 会员等级目录 (会员等级, 优惠措施, 折扣) VALUES ('金卡', '折扣', ?), ('银卡', '会员价', ?)"_s,
                {Money::parse(u"0.85")->toDb(), Money::fromUnits(1).toDb()});
        // The customer old has a level and a clean record, bad is blacklisted and has no level.
        // Their count of two is the base for the customer check in questionsBeforeRegistering.
        db.exec(u"INSERT INTO 客户 (网名, 姓名, 会员等级, 黑名单) VALUES ('old', '老王', '银卡', 0), ('bad', '坏人', '', 1)"_s);
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        // Taken down in the reverse order of init, so the directory with the database goes last.
        clock.reset();
        msg.reset();
        dir.reset();
    }

    // The price follows the level in force when a line is added. With 金卡 two pieces at 100 and a
    // discount of 0.85 make 170; the discount is kept beside the unchanged price. Once the known
    // buyer brings 银卡, the next line has 80 as its price.
    void memberPricing()
    {
        TForm_reg w;
        w.show();
        QCOMPARE(edit(&w, "Edit21")->text(), u"JY-050317-1"_s);
        Child<QComboBox>(&w, "ComboBox4")->setCurrentText(u"金卡"_s);
        QCOMPARE(Child<QLabel>(&w, "Label13")->text(), u"当前交易执行价格：0.85折"_s);
        addLine(w, u"G1"_s, u"2"_s);
        const trade::GoodsLine& l = w.lineEditor()->model()->line(0);
        QCOMPARE(l.price.toString(), u"100"_s);
        QCOMPARE(l.discount.toString(), u"0.85"_s);
        QCOMPARE(l.total.toString(), u"170"_s);

        // A known buyer brings the level with him.
        edit(&w, "Edit6")->setText(u"old"_s);
        // Return in the net name field starts the customer lookup, which fills in the name and
        // switches the pricing level.
        QTest::keyClick(edit(&w, "Edit6"), Qt::Key_Return);
        QCOMPARE(edit(&w, "Edit7")->text(), u"老王"_s);
        QCOMPARE(Child<QLabel>(&w, "Label13")->text(), u"当前交易执行价格：会员价"_s);
        addLine(w, u"G1"_s, u"1"_s);
        QCOMPARE(w.lineEditor()->model()->line(1).price.toString(), u"80"_s);
    }

    // The answers are listed in the order in which the questions come. The blacklisted buyer is
    // asked twice, so a yes followed by a no still stops the registration; a new buyer is asked
    // nothing.
    void questionsBeforeRegistering_data()
    {
        QTest::addColumn<QString>("netName");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("lastInfo");
        QTest::newRow("same customer: yes") << u"old"_s << QList<bool>{true} << true << u"登记完成！"_s;
        QTest::newRow("same customer: no") << u"old"_s << QList<bool>{false} << false << u"网名不能重复，请重新输入！"_s;
        QTest::newRow("blacklisted: yes, yes") << u"bad"_s << QList<bool>{true, true} << true << u"登记完成！"_s;
        QTest::newRow("blacklisted: yes, no") << u"bad"_s << QList<bool>{true, false} << false << QString();
        QTest::newRow("new customer") << u"new"_s << QList<bool>{} << true << u"登记完成！"_s;
    }

    void questionsBeforeRegistering()
    {
        QFETCH(QString, netName);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, registered);
        QFETCH(QString, lastInfo);
        TForm_reg w;
        w.show();
        edit(&w, "Edit6")->setText(netName);
        addLine(w, u"G1"_s, u"1"_s);
        // Queued before the click, because the click runs the whole chain of questions before it
        // returns.
        for (bool a : answers)
            msg->answer(a);
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(dir->db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), registered ? 1 : 0);
        // When no information box was shown the index is -1, and value() then gives an empty
        // string instead of failing. That is what the row "blacklisted: yes, no" expects.
        QCOMPARE(msg->infoTexts().value(msg->infoTexts().size() - 1), lastInfo);
        // Only the buyer who was not yet in the directory adds a row: the two from init become
        // three. Registering an existing customer must not create a second one.
        QCOMPARE(dir->db().scalar(u"SELECT count(*) FROM 客户"_s).toInt(), netName == u"new"_s ? 3 : 2);
        // After registering the window is empty, with the next number; otherwise everything stays.
        QCOMPARE(w.lineEditor()->model()->rowCount(), registered ? 0 : 1);
        QCOMPARE(edit(&w, "Edit21")->text(), registered ? u"JY-050317-2"_s : u"JY-050317-1"_s);
    }

    // Three refused clicks show the order of the checks. At the first one postage, goods and net
    // name are all wrong, yet only the postage is reported; each correction then uncovers the next
    // message.
    void refusalsNameTheirField()
    {
        TForm_reg w;
        w.show();
        // setText bypasses the filtering of typed keys, which would drop the letters (see
        // editsNamedAndTitlesWhole), so the check made at registration is reached.
        edit(&w, "Edit18")->setText(u"abc"_s);
        Child<QPushButton>(&w, "BitBtn1")->click();
        edit(&w, "Edit18")->setText(u"0"_s);
        Child<QPushButton>(&w, "BitBtn1")->click();
        addLine(w, u"G1"_s, u"1"_s);
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg->infoTexts(), (QStringList{u"应收邮资应该为数字！"_s, u"商品信息列表不能为空，操作失败！"_s,
                                                u"客户网名/编号不能为空，请重新输入！"_s}));
        QCOMPARE(dir->db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), 0);
    }

    // Two ways to lose an entry: the discard button empties the window at once, and closing asks
    // first. After an agreed close the entry is still in the hidden window and is cleared when the
    // window is shown again.
    void discardAndShowAgain()
    {
        TForm_reg w;
        w.show();
        edit(&w, "Edit6")->setText(u"someone"_s);
        addLine(w, u"G1"_s, u"1"_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(edit(&w, "Edit6")->text(), QString());
        QCOMPARE(edit(&w, "Edit18")->text(), u"0"_s);
        QCOMPARE(w.lineEditor()->model()->rowCount(), 0);

        addLine(w, u"G1"_s, u"1"_s);
        msg->answer(false);
        w.close(); // Cancel keeps it open
        QVERIFY(w.isVisible());
        msg->answer(true);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.lineEditor()->model()->rowCount(), 1); // nothing cleared while hidden
        w.show();
        QCOMPARE(w.lineEditor()->model()->rowCount(), 0);
    }

    // The analysed goods always reach the line editor, whatever state it was in.
    void analysedOrder_data()
    {
        QTest::addColumn<QString>("before");    // the line editor's state when 分析>> is pressed
        QTest::addColumn<QStringList>("stored"); // quantities of the lines in the grid afterwards
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("read-only") << u"read-only"_s << QStringList{} << QStringList{};
        QTest::newRow("a line being added that passes is saved first")
            << u"adding G1 x 3"_s << QStringList{u"3"_s} << QStringList{};
        // NOPE is not in the catalogue, so no goods name is filled in and saving the open line
        // fails with the message about the name.
        QTest::newRow("a line being added that fails stays and takes the values")
            << u"adding a line without name"_s << QStringList{} << QStringList{u"商品名称不能为空!"_s};
        // The quantity 9 typed during the modification is dropped, and the stored line keeps its
        // 1.
        QTest::newRow("a line being modified keeps what was stored")
            << u"modifying"_s << QStringList{u"1"_s} << QStringList{};
    }

    // Brings the line editor into the state named by the row, then analyses the same mail each
    // time. In each case the analysed goods must end up in the open line, in adding mode, with the
    // grid holding just the quantities listed in stored.
    void analysedOrder()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, messages);
        TForm_reg w;
        w.show();
        auto* lines = w.lineEditor();
        if (before == u"adding G1 x 3"_s) {
            Child<QPushButton>(&w, "SpeedButton12")->click();
            edit(&w, "Edit1")->setText(u"G1"_s);
            edit(&w, "Edit5")->setText(u"3"_s);
        } else if (before == u"adding a line without name"_s) {
            Child<QPushButton>(&w, "SpeedButton12")->click();
            edit(&w, "Edit1")->setText(u"NOPE"_s);
            edit(&w, "Edit5")->setText(u"3"_s);
        } else if (before == u"modifying"_s) {
            addLine(w, u"G1"_s, u"1"_s);
            Child<QPushButton>(&w, "SpeedButton11")->click();
            edit(&w, "Edit5")->setText(u"9"_s);
        }
        const QString mail = u"恭喜您在淘宝网成功出售了宝贝！\r\n买家用户名：小雨点\r\n姓名：李小雨\r\n"
                             "宝贝名称：围巾\r\n价格：100.00元\r\n数量：2\r\n"_s;
        Child<QPlainTextEdit>(&w, "RichEdit1")->setPlainText(mail);
        Child<QToolButton>(&w, "SpeedButton2")->click();
        QCOMPARE(msg->infoTexts(), messages);
        QCOMPARE(edit(&w, "Edit6")->text(), u"小雨点"_s);
        QCOMPARE(Child<QComboBox>(&w, "ComboBox1")->currentText(), u"淘宝"_s);
        QCOMPARE(edit(&w, "Edit2")->text(), u"围巾"_s);
        QCOMPARE(edit(&w, "Edit1")->text(), u"G1"_s); // the catalogue knows the name
        QCOMPARE(edit(&w, "Edit4")->text(), u"100.00"_s);
        QCOMPARE(edit(&w, "Edit5")->text(), u"2"_s);
        // The total is worked out from the mail's values: 100.00 times 2 gives 200.
        QCOMPARE(edit(&w, "Edit17")->text(), u"200"_s);
        QCOMPARE(lines->mode(), trade::GoodsLineEditorWidget::Mode::Adding);
        QStringList quantities;
        for (const trade::GoodsLine& l : lines->model()->lines())
            quantities << QString::number(l.quantity);
        QCOMPARE(quantities, stored);
        // The analysed line can be saved as it stands.
        Child<QPushButton>(&w, "SpeedButton12")->click();
        // The analysed line itself was not in the grid until this click, hence one row more than
        // before.
        QCOMPARE(lines->model()->rowCount(), stored.size() + 1);
        QCOMPARE(lines->model()->lines().last().total, Money::fromUnits(200));
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/registration.png"_s);
    }

    // Borderless and placed by itself in the middle of the screen; Esc and Ctrl+W ask the close
    // question as a close request does.
    void placedInTheMiddleAndClosedByKeyboard()
    {
        TForm_reg w;
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        // Resized before it is shown, so that the window centres itself by its final size.
        w.resize(600, 400);
        w.show();
        const QRect area = w.screen()->availableGeometry();
        // One pixel of difference is allowed, because the centre of a rectangle with an even width
        // or height is rounded to a whole pixel.
        QVERIFY2(qAbs(w.frameGeometry().center().x() - area.center().x()) <= 1
                     && qAbs(w.frameGeometry().center().y() - area.center().y()) <= 1,
                 qPrintable(u"%1,%2 %3x%4"_s.arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
        w.activateWindow();
        // Qt delivers shortcuts in the active window, so the key presses below have to wait for
        // the activation.
        QVERIFY(QTest::qWaitForWindowActive(&w));

        msg->answer(false);
        // The keys are sent to an edit and not to the window, since the focus normally stands in a
        // field when the operator presses them.
        QTest::keyClick(edit(&w, "Edit7"), Qt::Key_Escape);
        QCOMPARE(msg->shown().last().text, u"确定退出吗？"_s);
        QCOMPARE(msg->shown().last().caption, u"请确认"_s);
        QVERIFY(w.isVisible());
        msg->answer(true);
        QTest::keyClick(edit(&w, "Edit1"), Qt::Key_W, Qt::ControlModifier);
        // One question for Esc and one for Ctrl+W; neither key may ask twice.
        QCOMPARE(msg->shown().size(), 2);
        QVERIFY(!w.isVisible());
    }

    // Every edit is found by its caption, and every column of the lines shows its whole title.
    void editsNamedAndTitlesWhole()
    {
        TForm_reg w;
        w.show();
        QCOMPARE(UnnamedEdits(&w), QStringList());
        QCOMPARE(ClippedTitles(Child<QTableView>(&w, "DBGrid1")), QStringList());
        auto* postage = edit(&w, "Edit18");
        postage->clear();
        // Real key presses, so that the field's filter applies: the letter is dropped and 12
        // remains.
        QTest::keyClicks(postage, u"1a2"_s);
        QCOMPARE(postage->text(), u"12"_s);
    }
};

QUORVEL_TEST(regwindow, TestRegWindow)
#include "tst_regwindow.moc"
