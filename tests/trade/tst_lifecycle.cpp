// The states of a trade, their changes and the contact log.

#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "customers/ContactLog.h"
#include "trade/TradeLifecycle.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

// QTest keeps the route column as a meta type value, so StateRoute is declared as one here, at
// global scope and ahead of the addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(trade::StateRoute)

class TestLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row asks for one change, from a state to a state by a route, and says whether the table
    // holds it and which right it then needs. Rows that expect no change carry 0 as a filler,
    // which transitions() does not compare.
    void transitions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<StateRoute>("route");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<quint32>("right");
        const StateRoute list = StateRoute::StepList;
        const StateRoute search = StateRoute::Search;
        // The right expected where only the search allows a change. QTest checks the type of a
        // streamed value against its column, hence quint32 here and the casts in the rows.
        const quint32 forced = rights::ChangeTradeState;
        QTest::newRow("forward from contact") << StateContact << StatePaymentShipping << list << true
                                              << quint32(rights::ContactCustomer);
        // The right goes with the step being left: going back from step 3 and going on from it
        // both need PaymentShipping, though they lead to different states.
        QTest::newRow("back from step 3") << StatePaymentShipping << StateContact << list << true
                                          << quint32(rights::PaymentShipping);
        QTest::newRow("on to waiting") << StatePaymentShipping << StateWaiting << list << true
                                       << quint32(rights::PaymentShipping);
        QTest::newRow("back from step 4") << StateWaiting << StatePaymentShipping << list << true
                                          << quint32(rights::ConfirmCompletion);
        QTest::newRow("completion") << StateWaiting << StateCompleted << list << true
                                    << quint32(rights::ConfirmCompletion);
        // The same pair of states as in the next row. Only the route differs, and it decides
        // whether the change exists.
        QTest::newRow("no jump in the lists") << StateContact << StateWaiting << list << false << quint32(0);
        QTest::newRow("the search jumps") << StateContact << StateWaiting << search << true << forced;
        QTest::newRow("cancel is super user's") << StateWaiting << StateCancelled << list << true << rights::SuperUser;
        // The two end states exclude each other even by the search, the route that otherwise
        // allows more.
        QTest::newRow("finished cannot be cancelled") << StateCompleted << StateCancelled << search << false
                                                      << quint32(0);
        QTest::newRow("cancelled cannot be finished") << StateCancelled << StateCompleted << search << false
                                                      << quint32(0);
        QTest::newRow("the lists never reopen") << StateCompleted << StateContact << list << false << quint32(0);
        // A completed trade can go back to contact by the search, while a cancelled one stays
        // closed there too.
        QTest::newRow("search reopens a finished trade") << StateCompleted << StateContact << search << true
                                                          << forced;
        QTest::newRow("a cancelled trade is not reopened") << StateCancelled << StateWaiting << search << false
                                                          << quint32(0);
        QTest::newRow("no change to the same state") << StateContact << StateContact << search << false
                                                     << quint32(0);
    }

    void transitions()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(StateRoute, route);
        QFETCH(bool, exists);
        QFETCH(quint32, right);
        const Transition* t = FindTransition(from, to, route);
        QCOMPARE(t != nullptr, exists);
        // A null result is the expected one for rows without a change, so the right is read only
        // when a transition was found.
        if (t)
            QCOMPARE(t->right, right);
    }

    void stateChangeIsConditional()
    {
        TestAppDir dir;
        // With all rights held, a refusal below can only come from the state of the trade.
        const Session boss{.rights = AllRights};
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 交易状态) VALUES ('JY-1', '联系客户')"_s);
        ChangeTradeState(dir.db(), boss, u"JY-1"_s, StateContact, StatePaymentShipping);
        QCOMPARE(dir.db().scalar(u"SELECT 交易状态 FROM 交易"_s).toString(), StatePaymentShipping);
        // Another window moved it meanwhile: nothing changes.
        QVERIFY_THROWS_EXCEPTION(StateMoved, ChangeTradeState(dir.db(), boss, u"JY-1"_s, StateContact, StateCancelled));
        QCOMPARE(dir.db().scalar(u"SELECT 交易状态 FROM 交易"_s).toString(), StatePaymentShipping);
        // JY-2 was never inserted. A missing trade is reported just like one that has moved on.
        QVERIFY_THROWS_EXCEPTION(StateMoved, ChangeTradeState(dir.db(), boss, u"JY-2"_s, StateContact, StateCancelled));
    }

    // Every change goes through the table: a change it does not hold, or one whose right the session
    // lacks, is refused before anything is written.
    void stateChangeFollowsTheTable()
    {
        TestAppDir dir;
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 交易状态) VALUES ('JY-1', '联系客户')"_s);
        // Reads the database anew at each call; without a WHERE this works because the test keeps
        // a single trade.
        const auto state = [&] { return dir.db().scalar(u"SELECT 交易状态 FROM 交易"_s).toString(); };
        // Each session holds one right only, so a refusal shows exactly which right does not
        // suffice.
        const Session contact{.rights = rights::ContactCustomer};
        const Session search{.rights = rights::ChangeTradeState};

        // Even all rights do not help when the route lacks the change. No route is given here, and
        // the jump that Search allows is refused.
        QVERIFY_THROWS_EXCEPTION(AppError, ChangeTradeState(dir.db(), Session{.rights = AllRights}, u"JY-1"_s,
                                                            StateContact, StateWaiting));
        // The right for changes by the search does not replace the step's own right,
        // ContactCustomer.
        QVERIFY_THROWS_EXCEPTION(RightDenied, ChangeTradeState(dir.db(), search, u"JY-1"_s, StateContact,
                                                               StatePaymentShipping));
        QVERIFY_THROWS_EXCEPTION(RightDenied, ChangeTradeState(dir.db(), contact, u"JY-1"_s, StateContact,
                                                               StateCancelled));
        QCOMPARE(state(), StateContact);

        ChangeTradeState(dir.db(), contact, u"JY-1"_s, StateContact, StatePaymentShipping);
        QCOMPARE(state(), StatePaymentShipping);
        // The same clerk who moved the trade on cannot take it back: it now stands in step 3,
        // whose changes need PaymentShipping.
        QVERIFY_THROWS_EXCEPTION(RightDenied, ChangeTradeState(dir.db(), contact, u"JY-1"_s, StatePaymentShipping,
                                                               StateContact));
        // The search skips the waiting state, which the step list would require in between.
        ChangeTradeState(dir.db(), search, u"JY-1"_s, StatePaymentShipping, StateCompleted, StateRoute::Search);
        QCOMPARE(state(), StateCompleted);
        QVERIFY_THROWS_EXCEPTION(AppError, ChangeTradeState(dir.db(), search, u"JY-1"_s, StateCompleted,
                                                            StateCancelled, StateRoute::Search));
        QCOMPARE(state(), StateCompleted);
    }

    void contactLog()
    {
        TestAppDir dir;
        // The log entries are stamped with the time, so the clock is fixed. The single digits in
        // 9:05:07 also check the padding to 09:05:07.
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(9, 5, 7)));
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 交易状态) VALUES ('JY-1', '联系客户')"_s);
        const Session clerk{.rights = rights::ContactCustomer};
        AppendContactLog(dir.db(), clerk, u"JY-1"_s, u"发送成交通知"_s);
        clock.set(QDateTime(QDate(2005, 3, 18), QTime(14, 0, 0)));
        AppendContactLog(dir.db(), clerk, u"JY-1"_s, u"发送短信"_s, true);
        // Entries are kept oldest first, each between line breaks, which leaves an empty line
        // between two of them. The closing space follows only the second entry, the one appended
        // with true.
        QCOMPARE(dir.db().scalar(u"SELECT 联系情况 FROM 交易"_s).toString(),
                 u"\n[2005-03-17 09:05:07]发送成交通知\n\n[2005-03-18 14:00:00]发送短信\n "_s);
        QVERIFY_THROWS_EXCEPTION(StateMoved, AppendContactLog(dir.db(), clerk, u"JY-9"_s, u"发送短信"_s));
    }
};

QUORVEL_TEST(lifecycle, TestLifecycle)
#include "tst_lifecycle.moc"
