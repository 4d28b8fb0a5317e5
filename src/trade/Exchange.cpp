#include "trade/Exchange.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "money/MoneyBook.h"
#include "stock/StockLedger.h"
#include "trade/TradeLifecycle.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace sales {

namespace {

stock::TradeLine stockLine(const trade::GoodsLine& l)
{
    return {l.code, l.name, l.spec, l.unit, l.quantity, l.price, l.total};
}

bool sameLine(const trade::GoodsLine& a, const trade::GoodsLine& b)
{
    return stock::GoodsCodeKey(a.code) == stock::GoodsCodeKey(b.code) && a.name == b.name && a.spec == b.spec
        && a.unit == b.unit && a.price == b.price && a.quantity == b.quantity && a.discount == b.discount
        && a.total == b.total;
}

bool sameLines(const QList<trade::GoodsLine>& a, const QList<trade::GoodsLine>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameLine);
}

// amount × part ÷ whole, rounded halves to even; 0 <= part <= whole, whole > 0.
Money shareOf(Money amount, qint64 part, qint64 whole)
{
    __extension__ typedef __int128 Wide;
    const Wide n = Wide(amount.raw()) * part;
    Wide q = n / whole;
    const Wide r = n % whole;
    const Wide twice = 2 * (r < 0 ? -r : r);
    if (twice > whole || (twice == whole && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return Money::fromRaw(qint64(q));
}

// The goods kept keep the cost they left the stock at, not today's price. Where the price each piece
// left at was kept (stock::ShippedCosts), that is what they cost. Goods shipped before it was kept have
// only one figure for all the old lines (交易费用): their part of it is weighed by today's purchase
// prices (by quantity when an old line has none): the stored figure does not say what each line cost,
// and the weights split it exactly as long as the prices stay as they were.
Money costKept(Db& db, const QString& no, Money fixed, const QList<trade::GoodsLine>& old,
               const QList<trade::GoodsLine>& returned)
{
    if (returned.isEmpty())
        return fixed;
    // The price each piece left at is known: the goods kept keep what they cost, the returned ones take
    // away what they cost.
    if (const std::optional<QHash<QString, stock::ShippedCost>> shipped = stock::ShippedCosts(db, no)) {
        bool known = true;
        for (const trade::GoodsLine& l : returned)
            known = known && shipped->value(stock::GoodsCodeKey(l.code)).quantity >= l.quantity && l.quantity > 0;
        if (known) {
            Money kept;
            for (const stock::ShippedCost& c : *shipped)
                kept += c.cost;
            for (const trade::GoodsLine& l : returned)
                kept -= shipped->value(stock::GoodsCodeKey(l.code)).unit().times(l.quantity);
            return kept;
        }
    }
    enum class By { Price, Quantity, Line };
    const auto weigh = [&](const QList<trade::GoodsLine>& lines, By by) {
        Money sum; // counted in ten-thousandths, so that an overflow is caught
        for (const trade::GoodsLine& l : lines) {
            const qint64 quantity = std::max(0, l.quantity);
            if (by == By::Price) {
                // Goods whose stock row was deleted at 0/0 since the shipment weigh by the catalogue's price.
                const std::optional<stock::StockRow> row = stock::FindStockRow(db, l.code);
                const Money price = row ? row->purchasePrice
                                        : Money::fromDb(db.scalar(u"SELECT 进货价 FROM 商品目录 WHERE 商品编号 = ?"_s, {l.code}));
                if (price > Money())
                    sum += price.times(quantity);
            } else {
                sum += Money::fromRaw(by == By::Quantity ? quantity : 1);
            }
        }
        return sum.raw();
    };
    // Goods without a purchase price today (their rows deleted at 0/0) would weigh nothing, and the
    // goods kept would lose their cost: then every old line weighs by its quantity.
    bool priced = true;
    for (const trade::GoodsLine& l : old)
        priced = priced && (l.quantity <= 0 || weigh({l}, By::Price) > 0);
    for (const By by : {By::Price, By::Quantity, By::Line})
        if (const qint64 all = by == By::Price && !priced ? 0 : weigh(old, by))
            return shareOf(fixed, all - weigh(returned, by), all);
    return Money();
}

struct TradeRow {
    QString customer;     // 客户编码
    QString method;       // 接受汇款方式
    bool paid = false;    // 收到货款
    bool shipped = false; // 已经发货
    Money goodsTotal, amountDue, received, postage, other;
};

// The money rows follow the trade's amounts as its payment and shipping dialogs wrote them: a row the
// trade has is rewritten in place (its date and account kept), or taken out when its amount is 0 now;
// a row the trade lacks only because its amount was 0 is written as those dialogs write it.
void followMoney(Db& db, const Session& session, const QString& no, const TradeRow& before, Money received,
                 Money costs, Money costsBefore)
{
    const QString ref = money::TradeRef(no);
    if (received != before.received) {
        QSqlQuery bank = db.exec(u"SELECT 业务日期, 帐户 FROM 银行帐 WHERE 备注 = ? AND 类型 = '收'"_s, {ref});
        const bool inBank = bank.next();
        QSqlQuery cash = db.exec(u"SELECT 日期 FROM 日常收支 WHERE 摘要 = ? AND 收支类型 = '收'"_s, {ref});
        const bool inCash = cash.next();
        money::DocumentIncome income;
        income.number = no;
        income.amount = received;
        income.customer = before.customer;
        if (received.isZero()) {
            money::RemoveTradePayment(db, no);
        } else if (inBank || inCash) {
            if (inBank) {
                income.date = QDate::fromString(bank.value(0).toString(), u"yyyy-MM-dd"_s);
                income.account = bank.value(1).toString();
                income.toBank = true;
                money::BookTradePayment(db, income);
            }
            if (inCash) {
                income.toBank = false;
                income.date = QDate::fromString(cash.value(0).toString(), u"yyyy-MM-dd"_s);
                income.toCashBook = true;
                money::BookTradePayment(db, income);
            }
        } else if (before.paid && before.received.isZero()) {
            income.date = session.today();
            income.account = before.method;
            income.toBank = money::IsBankAccount(db, before.method);
            income.toCashBook = true;
            money::BookTradePayment(db, income);
        }
    }
    if (costs != costsBefore) {
        QSqlQuery row = db.exec(u"SELECT 日期 FROM 日常收支 WHERE 摘要 = ? AND 收支类型 = '支'"_s, {money::ShippingRef(no)});
        if (costs.isZero())
            money::RemoveShippingCosts(db, no);
        else if (row.next())
            money::BookShippingCosts(db, no, QDate::fromString(row.value(0).toString(), u"yyyy-MM-dd"_s), costs);
        else if (before.shipped && costsBefore.isZero())
            money::BookShippingCosts(db, no, session.today(), costs);
    }
}

} // namespace

QList<trade::GoodsLine> ExchangeLinesOf(Db& db, const QString& tradeNo)
{
    return trade::StoredGoodsLines(db, tradeNo);
}

ExchangeResult SaveExchange(Db& db, const Session& session, const Exchange& exchange)
{
    RequireRight(session, rights::ConfirmCompletion);
    QList<trade::GoodsLine> lines = trade::LinesAsKept(exchange.lines);
    for (const trade::GoodsLine& l : lines) {
        if (l.code.isEmpty())
            throw AppError(u"商品编号不能为空!"_s);
        if (l.name.isEmpty())
            throw AppError(u"商品名称不能为空!"_s);
        if (l.quantity < 1)
            throw AppError(l.name + u":数量应该为大于0的整数！"_s);
    }

    Transaction tx(db);
    const QString no = exchange.tradeNo;
    QSqlQuery q = db.exec(u"SELECT 客户编码, 接受汇款方式, 收到货款, 已经发货, 货款合计, 最后成交价, 实际收费, 实际邮资, 其他费用, "
                          "交易费用 FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s,
                          {no, trade::StateWaiting});
    if (!q.next())
        throw trade::StateMoved(no);
    TradeRow t;
    t.customer = q.value(0).toString();
    t.method = q.value(1).toString();
    t.paid = q.value(2).toInt() != 0;
    t.shipped = q.value(3).toInt() != 0;
    t.goodsTotal = Money::fromDb(q.value(4));
    t.amountDue = Money::fromDb(q.value(5));
    t.received = Money::fromDb(q.value(6));
    t.postage = Money::fromDb(q.value(7));
    t.other = Money::fromDb(q.value(8));
    const Money fixedCost = Money::fromDb(q.value(9));

    // A refund gives back at most what the customer paid: 实际收费 below zero would book negative
    // income and turn into negative points at the completion.
    const Money received = t.received + exchange.extraPayment;
    if (received < Money())
        throw AppError(u"退款不能超过已收的货款（%1）！"_s.arg(t.received.toString()));

    const QList<trade::GoodsLine> old = ExchangeLinesOf(db, no);
    // The exchange gives back goods that left the stock: a trade moved here without its stock-out
    // still holds them as reserved, and giving them back would count them twice.
    if (!old.isEmpty() && !stock::TradeIssued(db, no))
        throw AppError(u"该交易的货品还没有出库，不能退货换货！"_s);

    // A line as it is stored stays as stored, its 合计 included (a total typed at registration need
    // not be the product of its figures). Any other line is a change, worth what its figures give.
    QList<trade::GoodsLine> unmatched = old;
    Money goodsTotal;
    const auto stored = [&](const trade::GoodsLine& l) {
        return std::find_if(unmatched.begin(), unmatched.end(), [&](const trade::GoodsLine& o) { return sameLine(o, l); });
    };
    for (trade::GoodsLine& l : lines) {
        auto same = stored(l);
        if (same == unmatched.end()) {
            l.total = l.price.times(l.quantity).times(l.discount);
            same = stored(l);
        }
        if (same != unmatched.end())
            unmatched.erase(same);
        goodsTotal += l.total;
    }

    // Goods move by what changed per goods item: a line changed only in its price, discount or total
    // moves nothing, and a quantity raised or lowered moves only the difference, so the goods kept keep
    // the cost fixed when they left. A return is written after the item's first old line, a taking
    // after its first new line.
    struct Moved {
        const trade::GoodsLine* oldLine = nullptr;
        const trade::GoodsLine* newLine = nullptr;
        qint64 net = 0; // old quantity − new quantity
    };
    QHash<QString, Moved> byKey;
    QStringList order;
    const auto add = [&](const trade::GoodsLine& l, bool isOld) {
        const QString key = stock::GoodsCodeKey(l.code);
        if (!byKey.contains(key))
            order << key;
        Moved& m = byKey[key];
        const trade::GoodsLine*& first = isOld ? m.oldLine : m.newLine;
        if (!first)
            first = &l;
        m.net += isOld ? l.quantity : -l.quantity;
    };
    for (const trade::GoodsLine& l : old)
        add(l, true);
    for (const trade::GoodsLine& l : lines)
        add(l, false);
    QList<trade::GoodsLine> returned;
    QList<stock::TradeLine> back, taken;
    for (const QString& key : order) {
        const Moved& m = byKey[key];
        if (m.net == 0)
            continue;
        trade::GoodsLine l = m.net > 0 ? *m.oldLine : *m.newLine;
        const int quantity = int(m.net > 0 ? m.net : -m.net);
        // A whole line moved keeps its 合计 (one typed at registration, too); a part is worth its figures.
        if (quantity != l.quantity) {
            l.quantity = quantity;
            l.total = l.price.times(l.quantity).times(l.discount);
        }
        if (m.net > 0) {
            returned << l;
            back << stockLine(l);
        } else {
            taken << stockLine(l);
        }
    }
    const Money keptCost = costKept(db, no, fixedCost, old, returned);
    const Money takenCost = stock::ExchangeTradeGoods(db, session, no, back, taken);
    // Goods added to a trade that had none leave the stock here: the trade is shipped from now on.
    if (!taken.isEmpty() && !t.shipped)
        db.exec(u"UPDATE 交易 SET 已经发货 = 1 WHERE 交易编号 = ?"_s, {no});

    if (!sameLines(lines, old)) {
        db.exec(u"DELETE FROM 货品列表 WHERE 交易编号 = ?"_s, {no});
        for (const trade::GoodsLine& l : lines)
            db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {no, l.code, l.name, l.spec, l.unit, l.price.toDb(), l.quantity, l.discount.toDb(), l.total.toDb()});
    }

    const Money cost = keptCost + takenCost;
    const Money other = t.other + exchange.extraCosts;
    ExchangeResult result;
    result.goodsCost = cost;
    result.profit = trade::ComputeGrossProfit(received, cost, t.postage, other);
    db.exec(u"UPDATE 交易 SET 货款合计 = ?, 最后成交价 = ?, 实际收费 = ?, 其他费用 = ?, 交易费用 = ?, 毛利 = ?, 毛利计算 = ? "
            "WHERE 交易编号 = ?"_s,
            {goodsTotal.toDb(), (t.amountDue + (goodsTotal - t.goodsTotal)).toDb(), received.toDb(), other.toDb(),
             cost.toDb(), result.profit.value.toDb(), result.profit.text, no});
    followMoney(db, session, no, t, received, t.postage + other, t.postage + t.other);
    tx.commit();
    return result;
}

} // namespace sales
