#include "trade/TradeEditing.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "data/Schema.h"
#include "stock/StockLedger.h"
#include "trade/TradeLifecycle.h"

#include <QHash>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

// A column and the value a window holds for it, as bound.
struct ColumnValue {
    QString column;
    QVariant value;
};
using Columns = QList<ColumnValue>;

struct Change {
    QString column;
    QVariant before;
    QVariant after;
};

QVariant flag(bool b) { return int(b); }

// What the detail view edits.
Columns detailColumns(const TradeRecord& t)
{
    return {{u"交易方式"_s, t.tradeMethod},    {u"警告处理"_s, flag(t.warning)},
            {u"网上成交时间"_s, t.dealDate},   {u"客户要求"_s, t.request},
            {u"交易链接"_s, t.link},           {u"所在店铺"_s, t.shop},
            {u"接受汇款方式"_s, t.paymentMethod}, {u"收到货款时间"_s, t.paymentDate},
            {u"发货方式"_s, t.shippingMethod}, {u"发货时间"_s, t.shippingDate},
            {u"邮寄包裹编号"_s, t.parcelNumber}, {u"货品到达"_s, flag(t.goodsArrived)},
            {u"应收邮资"_s, t.postage.toDb()}, {u"货款合计"_s, t.goodsTotal.toDb()},
            {u"最后成交价"_s, t.amountDue.toDb()}, {u"收到好评"_s, flag(t.praiseReceived)},
            {u"给出好评"_s, flag(t.praiseGiven)}, {u"联系情况"_s, t.contactLog},
            {u"备注"_s, t.remark}};
}

// What the editor edits of the trade; 货款合计, 最后成交价 and 客户姓名 follow from the save itself.
Columns editorTradeColumns(const TradeRecord& t)
{
    return {{u"交易方式"_s, t.tradeMethod}, {u"客户要求"_s, t.request}, {u"应收邮资"_s, t.postage.toDb()},
            {u"备注"_s, t.remark}};
}

// What the editor edits of the customer. New values are stored trimmed like every customer text; the
// values read are compared as they are stored.
Columns editorCustomerColumns(const customers::CustomerDetails& c, bool trim)
{
    auto v = [trim](const QString& text) { return trim ? text.trimmed() : text; };
    return {{u"姓名"_s, v(c.name)},        {u"电话号码"_s, v(c.phone)}, {u"地址"_s, v(c.address)},
            {u"邮编"_s, v(c.postCode)},    {u"电子邮件地址"_s, v(c.email)}, {u"QQ"_s, v(c.qq)}};
}

// A NULL column and an empty edit are the same to the operator.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

QList<Change> changes(const Columns& before, const Columns& after)
{
    QList<Change> result;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!sameValue(before[i].value, after[i].value))
            result.append({before[i].column, before[i].value, after[i].value});
    return result;
}

AppError changedElsewhere(const QString& number)
{
    return AppError(u"交易%1的资料已在别处被修改，请关闭窗口后重新打开再修改。"_s.arg(number));
}

// Sets the changed columns and the extra assignments of the row whose key column holds `key`, provided
// each changed column still holds its value from before (and the extra condition holds). False when no
// row matched.
bool updateRow(Db& db, const QString& table, const QString& keyColumn, const QString& key,
               const QList<Change>& changed, const Columns& alsoSet = {}, const ColumnValue& condition = {})
{
    if (changed.isEmpty() && alsoSet.isEmpty())
        return true;
    // One part of a save: it stands or falls with the save's other writes.
    db.requireTransaction("a conditional update of a trade");
    QStringList sets;
    QStringList where{keyColumn + u" = ?"_s};
    QVariantList setValues;
    QVariantList whereValues{key};
    for (const Change& c : changed) {
        sets.append(c.column + u" = ?"_s);
        setValues.append(c.after);
        where.append(c.column + u" IS NOT DISTINCT FROM ?"_s);
        whereValues.append(c.before);
    }
    for (const ColumnValue& v : alsoSet) {
        sets.append(v.column + u" = ?"_s);
        setValues.append(v.value);
    }
    if (!condition.column.isEmpty()) {
        where.append(condition.column + u" = ?"_s);
        whereValues.append(condition.value);
    }
    return db.exec(u"UPDATE %1 SET %2 WHERE %3"_s.arg(table, sets.join(u", "_s), where.join(u" AND "_s)),
                   setValues + whereValues)
               .numRowsAffected()
           > 0;
}

// A text over the byte limit the schema gives its column.
void checkLimit(const QString& table, const QString& column, const QString& text)
{
    static const QHash<QString, const schema::Table*> tables{
        {u"交易"_s, schema::FindTable(u"交易")}, {u"货品列表"_s, schema::FindTable(u"货品列表")}};
    const schema::Table* t = tables.value(table);
    const schema::Column* c = t ? t->column(column) : nullptr;
    if (c && c->byteLimit > 0 && GbkByteLength(text) > c->byteLimit)
        throw AppError(u"%1太长，最多%2个字节，请简写！"_s.arg(column).arg(c->byteLimit));
}

void checkTradeChanges(const QList<Change>& changed, const QDate& today)
{
    static const QHash<QString, QString> dateNames{
        {u"网上成交时间"_s, u"成交日期"_s}, {u"收到货款时间"_s, u"收款日期"_s}, {u"发货时间"_s, u"发货日期"_s}};
    for (const Change& c : changed) {
        if (c.after.typeId() != QMetaType::QString)
            continue;
        const QString text = c.after.toString();
        if (dateNames.contains(c.column)) {
            // Only the deal date is always known; payment and shipping dates are empty until then.
            const bool mayBeEmpty = c.column != u"网上成交时间"_s;
            if (!(mayBeEmpty && text.isEmpty()) && !ParseDateText(text).isValid())
                throw AppError(u"%1应该为“年-月-日”形式的日期，例如%2！"_s.arg(dateNames[c.column], DateText(today)));
            continue;
        }
        checkLimit(u"交易"_s, c.column, text);
    }
}

bool sameLines(const QList<GoodsLine>& a, const QList<GoodsLine>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const GoodsLine& x = a[i];
        const GoodsLine& y = b[i];
        if (x.code != y.code || x.name != y.name || x.spec != y.spec || x.unit != y.unit || x.price != y.price
            || x.quantity != y.quantity || x.discount != y.discount || x.total != y.total)
            return false;
    }
    return true;
}

// 订货量 follows the difference per goods item: what the new lines want beyond the old ones is
// reserved, what they no longer want is released. Unchanged quantities move nothing.
void moveReservations(Db& db, const QList<GoodsLine>& oldLines, const QList<GoodsLine>& newLines)
{
    db.requireTransaction("moving a trade's reservations");
    QList<QString> order;
    QHash<QString, stock::TradeLine> items;
    QHash<QString, qint64> delta;
    auto count = [&](const QList<GoodsLine>& lines, int sign) {
        for (const GoodsLine& l : lines) {
            const QString key = stock::GoodsCodeKey(l.code);
            if (!items.contains(key)) {
                order.append(key);
                items.insert(key, {l.code, l.name, l.spec, l.unit, 0, l.price, l.total});
            }
            delta[key] += sign * qint64(l.quantity);
        }
    };
    count(newLines, +1); // a goods row Reserve creates takes the new line's name
    count(oldLines, -1);
    QList<stock::TradeLine> more;
    QList<stock::TradeLine> less;
    for (const QString& key : order) {
        stock::TradeLine item = items[key];
        item.quantity = qAbs(delta[key]);
        if (delta[key] > 0)
            more.append(item);
        else if (delta[key] < 0)
            less.append(item);
    }
    if (!less.isEmpty())
        stock::Release(db, less);
    if (!more.isEmpty())
        stock::Reserve(db, more);
}

} // namespace

std::optional<TradeData> LoadTrade(Db& db, const QString& number)
{
    QSqlQuery q = db.exec(
        u"SELECT 交易编号, 客户编码, 客户姓名, 交易状态, 处理天, 交易方式, 网上成交时间, 客户要求, 交易链接, 所在店铺, "
        "接受汇款方式, 收到货款时间, 发货方式, 发货时间, 邮寄包裹编号, 货款合计, 应收邮资, 最后成交价, 实际收费, "
        "实际邮资, 其他费用, 交易费用, 收到货款, 已经发货, 警告处理, 货品到达, 收到好评, 给出好评, 联系情况, 备注 "
        "FROM 交易 WHERE 交易编号 = ?"_s,
        {number});
    if (!q.next())
        return std::nullopt;
    TradeData data;
    TradeRecord& t = data.trade;
    int i = 0;
    auto text = [&] { return q.value(i++).toString(); };
    auto money = [&] { return Money::fromDb(q.value(i++)); };
    auto boolean = [&] { return q.value(i++).toInt() != 0; };
    t.number = text();
    t.customerKey = text();
    t.customerName = text();
    t.state = text();
    t.days = text();
    t.tradeMethod = text();
    t.dealDate = text();
    t.request = text();
    t.link = text();
    t.shop = text();
    t.paymentMethod = text();
    t.paymentDate = text();
    t.shippingMethod = text();
    t.shippingDate = text();
    t.parcelNumber = text();
    t.goodsTotal = money();
    t.postage = money();
    t.amountDue = money();
    t.received = money();
    t.actualPostage = money();
    t.otherCosts = money();
    t.tradeCosts = money();
    t.paid = boolean();
    t.shipped = boolean();
    t.warning = boolean();
    t.goodsArrived = boolean();
    t.praiseReceived = boolean();
    t.praiseGiven = boolean();
    t.contactLog = text();
    t.remark = text();
    q.finish();

    QSqlQuery c = db.exec(u"SELECT 网名, 姓名, 城市, 地址, 邮编, 电话号码, 电子邮件地址, QQ, 信誉等级, 联系时间, 类别, "
                          "会员等级, 风格, 购买力, 价格敏感度, 客户印象 FROM 客户 WHERE 网名 = ?"_s,
                          {t.customerKey});
    if (c.next()) {
        TradeCustomer customer;
        customers::CustomerDetails& d = customer.details;
        i = 0;
        auto ctext = [&] { return c.value(i++).toString(); };
        d.netName = ctext();
        d.name = ctext();
        d.city = ctext();
        d.address = ctext();
        d.postCode = ctext();
        d.phone = ctext();
        d.email = ctext();
        d.qq = ctext();
        d.credit = ctext();
        d.contactTime = ctext();
        d.customerClass = ctext();
        d.memberLevel = ctext();
        customer.style = ctext();
        customer.buyingPower = ctext();
        customer.priceSensitivity = ctext();
        customer.impression = ctext();
        data.customer = customer;
    }
    c.finish();

    data.lines = StoredGoodsLines(db, number);
    data.issued = stock::TradeIssued(db, number);
    return data;
}

Money AmountDue(Money goodsTotal, Money postage) { return goodsTotal + postage; }

TradeRecord UpdateTradeDetail(Db& db, const Session& session, const TradeRecord& before, const TradeRecord& after)
{
    RequireRight(session, rights::EditTrade);
    const QList<Change> changed = changes(detailColumns(before), detailColumns(after));
    checkTradeChanges(changed, session.today());

    Transaction tx(db);
    // The trade's copy of the customer's name follows the customer row, whether or not anything else
    // changed; a trade whose customer is gone keeps the name it has.
    Columns alsoSet;
    QSqlQuery c = db.exec(u"SELECT 姓名 FROM 客户 WHERE 网名 = ?"_s, {before.customerKey});
    if (c.next())
        alsoSet.append({u"客户姓名"_s, c.value(0).toString().trimmed()});
    c.finish();
    if (!updateRow(db, u"交易"_s, u"交易编号"_s, before.number, changed, alsoSet)
        || !db.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 = ?"_s, {before.number}))
        throw changedElsewhere(before.number);
    const std::optional<TradeData> stored = LoadTrade(db, before.number);
    tx.commit();
    return stored->trade;
}

void SaveTradeEdit(Db& db, const Session& session, const TradeData& before, const TradeData& typed)
{
    TradeData after = typed;
    after.lines = LinesAsKept(typed.lines);
    RequireRight(session, rights::ContactCustomer);
    const QString number = before.trade.number;

    // Every check before anything is written.
    const bool hasCustomer = before.customer.has_value() && after.customer.has_value();
    QList<Change> customerChanges;
    if (hasCustomer) {
        customerChanges = changes(editorCustomerColumns(before.customer->details, false),
                                  editorCustomerColumns(after.customer->details, true));
        for (const Change& ch : customerChanges)
            if (const auto violation = customers::CheckCustomerField(ch.column, ch.after.toString()))
                throw AppError(violation->message);
    }
    const QList<Change> tradeChanges = changes(editorTradeColumns(before.trade), editorTradeColumns(after.trade));
    checkTradeChanges(tradeChanges, session.today());
    for (const GoodsLine& l : after.lines) {
        checkLimit(u"货品列表"_s, u"商品编号"_s, l.code);
        checkLimit(u"货品列表"_s, u"名称"_s, l.name);
        checkLimit(u"货品列表"_s, u"规格"_s, l.spec);
        checkLimit(u"货品列表"_s, u"单位"_s, l.unit);
    }

    Transaction tx(db);
    // The write lock is held from here on: what is read now stays true until the commit.
    if (!db.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s, {number, StateContact}))
        throw StateMoved(number);
    const QList<GoodsLine> stored = StoredGoodsLines(db, number);
    const bool linesChanged = !sameLines(stored, after.lines);
    // Shipped goods have left the stock; their lines are the record of what left.
    if (linesChanged && stock::TradeIssued(db, number))
        throw AppError(IssuedLinesMessage);

    Columns tradeAlso;
    if (hasCustomer) {
        if (!updateRow(db, u"客户"_s, u"网名"_s, before.trade.customerKey, customerChanges))
            throw changedElsewhere(number);
        tradeAlso.append({u"客户姓名"_s, after.customer->details.name.trimmed()});
    }

    Money goodsTotal;
    for (const GoodsLine& l : after.lines)
        goodsTotal += l.total;
    if (linesChanged) {
        db.exec(u"DELETE FROM 货品列表 WHERE 交易编号 = ?"_s, {number});
        for (const GoodsLine& l : after.lines)
            db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {number, l.code, l.name, l.spec, l.unit, l.price.toDb(), l.quantity, l.discount.toDb(),
                     l.total.toDb()});
        moveReservations(db, stored, after.lines);
        // A trade shipped while it had no goods is marked shipped without a stock-out; goods added now
        // have not left the stock, and the shipping step issues them.
        if (!after.lines.isEmpty())
            tradeAlso.append({u"已经发货"_s, 0});
    }

    tradeAlso.append({u"货款合计"_s, goodsTotal.toDb()});
    tradeAlso.append({u"最后成交价"_s, AmountDue(goodsTotal, after.trade.postage).toDb()});
    if (!updateRow(db, u"交易"_s, u"交易编号"_s, number, tradeChanges, tradeAlso, {u"交易状态"_s, StateContact}))
        throw changedElsewhere(number);
    tx.commit();
}

} // namespace trade
