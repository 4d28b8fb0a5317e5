#pragma once
// What the stock-in and stock-out bill windows read from their grids: the cells of a line turned into
// a ledger line (with the line's message when a cell is not a number), the bill date, the goods a line
// is filled from, and the codes the catalogue lacks. The ledger (StockLedger.h) writes the bill.

#include "stock/GoodsCatalogue.h"
#include "stock/StockLedger.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace stock {

// The cells of one grid line, by the grid's column number (1 = 商品编号); missing cells read ''.
using LineCells = QStringList;

// Stock-in grid columns: 1 商品编号, 2 商品名称, 3 所属类别, 4 单位, 5 规格, 6 数目, 7 单价, 8 总金额, 9 备注.
// Stock-out grid columns: the same up to 7 单价, then 8 备注.
inline constexpr int CodeColumn = 1, NameColumn = 2, ClassColumn = 3, UnitColumn = 4, SpecColumn = 5,
                     QuantityColumn = 6, PriceColumn = 7, AmountColumn = 8;

// The code is kept as the books keep codes (CleanName: without what shows nothing, without blanks at
// either end); a line takes part when it is not empty. Refusals name the line: "第n行:…".
StockInLine ParseStockInLine(int row, const LineCells& cells);
StockOutLine ParseStockOutLine(int row, const LineCells& cells);

// The bill date box: a valid yyyy-MM-dd date (blanks around it ignored), else refused.
QDate ParseBillDate(const QString& text);

// 数目 × 单价 as the amount cell shows it (general number form), or nothing when either is no number.
std::optional<QString> LineAmountText(const QString& quantity, const QString& price);
// The sum of the amount cells that are numbers, in the general number form.
QString AmountTotalText(const QStringList& amounts);

// The catalogue row a typed code or a scanned bar code fills a line from (the code cleaned as above,
// blanks around the bar code ignored); nothing when there is none.
std::optional<GoodsItem> GoodsForCode(Db& db, const Session& session, const QString& code);
std::optional<GoodsItem> GoodsForBarcode(Db& db, const Session& session, const QString& barcode);

// The codes of the lines that 商品目录 lacks, each once (in line order, codes compared as the key
// columns compare them), for the question asked before a stock-in is saved.
QStringList CodesMissingFromCatalogue(Db& db, const QList<StockInLine>& lines);

// "计入支出账": 基本信息.入库记帐, the default of every later stock-in and the switch of the order receipt.
bool StockInBooked(Db& db);
void SetStockInBooked(Db& db, const Session& session, bool on); // right 出库入库

} // namespace stock
