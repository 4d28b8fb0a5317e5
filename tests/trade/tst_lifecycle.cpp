// The states of a trade, their changes and the contact log.

#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/Rights.h"
#include "trade/TradeLifecycle.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

class TestLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void transitions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<quint32>("right");
        QTest::newRow("forward from contact") << StateContact << StatePaymentShipping << true << quint32(0);
        QTest::newRow("back from step 3") << StatePaymentShipping << StateContact << true << quint32(0);
        QTest::newRow("no jump to completion") << StateContact << StateWaiting << true << quint32(rights::ChangeTradeState);
        QTest::newRow("cancel is super user's") << StateWaiting << StateCancelled << true << rights::SuperUser;
        QTest::newRow("finished cannot be cancelled") << StateCompleted << StateCancelled << false << quint32(0);
        QTest::newRow("cancelled cannot be finished") << StateCancelled << StateCompleted << false << quint32(0);
        QTest::newRow("search reopens a finished trade") << StateCompleted << StateContact << true
                                                          << quint32(rights::ChangeTradeState);
    }

    void transitions()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, exists);
        QFETCH(quint32, right);
        const Transition* t = FindTransition(from, to);
        QCOMPARE(t != nullptr, exists);
        if (t)
            QCOMPARE(t->right, right);
    }

    void stateChangeIsConditional()
    {
        TestAppDir dir;
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 交易状态) VALUES ('JY-1', '联系客户')"_s);
        ChangeTradeState(dir.db(), u"JY-1"_s, StateContact, StatePaymentShipping);
        QCOMPARE(dir.db().scalar(u"SELECT 交易状态 FROM 交易"_s).toString(), StatePaymentShipping);
        // Another window moved it meanwhile: nothing changes.
        QVERIFY_THROWS_EXCEPTION(StateMoved, ChangeTradeState(dir.db(), u"JY-1"_s, StateContact, StateCancelled));
        QCOMPARE(dir.db().scalar(u"SELECT 交易状态 FROM 交易"_s).toString(), StatePaymentShipping);
        QVERIFY_THROWS_EXCEPTION(StateMoved, ChangeTradeState(dir.db(), u"JY-2"_s, StateContact, StateCancelled));
    }

    void contactLog()
    {
        TestAppDir dir;
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(9, 5, 7)));
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 交易状态) VALUES ('JY-1', '联系客户')"_s);
        AppendContactLog(dir.db(), u"JY-1"_s, u"发送成交通知"_s);
        clock.set(QDateTime(QDate(2005, 3, 18), QTime(14, 0, 0)));
        AppendContactLog(dir.db(), u"JY-1"_s, u"发送短信"_s, true);
        QCOMPARE(dir.db().scalar(u"SELECT 联系情况 FROM 交易"_s).toString(),
                 u"\n[2005-03-17 09:05:07]发送成交通知\n\n[2005-03-18 14:00:00]发送短信\n "_s);
        QVERIFY_THROWS_EXCEPTION(StateMoved, AppendContactLog(dir.db(), u"JY-9"_s, u"发送短信"_s));
    }
};

QUORVEL_TEST(lifecycle, TestLifecycle)
#include "tst_lifecycle.moc"
