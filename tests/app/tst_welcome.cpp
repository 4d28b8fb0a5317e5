// The home page: today's figures in their lines, counted after the login, blank before it.

#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "app/TForm_welcome.h"

#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Fills a small shop under a fixed clock and compares the home page's seven lines with figures
// that can be counted by hand. The labels stay empty until FormShow is called, which stands for
// the login here. Closing the panel has to outlast a further FormShow.
class TestWelcome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void figuresInTheirLines()
    {
        TestAppDir dir;
        FixedClock clock(QDateTime(QDate(2005, 3, 7), QTime(9, 0)));
        Db& db = dir.db();
        const QString insert = u"INSERT INTO 交易 (交易编号, 交易状态, 网上成交时间, 交易方式, 警告处理) "
                               "VALUES (?, ?, ?, ?, ?)"_s;
        db.exec(insert, {u"JY-1"_s, u"联系客户"_s, u"2005-03-07"_s, u"淘宝"_s, 1});
        db.exec(insert, {u"sc-1"_s, u"交易完成"_s, u"2005-03-07"_s, u"直接销售"_s, 0});
        // Dated the day before: it is left out of today's two trades but still counts in the line
        // for its state.
        db.exec(insert, {u"JY-2"_s, u"收款发货"_s, u"2005-03-06"_s, u"淘宝"_s, 0});
        // Stock equal to its warning level already counts, as 5 against 5 gives the one article in
        // str6.
        db.exec(u"INSERT INTO 库存 (商品编号, 库存, 警戒库存) VALUES ('A', 5, 5)"_s);

        TForm_welcome home;
        auto line = [&](const char* name) { return home.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
        for (const char* name : {"str1", "str2", "str3", "str4", "str5", "str6", "str7"})
            QCOMPARE(line(name), QString()); // nobody has logged in yet
        home.FormShow();
        // The window itself is not shown yet, so isVisible would be false whatever the panel's own
        // state.
        QVERIFY(home.findChild<QWidget*>(u"Panel1"_s)->isVisibleTo(&home));
        QCOMPARE(line("str1"), u"今天登记交易2笔，其中直接"_s);
        QCOMPARE(line("str2"), u"销售1笔；"_s);
        QCOMPARE(line("str3"), u"处于“联系客户”的交易1笔；"_s);
        QCOMPARE(line("str4"), u"处于“收款发货”的交易1笔；"_s);
        QCOMPARE(line("str5"), u"处于“等待完成”的交易0笔；"_s);
        QCOMPARE(line("str6"), u"您有1个商品处于库存警戒线下；"_s);
        QCOMPARE(line("str7"), u"当前有1笔交易等待警告处理；"_s);

        // "×" hides the panel for the rest of the run.
        home.show();
        auto* close = home.findChild<QLabel*>(u"Label15"_s);
        Q_EMIT close->linkActivated(u"close"_s);
        QVERIFY(!home.findChild<QWidget*>(u"Panel1"_s)->isVisible());
        home.FormShow();
        QVERIFY(!home.findChild<QWidget*>(u"Panel1"_s)->isVisibleTo(&home));
    }
};

QUORVEL_TEST(welcome, TestWelcome)
#include "tst_welcome.moc"
