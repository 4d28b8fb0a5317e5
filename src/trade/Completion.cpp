#include "trade/Completion.h"

#include "trade/TradeActions.h"

#include "admin/Rights.h"
#include "common/Clock.h"
#include "common/Msg.h"
#include "common/SettingsRow.h"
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

void AddFollowUpVisit(Db& db, const QString& tradeNo)
{
    Transaction tx(db);
    const QString today = DateText(Today());
    const int added = db.exec(u"INSERT INTO 回访 (网名, 姓名, 业务名称, 业务发生时间, 业务结束时间, 业务编号, 当前状态) "
                              "SELECT 客户编码, 客户姓名, ?, ?, ?, 交易编号, ? FROM 交易 WHERE 交易编号 = ?"_s,
                              {VisitBusinessMailOrder, today, today, VisitPlanned, tradeNo})
                          .numRowsAffected();
    if (added == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

CompletionResult CompleteTrade(Db& db, const QString& tradeNo)
{
    RequireRight(rights::ConfirmCompletion);
    CompletionResult result;
    {
        Transaction tx(db);
        QSqlQuery q = db.exec(u"SELECT 客户编码, 实际收费, 交易完成时间 FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                              {tradeNo, StateWaiting});
        if (!q.next())
            throw StateMoved(tradeNo);
        const QString customer = q.value(0).toString();
        const Money charged = Money::fromDb(q.value(1));
        const bool completedBefore = !q.value(2).toString().trimmed().isEmpty();

        ChangeTradeState(db, tradeNo, StateWaiting, StateCompleted);
        db.exec(u"UPDATE 交易 SET 交易完成时间 = ? WHERE 交易编号 = ?"_s, {DateText(Today()), tradeNo});

        const CompletionSettings settings = completionSettings(db);
        if (settings.visits
            && !db.exists(u"SELECT 1 FROM 回访 WHERE 业务编号 = ? AND 业务名称 = ?"_s, {tradeNo, VisitBusinessMailOrder})) {
            AddFollowUpVisit(db, tradeNo);
            result.visitAdded = true;
        }
        if (settings.points && !completedBefore) {
            // The conversion's own box would wait inside this transaction, holding the data file
            // locked for every other station; the rate is tested here and the box shown after.
            result.points = settings.rate > Money() ? customers::ConvertShoppingPoints(db, customer, charged)
                                                    : customers::PointsResult::NoRate;
        }
        tx.commit();
    }
    if (result.points == customers::PointsResult::NoRate)
        Msg::info(customers::PointsRateMessage);
    return result;
}

void ReturnToPaymentShipping(Db& db, const QString& tradeNo)
{
    RequireRight(rights::ConfirmCompletion);
    ChangeTradeState(db, tradeNo, StateWaiting, StatePaymentShipping);
}

void CancelWaitingTrade(Db& db, const QString& tradeNo)
{
    RequireRight(rights::SuperUser);
    Transaction tx(db);
    ChangeTradeState(db, tradeNo, StateWaiting, StateCancelled);
    ReturnTradeStock(db, tradeNo);
    tx.commit();
}

} // namespace trade
