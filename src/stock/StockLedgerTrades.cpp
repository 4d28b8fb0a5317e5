// The stock ledger: the movements of trades and direct sales.

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Session.h"
#include "common/SettingsRow.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/GoodsCatalogue.h"

#include <QHash>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

namespace {

// The quantity of each goods item over all lines, items in the order of their first line.
struct ItemTotal {
    // The spelling used by the first line that named the item; later lines with the same
    // GoodsCodeKey are added to it under that spelling.
    QString code;
    QString name; // the first name its lines give; may be empty
    // A signed net sum: lines of 5 and -2 leave 3.
    qint64 quantity = 0;
    // The stock row as read once when the items are built, empty when the goods have none. Updates
    // made later in the same function do not refresh it.
    std::optional<StockState> stock;

    QString shownName() const { return name.isEmpty() ? code : name; }
};

// The lines' codes must be clean already (withCleanCodes): the items carry them into the rows.
QList<ItemTotal> sumByGoods(Db& db, const QList<TradeLine>& lines)
{
    QList<ItemTotal> items;
    QHash<QString, qsizetype> index;
    for (const TradeLine& line : lines) {
        const QString key = GoodsCodeKey(line.code);
        auto it = index.constFind(key);
        if (it == index.cend()) {
            // The index holds positions rather than pointers, because append may move the items
            // already in the list.
            it = index.insert(key, items.size());
            items.append({line.code, QString(), 0, std::nullopt});
        }
        ItemTotal& item = items[*it];
        item.quantity += line.quantity;
        if (item.name.isEmpty())
            item.name = line.name;
    }
    // Read after the summing, so goods spread over several lines need one lookup and their total
    // is judged against one balance.
    for (ItemTotal& item : items)
        item.stock = readStock(db, item.code);
    return items;
}

// Judges the summed quantity, since lines can fit singly and still not together: with 5 on hand,
// two lines of 3 give 5 - 6 = -1, which is short. Goods without a row count as 0 on hand.
bool isShort(const ItemTotal& item) { return (item.stock ? item.stock->onHand : 0) - item.quantity < 0; }

// 订货量 falls by n but never below 0 and never by more than n; a negative n releases nothing.
const QString ReleaseReserved =
    u"订货量 = CASE WHEN 订货量 >= ? THEN 订货量 - ? WHEN 订货量 > 0 THEN 0 ELSE 订货量 END"_s;

// Goods without a stock row have no purchase price and add zero to the cost.
Money lineCost(const std::optional<StockState>& stock, qint64 quantity)
{
    return stock ? stock->price.times(quantity) : Money();
}

} // namespace

// Only names are taken from the catalogue: read without any right, so no purchase price travels.
void ledger::createStockRow(Db& db, const QString& code, const QString& name, qint64 onHand, qint64 reserved,
                            Money price)
{
    // The caller's name wins and the catalogue's fills in when it is empty. Without a catalogue
    // entry the class, size and unit stay empty, and the row is made all the same.
    QString shown = name, goodsClass, spec, unit;
    if (const std::optional<GoodsItem> goods = FindGoodsItem(db, Session(), code)) {
        if (shown.isEmpty())
            shown = goods->name;
        goodsClass = goods->goodsClass;
        spec = goods->size;
        unit = goods->unit;
    }
    insertRow(db, u"库存"_s,
              {{u"商品编号"_s, code}, {u"商品名称"_s, text(shown)}, {u"所属类别"_s, text(goodsClass)},
               {u"规格"_s, text(spec)}, {u"单位"_s, text(unit)}, {u"库存"_s, onHand}, {u"订货量"_s, reserved},
               {u"进货单价"_s, price.toDb()}});
}

// Adds a signed delta to the row the caller has already read, or creates the row with delta as its
// opening balance. The price goes into a new row alone; an existing row keeps its 进货单价. The sum is
// made in SQL on the column's current value, not from the row passed in.
void ledger::addToStock(Db& db, const std::optional<StockState>& row, const QString& code, const QString& name,
                        qint64 delta, Money price)
{
    if (code.isEmpty() || delta == 0)
        return;
    if (row)
        db.exec(u"UPDATE 库存 SET 库存 = 库存 + ? WHERE 流水号 = ?"_s, {delta, row->id});
    else
        createStockRow(db, code, name, delta, 0, price);
}

// Ties the price to one 出库单 row by its id, which ShippedCosts joins on, so the cost of a shipment
// does not depend on what the stock row's price becomes afterwards.
void ledger::keepShippedPrice(Db& db, qint64 outRow, Money price)
{
    db.exec(u"INSERT INTO 出库成本 (出库单, 进货单价) VALUES (?, ?)"_s, {outRow, price.toDb()});
}

Money ShippedCost::unit() const
{
    // Quantities that cancel out leave no average, and the division below needs a divisor other
    // than 0.
    if (quantity == 0)
        return Money();
    // Rounded half away from zero: a price of four decimals, as 进货单价 holds it.
    const qint64 raw = cost.raw();
    // Integer division cuts towards zero, so the remainder decides on one more step away from it:
    // raw 10 over 4 gives q 2 and r 2, and 2 * 2 >= 4 makes it 3; raw -10 over 4 gives -2 and
    // becomes -3.
    qint64 q = raw / quantity;
    const qint64 r = raw % quantity;
    if (2 * (r < 0 ? -r : r) >= (quantity < 0 ? -quantity : quantity))
        q += (raw < 0) != (quantity < 0) ? -1 : 1;
    return Money::fromRaw(q);
}

// Sums quantity and cost by goods key over the trade's issued rows. A single row without a kept
// price makes the whole result nullopt, so a partial cost cannot pass for the full one; a trade
// with no such rows gives an empty map instead.
std::optional<QHash<QString, ShippedCost>> ShippedCosts(Db& db, const QString& tradeNumber)
{
    // The two halves as TradeIssued finds them, each through its own index.
    QSqlQuery q = db.exec(u"SELECT o.商品编号, o.数量, k.进货单价 FROM 出库单 o LEFT JOIN 出库成本 k ON k.出库单 = o.id "
                          "WHERE o.单据编号 = ? AND o.出库原因 IN ('出售', '退货', '换货') "
                          "UNION ALL SELECT o.商品编号, o.数量, k.进货单价 FROM 出库单 o LEFT JOIN 出库成本 k ON k.出库单 = o.id "
                          "WHERE o.备注 = ? AND o.出库原因 = '售出'"_s,
                          {tradeNumber, tradeNumber});
    QHash<QString, ShippedCost> costs;
    while (q.next()) {
        if (q.value(2).isNull())
            return std::nullopt;
        ShippedCost& c = costs[GoodsCodeKey(q.value(0).toString())];
        const qint64 quantity = q.value(1).toLongLong();
        c.quantity += quantity;
        c.cost += Money::fromDb(q.value(2)).times(quantity);
    }
    return costs;
}

// ---- Movements of trades and direct sales ------------------------------------------------------

void Reserve(Db& db, const QList<TradeLine>& lines)
{
    // The check stands before tx is constructed, so it concerns the caller's transaction and not
    // this one.
    db.requireTransaction("a reservation");
    Transaction tx(db);
    const QList<ItemTotal> items = sumByGoods(db, withCleanCodes(lines));
    for (const ItemTotal& item : items) {
        if (item.code.isEmpty())
            continue;
        if (item.stock) {
            db.exec(u"UPDATE 库存 SET 订货量 = 订货量 + ? WHERE 流水号 = ?"_s, {item.quantity, item.stock->id});
            continue;
        }
        // Goods reserved before they have a stock row: the new row starts with 0 on hand and the
        // whole quantity in 订货量.
        createStockRow(db, item.code, item.name, 0, item.quantity);
    }
    tx.commit();
}

// Takes back what Reserve added, item by item. Goods without a stock row have no reservation to
// lower and are passed over.
void Release(Db& db, const QList<TradeLine>& lines)
{
    db.requireTransaction("a release of reserved stock");
    Transaction tx(db);
    for (const ItemTotal& item : sumByGoods(db, withCleanCodes(lines)))
        if (item.stock) {
            // The clamp is needed because the SQL would subtract a negative amount and so raise
            // 订货量: with 订货量 5 and a quantity of -2 it would become 7.
            const qint64 n = qMax<qint64>(item.quantity, 0);
            db.exec(u"UPDATE 库存 SET %1 WHERE 流水号 = ?"_s.arg(ReleaseReserved), {n, n, item.stock->id});
        }
    tx.commit();
}

// Adds the lines' quantities to the stock again. The average shipped price matters just for goods
// whose stock row is gone and has to be created anew; if ShippedCosts gives nullopt, such a row
// starts with a zero price.
void PutBack(Db& db, const QString& tradeNumber, const QList<TradeLine>& lines)
{
    db.requireTransaction("putting stock back");
    Transaction tx(db);
    const QHash<QString, ShippedCost> shipped = ShippedCosts(db, tradeNumber).value_or(QHash<QString, ShippedCost>());
    for (const ItemTotal& item : sumByGoods(db, withCleanCodes(lines)))
        addToStock(db, item.stock, item.code, item.name, item.quantity, shipped.value(GoodsCodeKey(item.code)).unit());
    tx.commit();
}

// Books a trade's goods out in one transaction: refuse a second issue, test for shortage, write
// one 出库单 row with its kept price per line, then lower the stock once per item. The tests come
// before the first write, and the returned cost uses the prices read before the stock changes.
IssueResult Issue(Db& db, const Session& session, const QString& tradeNumber, const QList<TradeLine>& typed,
                  StockTest test)
{
    const QList<TradeLine> lines = withCleanCodes(typed);
    db.requireTransaction("a trade's stock-out");
    Transaction tx(db);
    IssueResult result;
    // Leaves before anything is written, so a repeated call for the same trade does not take the
    // goods out twice.
    if (TradeIssued(db, tradeNumber))
        return result;
    const QList<ItemTotal> items = sumByGoods(db, lines);
    if (test == StockTest::BySetting && !SettingOn(db, u"允许负库存"_s))
        for (const ItemTotal& item : items)
            if (isShort(item))
                throw AppError(item.shownName() + u":该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，"
                                           "可以在系统设置中设置“允许负库存。”"_s);

    // The map points into items, which must therefore stay unchanged while it is in use. The items
    // were summed from these same lines, so each lookup below finds an entry and the pointer can
    // be followed.
    QHash<QString, const ItemTotal*> byCode;
    for (const ItemTotal& item : items)
        byCode.insert(GoodsCodeKey(item.code), &item);
    const QString today = DateText(session.today());
    for (const TradeLine& l : lines) {
        const auto& stock = byCode.value(GoodsCodeKey(l.code))->stock;
        const qint64 row = insertRow(
            db, u"出库单"_s,
            {{u"单据编号"_s, tradeNumber}, {u"经办人"_s, text(session.operatorName)}, {u"填单时间"_s, today},
             {u"出库原因"_s, u"出售"_s}, {u"商品编号"_s, text(l.code)}, {u"商品名称"_s, text(l.name)},
             {u"所属类别"_s, stock ? text(stock->goodsClass) : u""_s}, {u"规格"_s, text(l.spec)},
             {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity}, {u"单价"_s, l.unitPrice.toDb()},
             {u"合计"_s, l.total.toDb()}, {u"备注"_s, u""_s}});
        keepShippedPrice(db, row, stock ? stock->price : Money());
        result.cost += lineCost(stock, l.quantity);
    }
    for (const ItemTotal& item : items) {
        if (item.stock) {
            // 库存 takes the signed quantity while the release takes the clamped n, bound twice for
            // the two placeholders in ReleaseReserved. For a net quantity of -2, 库存 rises by 2 and
            // 订货量 stays as it is.
            const qint64 n = qMax<qint64>(item.quantity, 0);
            db.exec(u"UPDATE 库存 SET 库存 = 库存 - ?, %1 WHERE 流水号 = ?"_s.arg(ReleaseReserved),
                    {item.quantity, n, n, item.stock->id});
        } else if (!item.code.isEmpty()) {
            // Otherwise goods coming in later would count from 0, and a cancellation would put back
            // goods that never left.
            createStockRow(db, item.code, item.name, -item.quantity, 0);
        }
    }
    tx.commit();
    result.issued = true;
    return result;
}

bool TradeIssued(Db& db, const QString& tradeNumber)
{
    // The reasons are written out, not bound: the counter sales' rows are found by an index made for
    // them alone (on 备注 of the rows "售出"), which a statement can use only when it names the reason.
    return db.exists(u"SELECT 1 FROM 出库单 WHERE 单据编号 = ? AND 出库原因 IN ('出售', '退货', '换货')"_s, {tradeNumber})
        || db.exists(u"SELECT 1 FROM 出库单 WHERE 备注 = ? AND 出库原因 = '售出'"_s, {tradeNumber});
}

// Books a counter sale out under a new stock-out number of its own. Unlike Issue it consults the
// negative-stock setting on every call, and it leaves 订货量 of existing rows alone.
DirectSaleResult SellDirect(Db& db, const DirectSaleStockOut& sale)
{
    db.requireTransaction("a direct sale's stock-out");
    Transaction tx(db);
    const QList<TradeLine> lines = withCleanCodes(sale.lines);
    const QList<ItemTotal> items = sumByGoods(db, lines);
    if (!SettingOn(db, u"允许负库存"_s))
        for (const ItemTotal& item : items)
            if (isShort(item))
                throw AppError(item.shownName() + u":库存不足，销售失败！"_s);

    DirectSaleResult result;
    result.number = NewDocumentNumber(db, DocumentKind::StockOut);
    QHash<QString, const ItemTotal*> byCode;
    for (const ItemTotal& item : items)
        byCode.insert(GoodsCodeKey(item.code), &item);
    // A sale without a valid date is booked under today's.
    const QString date = DateText(sale.date.isValid() ? sale.date : Today());
    for (const TradeLine& l : lines) {
        const auto& stock = byCode.value(GoodsCodeKey(l.code))->stock;
        Values row{{u"单据编号"_s, result.number}, {u"经办人"_s, text(sale.handledBy)}, {u"填单时间"_s, date},
                   {u"出库原因"_s, u"售出"_s}, {u"商品编号"_s, text(l.code)}, {u"商品名称"_s, text(l.name)},
                   {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity},
                   {u"单价"_s, l.unitPrice.toDb()}, {u"合计"_s, l.total.toDb()}};
        if (stock && !stock->goodsClass.isEmpty())
            row.append({u"所属类别"_s, stock->goodsClass});
        // TradeIssued and ShippedCosts find the "售出" rows through 备注, so the remark has to reach
        // the row exactly as given.
        if (!sale.remark.isEmpty())
            row.append({u"备注"_s, sale.remark});
        keepShippedPrice(db, insertRow(db, u"出库单"_s, row), stock ? stock->price : Money());
        result.cost += lineCost(stock, l.quantity);
    }
    // Goods without a row were sold below zero with the operator's consent: they get one.
    for (const ItemTotal& item : items)
        addToStock(db, item.stock, item.code, item.name, -item.quantity);
    tx.commit();
    return result;
}

// Lists the goods whose summed quantity exceeds the stock, without looking at the negative-stock
// setting, so the caller decides what a shortage means.
QStringList ShortGoods(Db& db, const QList<TradeLine>& lines)
{
    QStringList codes;
    for (const ItemTotal& item : sumByGoods(db, withCleanCodes(lines)))
        if (isShort(item))
            codes << item.code;
    return codes;
}

} // namespace stock
