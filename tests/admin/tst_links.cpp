// "我的链接": links are added through the entry dialog's checks, listed in the order added, and opened
// only as web or mail addresses.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/Links.h"
#include "admin/TForm_MyURL.h"
#include "admin/TForm_addURL.h"
#include "common/ShellWidget.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The tests fill the database with links::AddLink, then drive a real TForm_MyURL through its
// slots, buttons and grid signals. Entry dialogs are modal, so the handler that plays the user has
// to be registered with OnNextModal before the call that opens the dialog. Addresses that get
// opened arrive at the shell hook as text, and refusals arrive in ScriptedMsg.
class TestLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and after each data row. The hooks set below
    // capture a local list by reference, so a hook left installed would write to a list that is
    // gone.
    void cleanup()
    {
        SetShellHook({});
        ResetModalDriver();
    }

    void opensOnlyWebAndMailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: refused with a message
        QTest::newRow("file url") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("a path") << u"/bin/sh"_s << QString();
        QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("bare www") << u"www.example.cn"_s << u"open http://www.example.cn"_s;
        QTest::newRow("https") << u" https://example.cn/a?b=1 "_s << u"open https://example.cn/a?b=1"_s;
        QTest::newRow("mailto") << u"mailto:shop@example.cn"_s << u"open mailto:shop@example.cn"_s;
    }

    // Tries each address twice, by the button's slot and by a double click, so the expected counts
    // are two: two messages and no call, or the same call twice.
    void opensOnlyWebAndMailAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        TestAppDir dir;
        ScriptedMsg msg;
        QStringList calls;
        SetShellHook([&](const QString& call) { calls << call; });
        links::AddLink(dir.db(), u"first"_s, u"https://first.example.cn"_s);
        // Stored directly, without the entry dialog, so a refusal has to come from the opening
        // step, whatever the table holds.
        links::AddLink(dir.db(), u"it"_s, address);

        TForm_MyURL w;
        w.show();
        auto* grid = w.findChild<QTableWidget*>(u"DBGrid1"_s);
        QCOMPARE(grid->rowCount(), 2);
        // Row 1 is the address under test. Row 0 holds a valid web address, so opening the wrong
        // row would show up as a different call.
        grid->setCurrentCell(1, 0);
        w.ToolButton4Click();
        Q_EMIT grid->cellDoubleClicked(1, 1); // a double click acts as "访问"
        if (opened.isEmpty()) {
            QCOMPARE(calls, QStringList());
            QCOMPARE(msg.infoTexts().size(), 2);
        } else {
            QCOMPARE(calls, (QStringList{opened, opened}));
            QCOMPARE(msg.infoTexts(), QStringList());
        }
    }

    void addingGoesThroughTheDialogsChecks()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        links::AddLink(dir.db(), u"zz"_s, u"www.zz.cn"_s);
        TForm_MyURL w;
        w.show();

        // A name alone is refused; cancelling then adds nothing.
        OnNextModal([](QWidget* d) {
            // Edit2 is still empty, so the confirm press is refused for the missing address and
            // the dialog stays up. The handler must then close it itself, or ToolButton2Click
            // would not return.
            d->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"name"_s);
            qobject_cast<TForm_addURL*>(d)->BitBtn2Click();
            QVERIFY(d->isVisible());
            qobject_cast<TForm_addURL*>(d)->reject();
        });
        w.ToolButton2Click();
        QCOMPARE(msg.infoTexts(), QStringList{u"链接不能为空！"_s});

        // A name of blanks is a name; the new link comes last, whatever its name.
        OnNextModal([](QWidget* d) {
            // Pressed with both fields empty. The message checked after the dialog is the one for
            // the name, which shows that the name is tested before the address.
            qobject_cast<TForm_addURL*>(d)->BitBtn2Click();
            d->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"  "_s);
            d->findChild<QLineEdit*>(u"Edit2"_s)->setText(u"www.a.cn"_s);
            qobject_cast<TForm_addURL*>(d)->BitBtn2Click();
        });
        w.ToolButton2Click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(msg.infoTexts().last(), u"链接名称不能为空！"_s);
        const auto rows = links::LinkRows(dir.db());
        QCOMPARE(rows.size(), 2);
        // Stored as typed, blanks included. Sorted by name it would come before "zz"; being last
        // shows the order of adding.
        QCOMPARE(rows.last().name, u"  "_s);
        QCOMPARE(rows.last().address, u"www.a.cn"_s);
        auto* grid = w.findChild<QTableWidget*>(u"DBGrid1"_s);
        // The selection moves to the new link, and the deletion below depends on that, as it acts
        // on the current row.
        QCOMPARE(grid->currentRow(), 1);

        // Deleting asks first.
        msg.answer(false).answer(true);
        // The answers are used in turn: the first question gets no and both links stay, the second
        // gets yes and the blank-named link goes, leaving "zz".
        w.ToolButton3Click();
        QCOMPARE(links::LinkRows(dir.db()).size(), 2);
        w.ToolButton3Click();
        QCOMPARE(links::LinkRows(dir.db()).size(), 1);
        QCOMPARE(links::LinkRows(dir.db()).first().name, u"zz"_s);
    }

    // "修改" and Enter on a row change the link through the entry dialog's checks; a double click
    // still opens it.
    void editingGoesThroughTheDialogsChecks()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        QStringList calls;
        SetShellHook([&](const QString& call) { calls << call; });
        links::AddLink(dir.db(), u"first"_s, u"www.first.cn"_s);
        links::AddLink(dir.db(), u"second"_s, u"www.second.cn"_s);
        TForm_MyURL w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = w.findChild<QTableWidget*>(u"DBGrid1"_s);
        grid->setCurrentCell(1, 0);

        // The dialog shows the row; an emptied address is refused, cancelling changes nothing.
        OnNextModal([](QWidget* d) {
            // The same TForm_addURL serves for adding and for changing; here it carries its own
            // title and comes filled from the selected row.
            QCOMPARE(d->windowTitle(), u"修改链接"_s);
            QCOMPARE(d->findChild<QLineEdit*>(u"Edit1"_s)->text(), u"second"_s);
            QCOMPARE(d->findChild<QLineEdit*>(u"Edit2"_s)->text(), u"www.second.cn"_s);
            d->findChild<QLineEdit*>(u"Edit2"_s)->clear();
            qobject_cast<TForm_addURL*>(d)->BitBtn2Click();
            QVERIFY(d->isVisible());
            qobject_cast<TForm_addURL*>(d)->reject();
        });
        Child<QToolButton>(&w, "ToolButton5")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"链接不能为空！"_s});
        // The address was emptied in the dialog but never accepted, so the stored one is intact.
        QCOMPARE(links::LinkRows(dir.db()).last().address, u"www.second.cn"_s);

        // Enter on the row edits it too; the changed link keeps its place.
        OnNextModal([](QWidget* d) {
            d->findChild<QLineEdit*>(u"Edit1"_s)->setText(u"二号"_s);
            d->findChild<QLineEdit*>(u"Edit2"_s)->setText(u"https://two.cn"_s);
            qobject_cast<TForm_addURL*>(d)->BitBtn2Click();
        });
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(AllModalsHandled());
        const auto rows = links::LinkRows(dir.db());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().name, u"二号"_s);
        QCOMPARE(rows.last().address, u"https://two.cn"_s);
        // The grid shows the new name in the same row and keeps it selected, so the list was
        // refreshed without losing the user's place.
        QCOMPARE(grid->item(1, 0)->text(), u"二号"_s);
        QCOMPARE(grid->currentRow(), 1);

        // Column 0 this time, while the opening test uses column 1. The single entry in calls also
        // proves that neither the button nor Enter opened the link while editing it.
        Q_EMIT grid->cellDoubleClicked(1, 0);
        QCOMPARE(calls, QStringList{u"open https://two.cn"_s});
    }
};

QUORVEL_TEST(links, TestLinks)
#include "tst_links.moc"
