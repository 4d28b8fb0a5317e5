#pragma once
// The completion step (step 4, "等待完成"): finishing a trade with its planned return visit and its
// points, sending it back to payment and shipping, and cancelling it with its goods back in stock.
// Each is one conditional state change from "等待完成" together with its effects, in one transaction;
// when the trade has left "等待完成" meanwhile nothing changes and StateMoved is thrown.
// The window asks its questions first and shows the closing boxes; errors are AppError (StateMoved,
// RightDenied) and DbError. Each needs the right the state table gives its change (TradeLifecycle.h).

#include "customers/CustomerRecords.h"

#include <QString>
#include <optional>

class Db;
struct Session;

namespace trade {

// The texts of the step-4 list around these operations (questions captioned "请确认").
QString CompleteQuestion(const QString& customerName); // 客户姓名 + "的交易确认完成了吗？", Yes/No
inline const QString OperationCancelledText = QStringLiteral("操作被取消");
inline const QString TradeCompletedText = QStringLiteral("交易完成！");
inline const QString BackToPaymentQuestion = QStringLiteral("确定要转回上一阶段“收款发货”吗？"); // Yes/No
inline const QString BackToPaymentDoneText = QStringLiteral("交易被转回上一阶段“收款发货”！");
inline const QString CancelWaitingQuestion = QStringLiteral("确定要取消该交易吗？");          // Yes/No

// The planned return visit of a completed trade (回访).
inline const QString VisitBusinessMailOrder = QStringLiteral("邮购销售"); // 业务名称
inline const QString VisitPlanned = QStringLiteral("计划中");             // 当前状态, the first visit state

struct CompletionResult {
    bool visitAdded = false;
    // Nothing when the points are switched off.
    std::optional<customers::PointsResult> points;
};

// "等待完成" → "交易完成" with 交易完成时间 = today. A trade with goods lines that were never issued (moved
// here by the search window without its stock-out) has them issued now as the shipping issues them
// (IssueStockOut, with its shortage refusal unless 允许负库存 is set) and 已经发货 set, so no finished
// trade keeps a reservation. When 基本信息.开启回访功能 is set, AddFollowUpVisit;
// when 开启积分功能 is set, the trade's 实际收费 converted into points for its 客户编码
// (customers::ConvertTradePoints). The search window can set a finished trade back to "等待完成" or
// complete it by force, which converts nothing; completed again here, it gets a visit only when it has
// none yet, and its points follow what its 实际收费 changed by since its last conversion: no amount is
// converted twice, and none is left out.
// With points on but 购物金额 not above 0 the trade still completes with result.points NoRate; the
// window then shows PointsRateMessage, before its "交易完成！". The change must be one the state table
// grants the session (TradeLifecycle.h).
CompletionResult CompleteTrade(Db& db, const Session& session, const QString& tradeNo);

// Appends the trade's planned return visit: 网名 = 客户编码, 姓名 = 客户姓名, 业务名称 "邮购销售",
// 业务发生时间 and 业务结束时间 today, 业务编号 = 交易编号, 当前状态 "计划中". Runs inside the caller's
// transaction when there is one; throws StateMoved when the trade does not exist.
void AddFollowUpVisit(Db& db, const Session& session, const QString& tradeNo);

// "等待完成" → "收款发货". Nothing else is undone: payment, shipping, stock-out and profit stay.
void ReturnToPaymentShipping(Db& db, const Session& session, const QString& tradeNo);

// "等待完成" → "交易取消", reserved to AllRights. When its goods were issued (stock::TradeIssued) its
// goods lines' quantities go back into 库存 (per goods item; goods without a 库存 row are skipped);
// a trade without them (moved here by the search window without its stock-out) has its reservation
// released instead. 出库单 rows, money rows, 交易费用 and 毛利 stay.
void CancelWaitingTrade(Db& db, const Session& session, const QString& tradeNo);

} // namespace trade
