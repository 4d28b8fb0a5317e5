/*
 * Decides which trade state changes are possible and carries them out against the database. A
 * change is looked up by its two states and its route in a fixed table, the session's right is
 * checked against the row found, and only then is the trade updated. The caller supplies the state
 * it believes the trade is in, and the update itself tests that belief.
 */
#include "trade/TradeLifecycle.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

const QStringList& OpenStates()
{
    static const QStringList states{StateContact, StatePaymentShipping, StateWaiting};
    return states;
}

bool IsOpenState(const QString& state) { return OpenStates().contains(state); }

const QList<Transition>& Transitions()
{
    using rights::SuperUser;
    const quint32 contact = rights::ContactCustomer;
    const quint32 payment = rights::PaymentShipping;
    const quint32 completion = rights::ConfirmCompletion;
    const quint32 forced = rights::ChangeTradeState;
    const StateRoute list = StateRoute::StepList;
    const StateRoute search = StateRoute::Search;
    // No row leads out of StateCancelled on either route, so that state is final; StateCompleted
    // can be left only through Search.
    static const QList<Transition> transitions{
        {StateContact, StatePaymentShipping, contact, list, {}},
        {StatePaymentShipping, StateContact, payment, list, {}},
        {StatePaymentShipping, StateWaiting, payment, list, {}},
        {StateWaiting, StatePaymentShipping, completion, list, {}},
        {StateWaiting, StateCompleted, completion, list, {}},
        {StateContact, StateCancelled, SuperUser, list, {}},
        {StatePaymentShipping, StateCancelled, SuperUser, list, {}},
        {StateWaiting, StateCancelled, SuperUser, list, {}},
        // The search window's forced changes: a finished trade cannot be cancelled there, nor a
        // cancelled one finished or reopened (its reservation or stock went back when it was
        // cancelled; a second cancellation would give them back again).
        {{}, StateContact, forced, search, StateCancelled},
        {{}, StatePaymentShipping, forced, search, StateCancelled},
        {{}, StateWaiting, forced, search, StateCancelled},
        {{}, StateCompleted, forced, search, StateCancelled},
        {{}, StateCancelled, forced, search, StateCompleted},
    };
    return transitions;
}

// The result points into the static table, so it stays valid and must not be deleted.
const Transition* FindTransition(const QString& from, const QString& to, StateRoute route)
{
    // The first match wins. For example, StateWaiting to StateCancelled finds the SuperUser row by
    // StepList but the forced row by Search, whose empty from accepts it because it is neither
    // StateCompleted nor the target.
    for (const Transition& t : Transitions())
        if (t.route == route && t.to == to
            && (t.from == from || (t.from.isEmpty() && from != t.except && from != to)))
            return &t;
    return nullptr;
}

void RequireTransition(const Session& session, const QString& from, const QString& to, StateRoute route)
{
    const Transition* t = FindTransition(from, to, route);
    if (!t)
        throw AppError(u"交易不能从“%1”转到“%2”。"_s.arg(from, to));
    // Checked after the lookup, so an impossible change is reported as such even to a session
    // without rights.
    RequireRight(session, t->right);
}

void ChangeTradeState(Db& db, const Session& session, const QString& tradeNo, const QString& from, const QString& to,
                      StateRoute route)
{
    RequireTransition(session, from, to, route);
    Transaction tx(db);
    // Testing the old state inside the UPDATE leaves no gap between check and write: of two
    // stations moving the same trade from one state, the second matches 0 rows.
    const int changed = db.exec(u"UPDATE 交易 SET 交易状态 = ? WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                                {to, tradeNo, from})
                            .numRowsAffected();
    if (changed == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

} // namespace trade
