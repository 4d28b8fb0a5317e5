#pragma once
// The spreadsheet import of customers and goods: the columns of a sheet, chosen per mapping box, are
// appended to 客户, or to 商品目录 and 库存. Everything is checked before the first row is written
// (every box names a column, every key present, no key twice in the sheet or already in the tables,
// every value fits its column); then all rows are written in one transaction, or none.

#include "common/Session.h"
#include "data/Db.h"
#include "import/SheetSource.h"

#include <QStringList>
#include <functional>

namespace import {

enum class ImportKind { Goods, Customers };

// The labels of the mapping boxes of each kind, in the order of the boxes (ComboBox1, 2, …); the first
// box is the key.
const QStringList& MappingLabels(ImportKind kind);

struct ImportRequest {
    QStringList boxes;          // per mapping box the chosen sheet column; empty: not imported
    bool generateKeys = false;  // "系统自动生成": a key for rows when no key column is chosen
};

// Appends the sheet's rows; returns how many sheet rows were imported. step is called once per row
// written (for the progress window). Throws AppError with the operator's message when a check fails
// (nothing is written then) and DbError when writing fails (rolled back). Needs AllRights.
int ImportSheet(Db& db, const Session& session, ImportKind kind, const SheetTable& sheet,
                const ImportRequest& request, const std::function<void()>& step = {});

// The generated key numbering: prefix ("KH" or "SP") + today as yyMMdd + "-" + n, the smallest free
// numbers from 1 in every table/column given.
QStringList FreeKeys(Db& db, const QString& stem, const QList<QPair<QString, QString>>& tableColumns, int count);

} // namespace import
