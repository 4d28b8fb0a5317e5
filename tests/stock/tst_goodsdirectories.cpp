// The goods-class and unit directories: the record buttons, the name rules and the rights.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/DirectoryWidget.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "stock/GoodsDirectories.h"
#include "stock/TForm_GoodsClass.h"
#include "stock/TForm_UnitList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the row texts in list order, so comparisons check the order as well as the content; a
// list without rows gives an empty result.
QStringList names(QWidget& w)
{
    QStringList result;
    auto* list = Child<QListWidget>(&w, "DBGrid1");
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

void click(QWidget& w, const char* button) { Child<QPushButton>(&w, button)->click(); }

// setText replaces the whole text at once and does not emit textEdited, so this differs from real
// typing.
void type(QWidget& w, const QString& text) { Child<QLineEdit>(&w, "suiDBEdit1")->setText(text); }

} // namespace

class TestGoodsDirectories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Walks one window through a full record life. Each step builds on the rows and the open or
    // closed editor left by the step before, so the order matters.
    void addChangeDelete()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = rights::DirectoryQuery | rights::DirectoryEdit});
        TForm_GoodsClass w;
        QCOMPARE(names(w), QStringList{});

        // The same button starts a record and saves it: the first click opens the editor, the next
        // one stores the text, and the caption tells which state it is in.
        click(w, "BitBtn1");
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"保存[&S]"_s);
        QVERIFY(!Child<QPushButton>(&w, "BitBtn2")->isEnabled());
        QVERIFY(!Child<QListWidget>(&w, "DBGrid1")->isEnabled()); // the list waits for the record
        type(w, u"  服装  "_s);
        click(w, "BitBtn1");
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"新建[&N]"_s);
        QCOMPARE(names(w), QStringList{u"服装"_s}); // stored trimmed

        // Another spelling of the same name is refused, the editor stays open with the text.
        click(w, "BitBtn1");
        type(w, u" 服装"_s);
        click(w, "BitBtn1");
        QCOMPARE(msg.infoTexts(), QStringList{u"类别名称重复，添加失败！"_s});
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"保存[&S]"_s);
        // The refusal left the record open, so an empty name can be tried without another click on
        // New. Messages add up, hence last() below.
        type(w, QString());
        click(w, "BitBtn1");
        QCOMPARE(msg.infoTexts().last(), u"类别名称不能为空！"_s);
        type(w, u"Shoes"_s);
        click(w, "BitBtn1");
        QCOMPARE(names(w), (QStringList{u"服装"_s, u"Shoes"_s}));

        // Renaming to another row's name is refused; saving unchanged (or in another case) passes.
        msg.clear();
        // Row 1 is Shoes, the second name added. Its rename to 服装 collides with row 0, while SHOES
        // differs only from its own old spelling.
        Child<QListWidget>(&w, "DBGrid1")->setCurrentRow(1);
        click(w, "BitBtn2");
        type(w, u"服装"_s);
        click(w, "BitBtn2");
        QCOMPARE(msg.infoTexts(), QStringList{u"类别名称重复，修改失败！"_s});
        type(w, u"SHOES"_s);
        click(w, "BitBtn2");
        QCOMPARE(names(w), (QStringList{u"服装"_s, u"SHOES"_s}));

        // The answers are used in order: the first delete is declined and both rows stay, the
        // second is confirmed and one remains.
        msg.answer(false).answer(true);
        click(w, "BitBtn3");
        QCOMPARE(names(w).size(), 2);
        click(w, "BitBtn3");
        QCOMPARE(names(w).size(), 1);
    }

    void abandonRestoresTheRow()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = AllRights});
        TForm_UnitList w;
        click(w, "BitBtn1");
        type(w, u"个"_s);
        click(w, "BitBtn1");
        // The row just saved is the current one, so it can be changed without selecting it first.
        click(w, "BitBtn2");
        type(w, u"箱"_s);
        // Esc asks first; Cancel keeps the record being changed.
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The first Esc gets the refusal and leaves the editor open; the second gets the consent,
        // which drops 箱 and brings 个 back.
        msg.answer(false).answer(true);
        QTest::keyClick(Child<QLineEdit>(&w, "suiDBEdit1"), Qt::Key_Escape);
        QCOMPARE(msg.shown().last().text, RecordMode::discardQuestion());
        QCOMPARE(Child<QPushButton>(&w, "BitBtn2")->text(), u"保存[&S]"_s);
        QTest::keyClick(Child<QLineEdit>(&w, "suiDBEdit1"), Qt::Key_Escape);
        QCOMPARE(Child<QLineEdit>(&w, "suiDBEdit1")->text(), u"个"_s);
        QCOMPARE(Child<QPushButton>(&w, "BitBtn2")->text(), u"修改[&M]"_s);
        QCOMPARE(names(w), QStringList{u"个"_s});
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("units");
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const QString denied = u"您没有此项操作权限！"_s;
        const quint32 query = rights::DirectoryQuery;
        // The directory is empty here too, yet the denial is the expected message: the right is
        // checked before the rows.
        QTest::newRow("class: no right to change") << false << query << u"BitBtn3"_s << denied;
        QTest::newRow("unit: no right to change") << true << query << u"BitBtn3"_s << denied;
        QTest::newRow("class: nothing to delete") << false << AllRights << u"BitBtn3"_s << u"没有可以删除的类别！"_s;
        QTest::newRow("unit: nothing to delete") << true << AllRights << u"BitBtn3"_s << u"没有可以删除的计量单位！"_s;
        QTest::newRow("class: nothing to modify") << false << AllRights << u"BitBtn2"_s << u"没有可以修改的记录！"_s;
        QTest::newRow("unit: nothing to modify") << true << AllRights << u"BitBtn2"_s << u"没有可以修改的记录！"_s;
    }

    void refusals()
    {
        QFETCH(bool, units);
        // This variable does not get in the way of rights::DirectoryQuery below, since name lookup
        // before :: ignores variables.
        QFETCH(quint32, rights);
        QFETCH(QString, button);
        QFETCH(QString, message);
        TestAppDir dir;
        ScriptedMsg msg;
        const Session clerk{.rights = rights};
        SetCurrentSession(clerk);
        // The cast gives both branches the common type QWidget*. Declared after dir and msg, the
        // window is destroyed before them.
        std::unique_ptr<QWidget> w(units ? static_cast<QWidget*>(new TForm_UnitList) : new TForm_GoodsClass);
        click(*w, qPrintable(button));
        // Comparing the whole list also proves that a single message was shown.
        QCOMPARE(msg.infoTexts(), QStringList{message});
        QCOMPARE(Child<QPushButton>(w.get(), "BitBtn2")->text(), u"修改[&M]"_s); // still browsing
        // The services refuse as well, whatever the window does.
        if (rights == quint32(rights::DirectoryQuery))
            QVERIFY_THROWS_EXCEPTION(
                RightDenied, AddDirectoryName(dir.db(), clerk, units ? UnitDirectory() : GoodsClassDirectory(), u"x"_s));
    }
};

QUORVEL_TEST(goodsdirectories, TestGoodsDirectories)
#include "tst_goodsdirectories.moc"
