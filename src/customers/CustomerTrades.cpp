/*
 * Reads a customer's trades from 交易, keyed by the net name in 客户编码, and writes back one field, 备注.
 * The trade list and its goods lines are not run here: each is handed out as a FROM … WHERE text
 * with one placeholder plus a column list, and the caller binds the value. Totals go in two steps,
 * ReadCustomerTradeTotals for the figures and CustomerTradeTotalsText for the line shown.
 */
#include "customers/CustomerTrades.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace customers {

CustomerTradeTotals ReadCustomerTradeTotals(Db& db, const QString& netName)
{
    QSqlQuery q = db.exec(u"SELECT COUNT(*), SUM(最后成交价), SUM(实际收费), SUM(毛利) FROM 交易 WHERE 客户编码 = ?"_s,
                          {netName});
    CustomerTradeTotals t;
    // An aggregate without GROUP BY yields one row even when no trade matches: COUNT is then 0 and
    // the three SUMs are NULL, and those NULLs go through Money::fromDb like any other value.
    if (q.next()) {
        t.count = q.value(0).toLongLong();
        t.turnover = Money::fromDb(q.value(1));
        t.received = Money::fromDb(q.value(2));
        t.profit = Money::fromDb(q.value(3));
    }
    return t;
}

QString CustomerTradeTotalsText(const CustomerTradeTotals& t)
{
    // The count is made a string first because the arg() overload that fills all places in one
    // pass takes strings.
    return u"合计:交易%1笔，营业额：%2元，实际收款：%3元，毛利：%4元"_s.arg(QString::number(t.count), t.turnover.toString(),
                                                                   t.received.toString(), t.profit.toString());
}

QString CustomerTradesFromWhere() { return u"FROM 交易 WHERE 交易.客户编码 = ?"_s; }

QList<ListColumn> CustomerTradeColumns()
{
    return {
        {u"交易编号"_s, {}, ColType::Text, 80, false},       {u"客户要求"_s, {}, ColType::Text, 120, false},
        {u"网上成交时间"_s, {}, ColType::Date, 80, false},   {u"收到货款时间"_s, {}, ColType::Date, 80, false},
        {u"发货时间"_s, {}, ColType::Date, 80, false},       {u"交易状态"_s, {}, ColType::Text, 60, false},
        {u"交易费用"_s, {}, ColType::Currency, 60, false},   {u"货款合计"_s, {}, ColType::Currency, 50, false},
        {u"应收邮资"_s, {}, ColType::Currency, 60, false},   {u"最后成交价"_s, {}, ColType::Currency, 60, false},
        {u"实际邮资"_s, {}, ColType::Currency, 60, false},   {u"其他费用"_s, {}, ColType::Currency, 60, false},
        {u"实际收费"_s, {}, ColType::Currency, 60, false},   {u"交易方式"_s, {}, ColType::Text, 60, false},
        {u"所在店铺"_s, {}, ColType::Text, 60, false},       {u"邮寄包裹编号"_s, {}, ColType::Text, 80, false},
        {u"发货方式"_s, {}, ColType::Text, 100, false},      {u"接受汇款方式"_s, {}, ColType::Text, 100, false},
        {u"交易完成时间"_s, {}, ColType::Date, 70, false},   {u"收到货款"_s, {}, ColType::Boolean, 50, false},
        {u"已经发货"_s, {}, ColType::Boolean, 50, false},    {u"处理天"_s, {}, ColType::Text, 30, false},
        {u"登记时间"_s, {}, ColType::DateTime, 100, false},  {u"交易链接"_s, {}, ColType::Text, 200, false},
        {u"收货人"_s, {}, ColType::Text, 100, false},
    };
}

// Goods lines hang on 交易编号, while the remark functions below take 流水号; the two keys are not
// interchangeable.
QString TradeGoodsFromWhere() { return u"FROM 货品列表 WHERE 货品列表.交易编号 = ?"_s; }

QList<ListColumn> TradeGoodsColumns()
{
    return {
        {u"商品编号"_s, {}, ColType::Text, 100, false},  {u"名称"_s, {}, ColType::Text, 250, false},
        {u"规格"_s, {}, ColType::Text, 70, false},       {u"单位"_s, {}, ColType::Text, 30, false},
        {u"单价"_s, {}, ColType::Currency, 30, false},   {u"数量"_s, {}, ColType::Integer, 30, false},
        {u"折扣"_s, {}, ColType::Currency, 30, false},   {u"合计"_s, {}, ColType::Currency, 50, false},
    };
}

QString CustomerTradeRemarks(Db& db, qint64 tradeSerial)
{
    return db.scalar(u"SELECT 备注 FROM 交易 WHERE 流水号 = ?"_s, {tradeSerial}).toString();
}

void WriteCustomerTradeRemarks(Db& db, const Session& session, qint64 tradeSerial, const QString& text)
{
    RequireRight(session, rights::EditTrade);
    Transaction tx(db);
    // Qt binds a null QString as SQL NULL, so a null text is replaced before it reaches 备注.
    db.exec(u"UPDATE 交易 SET 备注 = ? WHERE 流水号 = ?"_s, {text.isNull() ? u""_s : text, tradeSerial});
    tx.commit();
}

} // namespace customers
