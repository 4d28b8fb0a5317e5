// Enter in the administration windows, one rule for all: where a window gives Enter a meaning (moving
// on, then pressing the button it moved to) it does exactly that; elsewhere Enter presses no button, so
// nothing is saved or emptied by an Enter typed to move on; no window has a default button; and a
// question that destroys data has Cancel as its default answer.

#include "EnterKeys.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "admin/TForm_Code.h"
#include "admin/TForm_ShopList.h"
#include "admin/TForm_database.h"
#include "admin/TForm_firstrun.h"
#include "admin/TForm_init.h"
#include "admin/TForm_memolist.h"
#include "admin/TForm_netset.h"
#include "admin/TForm_storeroomList.h"
#include "common/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives an empty string when no widget has the focus, so a comparison with an expected field name
// fails instead of reading through a null pointer.
QString focused()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// The walks depend on this wait: QApplication::focusWidget() reports a widget only while its
// window is active, so without it focused() could be empty although the right field was chosen.
void showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// A table name cannot be bound as an SQL parameter, so it is pasted into the statement; pass only
// fixed names, as the cases here do. A result that is not a number counts as 0.
int count(ShopFixture& shop, const QString& table)
{
    return shop.db().scalar(u"SELECT count(*) FROM %1"_s.arg(table)).toInt();
}

// One window and its walk. The window is held as a factory, not as an object, because it may only
// be made inside enter(), once the session, the database and the scripted messages for that row
// exist.
struct Case {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> open;
    // Drives the shown window with Enter and checks what happened.
    std::function<void(QWidget*, ShopFixture&, ScriptedMsg&)> walk;
};

// Built on the first call and then kept, so enter_data() and enter() see the same list and an
// index handed from one to the other still means the same case. A case added here becomes a test
// row by itself.
const QList<Case>& Cases()
{
    static const QList<Case> cases{
        {"数据初始化: Enter in 主页 and on a ticked box, twice each, asks nothing and empties nothing",
         [] { return std::make_unique<TForm_init>(); },
         [](QWidget* w, ShopFixture& shop, ScriptedMsg& msg) {
             // Ticked first, so that an Enter which did press the button would find something
             // chosen to empty.
             Child<QCheckBox>(w, "CheckBox1")->setChecked(true);
             PressEnter(w, "Edit9");
             // With no field named, the key goes to wherever the previous Enter left the focus;
             // this second press is the one that would set off a button just moved to.
             PressEnter(w);
             PressEnter(w, "CheckBox1");
             PressEnter(w);
             QCOMPARE(msg.texts(), QStringList());
             // Both rows that enter() inserted must still be there.
             QCOMPARE(count(shop, u"交易"_s), 2);
             QVERIFY(w->isVisible());
             // The owner fields still move on.
             PressEnter(w, "Edit1");
             QCOMPARE(focused(), u"Edit2"_s);
         }},
        {"数据初始化: the question of 确定 has 取消 as its default",
         [] { return std::make_unique<TForm_init>(); },
         [](QWidget* w, ShopFixture& shop, ScriptedMsg& msg) {
             Child<QCheckBox>(w, "CheckBox1")->setChecked(true);
             // The answer has to be in place before the click, because the question is put and
             // answered while click() is still running.
             msg.answer(false);
             Child<QPushButton>(w, "BitBtn1")->click();
             // value(0) yields an empty entry when no question was shown, so the comparison fails
             // cleanly instead of reading past the end of the list.
             QCOMPARE(msg.shown().value(0).kind, u"okcancel"_s);
             QVERIFY(msg.shown().value(0).noByDefault);
             QCOMPARE(msg.infoTexts(), QStringList{u"初始化被取消！"_s});
             QCOMPARE(count(shop, u"交易"_s), 2);
         }},
        {"系统设置: Enter in a field or a number saves nothing",
         [] { return std::make_unique<TForm_memolist>(); },
         [](QWidget* w, ShopFixture& shop, ScriptedMsg& msg) {
             // The field is changed before Enter, so that an unwanted save would leave a trace in
             // the table read below.
             Child<QLineEdit>(w, "suiDBEdit2")->setText(u"改了"_s);
             PressEnter(w, "suiDBEdit2");
             Child<QSpinBox>(w, "suiDBEdit11")->setValue(9);
             PressEnter(w, "suiDBEdit11");
             QCOMPARE(msg.texts(), QStringList());
             // Read from the database, not from the window, which shows the new text whether it
             // was saved or not.
             QVERIFY(shop.db().scalar(u"SELECT 姓名 FROM 基本信息"_s).toString() != u"改了"_s);
             QVERIFY(w->isVisible());
         }},
        {"店铺目录: Enter in the name moves to 保存, the next Enter saves",
         [] { return std::make_unique<TForm_ShopList>(); },
         [](QWidget* w, ShopFixture& shop, ScriptedMsg& msg) {
             // Counted beforehand, so the check does not depend on how many shops the fixture
             // starts with.
             const int before = count(shop, u"商店目录"_s);
             // The same button serves twice: this click begins a new entry, and the later Enter on
             // it stores the entry.
             Child<QPushButton>(w, "BitBtn1")->click();
             Child<QLineEdit>(w, "suiDBEdit1")->setText(u"新店"_s);
             PressEnter(w, "suiDBEdit1");
             QCOMPARE(focused(), u"BitBtn1"_s);
             PressEnter(w);
             QCOMPARE(msg.infoTexts(), QStringList());
             QCOMPARE(count(shop, u"商店目录"_s), before + 1);
         }},
        {"网络设置: Enter moves from the server to the port to 确定, the next Enter confirms",
         [] { return std::make_unique<TForm_netset>(); },
         [](QWidget* w, ShopFixture&, ScriptedMsg& msg) {
             PressEnter(w, "Edit1");
             QCOMPARE(focused(), u"Edit2"_s);
             // The port has to be a whole number from 1 to 65535, otherwise the confirming Enter
             // would bring up a message and leave the dialog open.
             Child<QLineEdit>(w, "Edit2")->setText(u"8080"_s);
             PressEnter(w);
             QCOMPARE(focused(), u"BitBtn1"_s);
             PressEnter(w);
             QCOMPARE(msg.texts(), QStringList());
             // The cast holds because this case's own factory makes the dialog. A QDialog starts
             // with the result Rejected, so Accepted shows that the last Enter really confirmed.
             QCOMPARE(static_cast<QDialog*>(w)->result(), int(QDialog::Accepted));
         }},
        {"用户管理: adding, Enter in the drop-down moves to 保存, the next Enter saves",
         [] { return std::make_unique<TForm_storeroomList>(); },
         [](QWidget* w, ShopFixture& shop, ScriptedMsg& msg) {
             const int before = count(shop, u"用户管理"_s);
             Child<QPushButton>(w, "BitBtn1")->click();
             Child<QLineEdit>(w, "DBEdit3")->setText(u"甲"_s);
             Child<QLineEdit>(w, "DBEdit1")->setText(u"jia"_s);
             Child<QLineEdit>(w, "DBEdit2")->setText(u"pw"_s);
             Child<QLineEdit>(w, "DBEdit4")->setText(u"pw"_s);
             // setEditText() types into the box without picking an entry from its list, and works
             // only while the box is editable.
             Child<QComboBox>(w, "DBComboBox1")->setEditText(u"超级用户"_s);
             PressEnter(w, "DBComboBox1");
             QCOMPARE(focused(), u"BitBtn1"_s);
             PressEnter(w);
             QCOMPARE(msg.infoTexts(), QStringList());
             QCOMPARE(count(shop, u"用户管理"_s), before + 1);
         }},
        {"后台数据库: Enter in the value moves to 查询, the next Enter searches",
         [] { return std::make_unique<TForm_database>(); },
         [](QWidget* w, ShopFixture&, ScriptedMsg& msg) {
             Child<QComboBox>(w, "suiComboBox1")->setCurrentText(u"交易编号"_s);
             Child<QLineEdit>(w, "suiEdit1")->setText(u"JY-1"_s);
             PressEnter(w, "suiEdit1");
             QCOMPARE(focused(), u"suiButton2"_s);
             PressEnter(w);
             QCOMPARE(msg.texts(), QStringList());
             // The table holds JY-1 and JY-2, so one row proves that the search ran with the typed
             // value; an unfiltered list would show two.
             QCOMPARE(Child<QTableView>(w, "DBGrid1")->model()->rowCount(), 1);
         }},
        {"邮编/区号: Enter in the key word imports nothing",
         [] { return std::make_unique<TForm_Code>(); },
         [](QWidget* w, ShopFixture&, ScriptedMsg& msg) {
             Child<QLineEdit>(w, "Edit1")->setText(u"北京"_s);
             PressEnter(w, "Edit1");
             QCOMPARE(msg.texts(), QStringList());
             // The focus stays where it was, so a further Enter cannot reach a button either.
             QCOMPARE(focused(), u"Edit1"_s);
         }},
        {"创建超级用户: Enter moves on to 确定, the next Enter creates the account",
         [] { return std::make_unique<TForm_firstrun>(); },
         [](QWidget* w, ShopFixture& shop, ScriptedMsg& msg) {
             const int before = count(shop, u"用户管理"_s);
             Child<QLineEdit>(w, "EditName")->setText(u"boss"_s);
             PressEnter(w, "EditName");
             QCOMPARE(focused(), u"EditPassword"_s);
             // Typed into whatever has the focus, not into a named field, so the walk succeeds
             // only if Enter really moved on to the next field.
             QTest::keyClicks(QApplication::focusWidget(), u"Sesam9"_s);
             PressEnter(w);
             // Four Enters are pressed in all. The count is checked after the second and the
             // third, so that an account created too early is noticed and not mistaken for the
             // work of the fourth.
             QCOMPARE(count(shop, u"用户管理"_s), before);
             QTest::keyClicks(QApplication::focusWidget(), u"Sesam9"_s);
             PressEnter(w);
             QCOMPARE(focused(), u"BitBtnOK"_s);
             QCOMPARE(count(shop, u"用户管理"_s), before);
             PressEnter(w);
             QCOMPARE(msg.texts(), QStringList());
             QCOMPARE(count(shop, u"用户管理"_s), before + 1);
         }},
    };
    return cases;
}

} // namespace

class TestEnterKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each row, so the session is already set when enter() builds the window.
    void init() { SetCurrentSession({u"admin"_s, AllRights}); }
    void cleanup()
    {
        SetCurrentSession({});
        // Checked before the reset, while the driver is still as the row left it.
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
    }

    void enter_data()
    {
        // The column carries an index because a Case, with its std::function members, is not a
        // type QFETCH knows without registration.
        QTest::addColumn<int>("index");
        for (int i = 0; i < Cases().size(); ++i)
            QTest::newRow(Cases()[i].name) << i;
    }

    // The order of the locals matters: they are destroyed in reverse, so the window goes first,
    // while the messages and the database it may use still exist.
    void enter()
    {
        QFETCH(int, index);
        const Case& c = Cases()[index];
        ShopFixture shop;
        // Two trades serve several cases: the emptying cases expect both to survive, and the
        // search expects to find just one of them.
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-1"_s}, {u"交易状态"_s, u"联系客户"_s}});
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-2"_s}, {u"交易状态"_s, u"联系客户"_s}});
        ScriptedMsg msg;
        const std::unique_ptr<QWidget> w = c.open();
        showActive(w.get());
        // Asked only after showing, because a QDialog without a default button can make one of its
        // push buttons the default while it is being shown.
        QCOMPARE(DefaultButtons(w.get()), QStringList());
        c.walk(w.get(), shop, msg);
    }
};

QUORVEL_TEST(enterkeys, TestEnterKeys)
#include "tst_enterkeys.moc"
