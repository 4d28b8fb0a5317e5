#pragma once
// Corrections to a trade after its registration: the detail view's update of the trade's own data and
// the trade editor's save of customer, trade fields and goods lines. Both write only what the operator
// changed, each column only while it still holds the value the window read (another station may have
// written meanwhile), and everything of one save in one transaction.

#include "customers/CustomerRecords.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "trade/GoodsLines.h"

#include <QList>
#include <QString>
#include <optional>

class Db;
struct Session;

namespace trade {

// The columns of a 交易 row that the two windows show.
struct TradeRecord {
    QString number;         // 交易编号
    QString customerKey;    // 客户编码 (the customer's 网名)
    QString customerName;   // 客户姓名
    QString state;          // 交易状态
    QString days;           // 处理天
    QString tradeMethod;    // 交易方式
    QString dealDate;       // 网上成交时间
    QString request;        // 客户要求
    QString link;           // 交易链接
    QString shop;           // 所在店铺
    QString paymentMethod;  // 接受汇款方式
    QString paymentDate;    // 收到货款时间
    QString shippingMethod; // 发货方式
    QString shippingDate;   // 发货时间
    QString parcelNumber;   // 邮寄包裹编号
    Money goodsTotal;       // 货款合计
    Money postage;          // 应收邮资
    Money amountDue;        // 最后成交价
    Money received;         // 实际收费
    Money actualPostage;    // 实际邮资
    Money otherCosts;       // 其他费用
    Money tradeCosts;       // 交易费用
    bool paid = false;           // 收到货款
    bool shipped = false;        // 已经发货
    bool warning = false;        // 警告处理
    bool goodsArrived = false;   // 货品到达
    bool praiseReceived = false; // 收到好评
    bool praiseGiven = false;    // 给出好评
    QString contactLog;     // 联系情况
    QString remark;         // 备注
};

// The trade's customer as the detail view shows it.
struct TradeCustomer {
    customers::CustomerDetails details;
    QString style;            // 风格
    QString buyingPower;      // 购买力
    QString priceSensitivity; // 价格敏感度
    QString impression;       // 客户印象
};

struct TradeData {
    TradeRecord trade;
    std::optional<TradeCustomer> customer; // none when no 客户 row has the trade's 客户编码
    QList<GoodsLine> lines;                // its 货品列表 rows, in the order they were written
    bool issued = false;                   // its goods left the stock (stock::TradeIssued)
};

std::optional<TradeData> LoadTrade(Db& db, const QString& number);

// 最后成交价: the goods and the postage charged.
Money AmountDue(Money goodsTotal, Money postage);

// A trade whose goods left the stock (shipped, possibly moved back since) keeps its lines.
inline const QString IssuedLinesMessage = QStringLiteral("该交易的商品已经出库，不能修改商品信息！");

// The detail view's "更新": right 编辑交易信息. Writes the columns the view edits (交易方式, 警告处理, the
// three dates, 客户要求, 交易链接, 所在店铺, 接受汇款方式, 发货方式, 邮寄包裹编号, 货品到达, 应收邮资,
// 货款合计, 最后成交价, 收到好评, 给出好评, 联系情况, 备注) where `after` differs from `before`, and
// 客户姓名 := the customer's present 姓名 (kept when the trade has no customer). The money the payment
// and shipping dialogs own (实际收费, 实际邮资, 其他费用, 交易费用) and the state are never written.
// Changed dates must be real dates (the payment and shipping dates may be empty). Returns the trade as
// stored afterwards. AppError when a changed column no longer holds its value from `before`.
TradeRecord UpdateTradeDetail(Db& db, const Session& session, const TradeRecord& before, const TradeRecord& after);

// The editor's save: right 联系客户, only while the trade is in "联系客户" (StateMoved otherwise).
// From `after` it writes the customer's 姓名, 电话号码, 地址, 邮编, 电子邮件地址 and QQ (trimmed, within
// their byte limits), the trade's 交易方式, 客户要求, 应收邮资 and 备注, and the goods lines; then
// 客户姓名 := the customer's name, 货款合计 := Σ 合计 of the lines and 最后成交价 := 应收邮资 + 货款合计.
// When the lines differ from the stored ones they are rewritten and 订货量 moves per goods item by the
// difference of the summed quantities (stock::Reserve for more, stock::Release for less); unchanged lines
// stay as they are. A trade with stock-out rows refuses a change of its lines (IssuedLinesMessage); a
// change that leaves it goods clears 已经发货 (none of them has left the stock).
void SaveTradeEdit(Db& db, const Session& session, const TradeData& before, const TradeData& after);

} // namespace trade
