// The stock ledger: the receipt of a purchase order.

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SettingsRow.h"
#include "data/DateText.h"
#include "data/Db.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

// ---- Purchase-order receipt --------------------------------------------------------------------

namespace {

// One open line of a purchase order. The catalogue row is left empty on reading and is filled by
// the receipt only for goods it has to add.
struct OrderLine {
    qint64 id;
    QString code, name, spec, unit, supplier;
    qint64 quantity;
    Money price, amount;
    Values catalogueRow;
};

// The order's open lines in row order, refused as the receipt refuses them.
QList<OrderLine> openLines(Db& db, const QString& orderNumber)
{
    QList<OrderLine> lines;
    // The 入库 flag is kept per line, so an order received in part still yields its remaining lines.
    QSqlQuery q = db.exec(u"SELECT id, 商品编号, 商品名称, 规格, 单位, 供应商, 数量, 进货单价, 总金额 "
                          "FROM 采购单 WHERE 单据编号=? AND 入库='否' ORDER BY id"_s, {orderNumber});
    while (q.next())
        lines.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toString(), q.value(6).toLongLong(),
                      Money::fromDb(q.value(7)), Money::fromDb(q.value(8)), {}});
    // Lines received already stay out: receiving them again would book their goods a second time.
    if (lines.isEmpty())
        throw AppError(NothingToReceive);
    // One bad line refuses the entire receipt. Both callers run this before their first write, so
    // nothing has to be undone.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A stock row or catalogue row without its goods code could never be found again.
        if (lines[i].code.isEmpty())
            throw AppError(u"采购单第%1行的商品编号为空，入库失败！"_s.arg(i + 1));
        // A quantity below 1 would take goods out through a stock-in, at a price averaged against it.
        if (lines[i].quantity < 1)
            throw AppError(u"采购单第%1行的数量应大于0，入库失败！"_s.arg(i + 1));
    }
    return lines;
}

} // namespace

// A trial run that writes nothing: it refuses what the receipt would refuse and returns the codes
// the catalogue lacks, in order of first appearance. The caller can pass those to be added on to
// ReceivePurchaseOrder.
QStringList CheckOrderReceipt(Db& db, const Session& session, const QString& orderNumber)
{
    RequireRight(session, rights::StockInOut);
    QStringList missing;
    QSet<QString> asked;
    for (const OrderLine& l : openLines(db, orderNumber)) {
        const QString key = GoodsCodeKey(l.code);
        // Goods on several lines are looked up and listed once, because the key is remembered
        // whether or not the catalogue has it.
        if (!asked.contains(key) && !inCatalogue(db, l.code))
            missing.append(l.code);
        asked.insert(key);
    }
    return missing;
}

// Turns the open lines of an order into one stock-in bill, raises the stock and marks the lines
// received, all in one transaction. It does not depend on CheckOrderReceipt having been called.
ReceiptResult ReceivePurchaseOrder(Db& db, const Session& session, const QString& orderNumber,
                                   const QStringList& addToCatalogue, const ExpenseBooking& bookExpense)
{
    RequireRight(session, rights::StockInOut);
    const QString unclassified = u"未分类"_s;

    Transaction tx(db);
    // The lines are read again inside the transaction, so any received since an earlier check are
    // left out.
    QList<OrderLine> lines = openLines(db, orderNumber);
    ReceiptResult result;

    QSet<QString> wanted;
    // The codes are turned into keys so that they compare with the order's codes as goods, not as
    // exact spellings.
    for (const QString& code : addToCatalogue)
        wanted.insert(GoodsCodeKey(code));
    QSet<QString> added;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        OrderLine& l = lines[i];
        const QString key = GoodsCodeKey(l.code);
        // The catalogue is asked again, since the goods may have been added after the check. Goods
        // neither in the catalogue nor asked for are still received, just without a catalogue row.
        if (wanted.contains(key) && !added.contains(key) && !inCatalogue(db, l.code)) {
            l.catalogueRow = {{u"商品编号"_s, l.code}, {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)},
                              {u"类别"_s, unclassified}, {u"单位"_s, text(l.unit)}, {u"进货价"_s, l.price.toDb()}};
            requireFits(u"商品目录"_s, l.catalogueRow, linePrefix(int(i + 1)));
            added.insert(key);
        }
        // The sum uses the amounts stored on the order, not price times quantity, and is what gets
        // booked as the expense.
        result.total += l.amount;
    }
    // The number is drawn after the lines have passed their checks. All of them share it, even
    // when their suppliers differ.
    result.number = NewBillNumber(db, BillKind::PurchaseReceipt);
    const bool book = SettingOn(db, u"入库记帐"_s);

    const QString today = DateText(session.today());
    for (const OrderLine& l : lines) {
        // The mark is set in the same transaction as the goods movement, so a line cannot count as
        // received without its goods. It is also what keeps openLines from returning the line
        // again.
        db.exec(u"UPDATE 采购单 SET 入库='是' WHERE id=?"_s, {l.id});
        if (!l.catalogueRow.isEmpty())
            insertRow(db, u"商品目录"_s, l.catalogueRow);
        insertRow(db, u"入库单"_s,
                  {{u"单据编号"_s, result.number}, {u"经办人"_s, text(session.operatorName)}, {u"填单时间"_s, today},
                   {u"供应商"_s, text(l.supplier)}, {u"入库原因"_s, u"采购入库"_s}, {u"商品编号"_s, l.code},
                   {u"商品名称"_s, text(l.name)}, {u"所属类别"_s, unclassified}, {u"规格"_s, text(l.spec)},
                   {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity}, {u"进货单价"_s, l.price.toDb()},
                   {u"总金额"_s, l.amount.toDb()}});
        // The empty list means an existing stock row gets no new descriptive texts from the order.
        // The last list serves goods without a row: 20 pieces ordered start the row at 20, at the
        // order's price.
        moveIn(db, l.code, l.quantity, l.price, false, {},
               {{u"供应商"_s, text(l.supplier)}, {u"商品编号"_s, l.code}, {u"所属类别"_s, unclassified},
                {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)},
                {u"进货单价"_s, l.price.toDb()}, {u"库存"_s, l.quantity}, {u"警戒库存"_s, 0}});
    }
    // The setting and the callback must both be present. The flag in the result tells the caller
    // whether an expense was really booked.
    if (book && bookExpense) {
        bookExpense(db, result.number, result.total);
        result.expenseBooked = true;
    }
    tx.commit();
    result.lines = int(lines.size());
    return result;
}

} // namespace stock
