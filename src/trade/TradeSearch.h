#pragma once
// The trade search ("交易查询"): trades of every state found by the search modes of the step lists or
// by state, and the correction tools of its popup menu — the forced state changes and the profit
// refresh. Each forced change is one transaction: the conditional state change together with the stock
// it moves, so the books stay as consistent as after the normal walk through the step lists.
//
// The forced changes need the right 改变交易状态 (0x80), the profit refresh too (it writes the trade).
// Errors are AppError (refusals with the operator's text, StateMoved, RightDenied) and DbError.

#include "reports/ListExport.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeActions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;
struct Session;

namespace trade {

// ---- the list ----------------------------------------------------------------------------------------

// Every trade by 登记时间 (opening and "显示全部" chosen in the mode box).
TradeListQuery TradeSearchAllQuery();
// The trades the mode finds for the typed text, over every state, by 网上成交时间; "显示全部" with a
// text lists every trade in that order. A blank text throws AppError "请输入查询内容后再查询！".
TradeListQuery TradeSearchQuery(const QString& mode, const QString& typed);

// The state tree: "全部" and its five children, in the tree's order.
inline const QString TreeAll = QStringLiteral("全部");
const QStringList& TradeTreeStates(); // 联系客户, 收款发货, 等待完成, 已经结束, 取消交易
// The trades of a node by 网上成交时间; AppError for a caption that is no node.
TradeListQuery TradeTreeQuery(const QString& node);

// A search over every trade leans on the planner's statistics to choose between reading the few rows
// a condition names and walking the order's index; a data file that never had them gets them once,
// from a bounded sample so that it stays quick at any size. Does nothing when they exist.
void EnsureSearchStatistics(Db& db);

// The listed columns of one trade, read again after a correction changed it (the list shows the row
// with its new values without reading the list again). The fields come from the window's code.
QVariantList ReadTradeFields(Db& db, const QString& tradeNo, const QStringList& fields);

// "做标记" / "撤销标记" and the remarks of a trade in any state, with the right that opens the window.
// StateMoved when the trade is gone.
void MarkSearchedTrade(Db& db, const Session& session, const QString& tradeNo, bool marked);
void WriteSearchedRemarks(Db& db, const Session& session, const QString& tradeNo, const QString& text);

// ---- the exports -------------------------------------------------------------------------------------

// The columns the export-field dialog's masks choose out of those the export offers (in the export's
// order, with their headers and widths), each given the field it reads ("序号": the running number).
// Both masks 0: none.
QList<listexport::ExportColumn> TradeExportColumns(quint32 fieldMask1, quint32 fieldMask2,
                                                   const QList<listexport::ExportColumn>& offered);

// ---- forced state changes and the profit refresh ------------------------------------------------------

QString ForcedMoveQuestion(const QString& target);  // "您确认要转到" + T + "阶段吗？"
QString ForcedMoveDoneText(const QString& target);  // "交易被转到" + T + "！"
inline const QString ForcedCompleteQuestion = QStringLiteral("确认交易完成了吗？");
inline const QString ForcedCompleteDoneText = QStringLiteral("交易确认完成！");
inline const QString ForcedCancelQuestion = QStringLiteral("确定要取消该交易吗？");
inline const QString CancelledCannotCompleteText = QStringLiteral("该交易被取消，不能完成");
inline const QString CompletedCannotCancelText = QStringLiteral("该交易已经完成，不能被取消！");
QString CancelledCannotMoveText(const QString& target);
QString GrossProfitText(Money profit); // "本笔交易毛利：" + the profit

// Puts the trade from the state the list showed into "联系客户", "收款发货" or "等待完成"; stock, money,
// dates and flags stay. Into "等待完成", 毛利 and 毛利计算 are computed again from the trade's amounts, as
// the step list's move there computes them. A cancelled trade is refused: its reservation or
// its stock went back with the cancellation, and a later cancellation would give it back twice.
// A trade moved back from "交易完成" keeps its stock-out rows, so a later cancellation puts its goods
// back once and a later stock-out issues nothing again.
void ForceTradeState(Db& db, const Session& session, const QString& tradeNo, const QString& shownState,
                     const QString& target);

struct ForcedCompletion {
    bool issued = false;   // the goods were issued here (the trade had no stock-out rows)
    GrossProfit profit;    // as written
};
// "交易完成" with 交易完成时间 today. A trade without stock-out rows is issued here as the shipping
// issues it (the same shortage test unless 允许负库存 is set, 出库单 rows "出售", 交易费用, 毛利 and
// 毛利计算, and 已经发货 once goods left the stock); a trade issued before gets 毛利 and 毛利计算 from its
// stored goods cost. No return visit or points (the completion step's). A cancelled trade is refused.
ForcedCompletion ForceCompleteTrade(Db& db, const Session& session, const QString& tradeNo,
                                    const QString& shownState);

// "交易取消": the goods go back into 库存 when the trade's stock-out rows exist, otherwise its
// reservation is released. A completed trade is refused.
void ForceCancelTrade(Db& db, const Session& session, const QString& tradeNo, const QString& shownState);

// 毛利 and 毛利计算 of the trade from its stored amounts. The goods cost is the one fixed at its
// stock-out (交易费用) when the trade has stock-out rows; otherwise today's moving-average purchase
// prices of its lines, which is stored as 交易费用 until the stock-out fixes the real one.
GrossProfit RefreshGrossProfit(Db& db, const Session& session, const QString& tradeNo);

} // namespace trade
