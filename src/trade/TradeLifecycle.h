#pragma once
// The states of a trade and the changes between them; the contact log that mail and text-message
// actions append to is customers/ContactLog.h. Each state change is one conditional update: when the
// trade has moved on meanwhile (another station, another window), nothing changes and StateMoved
// (data/TradeStates.h) tells the operator to reload.
// Every change goes through ChangeTradeState, which allows only the changes of the table below, each
// with its right.

#include "data/DbError.h"
#include "data/TradeStates.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Db;
struct Session;

namespace trade {

// The open states: each has its step list, and the overdue marks apply to them.
const QStringList& OpenStates();
bool IsOpenState(const QString& state);

// Who makes a change: the step lists (and their dialogs) move a trade one step forward or back and
// cancel it; the search window's "当前状态" items set a state from any other.
enum class StateRoute { StepList, Search };

// One change a trade may make, and the right it needs.
struct Transition {
    QString from;      // empty: any state but `to` and `except`
    QString to;
    quint32 right = 0; // rights:: bit; rights::SuperUser for AllRights
    StateRoute route = StateRoute::StepList;
    QString except;    // a state the change refuses to leave
};
// Every change of state there is (registration and the direct sale create trades, they change no
// state). The step lists' changes need the right that opens their list (联系客户, 收款发货, 确认完成),
// cancelling there AllRights; the search window's changes need 改变交易状态.
const QList<Transition>& Transitions();
// The change from one state to another by that route, or nullptr when there is none.
const Transition* FindTransition(const QString& from, const QString& to, StateRoute route = StateRoute::StepList);
// Throws AppError when the table has no such change, RightDenied when the session lacks its right.
// Operations that read before they write call it first, so a refusal comes before any work.
void RequireTransition(const Session& session, const QString& from, const QString& to,
                       StateRoute route = StateRoute::StepList);

// 交易状态 := to, provided the table allows the change to the session (RequireTransition) and the trade
// is still in `from`; throws StateMoved when it is not (or is gone). Runs inside the caller's
// transaction when there is one.
void ChangeTradeState(Db& db, const Session& session, const QString& tradeNo, const QString& from, const QString& to,
                      StateRoute route = StateRoute::StepList);

} // namespace trade
