#pragma once
// Stocktaking besides its application (ApplyStocktaking in StockLedger.h): the rows the stocktaking
// window lists and searches, the counts typed into them, the count sheet's statement and the past
// stocktakings. Rights: typing counts needs 库存盘点, as applying them does.

#include "common/SqlListModel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;
struct Session;

namespace stock {

// The rows of the list: "FROM 库存 …" with its bound values, in 商品编号 order.
struct CountFilter {
    QString fromWhere;
    QVariantList params;
};

inline constexpr char16_t CountShowAllCaption[] = u"显示全部";
inline const QString NoCountRows = QStringLiteral("无此记录，请重新输入！");

// The items of the kind box, in order ("显示全部", "按编号查询" … "按单位查询").
QStringList CountSearchModes();
CountFilter AllCountRows();
// A search of one kind (any other text: every row); the text is trimmed and bound. Throws AppError
// "请输入查询内容后再查询！" for an empty text.
CountFilter SearchCountRows(const QString& mode, const QString& typed);
// The count sheet's statement over the same rows, in 商品编号 order.
QString CountSheetSql(const CountFilter& filter);

inline constexpr char16_t CountKey[] = u"流水号";
inline constexpr char16_t CountOrder[] = u"商品编号";
// The grid's columns: 商品编号, 所属类别, 商品名称, 规格, 进货单价, 库存 ("当前库存"), 盘点库存 ("实际库存").
QList<ListColumn> CountColumns();
inline constexpr int CountColumn = 6; // the one the operator types into

// Stores the count typed for one 库存 row as typed (the confirmation checks it); a blank text means
// not counted. False when the row is gone.
bool SetCount(Db& db, const Session& session, qint64 id, const QString& typed);

// Past stocktakings: the headers newest first, and the lines of one.
inline constexpr char16_t HistoryOrder[] = u"日期 DESC";
// Without 查看货品进货价 the purchase prices and the values counted at them (盈亏金额) are left out.
QList<ListColumn> HistoryHeaderColumns(const Session& session);
QList<ListColumn> HistoryLineColumns(const Session& session);
// The grid's column of 进货单价 (hidden without 查看货品进货价).
inline constexpr int CountPriceColumn = 4;

} // namespace stock
