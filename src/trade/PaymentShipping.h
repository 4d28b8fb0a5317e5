#pragma once
// The payment and shipping step of a trade (state "收款发货"): the payment and the shipping as their
// dialogs confirm them, the trade writes of their notice mails, the trade's stock-out with its gross
// profit, and the moves on to "等待完成" and back to "联系客户".
//
// Each confirmation is one transaction: the money rows, the trade's columns and, for the shipping, the
// stock-out happen together or not at all. Every operation here requires the right 收款发货 (the step-3
// list's right) and a trade that still stands in "收款发货"; a trade moved on elsewhere gives StateMoved.
// The flag 已经发货 means the goods left the stock: it is set only together with the stock-out.

#include "data/Money.h"
#include "stock/StockLedger.h"

#include <QDate>
#include <QString>
#include <optional>

class Db;
struct Session;

namespace trade {

// ---- Typed amounts -----------------------------------------------------------------------------

// An amount typed into a dialog: blanks around it ignored, an empty text is 0; nothing when the text
// is not a number.
std::optional<Money> ParseAmount(const QString& text);
// The refusal of a text that is not a number, naming the field ("实收").
QString BadAmountText(const QString& field);

// ---- What the dialogs show -----------------------------------------------------------------------

// The trade's columns the two dialogs show, as stored.
struct PaymentShippingValues {
    QString tradeNo;         // 交易编号
    QString customerNetName; // 客户编码
    QString customerName;    // 客户姓名
    QString state;           // 交易状态
    Money goodsTotal;        // 货款合计
    Money postageDue;        // 应收邮资
    Money amountDue;         // 最后成交价
    Money amountReceived;    // 实际收费
    QString paymentMethod;   // 接受汇款方式
    QString paymentDate;     // 收到货款时间
    QString remarks;         // 备注
    Money postagePaid;       // 实际邮资
    Money otherCosts;        // 其他费用
    QString shipDate;        // 发货时间
    QString shippingMethod;  // 发货方式
    QString parcelNo;        // 邮寄包裹编号
    bool paid = false;       // 收到货款
    bool shipped = false;    // 已经发货
};
std::optional<PaymentShippingValues> ReadPaymentShipping(Db& db, const QString& tradeNo);
// The same for the payment or shipping dialog about to open: nothing when the trade is gone, StateMoved
// when another station has moved it out of "收款发货" since the list was read.
std::optional<PaymentShippingValues> ReadTradeToPayOrShip(Db& db, const QString& tradeNo);

// ---- Gross profit --------------------------------------------------------------------------------

struct GrossProfit {
    Money value; // 毛利 = 实际收费 − (交易费用 + 其他费用 + 实际邮资)
    QString text; // 毛利计算: "35(毛利)=120(实际收款)-70(货品成本)-12(实际邮资)-3(其它开销)"
};
GrossProfit ComputeGrossProfit(Money received, Money goodsCost, Money postagePaid, Money otherCosts);

// ---- Payment ("收到货款") ------------------------------------------------------------------------

struct Payment {
    QString tradeNo;
    Money goodsTotal;        // 货款合计
    Money postageDue;        // 应收邮资
    Money amountDue;         // 最后成交价
    Money amountReceived;    // 实际收费
    QString paymentMethod;   // 接受汇款方式, and the bank row's 帐户
    QDate paymentDate;       // 收到货款时间 (the money rows carry today)
    QString remarks;         // 备注
    bool toBank = true;      // 计入银行帐
    bool toCashBook = true;  // 计入收支帐
};

// The confirmed payment: the trade's columns, 收到货款 set, and its money rows dated today — the bank
// row (往来对象 "客户：" + 客户编码) and the cash-book row, each written again when the trade has one.
// An amount of 0, or an unticked box, takes the trade's earlier row of that book out instead.
void RecordPayment(Db& db, const Session& session, const Payment& payment);

// What a notice mail is sent with.
struct NoticeMail {
    QString kind;      // "SKTZ" / "FHTZ"
    QString subject;   // "来自“" + 所在店铺 + "”的收到货款通知" / "…的发货通知"
    QString recipient; // the customer's 电子邮件地址; empty when there is none
    QString tradeNo;
};

// "收款通知": the trade's payment columns and 收到货款 as RecordPayment writes them, without money rows,
// and the contact-log entry "发送收款通知" (a blank after). Returns what the composer opens with.
NoticeMail RecordPaymentNotice(Db& db, const Session& session, const Payment& payment);

// ---- Shipping ("已经发货") -----------------------------------------------------------------------

struct Shipping {
    QString tradeNo;
    Money postagePaid;       // 实际邮资
    Money otherCosts;        // 其他费用
    QDate shipDate;          // 发货时间
    QString remarks;         // 备注
    QString shippingMethod;  // 发货方式
    QString parcelNo;        // 邮寄包裹编号
    bool toCashBook = true;  // 计入收支帐
};

// The trade's stock-out: 库存 and 订货量 fall per goods item by the trade's lines (stock::Issue, tested
// on the summed quantities: a shortage refuses with the goods' name unless negative stock is allowed),
// one 出库单 row per line under the trade number, and the trade's 交易费用, 毛利 and 毛利计算 from its
// stored 实际收费, 实际邮资 and 其他费用, and 已经发货 once goods left the stock (a trade without lines
// has none to issue). Nothing happens when its goods were issued already (stock::TradeIssued).
// Callers check the rights and hold the state; it runs inside their transaction. The 出库单 rows carry
// the session's operator and today.
struct StockOutResult {
    bool issued = false; // false: issued before; nothing written
    Money cost;          // 交易费用
    GrossProfit profit;
};
StockOutResult IssueStockOut(Db& db, const Session& session, const QString& tradeNo,
                             stock::StockTest test = stock::StockTest::BySetting);

// The confirmed shipping: the trade's shipping columns, the cash-book expense of postage + other costs
// dated today (written again when the trade has one; taken out when the costs are 0 or the box is
// unticked), the stock-out when it was not made yet, and 已经发货. A refused stock-out (short stock)
// leaves everything as it was.
StockOutResult RecordShipping(Db& db, const Session& session, const Shipping& shipping);

// "发货通知": the trade's shipping columns (not 已经发货: no goods have left the stock) and the
// contact-log entry "发送发货通知" (a blank after). Returns what the composer opens with.
NoticeMail RecordShippingNotice(Db& db, const Session& session, const Shipping& shipping);

// ---- Moves ---------------------------------------------------------------------------------------

// "等待完成": refused with NotReadyText unless the trade is paid (收到货款) and shipped (已经发货, and
// issued by stock::TradeIssued when it has goods lines); then 毛利 and 毛利计算 from its stored amounts and the new
// state, returning the profit for the box that shows its text.
GrossProfit MoveToWaiting(Db& db, const Session& session, const QString& tradeNo);
QString NotReadyText(const QString& customerName);
inline const QString MovedToWaitingText = QStringLiteral("交易被转到下一阶段“等待完成”！");

// "返回上阶段": back to "联系客户"; payment, shipping, money rows and stock-out stay as they are.
void MoveBackToContact(Db& db, const Session& session, const QString& tradeNo);
QString MoveBackQuestion(const QString& customerName);
inline const QString MovedBackText = QStringLiteral("交易被转回上一阶段“联系客户”！");

inline const QString StockIssuedText = QStringLiteral("货品已经出库！");

} // namespace trade
