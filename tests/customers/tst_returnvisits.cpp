// Return visits: the sweep against a fixed clock, closing and cancelling with their questions and
// refusals, the contact-log entries and the requests handed to the composer and the text-message
// window, the customer panel's writes, and the history's order.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/SqlListModel.h"
#include "customers/MessagingUi.h"
#include "customers/ReturnVisits.h"
#include "customers/TForm_BackSeeSh.h"
#include "customers/TForm_backsee.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

const QDateTime VisitNow(QDate(2024, 5, 10), QTime(10, 0));

void SetVisitWindow(ShopFixture& shop, int first, int last, bool expire)
{
    shop.db().exec(u"UPDATE 基本信息 SET 回访起始天 = ?, 回访截止天 = ?, 过期取消 = ?"_s, {first, last, expire ? 1 : 0});
}

qint64 AddVisit(ShopFixture& shop, const QString& netName, const QString& tradeNo, const QString& state,
                const QString& endDate, const QString& visitDay = {})
{
    shop.insertRow(u"回访"_s, {{u"网名"_s, netName},
                               {u"姓名"_s, netName + u"名"_s},
                               {u"业务编号"_s, tradeNo},
                               {u"业务名称"_s, u"邮购销售"_s},
                               {u"业务发生时间"_s, endDate},
                               {u"业务结束时间"_s, endDate},
                               {u"当前状态"_s, state},
                               {u"回访时间"_s, visitDay.isEmpty() ? QVariant() : QVariant(visitDay)}});
    return shop.db().scalar(u"SELECT max(id) FROM 回访"_s).toLongLong();
}

QString Visit(ShopFixture& shop, qint64 id)
{
    QSqlQuery q = shop.db().exec(u"SELECT 当前状态, COALESCE(距离业务结束时间, ''), COALESCE(回访时间, ''), "
                                 "COALESCE(客户满意度, ''), COALESCE(备注, '') FROM 回访 WHERE id = ?"_s,
                                 {id});
    q.next();
    return u"%1|%2|%3|%4|%5"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString(), q.value(4).toString());
}

// A customer with a trade of two goods lines, and a visit due for it.
struct VisitShop {
    ShopFixture shop;
    FixedClock clock{VisitNow};
    qint64 visit = 0;

    VisitShop()
    {
        SetCurrentSession(shop.session);
        SetVisitWindow(shop, 0, 30, true);
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"小王"_s},
                                   {u"姓名"_s, u"王五"_s},
                                   {u"电话号码"_s, u"0571-88886666 13112345678"_s},
                                   {u"电子邮件地址"_s, u"wang@example.cn"_s},
                                   {u"地址"_s, u"杭州市文三路1号"_s},
                                   {u"城市"_s, u"杭州"_s}});
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"T100"_s},
                                   {u"客户编码"_s, u"小王"_s},
                                   {u"客户姓名"_s, u"王五"_s},
                                   {u"所在店铺"_s, u"东门店"_s},
                                   {u"联系情况"_s, u"旧记录"_s},
                                   {u"接受汇款方式"_s, u"银行汇款"_s},
                                   {u"货款合计"_s, 1230000}});
        shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"T100"_s}, {u"名称"_s, u"茶杯"_s}, {u"数量"_s, 2}});
        shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"T100"_s}, {u"名称"_s, u"茶壶"_s}, {u"数量"_s, 1}});
        visit = AddVisit(shop, u"小王"_s, u"T100"_s, VisitDue, u"2024-05-01"_s);
    }
    QString contactLog()
    {
        return shop.db().scalar(u"SELECT 联系情况 FROM 交易 WHERE 交易编号 = 'T100'"_s).toString();
    }
};

} // namespace

class TestReturnVisits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        ResetModalDriver();
        SetMessagingHooks({}, {});
    }

    void sweep_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("expire");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<QString>("after"); // state|days
        // now is 2024-05-10 10:00
        QTest::newRow("ended today, first day 0") << 0 << 30 << true << VisitPlanned << u"2024-05-10"_s << u"待回访|0天"_s;
        QTest::newRow("ends tomorrow: cut toward zero") << 1 << 30 << true << VisitPlanned << u"2024-05-11"_s << u"计划中|0天"_s;
        QTest::newRow("a whole day ahead") << 0 << 30 << true << VisitPlanned << u"2024-05-12"_s << u"计划中|-1天"_s;
        QTest::newRow("first day reached") << 3 << 30 << true << VisitPlanned << u"2024-05-07"_s << u"待回访|3天"_s;
        QTest::newRow("one day short") << 3 << 30 << true << VisitPlanned << u"2024-05-08"_s << u"计划中|2天"_s;
        QTest::newRow("last day: still due") << 0 << 10 << true << VisitDue << u"2024-04-30"_s << u"待回访|10天"_s;
        QTest::newRow("past the last day") << 0 << 10 << true << VisitDue << u"2024-04-29"_s << u"已过期|11天"_s;
        QTest::newRow("expiry off") << 0 << 10 << false << VisitDue << u"2023-01-01"_s << u"待回访|495天"_s;
        QTest::newRow("due and expired at once") << 0 << 5 << true << VisitPlanned << u"2024-05-01"_s << u"已过期|9天"_s;
        QTest::newRow("closed untouched") << 0 << 5 << true << VisitClosed << u"2020-01-01"_s << u"已结束|"_s;
        QTest::newRow("cancelled untouched") << 0 << 5 << true << VisitCancelled << u"2020-01-01"_s << u"已取消|"_s;
    }

    void sweep()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, expire);
        QFETCH(QString, state);
        QFETCH(QString, endDate);
        QFETCH(QString, after);
        ShopFixture shop;
        FixedClock clock(VisitNow);
        SetVisitWindow(shop, first, last, expire);
        const qint64 id = AddVisit(shop, u"a"_s, u"T1"_s, state, endDate);
        SweepReturnVisits(shop.db(), shop.session);
        QCOMPARE(Visit(shop, id).section(u'|', 0, 1), after);
    }

    void sweepIsOneTransaction()
    {
        ShopFixture shop;
        FixedClock clock(VisitNow);
        SetVisitWindow(shop, 0, 5, true);
        AddVisit(shop, u"a"_s, u"T1"_s, VisitPlanned, u"2024-05-01"_s);
        AddVisit(shop, u"b"_s, u"T2"_s, VisitDue, u"2024-05-09"_s);
        // A row that fails while it is written makes the whole sweep fail; nothing is left half done.
        FailWrites(shop.db(), u"fail_b"_s, u"BEFORE UPDATE ON 回访"_s, u"OLD.网名 = 'b'"_s);
        const auto before = shop.snapshot({u"回访"_s});
        QVERIFY_THROWS_EXCEPTION(DbError, SweepReturnVisits(shop.db(), shop.session));
        QCOMPARE(shop.diff(before), QStringList());
    }

    // A planned visit whose end date cannot be read would never become due: it is listed as due at once,
    // and the window names it once.
    void unreadableEndDateIsShownOnce()
    {
        VisitShop v;
        ScriptedMsg msg;
        const qint64 odd = AddVisit(v.shop, u"小王"_s, u"T7"_s, VisitPlanned, u"五月一日"_s);
        {
            TForm_backsee w;
            QCOMPARE(w.model()->totalCount(), 2);
            QCOMPARE(msg.infoTexts().size(), 1);
            QVERIFY2(msg.infoTexts().constFirst().contains(u"T7"_s), qPrintable(msg.infoTexts().constFirst()));
        }
        QCOMPARE(Visit(v.shop, odd).section(u'|', 0, 1), VisitDue + u"|"_s);
        msg.clear();
        TForm_backsee again;
        QCOMPARE(again.model()->totalCount(), 2);
        QVERIFY(msg.infoTexts().isEmpty());
    }

    void closeAndCancel_data()
    {
        QTest::addColumn<QStringList>("steps"); // "close"/"cancel" with the answer: "close+", "cancel-"
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("after");
        QTest::newRow("close") << QStringList{u"close+"_s} << QStringList{} << u"已结束|2024-05-10|满意|谢谢"_s;
        QTest::newRow("close, No") << QStringList{u"close-"_s} << QStringList{u"操作被取消！"_s} << u"待回访|||"_s;
        QTest::newRow("close twice") << QStringList{u"close+"_s, u"close+"_s}
                                     << QStringList{VisitAlreadyClosedText} << u"已结束|2024-05-10|满意|谢谢"_s;
        QTest::newRow("cancel") << QStringList{u"cancel+"_s} << QStringList{} << u"已取消|||"_s;
        QTest::newRow("cancel, No") << QStringList{u"cancel-"_s} << QStringList{u"操作被取消！"_s} << u"待回访|||"_s;
        QTest::newRow("cancel twice") << QStringList{u"cancel+"_s, u"cancel+"_s}
                                      << QStringList{VisitAlreadyCancelledText} << u"已取消|||"_s;
        QTest::newRow("close then cancel") << QStringList{u"close+"_s, u"cancel+"_s} << QStringList{}
                                           << u"已取消|2024-05-10|满意|谢谢"_s;
        QTest::newRow("cancel then close") << QStringList{u"cancel+"_s, u"close+"_s} << QStringList{}
                                           << u"已结束|2024-05-10|满意|谢谢"_s;
    }

    void closeAndCancel()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, messages);
        QFETCH(QString, after);
        VisitShop v;
        ScriptedMsg msg;
        TForm_backsee w;
        QCOMPARE(w.model()->totalCount(), 1);
        for (const QString& step : steps) {
            msg.answer(step.endsWith(u'+'));
            if (step.startsWith(u"close"_s)) {
                // The notes typed go with the close.
                Child<QComboBox>(&w, "DBComboBox1")->setCurrentText(u"满意"_s);
                Child<QPlainTextEdit>(&w, "DBMemo1")->setPlainText(u"谢谢"_s);
                Child<QPushButton>(&w, "suiButton4")->click();
            } else {
                Child<QPushButton>(&w, "suiButton5")->click();
            }
        }
        QCOMPARE(msg.infoTexts(), messages);
        QCOMPARE(Visit(v.shop, v.visit).section(u'|', 0, 0) + u'|' + Visit(v.shop, v.visit).section(u'|', 2), after);
        // The row stays on show with its new state until the list is opened again.
        QCOMPARE(w.model()->totalCount(), 1);
        QCOMPARE(w.model()->value(0, u"当前状态"_s).toString(), after.section(u'|', 0, 0));
        const QList<ScriptedMsg::Shown> asked = [&] {
            QList<ScriptedMsg::Shown> q;
            for (const auto& s : msg.shown())
                if (s.kind == u"yesno"_s)
                    q << s;
            return q;
        }();
        QCOMPARE(asked.first().text, steps.first().startsWith(u"close"_s) ? u"确认完成回访吗？"_s
                                                                          : u"回访取消后将不能恢复，是否继续?"_s);
    }

    void notesKeptWhenTheWindowCloses()
    {
        VisitShop v;
        ScriptedMsg msg;
        TForm_backsee w;
        Child<QPlainTextEdit>(&w, "DBMemo1")->setPlainText(u"下次再联系"_s);
        w.close();
        QCOMPARE(Visit(v.shop, v.visit).section(u'|', 4, 4), u"下次再联系"_s);
    }

    void changedElsewhere()
    {
        VisitShop v;
        ScriptedMsg msg;
        TForm_backsee w;
        v.shop.db().exec(u"UPDATE 回访 SET 当前状态 = '已过期' WHERE id = ?"_s, {v.visit});
        msg.answer(true);
        Child<QPushButton>(&w, "suiButton4")->click();
        QCOMPARE(msg.infoTexts(), QStringList{VisitMovedText});
        // Left as the other station put it: not closed here, no visit time written.
        QCOMPARE(Visit(v.shop, v.visit).section(u'|', 0, 0), u"已过期"_s);
        QCOMPARE(Visit(v.shop, v.visit).section(u'|', 2, 2), QString());
        QCOMPARE(w.model()->totalCount(), 0); // reloaded
    }

    void contactActions()
    {
        VisitShop v;
        ScriptedMsg msg;
        QList<MailRequest> mails;
        QList<TextMessageRequest> texts;
        SetMessagingHooks([&](const MailRequest& r) { mails << r; }, [&](const TextMessageRequest& r) { texts << r; });
        TForm_backsee w;

        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(v.contactLog(), u"旧记录\n[2024-05-10 10:00:00]其他回访\n"_s);

        Child<QComboBox>(&w, "DBComboBox1")->setCurrentText(u"很满意"_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(v.contactLog(), u"旧记录\n[2024-05-10 10:00:00]其他回访\n\n[2024-05-10 10:00:00]发送业务回访邮件\n"_s);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].kind, u"YWHF"_s);
        QCOMPARE(mails[0].subject, u"来自“东门店”的业务回访"_s);
        QCOMPARE(mails[0].recipient, u"wang@example.cn"_s);
        QCOMPARE(mails[0].tradeNo, u"T100"_s);
        QCOMPARE(Visit(v.shop, v.visit), u"待回访|9天||很满意|"_s);

        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].mobileNumber, u"13112345678"_s);
        QCOMPARE(texts[0].templateCategories, QStringList{u"交易回访"_s});
        QCOMPARE(texts[0].tradeNo, u"T100"_s);
        QVERIFY(msg.infoTexts().isEmpty());
    }

    void contactRefusals()
    {
        VisitShop v;
        ScriptedMsg msg;
        int opened = 0;
        SetMessagingHooks([&](const MailRequest&) { ++opened; }, [&](const TextMessageRequest&) { ++opened; });
        v.shop.db().exec(u"DELETE FROM 交易"_s);
        v.shop.db().exec(u"UPDATE 客户 SET 电话号码 = ''"_s);
        TForm_backsee w;
        Child<QPushButton>(&w, "suiButton2")->click();
        Child<QPushButton>(&w, "suiButton3")->click();
        Child<QPushButton>(&w, "suiButton1")->click();
        v.shop.db().exec(u"DELETE FROM 客户"_s);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(msg.infoTexts(), (QStringList{VisitTradeMissingText, VisitTradeMissingText, VisitPhoneMissingText,
                                               VisitCustomerMissingText}));
        QCOMPARE(opened, 0);
        QCOMPARE(v.shop.db().scalar(u"SELECT count(*) FROM 交易"_s).toInt(), 0);
    }

    void emptyListDoesNothing()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        int opened = 0;
        SetMessagingHooks([&](const MailRequest&) { ++opened; }, [&](const TextMessageRequest&) { ++opened; });
        TForm_backsee w;
        for (const char* b : {"suiButton1", "suiButton2", "suiButton3", "suiButton4", "suiButton5"})
            Child<QPushButton>(&w, b)->click();
        QVERIFY(msg.shown().isEmpty());
        QCOMPARE(opened, 0);
    }

    void customerPanel()
    {
        VisitShop v;
        ScriptedMsg msg;
        {
            TForm_backsee w;
            auto* name = Child<QLineEdit>(&w, "DBEdit2");
            QVERIFY(Child<QLineEdit>(&w, "DBEdit1")->isReadOnly());
            QCOMPARE(name->text(), u"王五"_s);
            name->setText(u"张三丰张三丰张三丰张x"_s); // 21 bytes
            Q_EMIT name->editingFinished();
            QCOMPARE(msg.infoTexts(), QStringList{u"姓名太长，请简写！"_s});
            name->setText(u" 张三 "_s);
            Q_EMIT name->editingFinished();
            QCOMPARE(v.shop.db().scalar(u"SELECT 姓名 || '/' || 助记码 FROM 客户"_s).toString(), u"张三/ZS"_s);
        }
        Session clerk{u"clerk"_s, rights::ReturnVisit};
        SetCurrentSession(clerk);
        TForm_backsee w;
        for (const char* e : {"DBEdit2", "DBEdit3", "DBEdit4", "DBEdit8"})
            QVERIFY(Child<QLineEdit>(&w, e)->isReadOnly());
        QVERIFY_THROWS_EXCEPTION(RightDenied,
                                 SaveVisitCustomerField(v.shop.db(), clerk, u"小王"_s, u"姓名"_s, u"李四"_s));
    }

    void screenshot()
    {
        if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            QSKIP("QUORVEL_SCREENSHOTS is not set");
        VisitShop v;
        ScriptedMsg msg;
        AddVisit(v.shop, u"小李"_s, u"T101"_s, VisitDue, u"2024-05-02"_s);
        AddVisit(v.shop, u"小张"_s, u"T102"_s, VisitPlanned, u"2024-04-20"_s);
        TForm_backsee w;
        w.resize(1000, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.model()->totalCount(), 3);
        QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/backsee.png"_s));
    }

    void historyOrderAndMemos()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        const qint64 closed = AddVisit(shop, u"c"_s, u"T3"_s, VisitClosed, u"2024-01-01"_s, u"2024-02-01"_s);
        const qint64 earlier = AddVisit(shop, u"d"_s, u"T4"_s, VisitClosed, u"2024-01-01"_s, u"2024-01-15"_s);
        const qint64 expired = AddVisit(shop, u"e"_s, u"T5"_s, VisitExpired, u"2024-01-01"_s);
        AddVisit(shop, u"f"_s, u"T6"_s, VisitDue, u"2024-01-01"_s);
        const qint64 cancelled = AddVisit(shop, u"g"_s, u"T7"_s, VisitCancelled, u"2024-01-01"_s);
        TForm_BackSeeSh w;
        QList<qint64> order;
        for (int r = 0; r < w.model()->totalCount(); ++r)
            order << w.model()->key(r).toLongLong();
        QCOMPARE(order, (QList<qint64>{expired, cancelled, earlier, closed}));

        auto* opinion = Child<QPlainTextEdit>(&w, "DBMemo1");
        QVERIFY(!opinion->isReadOnly());
        opinion->setPlainText(u"包装好"_s);
        w.saveMemos();
        QCOMPARE(shop.db().scalar(u"SELECT 客户意见 FROM 回访 WHERE id = ?"_s, {expired}).toString(), u"包装好"_s);

        SetCurrentSession({u"viewer"_s, rights::VisitHistory});
        TForm_BackSeeSh readOnly;
        QVERIFY(Child<QPlainTextEdit>(&readOnly, "DBMemo1")->isReadOnly());
        QVERIFY(Child<QPlainTextEdit>(&readOnly, "DBMemo2")->isReadOnly());
    }
};

QUORVEL_TEST(returnvisits, TestReturnVisits)
#include "tst_returnvisits.moc"
