#pragma once
// Purchase orders (采购单): the open orders, an order's lines as the order window edits them one at a
// time, deleting an order, its printed total, saving a stock-in bill's lines as an order and
// generating an order from the stock levels. The receipt into stock is the stock ledger's
// (ReceivePurchaseOrder, CheckOrderReceipt in StockLedger.h).
//
// Rights: writing lines, deleting and saving a bill as an order need 出库入库; generation needs
// 查看货品采购单 or 出库入库.

#include "data/Money.h"
#include "stock/StockLedger.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Db;
struct Session;

namespace stock {

// One 采购单 row.
struct OrderLine {
    qint64 id = 0;
    QString number;     // 单据编号
    QString date;       // 填单时间 as stored (yyyy-MM-dd)
    QString handledBy;  // 经办人
    QString supplier;   // 供应商
    QString code;       // 商品编号
    QString name;       // 商品名称
    QString goodsClass; // 所属类别
    QString spec;       // 规格
    QString unit;       // 单位
    qint64 quantity = 0;
    Money price;        // 进货单价
    Money amount;       // 总金额
    QString received;   // 入库: "否" open, "是" received
    QString remark;     // 备注

    bool operator==(const OrderLine&) const = default;
};

// The numbers of the orders with an open line, in the order of their first line.
QStringList OpenOrderNumbers(Db& db);
// Every line of one order (open or received), in row order; none for a number no row holds.
QList<OrderLine> OrderLines(Db& db, const QString& number);
// Σ 总金额 of every line of the order, as stored.
Money OrderTotal(Db& db, const QString& number);
// The named texts of the printed order (order.frf), from the current line and the order's total:
// Memo_ID, Memo_Operator, Memo_Date, Memo_pridate, Memo_sum.
// The columns of 采购单 an order's print and export read: without 查看货品进货价, 进货单价 and 总金额
// come empty.
QString OrderRowColumns(const Session& session);
QList<std::pair<QString, QString>> OrderMemos(const OrderLine& current, Money total, const QDateTime& printedAt);

// A new empty line of the order: 入库 "否", today and the session's operator, so that an order typed
// by number shows in the list of open orders. Returns the line as written.
OrderLine AddOrderLine(Db& db, const Session& session, const QString& number);
// Writes a line the operator changed (after) over the row read before; 总金额 := 数量 × 进货单价 when
// either of them changed; the code is kept as the books keep codes (CleanName), here and in
// SaveAsPurchaseOrder. Byte limits are checked. Returns the line as written; refused when the row
// was deleted meanwhile.
// Without 查看货品进货价 the price and the amount stay as stored.
OrderLine SaveOrderLine(Db& db, const Session& session, const OrderLine& before, OrderLine after);
void DeleteOrderLine(Db& db, const Session& session, qint64 id);
// Deletes every line of the order; returns the rows deleted.
int DeletePurchaseOrder(Db& db, const Session& session, const QString& number);

// "存为采购单": the taking-part lines of a stock-in bill as one new open order.
struct OrderDraft {
    QDate date;        // 填单时间
    QString handledBy; // 经办人 (may be empty)
    QString supplier;
    QList<StockInLine> lines; // addToCatalogue: add the goods 商品目录 lacks (without 助记码)
};
// Writes the order under a new "CG" number and returns it; no stock moves. A draft without a line
// that takes part is refused (NoBillLines).
QString SaveAsPurchaseOrder(Db& db, const Session& session, const OrderDraft& draft);

// Order generation: which shortfalls to order.
struct GenerationRule {
    bool belowWarnLevel = false; // 库存 < 警戒库存: order 警戒库存 − 库存
    bool belowReserved = false;  // 库存 < 订货量: order 订货量 − 库存
};
inline const QString NoGenerationRule = QStringLiteral("请选择筛选条件！");
inline const QString NothingToOrder = QStringLiteral("没有需要采购的货品，未生成采购单。");

struct GenerationResult {
    QString number; // empty: nothing to order, nothing written
    int lines = 0;
};
// How many of the goods the rule would order stand on an open order already.
int GoodsOnOpenOrders(Db& db, const GenerationRule& rule);
// One order with a line per goods item short by the rule (the larger shortfall when both apply), in
// 库存 row order: the stock row's supplier, goods columns and price, 总金额 = 数量 × 进货单价, 入库 "否".
GenerationResult GeneratePurchaseOrder(Db& db, const Session& session, const GenerationRule& rule);

} // namespace stock
