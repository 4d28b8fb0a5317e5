/*
 * Appends a time-stamped entry to a trade's contact log in one transaction.
 */
#include "customers/ContactLog.h"

#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/TradeStates.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

QString ContactLogEntry(const QDateTime& when, const QString& action, bool blankAfter)
{
    return u"\n["_s + DateTimeText(when) + u']' + action + u'\n' + (blankAfter ? u" "_s : QString());
}

void AppendContactLog(Db& db, const Session& session, const QString& tradeNo, const QString& action,
                      bool blankAfter)
{
    Transaction tx(db);
    // NULL joined to a text is NULL, so without coalesce a trade with no log yet would lose its
    // first entry. Joining inside the UPDATE keeps entries that other stations added meanwhile.
    const int changed = db.exec(u"UPDATE 交易 SET 联系情况 = coalesce(联系情况, '') || ? WHERE 交易编号 = ?"_s,
                                {ContactLogEntry(session.now(), action, blankAfter), tradeNo})
                            .numRowsAffected();
    if (changed == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

} // namespace trade
