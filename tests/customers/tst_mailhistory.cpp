// "历史邮件": the list by kind, searched and sorted, the body below it, deleting one and clearing all.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "common/SqlListModel.h"
#include "customers/MailHistory.h"
#include "customers/TForm_mailHistory.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// Two mails of each kind, inserted oldest first. By subject they stand in another order than by
// time, so a list sorted by the wrong column is noticed, and one recipient has an apostrophe for
// the search test.
void AddMails(ShopFixture& shop)
{
    // Each row: address, recipient, subject, body, time, kind.
    const QList<QStringList> rows{
        {u"a@x.cn"_s, u"甲(a)"_s, u"发货通知2"_s, u"正文一"_s, u"2026-03-01 10:00:00"_s, u"FHTZ"_s},
        {u"b@x.cn"_s, u"乙(b)"_s, u"成交B"_s, u"正文二"_s, u"2026-03-02 10:00:00"_s, u"CJTZ"_s},
        {u"c@x.cn"_s, u"O'Brien(c)"_s, u"成交A"_s, u"正文三"_s, u"2026-03-03 10:00:00"_s, u"CJTZ"_s},
        {u"d@x.cn"_s, u"丁(d)"_s, u"发货通知1"_s, u"正文四"_s, u"2026-03-04 10:00:00"_s, u"FHTZ"_s}};
    for (const QStringList& r : rows)
        shop.insertRow(u"历史邮件"_s, {{u"目的地址"_s, r[0]}, {u"收件人"_s, r[1]}, {u"主题"_s, r[2]},
                                      {u"内容"_s, r[3]}, {u"时间"_s, r[4]}, {u"类别"_s, r[5]}});
}

// The subjects in the order shown.
QStringList Subjects(QWidget& w)
{
    // Column 0 of the grid is the subject. It differs in all four mails, so it is enough to tell
    // both which rows are shown and in what order.
    auto* grid = Child<QTableView>(&w, "DBGrid1");
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, 0).data().toString();
    return out;
}

} // namespace

// Tests of the history window. It fills its list in the constructor, so the mails are inserted
// before the window is made; after that each choice, search or deletion is followed by reading the
// grid again.
class TestMailHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listSearchAndSort()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddMails(shop);
        TForm_mailHistory w;
        // Newest first, the reverse of the order in which AddMails() inserted them.
        QCOMPARE(Subjects(w), (QStringList{u"发货通知1"_s, u"成交A"_s, u"成交B"_s, u"发货通知2"_s}));
        QCOMPARE(Child<QLabel>(&w, "StatusTotal")->text(), RecordCountText(4));
        // The first row is current from the start, so the memo shows the body of the mail of
        // 03-04.
        QCOMPARE(Child<QPlainTextEdit>(&w, "DBMemo1")->toPlainText(), u"正文四"_s);

        auto* mode = Child<QComboBox>(&w, "ComboBox1");
        auto* text = Child<QLineEdit>(&w, "Edit1");
        auto* find = Child<QPushButton>(&w, "BitBtn1");
        find->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"请输入查询内容后再查询！"_s});

        msg.clear();
        mode->setCurrentText(u"按主题查询"_s);
        text->setText(u"发货"_s);
        find->click();
        // Part of the subject is enough: 发货 finds both 发货通知1 and 发货通知2.
        QCOMPARE(Subjects(w), (QStringList{u"发货通知1"_s, u"发货通知2"_s}));
        text->setText(u"O'Brien"_s); // an apostrophe is just a character
        mode->setCurrentText(u"按收件人查询"_s);
        find->click();
        // The recipient is stored as O'Brien(c), and the one hit is his mail 成交A. Unescaped in an
        // SQL text, the apostrophe would end the string and the query would fail.
        QCOMPARE(Subjects(w), QStringList{u"成交A"_s});
        QVERIFY(msg.infoTexts().isEmpty());
        text->setText(u"没有的"_s);
        find->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"无此记录，请重新输入！"_s});
        // A search without a hit leaves the list empty; it does not go back to the rows shown
        // before.
        QCOMPARE(Subjects(w), QStringList());

        // A tree choice lists its kind, oldest first; the sort box then sorts those rows.
        auto* tree = Child<QTreeWidget>(&w, "TreeView1");
        QTreeWidgetItem* deals = tree->topLevelItem(0)->child(0);
        QCOMPARE(deals->text(0), u"成交通知"_s);
        tree->setCurrentItem(deals);
        // setCurrentItem() does not emit itemClicked, so the click is sent by hand.
        Q_EMIT tree->itemClicked(deals, 0);
        QCOMPARE(Subjects(w), (QStringList{u"成交B"_s, u"成交A"_s}));
        Child<QComboBox>(&w, "ComboBox2")->setCurrentText(u"按主题排序"_s);
        // Two rows, not four: sorting keeps the chosen kind. By time it was B (03-02) then A
        // (03-03), by subject it is A then B.
        QCOMPARE(Subjects(w), (QStringList{u"成交A"_s, u"成交B"_s}));

        // Takes effect on being chosen, without the search button. It drops the kind and ignores
        // 没有的, which still stands in the search field.
        mode->setCurrentText(u"显示全部"_s);
        QCOMPARE(Subjects(w).size(), 4);
    }

    void deleteAndClear()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddMails(shop);
        TForm_mailHistory w;
        // One answer for each of the two clicks on delete, in this order.
        msg.answer(false).answer(true);
        Child<QToolButton>(&w, "SpeedButton1")->click(); // 确定删除吗？ no
        QCOMPARE(Subjects(w).size(), 4);
        Child<QToolButton>(&w, "SpeedButton1")->click(); // yes: the newest goes
        // The current row is the first one, so the mail of 03-04 goes and the other three keep
        // their order.
        QCOMPARE(Subjects(w), (QStringList{u"成交A"_s, u"成交B"_s, u"发货通知2"_s}));
        QCOMPARE(msg.texts(), (QStringList{u"确定删除吗？"_s, u"确定删除吗？"_s}));

        msg.clear();
        msg.answer(false);
        Child<QToolButton>(&w, "SpeedButton2")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"操作被取消！"_s});
        // Counted in the table, as the grid alone would not show rows deleted behind it.
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 历史邮件"_s).toInt(), 3);

        // Clearing everything is for a super user.
        msg.clear();
        // The window was opened by a super user and stays open: the right is checked at the click,
        // against the session current then. A Yes is ready, yet the refusal keeps all three rows.
        SetCurrentSession({u"clerk"_s, rights::MailHistory});
        msg.answer(true);
        Child<QToolButton>(&w, "SpeedButton2")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"您没有此项操作权限！"_s});
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 历史邮件"_s).toInt(), 3);

        SetCurrentSession(shop.session);
        msg.clear();
        msg.answer(true);
        Child<QToolButton>(&w, "SpeedButton2")->click();
        QCOMPARE(msg.texts(), QStringList{u"确定清空全部历史邮件吗？"_s});
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 历史邮件"_s).toInt(), 0);
        // The grid is refreshed too, not just the table emptied.
        QCOMPARE(Subjects(w), QStringList());
    }
};

QUORVEL_TEST(mailhistory, TestMailHistory)
#include "tst_mailhistory.moc"
