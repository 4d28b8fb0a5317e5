#include "trade/Completion.h"

#include "trade/PaymentShipping.h"
#include "trade/TradeActions.h"

#include "common/SettingsRow.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/StockLedger.h"
#include "trade/TradeLifecycle.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

struct CompletionSettings {
    bool visits = false;
    bool points = false;
    Money rate; // 购物金额
};

CompletionSettings completionSettings(Db& db)
{
    const QVariantList v = ReadSettings(db, {u"开启回访功能"_s, u"开启积分功能"_s, u"购物金额"_s});
    return {v[0].toInt() != 0, v[1].toInt() != 0, Money::fromDb(v[2])};
}

} // namespace

QString CompleteQuestion(const QString& customerName) { return customerName + u"的交易确认完成了吗？"_s; }

void AddFollowUpVisit(Db& db, const Session& session, const QString& tradeNo)
{
    Transaction tx(db);
    const QString today = DateText(session.today());
    const int added = db.exec(u"INSERT INTO 回访 (网名, 姓名, 业务名称, 业务发生时间, 业务结束时间, 业务编号, 当前状态) "
                              "SELECT 客户编码, 客户姓名, ?, ?, ?, 交易编号, ? FROM 交易 WHERE 交易编号 = ?"_s,
                              {VisitBusinessMailOrder, today, today, VisitPlanned, tradeNo})
                          .numRowsAffected();
    if (added == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

CompletionResult CompleteTrade(Db& db, const Session& session, const QString& tradeNo)
{
    RequireTransition(session, StateWaiting, StateCompleted);
    CompletionResult result;
    {
        Transaction tx(db);
        QSqlQuery q = db.exec(u"SELECT 客户编码, 实际收费 FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                              {tradeNo, StateWaiting});
        if (!q.next())
            throw StateMoved(tradeNo);
        const QString customer = q.value(0).toString();
        const Money charged = Money::fromDb(q.value(1));

        ChangeTradeState(db, session, tradeNo, StateWaiting, StateCompleted);
        db.exec(u"UPDATE 交易 SET 交易完成时间 = ? WHERE 交易编号 = ?"_s, {DateText(session.today()), tradeNo});
        // Moved here by force without its stock-out, the trade would be finished holding its goods
        // reserved for ever: they leave the stock now, as the forced completion issues them.
        if (!stock::TradeIssued(db, tradeNo) && !TradeStockLines(db, tradeNo).isEmpty())
            IssueStockOut(db, session, tradeNo);

        const CompletionSettings settings = completionSettings(db);
        if (settings.visits
            && !db.exists(u"SELECT 1 FROM 回访 WHERE 业务编号 = ? AND 业务名称 = ?"_s, {tradeNo, VisitBusinessMailOrder})) {
            AddFollowUpVisit(db, session, tradeNo);
            result.visitAdded = true;
        }
        if (settings.points) {
            // An unusable rate completes the trade all the same; the window tells the operator after
            // the commit, so no box waits while this transaction holds the data file. A trade completed
            // before (and moved back since) converts only what its amount changed by in between; one
            // completed by force converted nothing then, and converts its whole amount now.
            result.points = settings.rate > Money() ? customers::ConvertTradePoints(db, tradeNo, customer, charged)
                                                    : customers::PointsResult::NoRate;
        }
        tx.commit();
    }
    return result;
}

void ReturnToPaymentShipping(Db& db, const Session& session, const QString& tradeNo)
{
    ChangeTradeState(db, session, tradeNo, StateWaiting, StatePaymentShipping);
}

void CancelWaitingTrade(Db& db, const Session& session, const QString& tradeNo)
{
    RequireTransition(session, StateWaiting, StateCancelled);
    Transaction tx(db);
    ChangeTradeState(db, session, tradeNo, StateWaiting, StateCancelled);
    ReturnTradeStock(db, tradeNo);
    tx.commit();
}

} // namespace trade
