/*
 * Builds the SQL conditions, columns, values and colours with which the stock list is shown, and
 * carries out the few writes the list allows. A filter starts as AllStock or StockOfClass and may
 * be narrowed by SearchStock, which extends the SQL text and its bound values together. Purchase
 * prices depend on the session's right, both in the list's columns and in the report's. The writes
 * check their right before opening a transaction.
 */
#include "stock/StockView.h"

#include "common/DirectoryService.h"
#include "common/Rights.h"
#include "common/SearchModes.h"
#include "common/SettingsRow.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "stock/GoodsCatalogue.h"
#include "stock/GoodsDirectories.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace stock {

namespace {

const SearchModeTable& modeTable()
{
    static const QString fuzzy = QString::fromUtf16(StockFuzzyCaption);
    // Built once, on first use. The order matters: StockSearchModes drops the first entry and
    // offers the rest by position, so the fuzzy mode has to stay in front.
    static const SearchModeTable modes(
        u"库存"_s,
        {
            {fuzzy, SearchKind::Contains,
             {u"商品名称"_s, u"商品编号"_s, u"所属类别"_s, u"供应商"_s, u"助记码"_s, u"商品说明"_s, u"规格"_s,
              u"备注"_s}},
            {QString::fromUtf16(StockShowAllCaption), SearchKind::All, {}},
            {u"按商品名称查询"_s, SearchKind::Contains, {u"商品名称"_s}},
            {u"按商品编号查询"_s, SearchKind::Contains, {u"商品编号"_s}},
            {u"按商品类别查询"_s, SearchKind::Contains, {u"所属类别"_s}},
            {u"按商品规格查询"_s, SearchKind::Contains, {u"规格"_s}},
            {u"按商品库存量查询"_s, SearchKind::WholeNumber, {u"库存"_s}},
            {u"按供应商查询"_s, SearchKind::Contains, {u"供应商"_s}},
            {u"按商品订货量查询"_s, SearchKind::WholeNumber, {u"订货量"_s}},
            {u"按警戒库存查询"_s, SearchKind::WholeNumber, {u"警戒库存"_s}},
            {u"按商品说明查询"_s, SearchKind::Contains, {u"商品说明"_s}},
            {u"按备注查询"_s, SearchKind::Contains, {u"备注"_s}},
        },
        fuzzy);
    return modes;
}

bool isAll(const QString& goodsClass)
{
    return goodsClass.isEmpty() || goodsClass == QString::fromUtf16(AllClassesCaption);
}

} // namespace

QStringList StockSearchModes()
{
    QStringList captions = modeTable().captions();
    captions.removeFirst(); // the fuzzy mode is what the box shows before a mode is chosen
    return captions;
}

StockFilter AllStock() { return {u"FROM 库存"_s, {}, QString(), false}; }

// For class "A" with positiveOnly this gives FROM 库存 WHERE 库存.所属类别 = ? AND 库存.库存 > 0 with "A"
// bound. Both spellings of "every class" are stored as an empty goodsClass and add no condition.
StockFilter StockOfClass(const QString& goodsClass, bool positiveOnly)
{
    StockFilter f{u"FROM 库存"_s, {}, isAll(goodsClass) ? QString() : goodsClass, positiveOnly};
    QStringList conditions;
    if (!f.goodsClass.isEmpty()) {
        conditions << u"库存.所属类别 = ?"_s;
        f.params << f.goodsClass;
    }
    if (positiveOnly)
        conditions << u"库存.库存 > 0"_s;
    if (!conditions.isEmpty())
        f.fromWhere += u" WHERE "_s + conditions.join(u" AND "_s);
    return f;
}

StockFilter SearchStock(const StockFilter& base, const QString& mode, const QString& typed)
{
    const SearchCondition c = modeTable().condition(mode, typed);
    StockFilter f = base;
    if (c.isEmpty())
        return f;
    // The base's own text tells whether a WHERE is already there to be continued with AND. The new
    // values go behind the base's, matching the order of the placeholders.
    f.fromWhere += base.fromWhere.contains(u" WHERE "_s) ? c.andWhere() : c.where();
    f.params += c.params;
    return f;
}

QList<ListColumn> StockColumns(const Session& session)
{
    QList<ListColumn> columns{{u"商品编号"_s, {}, ColType::Text, 100}, {u"商品名称"_s, {}, ColType::Text, 260},
                              {u"规格"_s, {}, ColType::Text, 100},     {u"单位"_s, {}, ColType::Text, 40},
                              {u"库存"_s, {}, ColType::Integer, 50},   {u"订货量"_s, {}, ColType::Integer, 50}};
    // The price column stands in the middle, so the columns after it shift by one with the
    // operator's right; code that needs one of them cannot rely on a fixed index.
    if (MayViewPurchasePrice(session))
        columns.append({u"进货单价"_s, {}, ColType::Currency, 60});
    columns += QList<ListColumn>{{u"供应商"_s, {}, ColType::Text, 80},
                                 {u"警戒库存"_s, u"警戒"_s, ColType::Integer, 50},
                                 {u"所属类别"_s, {}, ColType::Text, 100}};
    return columns;
}

Money StockValue(Db& db, const QString& goodsClass)
{
    // SUM of exact integer products: ten-thousandths × count stays exact.
    QString sql = u"SELECT COALESCE(SUM(进货单价 * 库存), 0) FROM 库存 WHERE 库存 > 0"_s;
    QVariantList params;
    if (!isAll(goodsClass)) {
        sql += u" AND 所属类别 = ?"_s;
        params << goodsClass;
    }
    return Money::fromRaw(db.scalar(sql, params).toLongLong());
}

QString StockValueText(Money value)
{
    const qint64 raw = value.raw();
    const qint64 whole = raw / Money::Scale;
    // The remainder carries the sign of the value, hence the two branches: 12.5 leaves +0.5 and
    // becomes 13, while -12.5 leaves -0.5 and becomes -13.
    const qint64 rest = raw % Money::Scale;
    qint64 rounded = whole;
    if (rest >= Money::Scale / 2)
        ++rounded;
    else if (rest <= -Money::Scale / 2)
        --rounded;
    return QString::number(rounded);
}

QString CurrentValueText(Money price, qint64 onHand)
{
    return u"当前货品库存总价值："_s + price.times(onHand).toString();
}

std::optional<RowColours> StockRowColours(bool marked, qint64 onHand, qint64 reserved, qint64 warnLevel)
{
    // The tests run from weakest to strongest and each overwrites the one before. A marked row
    // with 3 on hand, 5 reserved and a warning level of 2 turns blue; with a level of 4 it turns
    // red. Equal quantities do not trigger a colour.
    std::optional<RowColours> c;
    if (marked)
        c = RowColours{QColor(0, 128, 128), Qt::white};
    if (onHand < reserved)
        c = RowColours{QColor(0, 0, 255), Qt::white};
    if (onHand < warnLevel)
        c = RowColours{QColor(255, 0, 0), QColor(255, 255, 0)};
    return c;
}

void SetStockMark(Db& db, const Session& session, qint64 id, bool marked)
{
    RequireRight(session, rights::StockQuery);
    Transaction tx(db);
    db.exec(u"UPDATE 库存 SET flag = ? WHERE 流水号 = ?"_s, {marked ? 1 : 0, id});
    tx.commit();
}

bool DeleteStockRow(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::StockInOut);
    Transaction tx(db);
    // The balances are read in the same transaction as the delete, so the check and the removal
    // belong together.
    QSqlQuery q = db.exec(u"SELECT 库存, 订货量, 商品名称 FROM 库存 WHERE 流水号 = ?"_s, {id});
    if (!q.next())
        return false;
    // Compared with 0 and not tested for being positive, so a row with negative stock is kept as
    // well.
    if (q.value(0).toLongLong() != 0 || q.value(1).toLongLong() != 0)
        throw AppError(u"%1还有库存或订货量，不能删除！"_s.arg(q.value(2).toString()));
    db.exec(u"DELETE FROM 库存 WHERE 流水号 = ?"_s, {id});
    tx.commit();
    return true;
}

bool HideZeroStock(Db& db) { return SettingOn(db, u"不显示零库存"_s); }

void SetHideZeroStock(Db& db, const Session& session, bool on)
{
    RequireRight(session, rights::StockQuery);
    Transaction tx(db);
    // There is no WHERE, so the setting is written to the whole table and applies to every
    // operator.
    db.exec(u"UPDATE 基本信息 SET 不显示零库存 = ?"_s, {on ? 1 : 0});
    tx.commit();
}

// The explicit list keeps 进货单价 as a column name with NULL in it, so a report reading that column
// finds it in both cases. A column added to the table shows up under * by itself, but has to be
// added to the list by hand.
QString StockReportColumns(const Session& session)
{
    if (MayViewPurchasePrice(session))
        return u"*"_s;
    return u"流水号, 商品编号, 商品名称, 助记码, 所属类别, 规格, 单位, 库存, 订货量, 警戒库存, NULL AS 进货单价, 供应商, "
           "商品说明, 备注, 盘点库存, flag"_s;
}

QStringList StockClasses(Db& db) { return DirectoryNames(db, GoodsClassDirectory()); }

} // namespace stock
