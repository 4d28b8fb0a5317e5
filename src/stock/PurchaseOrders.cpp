/*
 * Keeps purchase orders as rows of 采购单; an order has no header row and is simply the lines that
 * share a 单据编号. Lines are added singly, saved together from a draft, or generated from stock that
 * is short; the last two draw one number and write all their lines in one transaction. The
 * functions that write check the operator's rights before they touch the database. 入库 stays "否" on
 * a new line, which is what marks its order as open.
 */
#include "stock/PurchaseOrders.h"

// The order rows are written with the ledger's row helpers, so they get the same byte limits and the
// same '' for empty text as the stock bills.
#include "stock/StockLedgerParts.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "reports/TemplateSources.h"
#include "stock/GoodsCatalogue.h"

#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

namespace {

// readLine takes these columns by position, so a column added or moved here must be added or moved
// there as well.
const QString LineColumns = u"id, 单据编号, 填单时间, 经办人, 供应商, 商品编号, 商品名称, 所属类别, 规格, 单位, 数量, "
                            "进货单价, 总金额, 入库, 备注"_s;

OrderLine readLine(const QSqlQuery& q)
{
    OrderLine l;
    l.id = q.value(0).toLongLong();
    l.number = q.value(1).toString();
    l.date = q.value(2).toString();
    l.handledBy = q.value(3).toString();
    l.supplier = q.value(4).toString();
    l.code = q.value(5).toString();
    l.name = q.value(6).toString();
    l.goodsClass = q.value(7).toString();
    l.spec = q.value(8).toString();
    l.unit = q.value(9).toString();
    l.quantity = q.value(10).toLongLong();
    l.price = Money::fromDb(q.value(11));
    l.amount = Money::fromDb(q.value(12));
    l.received = q.value(13).toString();
    l.remark = q.value(14).toString();
    return l;
}

// The id is left out because it is the key: an insert yields it and SaveOrderLine binds it
// separately. Every column listed here is also overwritten by SaveOrderLine.
Values lineValues(const OrderLine& l)
{
    return {{u"单据编号"_s, text(l.number)}, {u"填单时间"_s, text(l.date)},   {u"经办人"_s, text(l.handledBy)},
            {u"供应商"_s, text(l.supplier)}, {u"商品编号"_s, text(l.code)},   {u"商品名称"_s, text(l.name)},
            {u"所属类别"_s, text(l.goodsClass)}, {u"规格"_s, text(l.spec)},   {u"单位"_s, text(l.unit)},
            {u"数量"_s, l.quantity},         {u"进货单价"_s, l.price.toDb()}, {u"总金额"_s, l.amount.toDb()},
            {u"入库"_s, text(l.received)},   {u"备注"_s, text(l.remark)}};
}

OrderLine readLineById(Db& db, qint64 id)
{
    QSqlQuery q = db.exec(u"SELECT %1 FROM 采购单 WHERE id=?"_s.arg(LineColumns), {id});
    if (!q.next())
        throw AppError(u"该采购单记录已被删除，请重新打开后再修改。"_s);
    return readLine(q);
}

// The rows of 库存 short by the rule and the quantity each lacks; an empty level counts 0, an empty
// stock is never short (the comparison with an empty value is not true).
QString shortRows(const GenerationRule& rule)
{
    QStringList tests;
    if (rule.belowWarnLevel)
        tests << u"库存 < COALESCE(警戒库存, 0)"_s;
    if (rule.belowReserved)
        tests << u"库存 < COALESCE(订货量, 0)"_s;
    return u"FROM 库存 WHERE "_s + tests.join(u" OR "_s);
}

// With neither test chosen, shortRows would end in a bare WHERE and the statement would fail, so
// the rule is refused first.
void requireGenerationRule(const GenerationRule& rule)
{
    if (!rule.belowWarnLevel && !rule.belowReserved)
        throw AppError(NoGenerationRule);
}

} // namespace

QStringList OpenOrderNumbers(Db& db)
{
    QStringList numbers;
    // One line still at "否" keeps the whole order listed. MIN(id) sorts the orders by their first
    // line, oldest first.
    QSqlQuery q = db.exec(u"SELECT 单据编号 FROM 采购单 WHERE 入库='否' GROUP BY 单据编号 ORDER BY MIN(id)"_s);
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

QList<OrderLine> OrderLines(Db& db, const QString& number)
{
    QList<OrderLine> lines;
    QSqlQuery q = db.exec(u"SELECT %1 FROM 采购单 WHERE 单据编号=? ORDER BY id"_s.arg(LineColumns), {number});
    while (q.next())
        lines << readLine(q);
    return lines;
}

Money OrderTotal(Db& db, const QString& number)
{
    // SUM over no rows is NULL, so an unknown number gives 0.
    return Money::fromDb(db.scalar(u"SELECT COALESCE(SUM(总金额), 0) FROM 采购单 WHERE 单据编号=?"_s, {number}));
}

QString OrderRowColumns(const Session& session)
{
    // Without the right, both money columns stay in the result under their own names but as NULL,
    // so a list that looks them up by name still finds them.
    if (MayViewPurchasePrice(session))
        return u"*"_s;
    return u"id, 单据编号, 填单时间, 经办人, 供应商, 商品编号, 商品名称, 所属类别, 规格, 单位, 数量, NULL AS 进货单价, "
           "NULL AS 总金额, 入库, 备注"_s;
}

QList<std::pair<QString, QString>> OrderMemos(const OrderLine& current, Money total, const QDateTime& printedAt)
{
    return templates::MemoTexts(u"order.frf"_s, {u"单据编号："_s + current.number, u"经办人："_s + current.handledBy,
                                                 u"日期："_s + current.date, u"打印日期："_s + DateTimeText(printedAt),
                                                 u"合计金额："_s + total.toString() + u"元"_s});
}

OrderLine AddOrderLine(Db& db, const Session& session, const QString& number)
{
    RequireRight(session, rights::StockInOut);
    OrderLine l;
    l.number = number;
    l.date = DateText(session.today());
    l.handledBy = session.operatorName;
    l.received = u"否"_s;
    const Values values = lineValues(l);
    // Checked before the transaction, so a refusal leaves nothing to undo. The empty prefix is
    // enough because only one line is concerned.
    requireFits(u"采购单"_s, values, QString());
    Transaction tx(db);
    l.id = insertRow(db, u"采购单"_s, values);
    tx.commit();
    return l;
}

// Saves an edited line. An operator who may not see purchase prices gets price and amount from
// `before`, so it must carry the stored figures, not blanked ones. The amount is then worked out
// again only if quantity or price changed: 10 at 5.00 raised to 12 gives 60.00, also for that
// operator. If neither changed, an amount typed by an operator who may see prices is kept.
OrderLine SaveOrderLine(Db& db, const Session& session, const OrderLine& before, OrderLine after)
{
    RequireRight(session, rights::StockInOut);
    after.code = CleanName(after.code);
    if (!MayViewPurchasePrice(session)) {
        after.price = before.price;
        after.amount = before.amount;
    }
    // The amount follows quantity and price, so the receipt, the print and the expense never take a
    // stale amount for a corrected line.
    if (after.quantity != before.quantity || after.price != before.price)
        after.amount = after.price.times(after.quantity);
    // The row written is the one `before` names, whatever id `after` brought along.
    after.id = before.id;
    Values values = lineValues(after);
    requireFits(u"采购单"_s, values, QString());
    Transaction tx(db);
    // Called only for its exception: an UPDATE of a row deleted in the meantime would match
    // nothing and still look like a successful save.
    readLineById(db, before.id);
    QStringList assignments;
    QVariantList params;
    for (const auto& [column, value] : values) {
        assignments << column + u"=?"_s;
        params << value;
    }
    // The id is bound last because its placeholder follows those of the SET list.
    params << before.id;
    db.exec(u"UPDATE 采购单 SET %1 WHERE id=?"_s.arg(assignments.join(u", "_s)), params);
    tx.commit();
    return after;
}

void DeleteOrderLine(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::StockInOut);
    Transaction tx(db);
    // An id that no longer exists deletes nothing and is not an error.
    db.exec(u"DELETE FROM 采购单 WHERE id=?"_s, {id});
    tx.commit();
}

int DeletePurchaseOrder(Db& db, const Session& session, const QString& number)
{
    RequireRight(session, rights::StockInOut);
    Transaction tx(db);
    // Takes every line of the number, received or not; the result is 0 when there was none.
    const int deleted = db.exec(u"DELETE FROM 采购单 WHERE 单据编号=?"_s, {number}).numRowsAffected();
    tx.commit();
    return deleted;
}

QString SaveAsPurchaseOrder(Db& db, const Session& session, const OrderDraft& draft)
{
    RequireRight(session, rights::StockInOut);
    QList<Values> rows;
    QList<Values> catalogueRows;
    QStringList added;
    int row = 0;
    for (const StockInLine& l : withCleanCodes(draft.lines)) {
        ++row;
        if (l.code.isEmpty())
            continue;
        const QString where = linePrefix(l.row > 0 ? l.row : row);
        // 单据编号 is still missing here; it is put in front once the number is drawn.
        Values v{{u"填单时间"_s, DateText(draft.date.isValid() ? draft.date : session.today())},
                 {u"经办人"_s, text(draft.handledBy.trimmed())}, {u"供应商"_s, text(CleanName(draft.supplier))},
                 {u"商品编号"_s, l.code},           {u"商品名称"_s, text(l.name)},
                 {u"所属类别"_s, text(l.goodsClass)}, {u"规格"_s, text(l.spec)},
                 {u"单位"_s, text(l.unit)},         {u"数量"_s, l.quantity},
                 {u"进货单价"_s, l.unitPrice.toDb()}, {u"总金额"_s, l.amount.toDb()},
                 {u"入库"_s, u"否"_s},              {u"备注"_s, text(l.remark)}};
        requireFits(u"采购单"_s, v, where);
        rows << v;
        // Of several lines with the same code key, the first one marked for the catalogue supplies
        // its row.
        if (l.addToCatalogue && !added.contains(GoodsCodeKey(l.code))) {
            // 商品编号 must stay the first pair, because the insert below reads the code with first().
            // No price is passed on to the catalogue.
            Values c{{u"商品编号"_s, l.code}, {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)},
                     {u"类别"_s, text(l.goodsClass)}, {u"单位"_s, text(l.unit)}};
            requireFits(u"商品目录"_s, c, where);
            catalogueRows << c;
            added << GoodsCodeKey(l.code);
        }
    }
    if (rows.isEmpty())
        throw AppError(NoBillLines);

    Transaction tx(db);
    // The catalogue is asked again inside the transaction, and a code it already holds keeps its
    // row unchanged.
    for (const Values& c : catalogueRows)
        if (!inCatalogue(db, c.first().second.toString()))
            insertRow(db, u"商品目录"_s, c);
    const QString number = NewBillNumber(db, BillKind::PurchaseOrder);
    for (Values& v : rows) {
        v.prepend({u"单据编号"_s, number});
        insertRow(db, u"采购单"_s, v);
    }
    tx.commit();
    return number;
}

int GoodsOnOpenOrders(Db& db, const GenerationRule& rule)
{
    requireGenerationRule(rule);
    return db.scalar(u"SELECT COUNT(*) "_s + shortRows(rule)
                     + u" AND EXISTS (SELECT 1 FROM 采购单 WHERE 采购单.商品编号 = 库存.商品编号 AND 采购单.入库='否')"_s)
        .toInt();
}

GenerationResult GeneratePurchaseOrder(Db& db, const Session& session, const GenerationRule& rule)
{
    // Either right is enough here, while the other writing functions insist on rights::StockInOut.
    if (!HasRight(session, rights::PurchaseOrders) && !HasRight(session, rights::StockInOut))
        throw RightDenied();
    requireGenerationRule(rule);

    Transaction tx(db);
    QList<Values> rows;
    {
        // Each stock row found becomes an order line of its own, in the order of 流水号. The block
        // ends the query before the inserts start.
        QSqlQuery q = db.exec(u"SELECT 供应商, 商品编号, 商品名称, 所属类别, 规格, 单位, 进货单价, 库存, "
                              "COALESCE(警戒库存, 0), COALESCE(订货量, 0) "_s
                              + shortRows(rule) + u" ORDER BY 流水号"_s);
        while (q.next()) {
            const qint64 onHand = q.value(7).toLongLong();
            // With both tests on, the larger shortage is ordered: stock 3, warning level 10 and
            // reserved 5 give 7 and 2, so 7. A test the row does not fail gives zero or less and
            // loses: with level 2 and reserved 8, max(-1, 5) is 5.
            qint64 quantity = 0;
            if (rule.belowWarnLevel)
                quantity = q.value(8).toLongLong() - onHand;
            if (rule.belowReserved)
                quantity = std::max(quantity, q.value(9).toLongLong() - onHand);
            // The price is the one on the stock row, and the line's amount is worked out from it
            // and the shortage.
            const Money price = Money::fromDb(q.value(6));
            rows << Values{{u"供应商"_s, text(q.value(0).toString())}, {u"商品编号"_s, text(q.value(1).toString())},
                           {u"商品名称"_s, text(q.value(2).toString())}, {u"所属类别"_s, text(q.value(3).toString())},
                           {u"规格"_s, text(q.value(4).toString())},   {u"单位"_s, text(q.value(5).toString())},
                           {u"数量"_s, quantity},                       {u"进货单价"_s, price.toDb()},
                           {u"总金额"_s, price.times(quantity).toDb()}, {u"入库"_s, u"否"_s}};
        }
    }
    GenerationResult result;
    // Nothing short: no number is drawn, so none is announced that no order holds.
    if (rows.isEmpty())
        return result;
    result.number = NewBillNumber(db, BillKind::PurchaseOrder);
    const QString today = DateText(session.today());
    // Date, operator and number are the same for all lines, so they are added only now that the
    // number is known.
    for (Values& v : rows) {
        v.prepend({u"填单时间"_s, today});
        v.prepend({u"经办人"_s, text(session.operatorName)});
        v.prepend({u"单据编号"_s, result.number});
        insertRow(db, u"采购单"_s, v);
    }
    tx.commit();
    result.lines = int(rows.size());
    return result;
}

} // namespace stock
