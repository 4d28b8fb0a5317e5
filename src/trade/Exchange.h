#pragma once
// The exchange and return of a shipped trade's goods while it waits for completion ("换货、退换"):
// the trade's goods lines replaced by the working lines of the dialog, the stock and the stock-out
// rows following the goods, the customer's additional payment and the exchange's costs added to the
// trade, and its goods cost and gross profit recomputed — checked first, then one transaction.
// The right is the completion list's (确认完成), from which the exchange is opened.

#include "data/Money.h"
#include "trade/GoodsLines.h"
#include "trade/PaymentShipping.h"

#include <QList>
#include <QString>

class Db;
struct Session;

namespace sales {

// The trade's goods lines as the dialog's working copy, in their order.
QList<trade::GoodsLine> ExchangeLinesOf(Db& db, const QString& tradeNo);

struct Exchange {
    QString tradeNo;
    QList<trade::GoodsLine> lines; // the goods the trade has afterwards; none: everything returned
    Money extraPayment;            // 客户补款, added to 实际收费 (may be negative)
    Money extraCosts;              // 发生费用, added to 其他费用 (may be negative)
};

struct ExchangeResult {
    Money goodsCost;               // 交易费用: the kept lines' part of the cost fixed at the stock-out,
                                   // the new lines at today's purchase prices
    trade::GrossProfit profit;
};

// Refusals (nothing written): a refund beyond what was received ("退款不能超过已收的货款（…）！"), a line without
// code or name, a quantity below 1, a trade no longer in
// "等待完成" (StateMoved), a trade with goods that were never issued, a code the catalogue lacks, and a
// goods item whose stock would fall below 0 unless negative stock is allowed. A line equal to a stored
// line (its 合计 included) is kept as stored; every other line is a change and its 合计 is recomputed
// as 数量 × 单价 × 折扣. Stock moves per goods item by the difference of its quantities, as one row
// "退货" or "换货": a change of price, discount or total alone moves nothing. 货款合计 becomes the lines'
// sum and 最后成交价 moves by the same difference; 交易费用 keeps the kept lines' part of the cost fixed
// at the stock-out and adds the changed lines at today's purchase prices; 毛利 and 毛利计算 follow; the
// trade's money rows in the bank ledger and the cash book follow its new 实际收费 and costs.
ExchangeResult SaveExchange(Db& db, const Session& session, const Exchange& exchange);

} // namespace sales
