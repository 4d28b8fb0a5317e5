// Enter in the function windows and their dialogs, opened as the operator opens them (the main
// window's menu, a window's own button, the dialog runner): no window has a default button; Enter in a
// field saves nothing and empties nothing; where a window gives Enter a meaning (moving on, then the
// button it moved to) it does exactly that; and a question that destroys data has Cancel (or No) as its
// default answer, so that an Enter typed on does not confirm it.

#include "MainWindowDriver.h"
#include "EnterKeys.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "app/ProgramUi.h"
#include "app/TForm_main.h"
#include "common/DialogWidget.h"
#include "customers/TForm_score.h"
#include "reports/TForm_selfield.h"
#include "sales/TForm_selDate.h"
#include "stock/TForm_PDInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime FixedNow(QDate(2026, 3, 17), QTime(10, 0, 0));

// Whether the focus is on the named widget or inside it (an editable box's own line edit).
bool focusIn(QWidget* window, const char* name)
{
    QWidget* target = Child<QWidget>(window, name);
    QWidget* focus = QApplication::focusWidget();
    return focus && target && (focus == target || target->isAncestorOf(focus));
}

int count(const QString& table, Db& db = MainDb())
{
    return db.scalar(u"SELECT count(*) FROM %1"_s.arg(table)).toInt();
}

// Opens a function window through the main window; the test goes on with the window on screen.
QWidget* openWindow(const QString& item)
{
    OpenFunction(item);
    QWidget* w = Form_main->currentChild();
    if (!w) {
        QTest::qFail(qPrintable(u"not opened: "_s + item), __FILE__, __LINE__);
        return nullptr;
    }
    QApplication::setActiveWindow(w->window());
    return w;
}

// The walk drives the next dialog while it is open, once it is active.
void onModal(std::function<void(QWidget*)> walk)
{
    OnNextModal([walk](QWidget* w) {
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(DefaultButtons(w), QStringList());
        walk(w);
    });
}

// Runs a dialog the way its openers run it.
void runModal(QDialog& dialog, std::function<void(QWidget*)> walk)
{
    onModal(std::move(walk));
    ExecDialog(dialog);
}

struct EnterCase {
    const char* name;
    std::function<void(ScriptedMsg&)> run;
};

const QList<EnterCase>& EnterCases()
{
    static const QList<EnterCase> cases{
        {"收支项目目录: Enter moves from the name to the direction to 保存, the next Enter saves",
         [](ScriptedMsg& msg) {
             QWidget* w = openWindow(u"收支项目目录"_s);
             QVERIFY(w);
             QCOMPARE(DefaultButtons(w), QStringList());
             const int before = count(u"收支项目"_s);
             Child<QPushButton>(w, "BitBtn1")->click();
             Child<QLineEdit>(w, "DBEdit1")->setText(u"运费"_s);
             PressEnter(w, "DBEdit1");
             QVERIFY(focusIn(w, "suiDBComboBox1"));
             Child<QComboBox>(w, "suiDBComboBox1")->setCurrentText(u"支"_s);
             PressEnter(w);
             QVERIFY(focusIn(w, "BitBtn1"));
             QCOMPARE(count(u"收支项目"_s), before);
             PressEnter(w);
             QCOMPARE(msg.texts().join(u'|'), QString());
             QCOMPARE(count(u"收支项目"_s), before + 1);
         }},
        {"收款方式目录: Enter in the name moves to 保存, the next Enter saves",
         [](ScriptedMsg& msg) {
             QWidget* w = openWindow(u"收款方式目录"_s);
             QVERIFY(w);
             QCOMPARE(DefaultButtons(w), QStringList());
             const int before = count(u"汇款方式"_s);
             Child<QPushButton>(w, "BitBtn2")->click();
             Child<QLineEdit>(w, "DBEdit1")->setText(u"邮局汇款"_s);
             PressEnter(w, "DBEdit1");
             QVERIFY(focusIn(w, "BitBtn2"));
             QCOMPARE(count(u"汇款方式"_s), before);
             PressEnter(w);
             QCOMPARE(msg.texts(), QStringList());
             QCOMPARE(count(u"汇款方式"_s), before + 1);
         }},
        {"积分兑现: Enter moves from the points to the note to 积分兑现, only the next Enter redeems",
         [](ScriptedMsg& msg) {
             TForm_score score(Form_main);
             score.NetName = u"小王"_s;
             score.Points = 100;
             runModal(score, [&msg](QWidget* w) {
                 Child<QLineEdit>(w, "Edit2")->setText(u"30"_s);
                 PressEnter(w, "Edit2");
                 QVERIFY(focusIn(w, "Edit3"));
                 Child<QLineEdit>(w, "Edit3")->setText(u"礼品"_s);
                 PressEnter(w);
                 QVERIFY(focusIn(w, "BitBtn1"));
                 QCOMPARE(msg.texts(), QStringList());
                 QCOMPARE(MainDb().scalar(u"SELECT 积分 FROM 客户 WHERE 网名 = '小王'"_s).toInt(), 100);
                 msg.answer(true); // 兑现积分将会将该客户的当前积分中扣除，确定吗？
                 PressEnter(w);
                 QCOMPARE(msg.shown().size(), 1);
                 QCOMPARE(MainDb().scalar(u"SELECT 积分 FROM 客户 WHERE 网名 = '小王'"_s).toInt(), 70);
             });
         }},
        {"盘点确认: Enter in the operator or the note confirms nothing, Enter on 确认 does",
         [](ScriptedMsg&) {
             TForm_PDInfo info(Form_main);
             runModal(info, [&info](QWidget* w) {
                 PressEnter(w, "Edit1");
                 QVERIFY(w->isVisible());
                 PressEnter(w, "Edit2");
                 QVERIFY(focusIn(w, "suiButton1"));
                 QVERIFY(w->isVisible());
                 QVERIFY(!info.Confirmed);
                 PressEnter(w);
                 QVERIFY(info.Confirmed);
             });
         }},
        {"输出字段: Enter on a ticked box chooses nothing",
         [](ScriptedMsg&) {
             TForm_selfield fields(Form_main);
             runModal(fields, [](QWidget* w) {
                 auto* box = w->findChild<QCheckBox*>();
                 QVERIFY(box);
                 box->setChecked(true);
                 PressEnter(w, qPrintable(box->objectName()));
                 QVERIFY(w->isVisible());
             });
             QCOMPARE(fields.FieldMask1 | fields.FieldMask2, 0);
         }},
        {"日期选择: Enter in the picker takes the day, as 确定 does",
         [](ScriptedMsg&) {
             onModal([](QWidget* w) { PressEnter(w, "DateTimePicker1"); });
             QCOMPARE(PickLedgerDate(Form_main), u"2026-03-17"_s);
         }},
    };
    return cases;
}

// A button whose question destroys data; the question is answered as Enter would answer it: with its
// default. Nothing may change.
struct QuestionCase {
    const char* name;
    QString function;
    const char* button;
    QString kind;        // "okcancel" or "yesno": the buttons stay those of the system
    QString unchanged;   // SQL whose value the declined question keeps
    bool ref = false;    // in the reference file
};

const QList<QuestionCase>& QuestionCases()
{
    static const QList<QuestionCase> cases{
        {"联系客户: 交易取消", u"二.联系客户"_s, "SpeedButton5", u"yesno"_s,
         u"SELECT 交易状态 FROM 交易 WHERE 交易编号 = 'T100'"_s},
        {"收支项目目录: 删除", u"收支项目目录"_s, "BitBtn3", u"okcancel"_s, u"SELECT count(*) FROM 收支项目"_s},
        {"收款方式目录: 删除", u"收款方式目录"_s, "BitBtn4", u"okcancel"_s, u"SELECT count(*) FROM 汇款方式"_s},
        {"历史邮件: 清空", u"历史邮件"_s, "SpeedButton2", u"okcancel"_s, u"SELECT count(*) FROM 历史邮件"_s},
        {"库存盘点: 初始化", u"库存盘点"_s, "BitBtn2", u"okcancel"_s,
         u"SELECT 盘点库存 FROM 库存 WHERE 商品编号 = 'G1'"_s},
        {"快递单模板: 删除", u"快递单模板"_s, "suiButton3", u"okcancel"_s, u"SELECT count(*) FROM 快递单"_s, true},
    };
    return cases;
}

} // namespace

class TestEnterKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;

    // A logged-in main window, on screen and active, over a shop with a customer and its open trade,
    // an income item, a payment method, a mail sent and a goods item being counted.
    void startShop()
    {
        Db& db = dir->db();
        CreateSuperUser(db, u"admin"_s, u"pw"_s);
        ShopFixture::InsertRow(db, u"客户"_s, {{u"网名"_s, u"小王"_s}, {u"姓名"_s, u"王五"_s}, {u"积分"_s, 100}});
        ShopFixture::InsertRow(db, u"交易"_s, {{u"交易编号"_s, u"T100"_s}, {u"客户编码"_s, u"小王"_s},
                                               {u"客户姓名"_s, u"王五"_s}, {u"交易状态"_s, u"联系客户"_s},
                                               {u"网上成交时间"_s, u"2026-03-16"_s}});
        ShopFixture::InsertRow(db, u"收支项目"_s, {{u"项目"_s, u"房租"_s}, {u"类型"_s, u"支"_s}});
        ShopFixture::InsertRow(db, u"汇款方式"_s, {{u"汇款方式"_s, u"现金"_s}});
        ShopFixture::InsertRow(db, u"历史邮件"_s, {{u"目的地址"_s, u"wang@example.cn"_s}, {u"主题"_s, u"发货"_s}});
        ShopFixture::InsertRow(db, u"库存"_s, {{u"商品编号"_s, u"G1"_s}, {u"库存"_s, 3}, {u"盘点库存"_s, u"2"_s}});
        StartLoggedIn(u"admin"_s, u"pw"_s);
        msg->clear();
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(FixedNow);
        CreatePermanentWindows();
        startShop();
    }

    void cleanup()
    {
        DeletePermanentWindows();
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        clock.reset();
        msg.reset();
        dir.reset();
    }

    void enter_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < EnterCases().size(); ++i)
            QTest::newRow(EnterCases()[i].name) << i;
    }

    void enter()
    {
        QFETCH(int, index);
        EnterCases()[index].run(*msg);
    }

    void destructiveQuestionDefaultsToNo_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < QuestionCases().size(); ++i)
            QTest::newRow(QuestionCases()[i].name) << i;
    }

    void destructiveQuestionDefaultsToNo()
    {
        QFETCH(int, index);
        const QuestionCase& c = QuestionCases()[index];
        QWidget* w = openWindow(c.function);
        QVERIFY(w);
        Db& db = c.ref ? TemplatesDb() : MainDb();
        const QVariant before = db.scalar(c.unchanged);
        msg->answer(false);
        Child<QAbstractButton>(w, c.button)->click();
        QCOMPARE(msg->shown().value(0).kind, c.kind);
        QVERIFY2(msg->shown().value(0).noByDefault, qPrintable(msg->shown().value(0).text));
        QCOMPARE(db.scalar(c.unchanged), before);
    }
};

QUORVEL_TEST(enterkeys, TestEnterKeys)
#include "tst_enterkeys.moc"
