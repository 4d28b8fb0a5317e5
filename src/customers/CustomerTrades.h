#pragma once
// One customer's trades ("交易明细" of the customer directory): the list, the goods lines of a trade,
// the totals line, and the trade's 备注 edited beside them.

#include "common/SqlListModel.h"
#include "data/Money.h"

#include <QString>
#include <QVariantList>

class Db;
struct Session;

namespace customers {

struct CustomerTradeTotals {
    qint64 count = 0;
    Money turnover; // sum of 最后成交价
    Money received; // sum of 实际收费
    Money profit;   // sum of 毛利
};

// Every trade whose 客户编码 is the net name, whatever its state, in one aggregate.
CustomerTradeTotals ReadCustomerTradeTotals(Db& db, const QString& netName);
// "合计:交易n笔，营业额：X元，实际收款：Y元，毛利：Z元", the sums in the general number form.
QString CustomerTradeTotalsText(const CustomerTradeTotals& totals);

// The trade list's rows and columns; keyed by 流水号, in the order the trades were entered.
QString CustomerTradesFromWhere();          // bind the net name
QList<ListColumn> CustomerTradeColumns();
// The goods lines of one trade; keyed by id.
QString TradeGoodsFromWhere();              // bind the trade number
QList<ListColumn> TradeGoodsColumns();

QString CustomerTradeRemarks(Db& db, qint64 tradeSerial);
// 备注 := text for the trade, whatever its state. Needs 编辑交易信息.
void WriteCustomerTradeRemarks(Db& db, const Session& session, qint64 tradeSerial, const QString& text);

} // namespace customers
