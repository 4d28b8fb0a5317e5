#pragma once
// The values of 交易.交易状态. They are column values, so every layer that reads or filters trades (the
// step lists, the print scopes, the statistics) names them from here; what may change a trade from
// one to another is the trade workflow's own rule (trade/TradeLifecycle.h).

#include "data/DbError.h"

#include <QString>

namespace trade {

inline const QString StateContact = QStringLiteral("联系客户");
inline const QString StatePaymentShipping = QStringLiteral("收款发货");
inline const QString StateWaiting = QStringLiteral("等待完成");
inline const QString StateCompleted = QStringLiteral("交易完成");
inline const QString StateCancelled = QStringLiteral("交易取消");

// A conditional update of a trade found it moved on (another station, another window) or gone: every
// layer that writes a trade under a condition refuses with it, so the operator reloads.
class StateMoved : public AppError {
public:
    explicit StateMoved(const QString& tradeNo)
        : AppError(QStringLiteral("交易%1的状态已经改变，请刷新后再操作。").arg(tradeNo))
    {
    }
};

} // namespace trade
