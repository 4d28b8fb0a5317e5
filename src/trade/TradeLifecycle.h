#pragma once
// The states of a trade, the changes between them, and the contact log that mail and text-message
// actions append to. Each state change is one conditional update: when the trade has moved on meanwhile
// (another station, another window), nothing changes and StateMoved tells the operator to reload.

#include "data/DbError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Db;

namespace trade {

// The values of 交易.交易状态.
inline const QString StateContact = QStringLiteral("联系客户");
inline const QString StatePaymentShipping = QStringLiteral("收款发货");
inline const QString StateWaiting = QStringLiteral("等待完成");
inline const QString StateCompleted = QStringLiteral("交易完成");
inline const QString StateCancelled = QStringLiteral("交易取消");

// The open states: each has its step list, and the overdue marks apply to them.
const QStringList& OpenStates();
bool IsOpenState(const QString& state);

// How a state is left for another, and what the step lists may do.
struct Transition {
    QString from;      // empty: any state the change allows (see `except`)
    QString to;
    quint32 right = 0; // the right the operation itself tests (rights:: bits; SuperUser for AllRights)
    QString except;    // a state the change refuses to leave
};
// The changes the step lists and the search window make (registration and the direct sale create
// trades, they change no state).
const QList<Transition>& Transitions();
// The transition that leads from one state to another, or nullptr when there is none.
const Transition* FindTransition(const QString& from, const QString& to);

class StateMoved : public AppError {
public:
    explicit StateMoved(const QString& tradeNo);
};

// 交易状态 := to, provided the trade is still in `from`; throws StateMoved when it is not (or is gone).
void ChangeTradeState(Db& db, const QString& tradeNo, const QString& from, const QString& to);

// The contact log: before a mail or text message about a trade is composed, an entry is appended to
// 联系情况 — a line break, "[" + date and time + "]", the action, a line break, and for some writers one
// blank. Line breaks are "\n"; the text widgets show CR, LF and CRLF alike, so old logs read right.
QString ContactLogEntry(const QDateTime& when, const QString& action, bool blankAfter = false);
// Appends the entry for now; throws StateMoved when the trade does not exist.
void AppendContactLog(Db& db, const QString& tradeNo, const QString& action, bool blankAfter = false);

} // namespace trade
