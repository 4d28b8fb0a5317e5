// The customer windows: the directory (colours, pop-up, writes, commands over the rows shown), the
// record editor, the new-customer entry, a customer's trades, the redemption window and the charts.

#include "ChartTexts.h"
#include "HostileText.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "SheetReader.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "common/SqlListModel.h"
#include "customers/CustomerFormWidget.h"
#include "customers/MessagingUi.h"
#include "customers/TForm_Customer.h"
#include "customers/TForm_CustomerTradeDetail.h"
#include "customers/TForm_Stacustomer_times.h"
#include "customers/TForm_addcustomer.h"
#include "customers/TForm_customerEdit.h"
#include "customers/TForm_score.h"
#include "customers/TForm_staCustomer_contribute.h"
#include "data/Gbk.h"
#include "reports/BandReportUi.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the customer windows through their widgets and public methods, then compares what the
// widgets show with what the tables hold. init gives each test a new database fixture, scripted
// message boxes, a fixed clock and a session with full rights; cleanup checks the modal driver and
// takes all this down again. Tests fill the tables before they build a window, since the windows
// load from them. Where a click opens a modal dialog, the handler for it is registered with
// OnNextModal beforehand, and the answer to a question is queued on msg before the step that asks
// it.
QAction* item(QWidget& w, const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); }

// Reads the names in model row order, so comparing the result with a list checks the filter and
// the sorting together.
QStringList shownNames(TForm_Customer& w)
{
    QStringList names;
    for (int r = 0; r < w.listModel()->rowCount(); ++r)
        names << w.listModel()->value(r, u"网名"_s).toString();
    return names;
}

QString status(QWidget& w, const char* panel) { return Child<QLabel>(&w, panel)->text(); }

// Rows of the preview's report, when the work opens one.
qsizetype previewedRows(QWidget& owner, const std::function<void()>& work)
{
    // Stays -1 when no preview opened or its pages were not ready in time, which keeps those cases
    // apart from a report with 0 rows.
    qsizetype rows = -1;
    OnNextModal([&](QWidget*) {
        auto* form = owner.findChild<BandReportForm*>();
        // The preview closes only once its pages are ready.
        if (form && QTest::qWaitFor([&] { return !form->QuickRep1.isPreparing(); }))
            rows = form->RowCount();
    });
    // The modal handler runs inside this call, so rows has its final value when the call returns.
    work();
    return rows;
}

} // namespace

// Qt Test runs init before and cleanup after every test slot, and again for each data row of
// chartShowsClassAsWritten, so tests share no rows or messages and may run alone.
class TestCustomerWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> shop;
    // Takes the place of the message boxes. answer queues a yes or no, answerText a file name;
    // texts includes the questions asked, which is why tests of a confirmation read it instead of
    // infoTexts.
    std::unique_ptr<ScriptedMsg> msg;
    // Holds today at 2005-03-17, so a registration date filled in by a window can be compared with
    // a constant.
    std::unique_ptr<FixedClock> clock;
    // What the shell hook was asked to open, one string for each call; init empties it.
    QStringList shell;
    QList<TextMessageRequest> texts;

    Db& db() { return shop->db(); }

    // Ten customers: one blacklisted, one marked, one both; two classes, one level.
    void tenCustomers()
    {
        // The classes are inserted in this order because later tests pick 零售 as the second child
        // of the class tree.
        shop->insertRow(u"客户类别目录"_s, {{u"类别"_s, u"批发"_s}});
        shop->insertRow(u"客户类别目录"_s, {{u"类别"_s, u"零售"_s}});
        shop->insertRow(u"会员等级目录"_s, {{u"会员等级"_s, u"金卡"_s}});
        const QStringList names{u"阿明"_s, u"白雪"_s, u"陈晨"_s, u"丁一"_s, u"方芳"_s,
                                u"高山"_s, u"黄河"_s, u"金鑫"_s, u"李丽"_s, u"马力"_s};
        // The conditions on i decide which rows each filter must find. user0 to user4 are 批发, the
        // others 零售; odd numbers live in 北京; 0, 3, 6 and 9 are 金卡; 2 and 7 are blacklisted; 5 and
        // 7 are marked. Points are ten times i, and the last digit of the mobile number is i. i %
        // 9 + 1 keeps the day to one digit after the fixed 0: user8 gets 09, user9 gets 01.
        // Changing a condition changes the expected lists in several tests.
        for (int i = 0; i < names.size(); ++i)
            shop->insertRow(u"客户"_s, {{u"网名"_s, u"user%1"_s.arg(i)}, {u"姓名"_s, names[i]},
                                        {u"城市"_s, i % 2 ? u"北京"_s : u"上海"_s},
                                        {u"地址"_s, u"人民路%1号"_s.arg(i + 1)},
                                        {u"电话号码"_s, u"010-5555 1391234567%1"_s.arg(i)},
                                        {u"电子邮件地址"_s, u"u%1@example.com"_s.arg(i)},
                                        {u"类别"_s, i < 5 ? u"批发"_s : u"零售"_s},
                                        {u"会员等级"_s, i % 3 ? QString() : u"金卡"_s}, {u"积分"_s, i * 10},
                                        {u"QQ"_s, i == 4 ? u" 12345 "_s : QString()},
                                        {u"登记时间"_s, u"2005-03-0%1"_s.arg(i % 9 + 1)},
                                        {u"黑名单"_s, i == 2 || i == 7 ? 1 : 0}, {u"flag"_s, i == 5 || i == 7 ? 1 : 0}});
    }

private Q_SLOTS:
    void init()
    {
        shop = std::make_unique<ShopFixture>();
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(9, 5, 7)));
        // Set anew for each test because popupAndWrites and editorChecksAndNew narrow the rights
        // and do not restore them.
        SetCurrentSession({.operatorName = u"admin"_s, .rights = AllRights});
        shell.clear();
        texts.clear();
        SetShellHook([this](const QString& s) { shell << s; });
        // Collects the requests in texts, so that contactCommands can look at the number and the
        // categories a window passed on.
        SetMessagingHooks({}, [this](const TextMessageRequest& r) { texts << r; });
    }

    void cleanup()
    {
        // Comes before ResetModalDriver, which would otherwise wipe the state being checked. Tests
        // that expect no dialog, such as printing an empty trade list, rely on this check too.
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        SetShellHook(nullptr);
        SetMessagingHooks({}, {});
        // Released in the reverse of init's order, so the database fixture goes last.
        clock.reset();
        msg.reset();
        shop.reset();
    }

    void directoryOpens()
    {
        tenCustomers();
        TForm_Customer w;
        QCOMPARE(w.windowTitle(), u"客户信息"_s);
        QCOMPARE(status(w, "StatusPanel0"), u"总记录：10条"_s);
        QCOMPARE(status(w, "StatusPanel1"), u"当前第：1条"_s);
        QCOMPARE(Child<QComboBox>(&w, "ComboBox1")->currentText(), u"模糊查询"_s);
        auto* classes = Child<QTreeWidget>(&w, "TreeView1");
        QCOMPARE(classes->topLevelItem(0)->text(0), u"全部"_s);
        QCOMPARE(classes->topLevelItem(0)->childCount(), 2);
        QVERIFY(classes->topLevelItem(0)->isExpanded());
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(grid->model()->columnCount(), 19);
        QCOMPARE(grid->model()->headerData(12, Qt::Horizontal).toString(), u"消费积分"_s);

        // Colours: black for the blacklist, teal for a mark (also on the blacklist), navy when selected.
        const auto background = [&](const QString& netName) {
            // The row is looked up by name, so the colour checks do not depend on how the list is
            // sorted.
            const int row = int(shownNames(w).indexOf(netName));
            return grid->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
        };
        QCOMPARE(background(u"user2"_s), QColor(Qt::black));
        QCOMPARE(background(u"user5"_s), QColor(0, 128, 128));
        QCOMPARE(background(u"user7"_s), QColor(0, 128, 128));
        // An invalid colour means the model gives no background for the row, and the view paints
        // its usual one.
        QVERIFY(!background(u"user1"_s).isValid());
        QCOMPARE(grid->model()->index(shownNames(w).indexOf(u"user2"_s), 0).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::white));
        // The inactive group is the one checked: it applies while the window is not the active
        // one, so the selected row stays navy then as well.
        QCOMPARE(grid->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0, 0, 128));

        // Pictures are taken only when the variable is set. It must name an existing directory,
        // because save does not create one and the QVERIFY would then fail.
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w.resize(1280, 640);
            w.show();
            w.selectRow(3);
            QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/customers.png"_s));
        }
    }

    void searchAndTrees()
    {
        tenCustomers();
        TForm_Customer w;
        auto* find = Child<QLineEdit>(&w, "Edit1");
        // Blanks alone count as an empty search: the notice appears and the list keeps its ten
        // rows.
        find->setText(u"   "_s);
        Child<QPushButton>(&w, "SpeedButton1")->click();
        QCOMPARE(msg->infoTexts(), QStringList{u"请输入查询内容后再查询！"_s});
        QCOMPARE(status(w, "StatusPanel0"), u"总记录：10条"_s);

        // A class, then a search within it; the blacklist view ignores the class.
        auto* classes = Child<QTreeWidget>(&w, "TreeView1");
        // The handler is called directly with the tree item, in place of a mouse click. child(1)
        // is the second class, which holds user5 to user9.
        w.TreeView1Click(classes->topLevelItem(0)->child(1)); // 零售
        QCOMPARE(shownNames(w), (QStringList{u"user5"_s, u"user6"_s, u"user7"_s, u"user8"_s, u"user9"_s}));
        find->setText(u"北京"_s);
        Child<QPushButton>(&w, "SpeedButton1")->click();
        // Within 零售 only the odd numbers are in 北京, so 5, 7 and 9 remain. user1 and user3 also
        // live there; had the search dropped the class, they would appear.
        QCOMPARE(shownNames(w), (QStringList{u"user5"_s, u"user7"_s, u"user9"_s}));
        auto* modes = Child<QComboBox>(&w, "ComboBox1");
        modes->setCurrentText(u"显示黑名单"_s);
        w.ComboBox1Change();
        // user2 belongs to 批发, so finding it here shows that the class chosen before no longer
        // filters the list.
        QCOMPARE(shownNames(w), (QStringList{u"user2"_s, u"user7"_s}));
        QCOMPARE(find->text(), QString());

        // The member-level tree, then a search that finds nothing.
        w.TreeView2Click(Child<QTreeWidget>(&w, "TreeView2")->topLevelItem(0)->child(0));
        // The multiples of 3 come from both classes, and none of them is blacklisted, so neither
        // of the earlier filters is still in force.
        QCOMPARE(shownNames(w), (QStringList{u"user0"_s, u"user3"_s, u"user6"_s, u"user9"_s}));
        modes->setCurrentText(u"按姓名查询"_s);
        find->setText(u"无人"_s);
        // Drops the notice of the blank search, so the comparison below sees just the one from
        // this search.
        msg->clear();
        Child<QPushButton>(&w, "SpeedButton1")->click();
        QCOMPARE(msg->infoTexts(), QStringList{u"无此记录，请重新输入！"_s});
        QCOMPARE(status(w, "StatusPanel0"), u"总记录：0条"_s);
    }

    void popupAndWrites()
    {
        tenCustomers();
        TForm_Customer w;
        // Rows count from 0 here but from 1 in the status panel: row 5 is shown as 6条.
        w.selectRow(5); // user5: marked, not on the blacklist, class 零售
        w.preparePopup();
        // The two pairs follow the customer's state. N7 is off and N8 on because user5 already
        // carries the mark; N9 is on and N10 off because he is not on the blacklist.
        QVERIFY(!item(w, "N7")->isEnabled());
        QVERIFY(item(w, "N8")->isEnabled());
        QVERIFY(item(w, "N9")->isEnabled());
        QVERIFY(!item(w, "N10")->isEnabled());
        QStringList checked;
        // Collects every checked class, so the comparison also fails if a second one is ticked
        // beside the customer's own.
        for (QAction* a : w.findChild<QMenu*>(u"N6"_s)->actions())
            if (a->isChecked())
                checked << a->text();
        QCOMPARE(checked, QStringList{u"零售"_s});

        item(w, "N8")->trigger(); // 撤销标记
        item(w, "N9")->trigger(); // 打入黑名单
        // Joins both columns into one string, flag first: "01" means the mark is gone and the
        // blacklist entry set.
        QCOMPARE(db().scalar(u"SELECT flag || 黑名单 FROM 客户 WHERE 网名 = 'user5'"_s).toString(), u"01"_s);
        // Neither write moves the selection: the same customer is still at index 5 and the panel
        // still counts him as the sixth.
        QCOMPARE(w.listModel()->value(5, u"网名"_s).toString(), u"user5"_s);
        QCOMPARE(status(w, "StatusPanel1"), u"当前第：6条"_s);

        // The memo is written when the row changes.
        auto* memo = Child<QPlainTextEdit>(&w, "DBMemo1");
        memo->setPlainText(u"老客户"_s);
        // setPlainText clears the document's modified flag, so it has to be set again after the
        // text.
        memo->document()->setModified(true); // as typing leaves it
        w.selectRow(6);
        QCOMPARE(db().scalar(u"SELECT 附注 FROM 客户 WHERE 网名 = 'user5'"_s).toString(), u"老客户"_s);
        // Coming back to the row shows that the list delivers the new memo text as well, not just
        // the table.
        w.selectRow(5);
        QCOMPARE(memo->toPlainText(), u"老客户"_s);

        // Without 编辑客户信息: refused, nothing written, the memo read-only.
        SetCurrentSession({.operatorName = u"op"_s, .rights = rights::CustomerQuery});
        // Built after the session has changed, so the window starts with query rights only. The
        // first window stays open beside it.
        TForm_Customer readOnly;
        readOnly.selectRow(1);
        // Taken before the two commands, so that diff reports any change they make to the customer
        // table.
        const auto before = shop->snapshot({u"客户"_s});
        // preparePopup has not run for this window. A disabled action ignores trigger, so the two
        // refusals counted below show that the commands themselves check the right.
        item(readOnly, "N7")->trigger();
        item(readOnly, "N9")->trigger();
        // Takes the last two notices, one for each command, whatever was recorded earlier in the
        // test.
        QCOMPARE(msg->infoTexts().mid(msg->infoTexts().size() - 2), QStringList(2, u"您没有此项操作权限！"_s));
        QVERIFY(Child<QPlainTextEdit>(&readOnly, "DBMemo1")->isReadOnly());
        QCOMPARE(shop->diff(before), QStringList{});
    }

    // A read that fails while the pop-up menu is prepared is shown like any handler's error; it never
    // reaches the event loop, and the menu still opens.
    void popupReadFailureIsShown()
    {
        tenCustomers();
        TForm_Customer w;
        w.selectRow(5);
        // With the table renamed, the query made by preparePopup fails, while the rows already
        // loaded stay in the list model.
        db().exec(u"ALTER TABLE 客户 RENAME TO 客户_moved"_s);
        w.preparePopup();
        // Exactly one message: the failure is neither swallowed nor reported twice.
        QCOMPARE(msg->infoTexts().size(), 1);
        QVERIFY(item(w, "N8")->isEnabled()); // from the list as shown
        // The table gets its name back while the window still exists, so whatever it does on
        // closing finds the table again.
        db().exec(u"ALTER TABLE 客户_moved RENAME TO 客户"_s);
    }

    void editorFromDirectory()
    {
        tenCustomers();
        TForm_Customer w;
        w.selectRow(4);
        // Registered before the click on BitBtn2, because that click returns only once the dialog
        // has closed. The checks inside therefore run while the directory waits.
        OnNextModal([&](QWidget* dialog) {
            auto* editor = qobject_cast<TForm_customerEdit*>(dialog);
            QVERIFY(editor);
            QCOMPARE(editor->form()->netName->text(), u"user4"_s);
            QVERIFY(editor->form()->contactTime->isReadOnly()); // every control is locked while browsing
            QVERIFY(!editor->form()->style->isEnabled());
            // This button both starts an edit and saves it, and its caption tells which comes
            // next. suitempBitBtn1, which saves a new customer in editorChecksAndNew, is disabled
            // during an edit.
            Child<QPushButton>(dialog, "suitempBitBtn2")->click(); // 修改
            QCOMPARE(Child<QPushButton>(dialog, "suitempBitBtn2")->text(), u"保存[&S]"_s);
            QVERIFY(!Child<QPushButton>(dialog, "suitempBitBtn1")->isEnabled());
            editor->form()->netName->setText(u"aaa"_s); // sorts first now
            editor->form()->name->setText(u"张三"_s);
            Child<QPushButton>(dialog, "suitempBitBtn2")->click();
            QCOMPARE(Child<QPushButton>(dialog, "suitempBitBtn2")->text(), u"修改[&M]"_s);
            dialog->close();
        });
        Child<QPushButton>(&w, "BitBtn2")->click();
        QCOMPARE(msg->infoTexts(), QStringList{u"客户信息修改成功！"_s});
        // The code was never typed: saving derives it from the new name, 张三 giving ZS.
        QCOMPARE(db().scalar(u"SELECT 助记码 FROM 客户 WHERE 网名 = 'aaa'"_s).toString(), u"ZS"_s);
        // Back on the same customer, now the first row.
        QCOMPARE(w.currentSerial(), qint64(5));
        QCOMPARE(status(w, "StatusPanel1"), u"当前第：1条"_s);
    }

    // A customer an earlier build stored with a pasted no-break space in his 网名 is found by no typed
    // name any more, but the directory lists him and his editor opens on him.
    void editorOfANameWithAPastedSpace()
    {
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"Li\u00A0Wei"_s}, {u"姓名"_s, u"李伟"_s}});
        TForm_Customer w;
        w.selectRow(0);
        // Copied out of the dialog by the handler and compared after the click, once the dialog is
        // closed.
        QString shown, name;
        OnNextModal([&](QWidget* dialog) {
            auto* editor = qobject_cast<TForm_customerEdit*>(dialog);
            QVERIFY(editor);
            shown = editor->form()->netName->text();
            name = editor->form()->name->text();
            dialog->close();
        });
        Child<QPushButton>(&w, "BitBtn2")->click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(shown, u"Li\u00A0Wei"_s);
        QCOMPARE(name, u"李伟"_s);
    }

    void editorChecksAndNew()
    {
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"taken"_s}});
        TForm_customerEdit editor;
        editor.show(); // an empty NetName: a new customer at once
        editor.activateWindow();
        // Key events and QApplication::focusWidget depend on an active window; without the wait
        // the focus check below could find no widget at all.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(editor.recordMode()->mode(), RecordMode::Adding);
        CustomerFormWidget* f = editor.form();
        // Differs from the stored name in case only, so the notice shows that the duplicate check
        // ignores case.
        f->netName->setText(u"TAKEN"_s);
        // Return in the name field runs the check. A free name moves the focus on to the next
        // field, as the second attempt shows.
        QTest::keyClick(f->netName, Qt::Key_Return);
        QCOMPARE(msg->infoTexts(), QStringList{u"网名重复，请重新输入！"_s});
        f->netName->setText(u"新客"_s);
        QTest::keyClick(f->netName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f->name);
        // An editable box accepts text that is not in its list, so the class is checked on saving.
        // The refusal leaves the editor in Adding with the input kept; an empty class is accepted
        // afterwards.
        f->customerClass->setEditText(u"无此类"_s);
        Child<QPushButton>(&editor, "suitempBitBtn1")->click(); // 保存
        QCOMPARE(msg->infoTexts().last(), u"不存在此客户类别"_s);
        QCOMPARE(editor.recordMode()->mode(), RecordMode::Adding);
        f->customerClass->setEditText(QString());
        Child<QPushButton>(&editor, "suitempBitBtn1")->click();
        QCOMPARE(msg->infoTexts().last(), u"客户信息添加成功！"_s);
        // The date comes from the fixed clock, as the test enters none.
        QCOMPARE(db().scalar(u"SELECT 登记时间 FROM 客户 WHERE 网名 = '新客'"_s).toString(), u"2005-03-17"_s);

        // Deleting asks first and removes the row only.
        msg->answer(true);
        Child<QPushButton>(&editor, "suitempBitBtn3")->click();
        QCOMPARE(msg->texts().last(), u"确定删除吗？"_s);
        QVERIFY(!db().exists(u"SELECT 1 FROM 客户 WHERE 网名 = '新客'"_s));

        // Without the right an empty NetName is refused and the dialog closes.
        SetCurrentSession({.rights = rights::CustomerQuery});
        msg->clear();
        TForm_customerEdit refused;
        refused.FormShow();
        QCOMPARE(msg->infoTexts(), QStringList{u"您没有此项操作权限！"_s});
        QCOMPARE(refused.recordMode()->mode(), RecordMode::Browse);
    }

    void newCustomerEntry()
    {
        shop->insertRow(u"客户类别目录"_s, {{u"类别"_s, u"批发"_s}});
        TForm_addcustomer w;
        // Called directly, without showing the window; this alone puts it into adding mode.
        w.FormShow();
        QVERIFY(w.adding());
        QCOMPARE(Child<QPushButton>(&w, "suitempBitBtn1")->text(), u"保存[&S]"_s);
        auto* memo = Child<QPlainTextEdit>(&w, "suitempMemo1");
        QVERIFY(memo->toPlainText().isEmpty()); // the hint is a placeholder
        Child<QPushButton>(&w, "SpeedButton2")->click();
        QCOMPARE(msg->infoTexts(), QStringList{u"内容不能为空！"_s});

        // Written like a pasted order: wide blanks inside the labels and before the values, and a
        // stray closing bracket after the member name. All of these must be gone from the fields.
        // There is no address and no landline number in it.
        memo->setPlainText(u"姓　　名： 　王五\n会员名：wangwu）\n手　　机： 　13900000000\n城　　市： 　杭州"_s);
        w.form()->credit->setText(u"5钻"_s);
        Child<QPushButton>(&w, "SpeedButton2")->click();
        QCOMPARE(w.form()->netName->text(), u"wangwu"_s);
        QCOMPARE(w.form()->name->text(), u"王五"_s);
        // The phone field holds the landline number, a blank and the mobile number. Only the
        // mobile number was in the text, so 未知 stands in for the first part, as it does for the
        // missing address.
        QCOMPARE(w.form()->phone->text(), u"未知 13900000000"_s);
        QCOMPARE(w.form()->address->text(), u"未知"_s);
        // The credit typed before is cleared, so reading in a text leaves no value of the previous
        // input in this field.
        QCOMPARE(w.form()->credit->text(), QString());
        w.form()->customerClass->setEditText(u"批发"_s);
        // 26 characters are refused before anything is stored, and the window stays in adding
        // mode, so the same entry can be saved once the text is short.
        w.form()->style->setEditText(QString(26, u'长'));
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        QCOMPARE(msg->infoTexts().last(), u"太长，请简写！"_s);
        w.form()->style->setEditText(u"未知"_s);
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        QCOMPARE(msg->infoTexts().last(), u"客户信息添加成功！"_s);
        QVERIFY(!w.adding());
        QVERIFY(w.form()->netName->isReadOnly());
        // Class, city and derived code are checked in one string. The city came from the pasted
        // text, the class from the form, and 王五 gives WW.
        QCOMPARE(db().scalar(u"SELECT 类别 || '/' || 城市 || '/' || 助记码 FROM 客户 WHERE 网名 = 'wangwu'"_s).toString(),
                 u"批发/杭州/WW"_s);
    }

    void tradeDetail()
    {
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"ann"_s}});
        TForm_CustomerTradeDetail empty;
        // NetName has to be set before FormShow, which loads the trades for it.
        empty.NetName = u"ann"_s;
        empty.FormShow();
        QCOMPARE(empty.totalsText(), u"合计:交易0笔，营业额：0元，实际收款：0元，毛利：0元"_s);
        empty.BitBtn1Click(); // prints nothing: no modal window opens

        // Inserts one trade for ann. The result of Money::parse is dereferenced unchecked, so pass
        // only amounts it can read.
        const auto trade = [&](const QString& no, const QString& state, const char* price, const char* received,
                               const char* profit) {
            shop->insertRow(u"交易"_s, {{u"交易编号"_s, no}, {u"客户编码"_s, u"ann"_s}, {u"交易状态"_s, state},
                                        {u"最后成交价"_s, Money::parse(QString::fromLatin1(price))->toDb()},
                                        {u"实际收费"_s, Money::parse(QString::fromLatin1(received))->toDb()},
                                        {u"毛利"_s, Money::parse(QString::fromLatin1(profit))->toDb()}});
        };
        trade(u"JY-1"_s, u"交易完成"_s, "100.5", "110", "20.25");
        trade(u"JY-2"_s, u"交易取消"_s, "50", "50", "-5");
        shop->insertRow(u"货品列表"_s, {{u"交易编号"_s, u"JY-2"_s}, {u"名称"_s, u"杯子"_s}});
        TForm_CustomerTradeDetail w;
        w.NetName = u"ann"_s;
        w.FormShow();
        // The cancelled trade counts too, and its loss reduces the profit: 100.5 + 50 = 150.5, 110
        // + 50 = 160 and 20.25 - 5 = 15.25.
        QCOMPARE(w.totalsText(), u"合计:交易2笔，营业额：150.5元，实际收款：160元，毛利：15.25元"_s);
        // The window opens on JY-1, which has no goods. Moving to JY-2 loads that trade's single
        // line.
        QCOMPARE(w.goodsModel()->rowCount(), 0);
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        grid->setCurrentIndex(w.tradeModel()->index(1, 0));
        QCOMPARE(w.goodsModel()->rowCount(), 1);

        // 备注 follows the trade and is written when the row changes.
        Child<QPlainTextEdit>(&w, "DBMemo1")->setPlainText(u"已退"_s);
        Child<QPlainTextEdit>(&w, "DBMemo1")->document()->setModified(true);
        // Leaving JY-2 triggers the write, which must go to the trade being left and not to the
        // one now selected.
        grid->setCurrentIndex(w.tradeModel()->index(0, 0));
        QCOMPARE(db().scalar(u"SELECT 备注 FROM 交易 WHERE 交易编号 = 'JY-2'"_s).toString(), u"已退"_s);
    }

    void redemptionWindow()
    {
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"ann"_s}, {u"积分"_s, 100}});
        TForm_score w;
        w.NetName = u"ann"_s;
        // The caller passes the name and the points before FormShow, as the directory does when it
        // opens this window.
        w.Points = 100;
        w.FormShow();
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u" 当前客户:ann"_s);
        auto* amount = Child<QLineEdit>(&w, "Edit2");
        // Points are whole numbers, so a fraction is turned down before any question is asked.
        amount->setText(u"1.5"_s);
        w.BitBtn1Click();
        QCOMPARE(msg->infoTexts(), QStringList{u"请正确输入要兑现的积分！"_s});
        amount->setText(u"30"_s);
        msg->answer(false);
        w.BitBtn1Click();
        // -1 means nothing has been redeemed; it tells a cancelled window from one that brought
        // the balance down to 0.
        QCOMPARE(w.NewPoints, qint64(-1));
        // Two answers for two redemptions in the same window. The second starts from the reduced
        // balance: 100 - 30 = 70, then 70 - 20 = 50, with one history row for each.
        msg->answer(true).answer(true);
        w.BitBtn1Click();
        amount->setText(u"20"_s);
        w.BitBtn1Click();
        QCOMPARE(msg->texts().last(), u"兑现积分将会将该客户的当前积分中扣除，确定吗？"_s);
        QCOMPARE(w.NewPoints, qint64(50));
        QCOMPARE(Child<QLineEdit>(&w, "Edit1")->text(), u"50"_s);
        QCOMPARE(w.history()->rowCount(), 2);
        QCOMPARE(db().scalar(u"SELECT 积分 FROM 客户"_s).toLongLong(), qint64(50));
    }

    // The list's 积分 may be older than the row: the checks before the question count what is stored.
    void redemptionChecksTheStoredPoints()
    {
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"ann"_s}, {u"积分"_s, 0}});
        TForm_score w;
        w.NetName = u"ann"_s;
        w.Points = 100; // as the list showed it before another station redeemed them
        w.FormShow();
        Child<QLineEdit>(&w, "Edit2")->setText(u"30"_s);
        w.BitBtn1Click();
        // texts would hold a question as well, so a list of this one notice shows that none was
        // asked. 30 would have passed against the 100 from the list; the stored 0 stops it.
        QCOMPARE(msg->texts(), QStringList{u"当前没有积分，操作失败！"_s}); // nothing asked
        QCOMPARE(Child<QLineEdit>(&w, "Edit1")->text(), u"0"_s);

        // Now there are points, but fewer than the 30 still in Edit2, so the first check passes
        // and the second one refuses.
        db().exec(u"UPDATE 客户 SET 积分 = 20"_s);
        w.BitBtn1Click();
        QCOMPARE(msg->texts().last(), u"要兑现的积分不能大于当前积分，请正确输入要兑现的积分！"_s);
        QCOMPARE(db().scalar(u"SELECT 积分 FROM 客户"_s).toLongLong(), qint64(20));
    }

    void commandsOverShownRows()
    {
        tenCustomers();
        // Puts markup into a name for the HTML export below. user8 lives in 上海, so the search for
        // 北京 leaves him out until the class is chosen again.
        db().exec(u"UPDATE 客户 SET 姓名 = '<b>李</b>' WHERE 网名 = 'user8'"_s);
        TForm_Customer w;
        w.TreeView1Click(Child<QTreeWidget>(&w, "TreeView1")->topLevelItem(0)->child(1)); // 零售
        Child<QLineEdit>(&w, "Edit1")->setText(u"北京"_s);
        Child<QPushButton>(&w, "SpeedButton1")->click();
        const QStringList shown = shownNames(w);
        QCOMPARE(shown, (QStringList{u"user5"_s, u"user7"_s, u"user9"_s}));

        // Reports and labels get the same rows.
        QCOMPARE(previewedRows(w, [&] { w.printDetails(); }), 3);
        QCOMPARE(previewedRows(w, [&] { w.printList(); }), 3);
        // Runs the label command with one choice in its dialog: 0 cancels, 1 prints the current
        // customer, 2 the whole list. Returns the rows previewed.
        const auto labels = [&](int scope) {
            // Two dialogs follow each other for scopes 1 and 2. This handler must be registered
            // before previewedRows adds its own, so that it meets the scope dialog and the other
            // the preview.
            OnNextModal([scope](QWidget* dialog) {
                if (scope == 0) {
                    Child<QPushButton>(dialog, "suiButton1")->click();
                    return;
                }
                Child<QRadioButton>(dialog, scope == 1 ? "suiRadioButton1" : "suiRadioButton2")->setChecked(true);
                Child<QPushButton>(dialog, "suiButton2")->click();
            });
            // A cancelled dialog leads to no preview, so previewedRows, which would leave a
            // handler waiting, is not used for scope 0.
            return scope == 0 ? (w.printLetters(), qsizetype(0)) : previewedRows(w, [&] { w.printLetters(); });
        };
        QCOMPARE(labels(0), 0);
        QCOMPARE(labels(1), 1);
        QCOMPARE(labels(2), 3);

        // The spreadsheet: a header and the rows shown.
        const QString xlsx = shop->dir.file(u"customers.xlsx"_s);
        // Answers the request for a file name that exportExcel makes.
        msg->answerText(xlsx);
        w.exportExcel();
        const Sheet sheet = ReadSheet(xlsx);
        // One header row and three customers. The sheet has 14 columns where the grid has 19; the
        // first is a running number, so the last row starts with 3 and user9.
        QCOMPARE(sheet.rows.size(), 4);
        QCOMPARE(sheet.rows[0].size(), 14);
        QCOMPARE(sheet.rows[3].mid(0, 2), (QStringList{u"3"_s, u"user9"_s}));

        // HTML: the same rows, values escaped.
        w.TreeView1Click(Child<QTreeWidget>(&w, "TreeView1")->topLevelItem(0)->child(1));
        const QString html = shop->dir.file(u"customers.html"_s);
        msg->answerText(html);
        w.exportHtml();
        QFile file(html);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The page is written in GBK, so its bytes are decoded before the Chinese text is
        // compared.
        const QString text = FromGbk(file.readAll());
        QVERIFY(text.contains(u"&lt;b&gt;李&lt;/b&gt;"_s));
        QVERIFY(!text.contains(u"<b>李"_s));
        QVERIFY(text.contains(u"客户目录"_s));

        // An empty list: HTML refused, the spreadsheet a header only.
        Child<QLineEdit>(&w, "Edit1")->setText(u"无人"_s);
        Child<QPushButton>(&w, "SpeedButton1")->click();
        msg->clear();
        w.exportHtml();
        QCOMPARE(msg->infoTexts(), QStringList{u"数据为空，导出失败!"_s});
        // No handler is registered for these two calls, as neither should open a window when there
        // are no rows.
        w.printDetails(); // nothing on an empty list
        w.tradeStatistics();
    }

    void contactCommands()
    {
        tenCustomers();
        TForm_Customer w;
        w.selectRow(3);
        Child<QPushButton>(&w, "BitBtn5")->click(); // 发送短信
        QCOMPARE(texts.size(), 1);
        // The number is the mobile part of the phone field "010-5555 13912345673"; the landline
        // part is left out.
        QCOMPARE(texts[0].mobileNumber, u"13912345673"_s);
        QVERIFY(texts[0].templateCategories.isEmpty());

        auto* chat = w.findChild<QAbstractButton*>(u"SpeedButton8"_s);
        chat->click();
        QCOMPARE(msg->infoTexts(), QStringList{u"该客户QQ信息不存在！"_s});
        // Saved after the window was built, and the click below already uses it, so the address is
        // read when the command runs.
        IniFile config(AppPath(u"config.ini"_s));
        QVERIFY(config.load());
        config.setValue(u"Web"_s, u"Chat"_s, u"https://chat.example.com/msgrd?V=1&Uin=%1&Exe=QQ&Menu=No"_s);
        QVERIFY(config.save());
        // The blanks around the stored number are trimmed before it replaces %1, giving Uin=12345.
        w.selectRow(4); // " 12345 "
        chat->click();
        QCOMPARE(shell, QStringList{u"open https://chat.example.com/msgrd?V=1&Uin=12345&Exe=QQ&Menu=No"_s});

        // Points: the grid shows the new balance once the window closes.
        OnNextModal([&](QWidget* dialog) {
            auto* score = qobject_cast<TForm_score*>(dialog);
            QVERIFY(score);
            QCOMPARE(score->Points, qint64(40));
            Child<QLineEdit>(dialog, "Edit2")->setText(u"15"_s);
            msg->answer(true);
            score->BitBtn1Click();
            dialog->close();
        });
        Child<QPushButton>(&w, "BitBtn3")->click();
        QCOMPARE(w.listModel()->value(4, u"积分"_s).toLongLong(), qint64(25));
    }

    void charts()
    {
        shop->insertRow(u"客户类别目录"_s, {{u"类别"_s, u"批发"_s}});
        shop->insertRow(u"客户类别目录"_s, {{u"类别"_s, u"零售"_s}});
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"a"_s}, {u"类别"_s, u"批发"_s}, {u"城市"_s, u"北京"_s}});
        shop->insertRow(u"客户"_s, {{u"网名"_s, u"b"_s}, {u"类别"_s, u"零售"_s}, {u"城市"_s, u"上海"_s}});
        // Profit and amount received differ for each customer, so the value of a slice tells which
        // of the two the chart is using.
        shop->insertRow(u"交易"_s, {{u"客户编码"_s, u"a"_s}, {u"毛利"_s, Money::fromUnits(30).toDb()},
                                    {u"实际收费"_s, Money::fromUnits(300).toDb()}});
        shop->insertRow(u"交易"_s, {{u"客户编码"_s, u"b"_s}, {u"毛利"_s, Money::fromUnits(10).toDb()},
                                    {u"实际收费"_s, Money::fromUnits(50).toDb()}});
        TForm_staCustomer_contribute w;
        QCOMPARE(w.chart()->title(), u"客户贡献分析（客户类别-毛利）"_s);
        auto* pie = qobject_cast<QPieSeries*>(w.chart()->series().value(0));
        QCOMPARE(pie->count(), 2);
        QCOMPARE(pie->slices().at(0)->color(), QColor(Qt::red));
        // The button switches from profit to turnover, and index 2 of the box from class to
        // region. The pointer pie stays in use, since the chart refills the same series.
        Child<QRadioButton>(&w, "RadioButton2")->click();
        Child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(2);
        QCOMPARE(w.chart()->title(), u"客户贡献分析（地域-交易额）"_s);
        // 上海 comes first although its 50 is less than the 300 of 北京, so the slices are not in
        // descending order of value.
        QCOMPARE(pie->slices().at(0)->label(), u"上海"_s);
        QCOMPARE(pie->slices().at(0)->value(), 50.0);
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            Child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(0);
            w.resize(900, 600);
            w.show();
            QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/customer-chart.png"_s));
        }

        TForm_Stacustomer_times times;
        QCOMPARE(times.chart()->title(), u"客户重复购买统计"_s);
        auto* buckets = qobject_cast<QPieSeries*>(times.chart()->series().value(0));
        QCOMPARE(buckets->count(), 7);
        // Both customers have one trade each, so both fall into the first of the seven groups.
        QCOMPARE(buckets->slices().at(0)->value(), 2.0);
        QVERIFY(buckets->slices().at(0)->label().startsWith(u"1次"_s));
    }

    // The contribution chart shows a customer class from the books as written, in its slice and its
    // legend entry.
    void chartShowsClassAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        testsupport::AddHostileRows();
    }

    void chartShowsClassAsWritten()
    {
        QFETCH(QString, value);
        // Kept in a local so that it lives until the check is over; it resolves the value of the
        // data row before use.
        const testsupport::HostileFifo fifo;
        QVERIFY(fifo.isValid());
        // The callback takes the name as a parameter and builds rows and window from it, so it can
        // be run for more than one name. An empty result means the chart showed the text
        // correctly; otherwise it is the failure message.
        const QString wrong = testsupport::HarmlessFirst(fifo.resolve(value), [&](const QString& name) {
            shop->insertRow(u"客户类别目录"_s, {{u"类别"_s, name}});
            shop->insertRow(u"客户"_s, {{u"网名"_s, name}, {u"类别"_s, name}});
            // Only the profit is filled in, because the chart opens on class and profit and needs
            // a value there to draw a slice.
            shop->insertRow(u"交易"_s, {{u"客户编码"_s, name}, {u"毛利"_s, Money::fromUnits(30).toDb()}});
            TForm_staCustomer_contribute w;
            // The name is expected twice: once for the slice, once for the legend entry.
            return testsupport::ChartShowsAsWritten(&w, Child<QChartView>(&w, "Chart1"), QStringList(2, name));
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

// Makes the class available to the test runner as customerwindows. The moc file is included below
// because a class with Q_OBJECT that is defined in a source file needs its generated code in the
// same unit.
QUORVEL_TEST(customerwindows, TestCustomerWindows)
#include "tst_customerwindows.moc"
