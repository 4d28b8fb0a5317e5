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

ReceiptResult ReceivePurchaseOrder(Db& db, const Session& session, const QString& orderNumber,
                                   const QStringList& addToCatalogue, const ExpenseBooking& bookExpense)
{
    RequireRight(session, rights::PurchaseOrders);
    const QString unclassified = u"未分类"_s;

    Transaction tx(db);
    struct OrderLine {
        qint64 id;
        QString code, name, spec, unit, supplier;
        qint64 quantity;
        Money price, amount;
        Values catalogueRow;
    };
    QList<OrderLine> lines;
    {
        QSqlQuery q = db.exec(u"SELECT id, 商品编号, 商品名称, 规格, 单位, 供应商, 数量, 进货单价, 总金额 "
                              "FROM 采购单 WHERE 单据编号=? ORDER BY id"_s, {orderNumber});
        while (q.next())
            lines.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                          q.value(6).toLongLong(), Money::fromDb(q.value(7)), Money::fromDb(q.value(8)), {}});
    }
    ReceiptResult result;
    if (lines.isEmpty())
        return result;

    QSet<QString> wanted;
    for (const QString& code : addToCatalogue)
        wanted.insert(GoodsCodeKey(code));
    QSet<QString> added;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        OrderLine& l = lines[i];
        // A stock row or catalogue row without its goods code could never be found again.
        if (l.code.isEmpty())
            throw AppError(u"采购单第%1行的商品编号为空，入库失败！"_s.arg(i + 1));
        const QString key = GoodsCodeKey(l.code);
        if (wanted.contains(key) && !added.contains(key) && !inCatalogue(db, l.code)) {
            l.catalogueRow = {{u"商品编号"_s, l.code}, {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)},
                              {u"类别"_s, unclassified}, {u"单位"_s, text(l.unit)}, {u"进货价"_s, l.price.toDb()}};
            requireFits(u"商品目录"_s, l.catalogueRow, linePrefix(int(i + 1)));
            added.insert(key);
        }
        result.total += l.amount;
    }
    result.number = NewBillNumber(db, BillKind::PurchaseReceipt);
    const bool book = SettingOn(db, u"入库记帐"_s);

    const QString today = DateText(session.today());
    for (const OrderLine& l : lines) {
        db.exec(u"UPDATE 采购单 SET 入库='是' WHERE id=?"_s, {l.id});
        if (!l.catalogueRow.isEmpty())
            insertRow(db, u"商品目录"_s, l.catalogueRow);
        insertRow(db, u"入库单"_s,
                  {{u"单据编号"_s, result.number}, {u"经办人"_s, text(session.operatorName)}, {u"填单时间"_s, today},
                   {u"供应商"_s, text(l.supplier)}, {u"入库原因"_s, u"采购入库"_s}, {u"商品编号"_s, l.code},
                   {u"商品名称"_s, text(l.name)}, {u"所属类别"_s, unclassified}, {u"规格"_s, text(l.spec)},
                   {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity}, {u"进货单价"_s, l.price.toDb()},
                   {u"总金额"_s, l.amount.toDb()}});
        moveIn(db, l.code, l.quantity, l.price, false, {},
               {{u"供应商"_s, text(l.supplier)}, {u"商品编号"_s, l.code}, {u"所属类别"_s, unclassified},
                {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)},
                {u"进货单价"_s, l.price.toDb()}, {u"库存"_s, l.quantity}, {u"警戒库存"_s, 0}});
    }
    if (book && bookExpense) {
        bookExpense(db, result.number, result.total);
        result.expenseBooked = true;
    }
    tx.commit();
    result.lines = int(lines.size());
    return result;
}

} // namespace stock
