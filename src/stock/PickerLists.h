#pragma once
// What the goods and customer pickers list: one table, the class directory that fills the class box,
// and the columns a typed text is looked for in. The windows show these rows; the choice of rows is
// decided here.

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

namespace trade {

enum class PickerList {
    Goods,     // 商品目录; classes from 商品分类目录
    Customers, // 客户; classes from 客户类别目录
};

// The class box's item that lists the whole table.
inline const QString AllPickerClasses = QStringLiteral("全部");

// The rows: the text after SELECT … ("FROM 商品目录 …") and its bound values.
struct PickerQuery {
    QString fromWhere;
    QVariantList params;
};

// The class directory's names in its own order.
QStringList PickerClasses(Db& db, PickerList list);
// AllPickerClasses: the whole table (rows of a class the directory lacks included); any other text:
// the rows of that class, blanks around the text dropped.
PickerQuery PickerRowsOfClass(PickerList list, const QString& classText);
// The rows holding the text anywhere in one of the searched columns, the text exactly as typed
// (blanks, quotes and wildcards included), whatever class is chosen. AppError for an empty text: the
// picker lists its class then.
PickerQuery PickerSearch(PickerList list, const QString& typed);

} // namespace trade
