#pragma once
// The current stock view (当前库存): the rows it lists (all stock, one class, with or without zero
// stock, narrowed by a search mode), the stock value, the row colours, marking and deleting a row,
// and the "隐藏零库存商品" setting.

#include "common/SqlListModel.h"
#include "data/Money.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Db;
struct Session;

namespace stock {

// The rows of the list: "FROM 库存 …" with its bound values.
struct StockFilter {
    QString fromWhere;
    QVariantList params;
    QString goodsClass; // the class chosen; empty: all classes
    bool positiveOnly = false;
};

inline constexpr char16_t AllClassesCaption[] = u"全部";
inline constexpr char16_t StockFuzzyCaption[] = u"模糊查询";
inline constexpr char16_t StockShowAllCaption[] = u"显示全部";

// The items of the mode box, in order (index 0 "显示全部" … 10 "按备注查询").
QStringList StockSearchModes();

// Every stock row (the list when the window opens).
StockFilter AllStock();
// One class (empty or "全部": every class), only rows with stock above 0 when positiveOnly.
StockFilter StockOfClass(const QString& goodsClass, bool positiveOnly);
// The base narrowed by a search mode (StockFuzzyCaption or one of StockSearchModes(); any other text
// searches like the fuzzy mode), joined with AND so the base's class and zero-stock restriction hold.
// Throws AppError: "请输入查询内容后再查询！" for an empty text (in every mode), "请输入数字！" when the
// quantity modes get a text that is no whole number.
StockFilter SearchStock(const StockFilter& base, const QString& mode, const QString& typed);

inline constexpr char16_t StockKey[] = u"流水号";
inline constexpr char16_t StockOrder[] = u"商品编号";
// The list's columns; 进货单价 only for an operator who may see purchase prices.
QList<ListColumn> StockColumns(const Session& session);

// Σ 进货单价 × 库存 over the rows with stock above 0 (of one class when given).
Money StockValue(Db& db, const QString& goodsClass = {});
// The value box: whole units, halves away from zero, plain digits.
QString StockValueText(Money value);
// Status panel 2 of a row.
QString CurrentValueText(Money price, qint64 onHand);

// The colours of a row, by the rules in order (a later one wins): marked teal on white, stock below
// the reservations blue on white, stock below the warning level red with yellow text. Nothing when
// no rule holds. The selected row is drawn navy by the list itself.
struct RowColours {
    QColor background;
    QColor text;
};
std::optional<RowColours> StockRowColours(bool marked, qint64 onHand, qint64 reserved, qint64 warnLevel);

// The operator's mark (flag); right 库存查询, which opens the view.
void SetStockMark(Db& db, const Session& session, qint64 id, bool marked);
// Deletes a stock row; right 出库入库, and refused while its 库存 or 订货量 is not 0 (goods on hand or
// reserved by open trades would lose their books). False when the row was gone already.
bool DeleteStockRow(Db& db, const Session& session, qint64 id);

bool HideZeroStock(Db& db);
void SetHideZeroStock(Db& db, const Session& session, bool on);

// The columns the printouts of stock rows select: every column, the purchase price empty (NULL) for
// an operator who may not see it.
QString StockReportColumns(const Session& session);

// The goods classes of the class tree, in the table's order.
QStringList StockClasses(Db& db);

} // namespace stock
