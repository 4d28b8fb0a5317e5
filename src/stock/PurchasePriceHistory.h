#pragma once
// How the purchase price of a goods item moved: the unit prices (入库单.进货单价) of its stock-in lines
// over a period, for the chart "货品进价统计". Goods are named by 商品名称, so items sharing a name are
// drawn together.

#include "data/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Db;

namespace stock {

struct PricePoint {
    QString day;   // 填单时间 as yyyy-MM-dd
    QString label; // the day as "MM.dd"
    Money price;   // the line's own 进货单价
};

inline const QString PeriodRefusedText = QStringLiteral("日期不正确,请重新选择!");

// The names of the catalogue goods of a class, in the catalogue's stored order.
QStringList GoodsNamesOfClass(Db& db, const QString& goodsClass);

// One point per stock-in line of the name from `from` to `to`, both days included, in date order (lines
// of one day in the order they were written). Refused with PeriodRefusedText when `to` lies before
// `from`.
QList<PricePoint> PurchasePriceHistory(Db& db, const QString& goodsName, const QDate& from, const QDate& to);

} // namespace stock
