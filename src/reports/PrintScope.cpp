/*
 * Turns the opening list, the document and the scope into a PrintSelection; no statement is run
 * here. SelectForPrint picks one builder by document, and the builder adds the conditions and
 * values of the scope. Values are bound by position, so a builder must append them in the order
 * its question marks will stand in the text that sql() joins together.
 */
#include "reports/PrintScope.h"

#include "data/TradeStates.h"

using namespace Qt::Literals::StringLiterals;

namespace reports {

QString StepState(OpeningList step)
{
    switch (step) {
    case OpeningList::ContactStep:
        return trade::StateContact;
    case OpeningList::PaymentShippingStep:
        return trade::StatePaymentShipping;
    case OpeningList::WaitingStep:
        return trade::StateWaiting;
    case OpeningList::TradeSearch:
        break;
    }
    return {};
}

QString PrintSelection::sql() const
{
    // Trades for the marked scope, for example, gives "SELECT * FROM 交易 WHERE flag = ? AND 交易状态 =
    // ? ORDER BY 流水号", with 1 and the state as values.
    QString text = select;
    if (!conditions.isEmpty())
        text += u" WHERE "_s + conditions.join(u" AND "_s);
    if (!orderBy.isEmpty())
        text += u" ORDER BY "_s + orderBy;
    return text;
}

namespace {

constexpr int Marked = 1;
constexpr int NotMarked = 0;

// The address labels: the customers of the trades, each once however many trades they have.
PrintSelection Customers(const QString& state, PrintScope scope, const QString& customerNetName)
{
    PrintSelection s { u"SELECT * FROM 客户"_s, {}, {}, u"流水号"_s, { u"客户"_s } };
    switch (scope) {
    case PrintScope::Current:
        // The current customer is taken by net name alone; the state plays no part.
        s.conditions << u"网名 = ?"_s;
        s.values << customerNetName;
        break;
    case PrintScope::All:
        // IN only tests membership, so a customer with three trades in this state still gives one
        // row. A join with 交易 would give three labels.
        s.conditions << u"网名 IN (SELECT 客户编码 FROM 交易 WHERE 交易状态 = ?)"_s;
        s.values << state;
        break;
    case PrintScope::Marked:
    case PrintScope::Unmarked:
        s.conditions << u"网名 IN (SELECT 客户编码 FROM 交易 WHERE flag = ? AND 交易状态 = ?)"_s;
        // The flag comes before the state, as in the subquery's text; swapped, each would be
        // compared with the wrong column.
        s.values << (scope == PrintScope::Marked ? Marked : NotMarked) << state;
        break;
    }
    return s;
}

// The trade list: the trades themselves.
PrintSelection Trades(const QString& state, PrintScope scope, qint32 tradeSerial)
{
    PrintSelection s { u"SELECT * FROM 交易"_s, {}, {}, u"流水号"_s, { u"交易"_s } };
    switch (scope) {
    case PrintScope::Current:
        // One trade by its serial, whatever its state or flag.
        s.conditions << u"流水号 = ?"_s;
        s.values << tradeSerial;
        break;
    case PrintScope::All:
        s.conditions << u"交易状态 = ?"_s;
        s.values << state;
        break;
    case PrintScope::Marked:
    case PrintScope::Unmarked:
        s.conditions << u"flag = ?"_s << u"交易状态 = ?"_s;
        s.values << (scope == PrintScope::Marked ? Marked : NotMarked) << state;
        break;
    }
    return s;
}

} // namespace

const QStringList& SendGoodsColumns()
{
    // Built at the first call and shared after that. Each name carries its table because the
    // statement that uses the list reads 交易 and 客户 together.
    static const QStringList columns { u"交易.交易编号"_s, u"交易.交易状态"_s, u"交易.货款合计"_s, u"交易.应收邮资"_s,
        u"交易.实际收费"_s, u"交易.客户要求"_s, u"交易.客户编码"_s, u"交易.所在店铺"_s, u"客户.地址"_s, u"客户.电话号码"_s,
        u"客户.邮编"_s, u"客户.姓名"_s };
    return columns;
}

namespace {

// The send-goods sheets are for trades waiting for shipment, whichever list asks;
// only the current trade and, from the trade search, the marked trades of every state are not.
PrintSelection SendGoods(OpeningList step, PrintScope scope, qint32 tradeSerial)
{
    // Both tables have a 流水号, so conditions and order must name the table or the column would be
    // ambiguous. The inner join leaves out a trade whose 客户编码 matches no customer: there would be
    // no address for its sheet.
    PrintSelection s { u"SELECT %1 FROM 交易 JOIN 客户 ON 客户.网名 = 交易.客户编码"_s.arg(SendGoodsColumns().join(u", "_s)),
        {}, {}, u"交易.流水号"_s, { u"交易"_s, u"客户"_s } };
    switch (scope) {
    case PrintScope::Current:
        s.conditions << u"交易.流水号 = ?"_s;
        s.values << tradeSerial;
        break;
    case PrintScope::All:
        s.conditions << u"交易.交易状态 = ?"_s;
        s.values << trade::StatePaymentShipping;
        break;
    case PrintScope::Marked:
        // From the trade search the flag is the only condition left. From a step list the state
        // goes in first, in conditions and values alike, so the two lists stay in step.
        if (step != OpeningList::TradeSearch) {
            s.conditions << u"交易.交易状态 = ?"_s;
            s.values << trade::StatePaymentShipping;
        }
        s.conditions << u"交易.flag = ?"_s;
        s.values << Marked;
        break;
    case PrintScope::Unmarked:
        // Here the trade search gets no exception: its unmarked trades are limited to the shipping
        // state too.
        s.conditions << u"交易.交易状态 = ?"_s << u"交易.flag = ?"_s;
        s.values << trade::StatePaymentShipping << NotMarked;
        break;
    }
    return s;
}

} // namespace

std::optional<PrintSelection> SelectForPrint(
    OpeningList step, PrintKind printKind, PrintScope scope, const QString& customerNetName, qint32 tradeSerial)
{
    switch (printKind) {
    case PrintKind::AddressLabels:
        return Customers(StepState(step), scope, customerNetName);
    case PrintKind::TradeList:
        return Trades(StepState(step), scope, tradeSerial);
    case PrintKind::SendGoodsSheets:
        return SendGoods(step, scope, tradeSerial);
    }
    // The three kinds all return above, so this is reached only by a number cast to PrintKind from
    // outside its range.
    return std::nullopt;
}

} // namespace reports
