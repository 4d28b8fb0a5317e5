/*
 * Prepares the rows and picks the template for bar code labels. Labels of a list are read straight
 * from the catalogue, while labels of one item are first written to 条码 as repeated rows and read
 * back from there. Both ways select the same fields, so one template can print either.
 */
#include "stock/GoodsLabels.h"

#include "common/SettingsRow.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "reports/ReportRows.h"

using namespace Qt::Literals::StringLiterals;

namespace stock {

namespace {
// WriteItemLabelRows reads these by position and formats 3 and 4 as money, so a change of order
// must be made there too.
const QString LabelFields = u"商品编号, 商品名称, 规格, 会员价, 零售价, 条码"_s;
}

int ParseLabelCount(const QString& typed)
{
    bool ok = false;
    const int count = typed.trimmed().toInt(&ok);
    if (!ok || count < 1 || count > MaxLabelCount)
        throw AppError(u"请输入数字！"_s);
    return count;
}

// Adding 1 before halving rounds up: 5 labels give 3 rows, 4 give 2.
int LabelRowsFor(int count) { return count > 0 ? (count + 1) / 2 : 0; }

QString LabelTemplateFile(Db& db)
{
    const QVariant memberPrice = ReadSettings(db, {u"打印会员价"_s}).constFirst();
    return memberPrice.isNull() || memberPrice.toInt() != 0 ? u"barcode.frf"_s : u"_barcode.frf"_s;
}

report::DataSource ListLabelRows(Db& db, const CatalogueFilter& listed)
{
    return reports::ReadRows(db,
                             u"SELECT %1 %2 ORDER BY %3, id"_s.arg(LabelFields, listed.fromWhere,
                                                                   QString::fromUtf16(CatalogueOrder)),
                             listed.params, {u"商品目录"_s});
}

report::DataSource WriteItemLabelRows(Db& db, qint64 goodsId, int count)
{
    {
        Transaction tx(db);
        // The old rows go even when the item is gone, so an earlier item's labels are not printed
        // in its place.
        db.exec(u"DELETE FROM 条码"_s);
        QSqlQuery item = db.exec(u"SELECT %1 FROM 商品目录 WHERE id = ?"_s.arg(LabelFields), {goodsId});
        if (item.next()) {
            // The scratch table keeps every field as the text printed.
            const QVariantList values{item.value(0).toString(), item.value(1).toString(), item.value(2).toString(),
                                      Money::fromDb(item.value(3)).toString(), Money::fromDb(item.value(4)).toString(),
                                      item.value(5).toString()};
            for (int i = 0; i < LabelRowsFor(count); ++i)
                db.exec(u"INSERT INTO 条码 (%1) VALUES (?, ?, ?, ?, ?, ?)"_s.arg(LabelFields), values);
        }
        tx.commit();
    }
    return reports::ReadRows(db, u"SELECT %1 FROM 条码 ORDER BY id"_s.arg(LabelFields), {}, {u"条码"_s});
}

} // namespace stock
