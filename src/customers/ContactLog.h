#pragma once
// The contact log of a trade: before a mail or text message about a trade is composed (the step lists'
// notices, the return visits), an entry is appended to 交易.联系情况 — a line break, "[" + date and time
// + "]", the action, a line break, and for some writers one blank. Line breaks are "\n"; the text widgets
// show CR, LF and CRLF alike, so old logs read right.

#include <QDateTime>
#include <QString>

class Db;
struct Session;

namespace trade {

QString ContactLogEntry(const QDateTime& when, const QString& action, bool blankAfter = false);
// Appends the entry for the session's now; throws StateMoved when the trade does not exist.
void AppendContactLog(Db& db, const Session& session, const QString& tradeNo, const QString& action,
                      bool blankAfter = false);

} // namespace trade
