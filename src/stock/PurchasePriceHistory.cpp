#include "stock/PurchasePriceHistory.h"

#include "data/Db.h"
#include "data/DbError.h"

using namespace Qt::Literals::StringLiterals;

namespace stock {

QStringList GoodsNamesOfClass(Db& db, const QString& goodsClass)
{
    QStringList names;
    QSqlQuery q = db.exec(u"SELECT 商品名称 FROM 商品目录 WHERE 类别 = ? ORDER BY id"_s, {goodsClass});
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

QList<PricePoint> PurchasePriceHistory(Db& db, const QString& goodsName, const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        throw AppError(PeriodRefusedText);
    // 填单时间 is zero-padded text, so text order is time order; the day after `to` bounds the period
    // whether or not a time of day follows the date.
    QSqlQuery q = db.exec(u"SELECT substr(填单时间, 1, 10), 进货单价 FROM 入库单 "
                          "WHERE 商品名称 = ? AND 填单时间 >= ? AND 填单时间 < ? ORDER BY 填单时间, id"_s,
                          {goodsName, from.toString(u"yyyy-MM-dd"_s), to.addDays(1).toString(u"yyyy-MM-dd"_s)});
    QList<PricePoint> points;
    while (q.next()) {
        PricePoint p;
        p.day = q.value(0).toString();
        p.label = p.day.mid(5, 2) + u'.' + p.day.mid(8, 2);
        p.price = Money::fromDb(q.value(1));
        points.append(p);
    }
    return points;
}

} // namespace stock
