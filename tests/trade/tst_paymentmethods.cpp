// The payment-method and shipping-method lists: their rules, the methods the bank ledger depends on,
// and the two windows.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/DirectoryWidget.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "trade/PaymentMethods.h"
#include "trade/TForm_RcvMoneyStyle.h"
#include "trade/TForm_sndgoods_style.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// "name|flag" per row of 汇款方式, in the table's order.
QStringList PaymentTable(Db& db)
{
    // The '1' or '0' after the bar is the bank flag, so one string comparison checks names, flags
    // and row order together.
    QStringList rows;
    for (const PaymentMethod& m : PaymentMethodRows(db))
        rows << m.name + (m.bankAccount ? u"|1"_s : u"|0"_s);
    return rows;
}

// What the grid shows, in the same form.
QStringList PaymentGrid(QWidget& w)
{
    // Column 0 gives the name and column 1 the check state. The format matches the table helper's,
    // which lets paymentWindow compare the grid with the stored rows directly.
    QStringList rows;
    const QAbstractItemModel* model = Child<QTableView>(&w, "DBGrid2")->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString()
                    + (model->index(r, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked ? u"|1"_s : u"|0"_s);
    return rows;
}

QStringList ShippingList(QWidget& w)
{
    QStringList names;
    auto* list = Child<QListWidget>(&w, "DBGrid1");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Runs an operation and returns the text of its AppError. An operation that passes gives "(no
// error)" instead of an empty string, so a missing refusal stands out in the failure output.
// Exceptions of other types are not caught here and fail the test.
template <typename F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

// QPushButton::click() runs the connected slots before it returns, so the next line can check the
// result. On a disabled button it does nothing.
void click(QWidget& w, const char* button) { Child<QPushButton>(&w, button)->click(); }
// The tests read a window's state from its button text: 新建 or 修改 while browsing, 保存 while that
// button's record is open.
QString caption(QWidget& w, const char* button) { return Child<QPushButton>(&w, button)->text(); }

// 工行 is a bank account with ledger rows; 邮局汇款 is a plain method. The session holds every right,
// and the windows act for it.
struct Methods {
    // Declared first, so the database exists before the constructor body uses it and is destroyed
    // after the other members.
    TestAppDir dir;
    Session session{.rights = AllRights};
    // The row ids returned by the two adds. They stay the handles for change and delete even after
    // a row has been renamed or removed.
    qint64 bank = 0;
    qint64 post = 0;

    Methods()
    {
        SetCurrentSession(session);
        bank = AddPaymentMethod(db(), session, u"工行"_s, true);
        post = AddPaymentMethod(db(), session, u"邮局汇款"_s, false);
        // The ledger row refers to its account by the text '工行', not by the id. A renamed,
        // un-flagged or deleted method would leave this row pointing at nothing valid, which is
        // what the three ledger refusals guard.
        db().exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余) VALUES ('2005-03-01', '工行', '收', 500000, 500000)"_s);
    }
    Db& db() { return dir.db(); }
};

} // namespace

class TestPaymentMethods : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is one operation that must fail with exactly the given message. The name and flag
    // columns are ignored by the delete case, and ofBank has no effect on the add cases.
    void paymentRefusals_data()
    {
        QTest::addColumn<QString>("operation"); // add, change or delete
        QTest::addColumn<bool>("ofBank");       // the row changed: 工行 (true) or 邮局汇款
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("message");
        QTest::newRow("add: blanks only") << u"add"_s << false << u"   "_s << false << u"汇款方式不能为空！"_s;
        // The name matches 邮局汇款 once its blanks are trimmed, while the flag differs from the
        // stored 0. The refusal shows that the flag doesn't make a name distinct.
        QTest::newRow("add: listed, other blanks") << u"add"_s << false << u" 邮局汇款 "_s << true
                                                   << u"汇款方式重复，添加失败！"_s;
        QTest::newRow("change: empty") << u"change"_s << false << QString() << false << u"汇款方式不能为空！"_s;
        QTest::newRow("change: another row's name") << u"change"_s << false << u"工行"_s << false
                                                    << u"汇款方式重复，修改失败！"_s;
        // The flag stays true here and the name stays 工行 in the next row, so each case breaks one
        // rule and must bring that rule's own message.
        QTest::newRow("change: rename a ledger account") << u"change"_s << true << u"建行"_s << true
                                                         << MethodInBankRenamed;
        QTest::newRow("change: un-flag a ledger account") << u"change"_s << true << u"工行"_s << false
                                                          << MethodInBankUnflagged;
        QTest::newRow("delete: a ledger account") << u"delete"_s << true << QString() << false << MethodInBankDeleted;
    }

    void paymentRefusals()
    {
        QFETCH(QString, operation);
        QFETCH(bool, ofBank);
        QFETCH(QString, name);
        QFETCH(bool, flag);
        QFETCH(QString, message);
        Methods m;
        const qint64 id = ofBank ? m.bank : m.post;
        const QStringList before = PaymentTable(m.db());
        QCOMPARE(ErrorOf([&] {
                     if (operation == u"add"_s)
                         AddPaymentMethod(m.db(), m.session, name, flag);
                     else if (operation == u"change"_s)
                         ChangePaymentMethod(m.db(), m.session, id, name, flag);
                     else
                         DeletePaymentMethod(m.db(), m.session, id);
                 }),
                 message);
        QCOMPARE(PaymentTable(m.db()), before);
        // The ledger row must survive under its old account name: a refused rename may not carry
        // it along, and a refused delete may not take it with it.
        QCOMPARE(m.db().scalar(u"SELECT count(*) FROM 银行帐 WHERE 帐户 = '工行'"_s).toInt(), 1);
    }

    // The permitted side of the same rules, run as one sequence in which each step relies on the
    // rows left by the step before.
    void paymentChanges()
    {
        Methods m;
        // A ledger account may be saved unchanged, trimmed, or with its flag kept.
        ChangePaymentMethod(m.db(), m.session, m.bank, u" 工行 "_s, true);
        // A plain method may be renamed, flagged and deleted.
        ChangePaymentMethod(m.db(), m.session, m.post, u"  电汇 "_s, true);
        QCOMPARE(PaymentTable(m.db()), (QStringList{u"工行|1"_s, u"电汇|1"_s}));
        // 电汇 has the bank flag by now but no ledger rows, so taking the flag off is allowed. It is
        // the ledger entries that bind an account, not the flag alone.
        ChangePaymentMethod(m.db(), m.session, m.post, u"电汇"_s, false);
        DeletePaymentMethod(m.db(), m.session, m.post);
        QCOMPARE(PaymentTable(m.db()), QStringList{u"工行|1"_s});
        // Its ledger rows gone, the account is free again.
        m.db().exec(u"DELETE FROM 银行帐"_s);
        DeletePaymentMethod(m.db(), m.session, m.bank);
        QCOMPARE(PaymentTable(m.db()), QStringList{});
        // The list is empty now and m.bank is a stale id. Delete reports the empty list, while
        // change reports that the method is gone, so the two operations word the same situation
        // differently.
        QCOMPARE(ErrorOf([&] { DeletePaymentMethod(m.db(), m.session, m.bank); }), u"汇款方式目录为空，操作失败！"_s);
        QCOMPARE(ErrorOf([&] { ChangePaymentMethod(m.db(), m.session, m.bank, u"x"_s, false); }),
                 u"该汇款方式已被删除，请刷新后重试！"_s);
    }

    void rightsOfBothLists()
    {
        Methods m;
        ScriptedMsg msg;
        // Neither of these two rights covers editing the lists; shippingWindow adds
        // rights::DirectoryEdit for that. The session is set again so that the windows opened
        // below act with the reduced rights.
        m.session.rights = rights::DirectoryQuery | rights::ConfirmCompletion;
        SetCurrentSession(m.session);
        const QStringList before = PaymentTable(m.db());
        // The lambdas have different types, so std::function gives the list one element type. The
        // fourth write goes to the shipping list, which shows that both lists ask for the same
        // right.
        for (const auto& write : std::initializer_list<std::function<void()>>{
                 [&] { AddPaymentMethod(m.db(), m.session, u"电汇"_s, false); },
                 [&] { ChangePaymentMethod(m.db(), m.session, m.post, u"电汇"_s, false); },
                 [&] { DeletePaymentMethod(m.db(), m.session, m.post); },
                 [&] { AddDirectoryName(m.db(), m.session, ShippingMethodDirectory(), u"EMS"_s); }})
            QCOMPARE(ErrorOf(write), u"您没有此项操作权限！"_s);
        QCOMPARE(PaymentTable(m.db()), before);
        QCOMPARE(DirectoryNames(m.db(), ShippingMethodDirectory()), QStringList{});

        // The windows refuse at the first click and stay browsing.
        TForm_RcvMoneyStyle payment;
        click(payment, "BitBtn2");
        click(payment, "BitBtn4");
        TForm_sndgoods_style shipping;
        click(shipping, "BitBtn1");
        // Three clicks, three refusals: new and delete in the payment window, new in the shipping
        // window.
        QCOMPARE(msg.infoTexts(), QStringList(3, u"您没有此项操作权限！"_s));
        QCOMPARE(caption(payment, "BitBtn2"), u"新建[&N]"_s);
        QCOMPARE(caption(shipping, "BitBtn1"), u"新建[&N]"_s);
    }

    void paymentWindow()
    {
        Methods m;
        ScriptedMsg msg;
        TForm_RcvMoneyStyle w;
        QCOMPARE(w.windowTitle(), u"收款方式"_s);
        QCOMPARE(PaymentGrid(w), (QStringList{u"工行|1"_s, u"邮局汇款|0"_s}));
        auto* edit = Child<QLineEdit>(&w, "DBEdit1");
        auto* bank = Child<QCheckBox>(&w, "suiDBCheckBox1");
        // The first row is current as soon as the window opens, and its fields are locked until a
        // record is opened for editing.
        QCOMPARE(edit->text(), u"工行"_s);
        QVERIFY(bank->isChecked());
        QVERIFY(edit->isReadOnly());
        QVERIFY(!bank->isEnabled());

        // A new method with the flag; a refused save keeps the record open.
        click(w, "BitBtn2");
        QCOMPARE(caption(w, "BitBtn2"), u"保存[&S]"_s);
        // While a new record is open, BitBtn2 has become the save button and the edit button is
        // disabled, so the two modes can't overlap.
        QVERIFY(!Child<QPushButton>(&w, "BitBtn3")->isEnabled());
        QVERIFY(bank->isEnabled());
        edit->setText(u"邮局汇款"_s);
        click(w, "BitBtn2");
        QCOMPARE(msg.infoTexts(), QStringList{u"汇款方式重复，添加失败！"_s});
        QCOMPARE(caption(w, "BitBtn2"), u"保存[&S]"_s);
        // The record is still open after the refusal, so a corrected name can be typed and saved
        // without starting again. The blanks are trimmed on saving.
        edit->setText(u" 招行 "_s);
        bank->setChecked(true);
        click(w, "BitBtn2");
        QCOMPARE(caption(w, "BitBtn2"), u"新建[&N]"_s);
        QCOMPARE(PaymentGrid(w), (QStringList{u"工行|1"_s, u"邮局汇款|0"_s, u"招行|1"_s}));
        QCOMPARE(PaymentTable(m.db()), PaymentGrid(w));
        QCOMPARE(edit->text(), u"招行"_s); // the saved row is the current one

        // The ledger account keeps its name: the refusal is told, the record stays open.
        msg.clear();
        Child<QTableView>(&w, "DBGrid2")->selectRow(0);
        click(w, "BitBtn3");
        edit->setText(u"建行"_s);
        // The first click on BitBtn3 opens the record and the second tries to save it.
        click(w, "BitBtn3");
        QCOMPARE(msg.infoTexts(), QStringList{MethodInBankRenamed});
        QCOMPARE(caption(w, "BitBtn3"), u"保存[&S]"_s);
        // Leaves the open record without saving; the field then shows the stored name again.
        // Without this the window would still be in edit mode for the delete steps.
        w.mode()->abandon();
        QCOMPARE(edit->text(), u"工行"_s);

        // Deleting asks first; Cancel keeps the row, OK deletes it; the ledger account is refused.
        msg.clear();
        Child<QTableView>(&w, "DBGrid2")->selectRow(1);
        // The answers are used in order: Cancel for the first delete of 邮局汇款, OK for the second,
        // OK for the attempt on 工行.
        msg.answer(false).answer(true).answer(true);
        click(w, "BitBtn4");
        QCOMPARE(PaymentGrid(w).size(), 3);
        click(w, "BitBtn4");
        QCOMPARE(PaymentGrid(w), (QStringList{u"工行|1"_s, u"招行|1"_s}));
        Child<QTableView>(&w, "DBGrid2")->selectRow(0);
        click(w, "BitBtn4");
        // Three questions and then the refusal: the ledger rule is checked after the user has
        // confirmed, not before the question.
        QCOMPARE(msg.texts(), (QStringList{u"确定删除吗？"_s, u"确定删除吗？"_s, u"确定删除吗？"_s, MethodInBankDeleted}));
        QCOMPARE(msg.shown().first().caption, u"请确认"_s);
        QCOMPARE(PaymentTable(m.db()), (QStringList{u"工行|1"_s, u"招行|1"_s}));
    }

    void paymentWindowEmpty()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = AllRights});
        TForm_RcvMoneyStyle w;
        // With no rows, delete and change both stop at the message. No answer is scripted because
        // no question should come, and the caption shows that change did not open a record.
        click(w, "BitBtn4");
        click(w, "BitBtn3");
        QCOMPARE(msg.infoTexts(), QStringList(2, u"汇款方式目录为空，操作失败！"_s));
        QCOMPARE(caption(w, "BitBtn3"), u"修改[&M]"_s);
    }

    void shippingWindow()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = rights::DirectoryQuery | rights::DirectoryEdit});
        TForm_sndgoods_style w;
        QCOMPARE(w.windowTitle(), u"发货方式"_s);
        auto* edit = Child<QLineEdit>(&w, "suiDBEdit1");

        click(w, "BitBtn3");
        QCOMPARE(msg.infoTexts(), QStringList{u"发货方式目录为空，操作失败！"_s});

        msg.clear();
        click(w, "BitBtn1");
        // Blank text is refused and leaves the record open, so " EMS " is typed into the same
        // record and stored trimmed.
        edit->setText(u"  "_s);
        click(w, "BitBtn1");
        edit->setText(u" EMS "_s);
        click(w, "BitBtn1");
        click(w, "BitBtn1");
        // "ems" counts as a duplicate of EMS: names are compared without regard to case. The
        // refused record stays open and is then saved as 平邮.
        edit->setText(u"ems"_s);
        click(w, "BitBtn1");
        QCOMPARE(caption(w, "BitBtn1"), u"保存[&S]"_s);
        edit->setText(u"平邮"_s);
        click(w, "BitBtn1");
        QCOMPARE(ShippingList(w), (QStringList{u"EMS"_s, u"平邮"_s}));

        // Renaming onto another row's name is refused; the row's own name in another case passes.
        click(w, "BitBtn2");
        // The current row is the 平邮 just saved, so EMS belongs to another row here. After abandon,
        // row 0 is chosen and its own name may change to "Ems".
        edit->setText(u"EMS"_s);
        click(w, "BitBtn2");
        QCOMPARE(caption(w, "BitBtn2"), u"保存[&S]"_s);
        w.controller()->mode()->abandon();
        Child<QListWidget>(&w, "DBGrid1")->setCurrentRow(0);
        click(w, "BitBtn2");
        edit->setText(u"Ems"_s);
        click(w, "BitBtn2");
        QCOMPARE(ShippingList(w), (QStringList{u"Ems"_s, u"平邮"_s}));
        // One message per refusal, in the order they occurred: blank name, duplicate on add,
        // duplicate on change. The saves between them add nothing.
        QCOMPARE(msg.infoTexts(), (QStringList{u"发货方式不能为空！"_s, u"发货方式重复，添加失败！"_s,
                                               u"发货方式重复，修改失败！"_s}));

        // Row 0, now "Ems", is still current after the rename, so the confirmed delete removes it
        // and leaves 平邮.
        msg.answer(true);
        click(w, "BitBtn3");
        QCOMPARE(msg.texts().last(), u"确定删除吗？"_s);
        QCOMPARE(DirectoryNames(dir.db(), ShippingMethodDirectory()), QStringList{u"平邮"_s});
    }
};

QUORVEL_TEST(paymentmethods, TestPaymentMethods)
#include "tst_paymentmethods.moc"
