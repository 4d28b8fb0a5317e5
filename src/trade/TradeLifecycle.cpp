#include "trade/TradeLifecycle.h"

#include "admin/Rights.h"
#include "common/Clock.h"
#include "data/DateText.h"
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
    using rights::None;
    using rights::SuperUser;
    const quint32 forced = rights::ChangeTradeState;
    static const QList<Transition> transitions{
        {StateContact, StatePaymentShipping, None, {}},
        {StatePaymentShipping, StateContact, None, {}},
        {StatePaymentShipping, StateWaiting, None, {}},
        {StateWaiting, StatePaymentShipping, None, {}},
        {StateWaiting, StateCompleted, None, {}},
        {StateContact, StateCancelled, SuperUser, {}},
        {StatePaymentShipping, StateCancelled, SuperUser, {}},
        {StateWaiting, StateCancelled, SuperUser, {}},
        // The search window's forced changes.
        {{}, StateContact, forced, {}},
        {{}, StatePaymentShipping, forced, {}},
        {{}, StateWaiting, forced, {}},
        {{}, StateCompleted, forced, StateCancelled},
        {{}, StateCancelled, forced, StateCompleted},
    };
    return transitions;
}

const Transition* FindTransition(const QString& from, const QString& to)
{
    for (const Transition& t : Transitions())
        if (t.to == to && (t.from == from || (t.from.isEmpty() && from != t.except && from != to)))
            return &t;
    return nullptr;
}

StateMoved::StateMoved(const QString& tradeNo)
    : AppError(u"交易%1的状态已经改变，请刷新后再操作。"_s.arg(tradeNo))
{
}

void ChangeTradeState(Db& db, const QString& tradeNo, const QString& from, const QString& to)
{
    Transaction tx(db);
    const int changed = db.exec(u"UPDATE 交易 SET 交易状态 = ? WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                                {to, tradeNo, from})
                            .numRowsAffected();
    if (changed == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

QString ContactLogEntry(const QDateTime& when, const QString& action, bool blankAfter)
{
    return u"\n["_s + DateTimeText(when) + u']' + action + u'\n' + (blankAfter ? u" "_s : QString());
}

void AppendContactLog(Db& db, const QString& tradeNo, const QString& action, bool blankAfter)
{
    Transaction tx(db);
    const int changed = db.exec(u"UPDATE 交易 SET 联系情况 = coalesce(联系情况, '') || ? WHERE 交易编号 = ?"_s,
                                {ContactLogEntry(Now(), action, blankAfter), tradeNo})
                            .numRowsAffected();
    if (changed == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

} // namespace trade
