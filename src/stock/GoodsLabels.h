#pragma once
// Goods labels with bar codes: the rows the label templates print and which template prints them.
// Labels of the listed goods read the catalogue rows themselves; labels of one item go through the
// scratch table 条码, one row for every two labels (each template prints a row as a pair of labels).

#include "reports/engine/DataSource.h"
#include "stock/GoodsCatalogue.h"

#include <QString>

class Db;

namespace stock {

// The most labels of one item printed at once: the count is typed, and a slip of the finger must not
// fill the printer with sheets.
inline constexpr int MaxLabelCount = 1000;

// The typed number of labels (blanks around it allowed): a whole number from 1 to MaxLabelCount,
// otherwise refused with "请输入数字！".
int ParseLabelCount(const QString& typed);
// The 条码 rows that print `count` labels: one for every two, rounded up; none for 0 or less.
int LabelRowsFor(int count);

// The template in the report folder: "barcode.frf" (with the member price) when 基本信息.打印会员价 is
// on or there is no settings row, "_barcode.frf" when it is off.
QString LabelTemplateFile(Db& db);

// The label rows of the listed goods, in the list's own order (商品编号): 商品编号, 商品名称, 规格, 会员价,
// 零售价, 条码.
report::DataSource ListLabelRows(Db& db, const CatalogueFilter& listed);

// Refills 条码 with LabelRowsFor(count) copies of the catalogue row `goodsId` (its six label fields as
// text), in one transaction, and returns the rows as the templates read them. No rows when the item is
// gone.
report::DataSource WriteItemLabelRows(Db& db, qint64 goodsId, int count);

} // namespace stock
