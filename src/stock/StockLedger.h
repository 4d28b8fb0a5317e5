#pragma once
// The stock ledger: the one way anything moves stock. Every count in 库存 changes here, by
// increments (库存 = 库存 + ?), never by writing back a count read earlier; the only assignments are
// the stocktaking's counted quantity and the stock detail written by hand.
//
// Each operation is one command: its checks and look-ups that can refuse come first, then the writes,
// all inside one Transaction. When a transaction is already open (a trade service calling a movement)
// the command runs as a savepoint of it, so a refusal or an error undoes the command and nothing else.
// Errors are AppError (refusals, with the operator's text), RightDenied and DbError.
//
// Every goods code a line, a look-up or the stock detail passes in is taken as the books keep codes
// (CleanName: without what shows nothing and without blanks at either end), so that a code that looks
// like another is the same goods item, whichever window or service typed it.

#include "data/DbError.h"
#include "data/Money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Db;
struct Session;

namespace stock {

// The key goods codes are matched by, as the key columns compare them (Dialect::textKey). Lines of one
// goods item are summed under it.
QString GoodsCodeKey(const QString& code);

// The moving-average purchase price of an existing stock row: (q × p + n × c) / (q + n) from the
// row's price p and quantity q (read before the quantity rises) and the line's quantity n and price c,
// when p > 0 and q + n ≠ 0; otherwise c. Exact decimal arithmetic, rounded halves to even to four
// places; with twoDecimalStep (the stock-in bill) an averaged price is rounded to two places, halves
// away from zero, as the old "0.00" formatting did. A price taken as c is never rounded.
Money AveragePurchasePrice(Money p, qint64 q, qint64 n, Money c, bool twoDecimalStep);

// Books a stock-in's total as an expense in the cash book ("入库单号:" + number). The money book
// supplies it; it runs inside the stock-in's transaction, after the stock has moved, so a failure there
// undoes the whole stock-in.
using ExpenseBooking = std::function<void(Db& db, const QString& billNumber, Money total)>;

// ---- Stock-in bill (入库单), right 出库入库 -----------------------------------------------------

struct StockInLine {
    int row = 0;           // the bill's line number, for messages; 0: the position in the list
    QString code;          // 商品编号; a line with an empty code takes no part
    QString name;          // 商品名称
    QString goodsClass;    // 所属类别
    QString spec;          // 规格
    QString unit;          // 单位
    qint64 quantity = 0;
    Money unitPrice;       // 进货单价
    Money amount;          // 总金额 as the bill shows it (not recomputed)
    QString remark;        // 备注
    // 警戒库存 the goods brought from its catalogue row; none for goods without one, whose stock row
    // keeps the level it has (a new row starts at 0).
    std::optional<qint64> warnLevel;
    bool addToCatalogue = false; // the operator agreed to add goods the catalogue lacks
};

struct StockInBill {
    QString number;        // empty: the next free "rk-" number, drawn inside the transaction
    QDate date;            // 填单时间; null: today
    QString handledBy;     // 经办人
    QString supplier;      // 供应商, may be empty
    QString reason;        // 入库原因
    QList<StockInLine> lines;
};

inline const QString NoBillLines = QStringLiteral("单据中没有商品，请输入商品后再保存！");
inline const QString SaleBillKept = QStringLiteral("该出库单由交易或销售产生，不能删除！");

struct SavedBill {
    QString number;
    Money total;           // stock-in: Σ 总金额; stock-out: Σ 合计
    int lines = 0;         // rows written
};

// Writes the bill's 入库单 rows, then moves each line into 库存 in line order (a new row for goods
// without one; AveragePurchasePrice with the two-decimal step otherwise, so two lines of one goods
// average twice), then calls bookExpense, when given, with the bill's number and total. Goods marked
// addToCatalogue and missing from 商品目录 get their catalogue row first. A number passed in must not
// be held by another bill yet. A bill without a line that takes part is refused (NoBillLines).
SavedBill SaveStockInBill(Db& db, const Session& session, const StockInBill& bill,
                          const ExpenseBooking& bookExpense = {});

// ---- Stock-out bill (出库单), right 出库入库 ----------------------------------------------------

struct StockOutLine {
    int row = 0;           // the bill's line number, for messages; 0: the position in the list
    QString code;          // a line with an empty code takes no part
    QString name;
    QString goodsClass;
    QString spec;
    QString unit;
    qint64 quantity = 0;
    Money unitPrice;       // 单价; 合计 = 数量 × 单价
    QString remark;
};

struct StockOutBill {
    QString number;        // empty: the next free "ck-" number, drawn inside the transaction
    QDate date;            // null: today
    QString handledBy;
    QString reason;        // 出库原因
    QList<StockOutLine> lines;
};

// Writes the bill's 出库单 rows and takes each line's quantity out of 库存. A goods code without a 库存
// row refuses the whole bill, naming the code, before anything is written; so does a goods item whose
// summed quantity exceeds its 库存, unless 基本信息.允许负库存 is set. A bill without a line that takes
// part is refused (NoBillLines). The bill may not pass for a trade's or a sale's stock-out
// (TradeIssued): a reason of theirs is refused (ReservedReasonText), and so is a typed number that is a
// trade's or sale's number or has the form of one ("JY-…", "sc-…") a later trade or sale may draw
// (TradeNumberText).
SavedBill SaveStockOutBill(Db& db, const Session& session, const StockOutBill& bill);

// The 出库原因 only the stock-outs of trades and counter sales write.
bool ReservedStockOutReason(const QString& reason);
QString ReservedReasonText(const QString& reason); // "出库原因“售出”只用于交易和销售，请选择其它出库原因！"
QString TradeNumberText(const QString& number);    // "单据编号JY-…是交易或销售的编号，请重新输入！"

// ---- Bill deletion, right 出库入库 --------------------------------------------------------------

// Deletes every row of the bill and reverses its lines in row order: a stock-in bill takes 数量 out
// of 库存, a stock-out bill puts it back. Goods without a 库存 row (deleted at 0/0 since) get one from
// the catalogue holding the change, so stock stays what came in less what went out; 订货量 and
// 进货单价 stay. Returns the rows deleted (0: no such bill). The rows a trade's or a counter sale's
// stock-out or exchange wrote are refused (SaleBillKept): the trade or sale would stay shipped with its
// goods back in stock, and its later cancellation would put them back a second time.
// A stock-in's expense row in the cash book goes with it, in the same transaction. Its number is free
// again and the next stock-in of the day may draw it (the lowest free number, as every bill number is
// drawn): by then it names no rows, no money and no other bill; only a copy printed before the deletion
// still shows it.
int DeleteStockInBill(Db& db, const Session& session, const QString& number);
int DeleteStockOutBill(Db& db, const Session& session, const QString& number);

// ---- Purchase-order receipt, right 出库入库 ------------------------------------------------------

inline const QString NothingToReceive = QStringLiteral("该采购单没有未入库的货品！");

struct ReceiptResult {
    QString number;        // the "RK" stock-in number
    Money total;           // Σ 总金额 of the lines received, as stored
    int lines = 0;
    bool expenseBooked = false;
};

// Receives the order's open lines (入库 "否", in row order) under one new "RK" number: 采购单.入库 :=
// "是", an 入库单 row "采购入库" of class "未分类" with the session's operator and today, and the stock
// movement with AveragePurchasePrice without the two-decimal step (a new 库存 row: class "未分类",
// 警戒库存 0). Codes listed in addToCatalogue that 商品目录 lacks get a catalogue row (class "未分类",
// 进货价 the line's price). When 基本信息.入库记帐 is set, bookExpense (when given) books the total.
// Refused before anything is written: an order without an open line (NothingToReceive), an open line
// with an empty code or a quantity below 1 (naming the line's place among the open lines).
ReceiptResult ReceivePurchaseOrder(Db& db, const Session& session, const QString& orderNumber,
                                   const QStringList& addToCatalogue = {}, const ExpenseBooking& bookExpense = {});
// What the receipt would refuse, refused now (before the operator is asked anything); otherwise the
// codes of the open lines that 商品目录 lacks, each once in line order, for the catalogue question.
QStringList CheckOrderReceipt(Db& db, const Session& session, const QString& orderNumber);

// ---- Stocktaking, right 库存盘点 ----------------------------------------------------------------

struct StocktakingInfo {
    QString handledBy;     // 盘点单.经办人
    QString remark;        // 盘点单.备注
    QDate countDate;       // 盘点单.日期; null: today
};

struct StocktakingResult {
    QString number;        // the "pd-" number
    qint64 quantityDiff = 0; // Σ (count − book quantity)
    Money valueDiff;       // Σ exact line values
    int lines = 0;         // 盘点 rows written
};

// A count in 库存.盘点库存 that is no whole number; nothing has been written.
class BadCount : public AppError {
public:
    explicit BadCount(const QString& goodsCode);
    const QString& goodsCode() const { return m_code; }

private:
    QString m_code;
};

inline const QString NoCounts = QStringLiteral("没有输入实际盘点数目，请输入后再确认处理！");

// Applies the counts typed into 库存.盘点库存: every row whose count is not blank (by 商品编号, whatever
// a window shows at the moment) gets a 盘点 line and 库存 := the count; then one 盘点单 header under a
// new "pd-" number, then 盘点库存 := '' on every row. All counts are checked first (BadCount for the
// first bad one); without any count nothing is written (NoCounts).
StocktakingResult ApplyStocktaking(Db& db, const Session& session, const StocktakingInfo& info);

// 盘点库存 := '' on every row.
void ResetStocktaking(Db& db, const Session& session);

// ---- The stock detail, by hand, AllRights -------------------------------------------------------

struct StockRow {
    qint64 id = 0;         // 流水号
    QString code;
    QString name;
    QString goodsClass;
    QString spec;
    QString unit;
    qint64 onHand = 0;     // 库存
    qint64 reserved = 0;   // 订货量
    qint64 warnLevel = 0;  // 警戒库存
    Money purchasePrice;   // 进货单价
    QString supplier;
    QString description;   // 商品说明
    QString remark;        // 备注

    bool operator==(const StockRow&) const = default;
};

// The stock row of a code as it is typed or pasted (cleaned as the books keep codes).
std::optional<StockRow> FindStockRow(Db& db, const QString& code);
// The stock row of that 流水号, whatever its code holds: a row an earlier build stored with a pasted
// space or an invisible character in its code is no longer found by its code, but a list still shows it.
std::optional<StockRow> StockRowById(Db& db, qint64 id);

// Writes the columns the operator changed (after differs from before) into the row before.id, each
// only while it still holds the value the window read; otherwise the row was changed or deleted
// elsewhere and nothing is written. A changed code (cleaned) must be non-empty and held by no other row.
void WriteStockRow(Db& db, const Session& session, const StockRow& before, const StockRow& after);

// ---- Movements of trades and direct sales (the callers check the rights) ------------------------
//
// Each is one part of its caller's operation (a registration, a cancellation, a shipment, a sale) and
// runs only inside the caller's transaction: outside one it throws DbError before writing anything.

// One goods line of a trade or a sale. Quantities are summed per goods item.
struct TradeLine {
    QString code;          // 商品编号
    QString name;          // 名称: names the goods in messages and a 库存 row Reserve creates
    QString spec;
    QString unit;
    qint64 quantity = 0;
    Money unitPrice;       // 单价 of the line (sale value)
    Money total;           // 合计 of the line (sale value, after discount)
};

// 订货量 rises. Goods without a 库存 row get one: 库存 0, the line's name (else the catalogue's),
// class, 规格 and unit from the catalogue when it has the goods.
void Reserve(Db& db, const QList<TradeLine>& lines);
// 订货量 falls by the summed quantity, never below 0 and never by more than asked. Goods without a
// 库存 row are skipped.
void Release(Db& db, const QList<TradeLine>& lines);
// 库存 rises again (the shipped trade `tradeNumber` cancelled). Goods whose 库存 row was deleted meanwhile
// (at 0/0) get it back from the catalogue, the goods in the shop again at the purchase price they left
// at (ShippedCosts; 0 when it was not kept).
void PutBack(Db& db, const QString& tradeNumber, const QList<TradeLine>& lines);

enum class StockTest {
    BySetting, // refuse a shortage unless 基本信息.允许负库存 is set
    None,      // no test (the forced completion of a trade)
};

struct IssueResult {
    bool issued = false;   // false: the trade's stock-out rows exist already; nothing written
    Money cost;            // Σ 进货单价 × 数量 at the moment of the stock-out
};

// A shipped trade: 库存 and 订货量 (never below 0) fall per goods item, and one 出库单 row per line
// under the trade number, reason "出售", the session's operator and today, the item's class from 库存
// and the line's sale price and total. A trade is issued once: when TradeIssued says so already,
// nothing happens. Goods without a 库存 row count as 0 on hand (a shortage); when they may leave all
// the same, they get a row below zero from the catalogue, as a counter sale's do.
IssueResult Issue(Db& db, const Session& session, const QString& tradeNumber, const QList<TradeLine>& lines,
                  StockTest test = StockTest::BySetting);

// A shipped trade's goods exchanged or returned: per goods item the returned quantity comes back into
// 库存 and the taken quantity goes out, as one net change (订货量 stays: the goods were issued). The
// returned lines are written as negative 出库单 rows "退货", the taken ones as rows "换货", under the
// trade number, so a trade's stock-out rows keep summing to its goods lines. Everything is checked
// before anything is written: a taken code the catalogue lacks is refused, and so is a net result
// below 0 (the goods' name + "库存量不足!") unless 基本信息.允许负库存 is set; only then does a taken
// item without a 库存 row get one from the catalogue. Returned goods without a 库存 row (deleted at
// 0/0 after the shipment) get it back from the catalogue. Returns Σ 进货单价 × 数量 of the taken lines.
Money ExchangeTradeGoods(Db& db, const Session& session, const QString& tradeNumber,
                         const QList<TradeLine>& returned, const QList<TradeLine>& taken);

// What a trade's or a counter sale's goods cost as they left the stock, per goods item: the quantity
// out net of returns and its purchase cost, from the price each of its stock-out rows left at (kept in
// 出库成本 by Issue, SellDirect and ExchangeTradeGoods).
struct ShippedCost {
    qint64 quantity = 0;
    Money cost;
    // The purchase price of one piece: the cost over the quantity, to four decimals (0 for none out).
    Money unit() const;
};
// By GoodsCodeKey; empty when nothing left the stock. Nothing when one of its rows was written before
// the prices were kept: its goods' cost is then known only as one sum (交易费用).
std::optional<QHash<QString, ShippedCost>> ShippedCosts(Db& db, const QString& tradeNumber);

// Whether a trade's or a counter sale's goods have left the stock: the one test of it for every state
// change, cancellation, completion, shipment and edit. 出库单 holds the rows its stock-out wrote: a
// trade's stock-out ("出售") or exchange ("退货", "换货") under the trade number, a counter sale's rows
// "售出" under their own "ck-" number with the sale's number in 备注. Only these writers use these
// reasons (a hand-made bill may not), so no other row can pass for them.
bool TradeIssued(Db& db, const QString& tradeNumber);

struct DirectSaleStockOut {
    QDate date;            // 填单时间; null: today
    QString handledBy;     // 经办人
    QList<TradeLine> lines;
    QString remark = {};   // 备注 of every row: the sale's number, so the bill leads back to its sale
};

struct DirectSaleResult {
    QString number;        // the "ck-" number of the 出库单 rows
    Money cost;            // Σ 进货单价 × 数量
};

// A direct sale: one 出库单 row "售出" per line under a new "ck-" number, with the item's class from
// 库存 (so the statistics by class count counter sales), and 库存 falls per goods item. A shortage (a
// goods item without a 库存 row counts 0) is refused unless 基本信息.允许负库存 is set (then the
// window has asked the operator); a missing row is then created from the catalogue, below zero.
DirectSaleResult SellDirect(Db& db, const DirectSaleStockOut& sale);

// The codes of the goods items whose 库存 would fall below 0 by these lines (a missing row counts 0),
// for the question the direct sale asks when negative stock is allowed.
QStringList ShortGoods(Db& db, const QList<TradeLine>& lines);

} // namespace stock
