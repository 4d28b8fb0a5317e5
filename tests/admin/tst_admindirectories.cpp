// The shop, trade-method and customer-class directories: each member's messages, its names kept
// trimmed and unique without regard to case, and the right that every button asks for.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/AdminDirectories.h"
#include "admin/TForm_ShopList.h"
#include "admin/TForm_customerclassList.h"
#include "admin/TForm_tradestyle_list.h"
#include "common/DirectoryService.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The member number is the first column of members_data and also picks the DirectorySpec in
// members(), so all three places must keep the same order: 0 shops, 1 trade methods, anything else
// customer classes.
std::unique_ptr<QWidget> open(int member)
{
    switch (member) {
    case 0: return std::make_unique<TForm_ShopList>();
    case 1: return std::make_unique<TForm_tradestyle_list>();
    default: return std::make_unique<TForm_customerclassList>();
    }
}

// Reads the names from the list widget in row order, so the comparisons check what the operator
// sees and its order, not the table's content.
QStringList names(QWidget* w)
{
    QStringList result;
    auto* list = Child<QListWidget>(w, "DBGrid1");
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

void click(QWidget* w, const char* button) { Child<QPushButton>(w, button)->click(); }
void type(QWidget* w, const QString& text) { Child<QLineEdit>(w, "suiDBEdit1")->setText(text); }

} // namespace

// One scenario runs against three directory windows that share their control names, with the data
// rows supplying the table, captions and wording of each. The steps build on each other: the two
// names added first are the rows that the rename part and the rights part work on, and the message
// log is cleared between the parts.
class TestAdminDirectories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void members_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("messages"); // empty new, empty modified, duplicate new, duplicate
                                                   // modified, nothing to delete
        QTest::newRow("shops") << 0 << u"商店目录"_s << u"店铺目录"_s << u"店铺名称:"_s
                               << QStringList{u"店铺名称不能为空！"_s, u"店铺名称不能为空！"_s,
                                              u"店铺名称重复，添加失败！"_s, u"商店名称重复，修改失败！"_s,
                                              u"没有可以删除的店铺！"_s};
        QTest::newRow("trade methods") << 1 << u"交易方式目录"_s << u"交易方式目录"_s << u"交易方式："_s
                                       << QStringList{u"交易方式名称不能为空！"_s, u"交易方式名称不能为空！"_s,
                                                      u"交易方式名称重复，添加失败！"_s,
                                                      u"交易方式名称重复，修改失败！"_s,
                                                      u"没有可以删除的交易方式！"_s};
        // The wordings differ between adding and modifying even within one member, so each case
        // keeps its own entry and members() picks it by index, 0 to 4.
        QTest::newRow("customer classes") << 2 << u"客户类别目录"_s << u"客户分类目录"_s << u"客户类别名称："_s
                                          << QStringList{u"客户类别名称不能为空！"_s, u"类别不能为空！"_s,
                                                         u"客户类别重复，添加失败！"_s, u"类别名称重复，修改失败！"_s,
                                                         u"没有可以删除的记录！"_s};
    }

    void members()
    {
        QFETCH(int, member);
        QFETCH(QString, table);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(QStringList, messages);
        TestAppDir dir;
        ScriptedMsg msg;
        SetCurrentSession({.rights = rights::DirectoryQuery | rights::DirectoryEdit});
        // Must come before the window is opened: the delete click below needs an empty list, and
        // the later comparison expects exactly the two names added here.
        dir.db().exec(u"DELETE FROM %1"_s.arg(table)); // whatever a fresh file seeds
        const auto w = open(member);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(Child<QLabel>(w.get(), "Label1")->text(), label);

        click(w.get(), "BitBtn3");
        QCOMPARE(msg.infoTexts(), QStringList{messages[4]});

        // BitBtn1 has two roles: the first click starts a new entry, the next one saves it. The
        // blank name is refused with messages[0] and the entry stays open, so the next text is
        // saved without another starting click.
        click(w.get(), "BitBtn1");
        type(w.get(), u"   "_s);
        click(w.get(), "BitBtn1");
        type(w.get(), u"  Taobao's  "_s); // an apostrophe is part of the name
        click(w.get(), "BitBtn1");
        // The previous click saved the name and ended adding, so this one starts the second entry;
        // the upper-case duplicate is then refused with messages[2].
        click(w.get(), "BitBtn1");
        type(w.get(), u"TAOBAO'S"_s);
        click(w.get(), "BitBtn1");
        QCOMPARE(Child<QPushButton>(w.get(), "BitBtn1")->text(), u"保存[&S]"_s); // still adding
        type(w.get(), u"拍拍"_s);
        click(w.get(), "BitBtn1");
        QCOMPARE(names(w.get()), (QStringList{u"Taobao's"_s, u"拍拍"_s}));
        // The log still holds the delete refusal from the start; the two successful saves added
        // nothing to it.
        QCOMPARE(msg.infoTexts(), (QStringList{messages[4], messages[0], messages[2]}));

        // The second row renamed onto the first is refused; to blanks gets the modify wording; an
        // unchanged name saves.
        msg.clear();
        Child<QListWidget>(w.get(), "DBGrid1")->setCurrentRow(1);
        // BitBtn2 works the same way: this click starts the change and the later ones try to save
        // it. Both refusals leave the change open until the unchanged name goes through.
        click(w.get(), "BitBtn2");
        type(w.get(), u" taobao's"_s);
        click(w.get(), "BitBtn2");
        type(w.get(), QString());
        click(w.get(), "BitBtn2");
        type(w.get(), u"拍拍"_s);
        click(w.get(), "BitBtn2");
        QCOMPARE(Child<QPushButton>(w.get(), "BitBtn2")->text(), u"修改[&M]"_s);
        QCOMPARE(msg.infoTexts(), (QStringList{messages[3], messages[1]}));
        const DirectorySpec& spec = member == 0 ? ShopDirectory()
                                    : member == 1 ? TradeMethodDirectory()
                                                  : CustomerClassDirectory();
        // The lookup ignores case too: the stored name is "Taobao's".
        QVERIFY(DirectoryContains(dir.db(), spec, u"taobao's"_s));

        // Without 0x1000 the list still opens, and each button refuses before doing anything.
        msg.clear();
        // The session is replaced while the window is open, so the buttons must check the right at
        // each click, not just when the window is built.
        SetCurrentSession({.rights = rights::DirectoryQuery});
        for (const char* button : {"BitBtn1", "BitBtn2", "BitBtn3"})
            click(w.get(), button);
        QCOMPARE(msg.infoTexts(), QStringList(3, u"您没有此项操作权限！"_s));
        QCOMPARE(names(w.get()), (QStringList{u"Taobao's"_s, u"拍拍"_s}));
        // The caption still reads "new", so the refused click did not start an entry.
        QCOMPARE(Child<QPushButton>(w.get(), "BitBtn1")->text(), u"新建[&N]"_s);
    }
};

QUORVEL_TEST(admindirectories, TestAdminDirectories)
#include "tst_admindirectories.moc"
