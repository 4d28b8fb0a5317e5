/*
 * Carries a trade through the stage "收款发货": payment, notices, shipping with its stock-out, and the
 * move to the next or the previous stage. The recording functions check the right, open a
 * transaction, take the trade through holdTrade and then write its columns, so any exception
 * before the commit undoes the whole step. Payment and shipping may be recorded in either order
 * and more than once, which is why book rows are removed as well as written and the gross profit
 * is computed again on leaving the stage. The notice functions only log and save, and return the
 * mail's data to the caller.
 */
#include "trade/PaymentShipping.h"

#include "trade/TradeActions.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "customers/ContactLog.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "money/MoneyBook.h"
#include "trade/TradeLifecycle.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

// The trade as this step holds it: it must still stand in "收款发货". Read inside the operation's
// transaction (BEGIN IMMEDIATE), so nobody moves it before the writes.
struct HeldTrade {
    QString number;   // as stored: the money rows' references use it exactly
    QString customer; // 客户编码
    QString shop;     // 所在店铺
};

// The state is part of the query, so a trade that was deleted and one that has moved on both end
// in StateMoved. Later statements can then address the row by its number alone.
HeldTrade holdTrade(Db& db, const QString& tradeNo)
{
    QSqlQuery q = db.exec(u"SELECT 交易编号, 客户编码, 所在店铺 FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                          {tradeNo, StatePaymentShipping});
    if (!q.next())
        throw StateMoved(tradeNo);
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

// Called while the values of an UPDATE are being put together, so an invalid date throws before
// that statement runs.
QString checkedDate(const QDate& date)
{
    if (!date.isValid())
        throw AppError(u"请选择日期!"_s);
    return DateText(date);
}

// Text columns get '' rather than NULL for an empty value, as the old data held them.
QString text(const QString& s) { return s.isNull() ? u""_s : s; }

// Marks the trade as paid whatever the amount, 0 included. The money books are not touched here;
// RecordPayment does that itself, and a notice leaves them alone.
void writePaymentColumns(Db& db, const HeldTrade& trade, const Payment& p)
{
    // A negative amount would book negative income and, at the completion, take points away.
    if (p.amountReceived < Money())
        throw AppError(u"实收款不能小于0！"_s);
    db.exec(u"UPDATE 交易 SET 货款合计 = ?, 应收邮资 = ?, 最后成交价 = ?, 备注 = ?, 实际收费 = ?, 接受汇款方式 = ?, "
            "收到货款时间 = ?, 收到货款 = 1 WHERE 交易编号 = ?"_s,
            {p.goodsTotal.toDb(), p.postageDue.toDb(), p.amountDue.toDb(), text(p.remarks), p.amountReceived.toDb(),
             text(p.paymentMethod.trimmed()), checkedDate(p.paymentDate), trade.number});
}

// Leaves 已经发货 alone, because that flag follows the stock-out and not the form. 备注 is the same
// column the payment form writes, so the remarks saved last replace the others.
void writeShippingColumns(Db& db, const HeldTrade& trade, const Shipping& s)
{
    db.exec(u"UPDATE 交易 SET 实际邮资 = ?, 其他费用 = ?, 发货时间 = ?, 备注 = ?, 发货方式 = ?, 邮寄包裹编号 = ? "
            "WHERE 交易编号 = ?"_s,
            {s.postagePaid.toDb(), s.otherCosts.toDb(), checkedDate(s.shipDate), text(s.remarks),
             text(s.shippingMethod.trimmed()), text(s.parcelNo.trimmed()), trade.number});
}

// The trade's 客户编码 is matched against the customer's 网名, not against an id.
QString recipientOf(Db& db, const HeldTrade& trade)
{
    return db.scalar(u"SELECT 电子邮件地址 FROM 客户 WHERE 网名 = ?"_s, {trade.customer}).toString();
}

} // namespace

// An empty edit counts as 0, while an empty result means the text is no amount. Callers must test
// the optional itself, since a Money of 0 is a valid answer.
std::optional<Money> ParseAmount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return Money();
    return Money::parse(text);
}

QString BadAmountText(const QString& field) { return u"“%1”不是正确的金额，请重新输入！"_s.arg(field); }

std::optional<PaymentShippingValues> ReadPaymentShipping(Db& db, const QString& tradeNo)
{
    QSqlQuery q = db.exec(u"SELECT 交易编号, 客户编码, 客户姓名, 交易状态, 货款合计, 应收邮资, 最后成交价, 实际收费, "
                          "接受汇款方式, 收到货款时间, 备注, 实际邮资, 其他费用, 发货时间, 发货方式, 邮寄包裹编号, "
                          "收到货款, 已经发货 FROM 交易 WHERE 交易编号 = ?"_s,
                          {tradeNo});
    if (!q.next())
        return std::nullopt;
    // The numbers below are positions in the SELECT list, from 0 for 交易编号 to 17 for 已经发货; a column
    // added in the middle shifts all those after it.
    PaymentShippingValues v;
    v.tradeNo = q.value(0).toString();
    v.customerNetName = q.value(1).toString();
    v.customerName = q.value(2).toString();
    v.state = q.value(3).toString();
    v.goodsTotal = Money::fromDb(q.value(4));
    v.postageDue = Money::fromDb(q.value(5));
    v.amountDue = Money::fromDb(q.value(6));
    v.amountReceived = Money::fromDb(q.value(7));
    v.paymentMethod = q.value(8).toString();
    v.paymentDate = q.value(9).toString();
    v.remarks = q.value(10).toString();
    v.postagePaid = Money::fromDb(q.value(11));
    v.otherCosts = Money::fromDb(q.value(12));
    v.shipDate = q.value(13).toString();
    v.shippingMethod = q.value(14).toString();
    v.parcelNo = q.value(15).toString();
    v.paid = q.value(16).toInt() != 0;
    v.shipped = q.value(17).toInt() != 0;
    return v;
}

// Two different outcomes: a trade that does not exist gives an empty result, one that stands in
// another state throws. This check runs outside any transaction of its own, so the recording
// functions test the state again.
std::optional<PaymentShippingValues> ReadTradeToPayOrShip(Db& db, const QString& tradeNo)
{
    auto v = ReadPaymentShipping(db, tradeNo);
    if (v && v->state != StatePaymentShipping)
        throw StateMoved(tradeNo);
    return v;
}

// With 100 received, goods for 60, postage 8 and other costs 2, the value is 100 - (60 + 2 + 8) =
// 30. A loss comes out negative and is not cut off at 0.
GrossProfit ComputeGrossProfit(Money received, Money goodsCost, Money postagePaid, Money otherCosts)
{
    // Exact in ten-thousandths; the text lists the terms as the operator reads a bill: received, cost,
    // postage, other costs.
    const Money value = received - (goodsCost + otherCosts + postagePaid);
    return {value, value.toString() + u"(毛利)="_s + received.toString() + u"(实际收款)-"_s + goodsCost.toString()
                       + u"(货品成本)-"_s + postagePaid.toString() + u"(实际邮资)-"_s + otherCosts.toString()
                       + u"(其它开销)"_s};
}

void RecordPayment(Db& db, const Session& session, const Payment& payment)
{
    RequireRight(session, rights::PaymentShipping);
    Transaction tx(db);
    const HeldTrade trade = holdTrade(db, payment.tradeNo);
    writePaymentColumns(db, trade, payment);

    // A payment confirmed again without a book's row must not leave its earlier amount there.
    const bool booked = !payment.amountReceived.isZero();
    // The two flags ask for removal from the bank and from the cash book. With 50 received for the
    // bank only they are false and true; with 0 received both are true, whatever the operator
    // ticked.
    money::RemoveTradePayment(db, trade.number, !booked || !payment.toBank, !booked || !payment.toCashBook);
    if (booked && (payment.toBank || payment.toCashBook)) {
        money::DocumentIncome income;
        income.number = trade.number;
        // The books get the session's current day; the payment date typed in the form is kept in
        // the trade's own row.
        income.date = session.today();
        income.amount = payment.amountReceived;
        income.toBank = payment.toBank;
        income.account = payment.paymentMethod;
        income.customer = trade.customer;
        income.toCashBook = payment.toCashBook;
        money::BookTradePayment(db, income);
    }
    tx.commit();
}

NoticeMail RecordPaymentNotice(Db& db, const Session& session, const Payment& payment)
{
    RequireRight(session, rights::PaymentShipping);
    Transaction tx(db);
    const HeldTrade trade = holdTrade(db, payment.tradeNo);
    // The log entry is written before the amount and date are checked, but a refusal there throws
    // before the commit and takes the entry back.
    AppendContactLog(db, session, trade.number, u"发送收款通知"_s, true);
    writePaymentColumns(db, trade, payment);
    NoticeMail mail{u"SKTZ"_s, u"来自“"_s + trade.shop + u"”的收到货款通知"_s, recipientOf(db, trade), trade.number};
    tx.commit();
    return mail;
}

// Also runs inside RecordShipping's open transaction. It does not test the trade's state itself,
// and costs, profit and flag change only when this very call issues the goods.
StockOutResult IssueStockOut(Db& db, const Session& session, const QString& tradeNo, stock::StockTest test)
{
    Transaction tx(db);
    const QList<stock::TradeLine> lines = TradeStockLines(db, tradeNo);
    const stock::IssueResult issue = stock::Issue(db, session, tradeNo, lines, test);
    StockOutResult result;
    // Nothing was issued now, for instance because an earlier confirmation did it: the stored cost
    // and profit stay as they are.
    if (!issue.issued)
        return result;

    // Read from the row and not passed in, so RecordShipping has to write its postage and other
    // costs before it calls this function.
    QSqlQuery t = db.exec(u"SELECT 实际收费, 实际邮资, 其他费用 FROM 交易 WHERE 交易编号 = ?"_s, {tradeNo});
    if (!t.next())
        throw StateMoved(tradeNo);
    result.issued = true;
    result.cost = issue.cost;
    result.profit = ComputeGrossProfit(Money::fromDb(t.value(0)), issue.cost, Money::fromDb(t.value(1)),
                                       Money::fromDb(t.value(2)));
    db.exec(u"UPDATE 交易 SET 交易费用 = ?, 毛利 = ?, 毛利计算 = ? WHERE 交易编号 = ?"_s,
            {result.cost.toDb(), result.profit.value.toDb(), result.profit.text, tradeNo});
    // The flag says the goods left the stock: it goes with the stock-out, whoever asks for it.
    if (!lines.isEmpty())
        db.exec(u"UPDATE 交易 SET 已经发货 = 1 WHERE 交易编号 = ?"_s, {tradeNo});
    tx.commit();
    return result;
}

StockOutResult RecordShipping(Db& db, const Session& session, const Shipping& shipping)
{
    RequireRight(session, rights::PaymentShipping);
    Transaction tx(db);
    const HeldTrade trade = holdTrade(db, shipping.tradeNo);
    writeShippingColumns(db, trade, shipping);

    // Both costs go into the cash book as one sum: postage 8 and other costs 2 are booked as 10. A
    // sum of 0, or an unticked cash book, removes the row of an earlier confirmation instead.
    const Money costs = shipping.postagePaid + shipping.otherCosts;
    if (!costs.isZero() && shipping.toCashBook)
        money::BookShippingCosts(db, trade.number, session.today(), costs);
    else
        money::RemoveShippingCosts(db, trade.number);

    // The goods leave the stock here, or were issued by an earlier confirmation; either way the trade
    // is shipped. A shortage throws and takes everything above back with it.
    const StockOutResult result = IssueStockOut(db, session, trade.number);
    // Needed besides the update in IssueStockOut, which skips the flag for a trade without goods
    // lines and when nothing was issued this time.
    db.exec(u"UPDATE 交易 SET 已经发货 = 1 WHERE 交易编号 = ?"_s, {trade.number});
    tx.commit();
    return result;
}

// Saves the form's values without issuing stock, booking costs or setting 已经发货; RecordShipping is
// still needed for those.
NoticeMail RecordShippingNotice(Db& db, const Session& session, const Shipping& shipping)
{
    RequireRight(session, rights::PaymentShipping);
    Transaction tx(db);
    const HeldTrade trade = holdTrade(db, shipping.tradeNo);
    AppendContactLog(db, session, trade.number, u"发送发货通知"_s, true);
    writeShippingColumns(db, trade, shipping);
    NoticeMail mail{u"FHTZ"_s, u"来自“"_s + trade.shop + u"”的发货通知"_s, recipientOf(db, trade), trade.number};
    tx.commit();
    return mail;
}

QString NotReadyText(const QString& customerName)
{
    return u"客户["_s + customerName
        + u"]的交易收款、发货尚未完成，不能转入下个阶段！\n点击“收到货款”填写相关收款信息\n点击“已经发货”填写相关发货信息"_s;
}

GrossProfit MoveToWaiting(Db& db, const Session& session, const QString& tradeNo)
{
    RequireTransition(session, StatePaymentShipping, StateWaiting);
    Transaction tx(db);
    QSqlQuery q = db.exec(u"SELECT 交易编号, 客户姓名, 收到货款, 已经发货, 实际收费, 交易费用, 实际邮资, 其他费用 "
                          "FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                          {tradeNo, StatePaymentShipping});
    if (!q.next())
        throw StateMoved(tradeNo);
    const QString number = q.value(0).toString();
    // Shipped means the goods left the stock: the trade's stock-out rows, unless it has no goods at all.
    const bool issued = stock::TradeIssued(db, number) || !db.exists(u"SELECT 1 FROM 货品列表 WHERE 交易编号 = ?"_s, {number});
    // All three must hold. A trade without goods passes the stock test but still needs both flags,
    // so it too has to be confirmed as paid and as shipped.
    if (q.value(2).toInt() == 0 || q.value(3).toInt() == 0 || !issued)
        throw AppError(NotReadyText(q.value(1).toString()));

    // RecordPayment does not update 毛利, so the figure from the stock-out can be out of date.
    // Shipped before payment with cost 60 and postage 10, the trade holds -70; once 100 is
    // received, this gives 30.
    const GrossProfit profit = ComputeGrossProfit(Money::fromDb(q.value(4)), Money::fromDb(q.value(5)),
                                                  Money::fromDb(q.value(6)), Money::fromDb(q.value(7)));
    ChangeTradeState(db, session, number, StatePaymentShipping, StateWaiting);
    db.exec(u"UPDATE 交易 SET 毛利 = ?, 毛利计算 = ? WHERE 交易编号 = ?"_s, {profit.value.toDb(), profit.text, number});
    tx.commit();
    return profit;
}

// Changes nothing here but the state: no payment or shipping column is reset and no book row
// removed by this function. The right and the current state are left to ChangeTradeState.
void MoveBackToContact(Db& db, const Session& session, const QString& tradeNo)
{
    ChangeTradeState(db, session, tradeNo, StatePaymentShipping, StateContact);
}

QString MoveBackQuestion(const QString& customerName)
{
    return u"确定要将"_s + customerName + u"的业务转回上一阶段“联系客户”吗？"_s;
}

} // namespace trade
