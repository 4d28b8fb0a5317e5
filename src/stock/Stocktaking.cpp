/*
 * Builds the statements and column lists behind the stocktaking windows and stores single counts.
 * A search mode and the typed text become a CountFilter, whose FROM/WHERE text and bound values
 * travel together: the list takes both, and CountSheetSql wraps the same text for printing. The
 * history lists lose their price columns when the session lacks the right, while CountColumns
 * keeps one fixed shape. SetCount is the function here that writes.
 */
#include "stock/Stocktaking.h"

#include "common/Rights.h"
#include "common/SearchModes.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "data/Schema.h"
#include "stock/GoodsCatalogue.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace stock {

namespace {

// The table is built once, on the first call, and serves both the captions and the conditions, so
// the text picked in the box is the text the search looks up.
const SearchModeTable& modeTable()
{
    static const SearchModeTable modes(u"库存"_s,
                                       {
                                           {QString::fromUtf16(CountShowAllCaption), SearchKind::All, {}},
                                           {u"按编号查询"_s, SearchKind::Contains, {u"商品编号"_s}},
                                           {u"按名称查询"_s, SearchKind::Contains, {u"商品名称"_s}},
                                           {u"按类别查询"_s, SearchKind::Contains, {u"所属类别"_s}},
                                           {u"按规格查询"_s, SearchKind::Contains, {u"规格"_s}},
                                           {u"按单位查询"_s, SearchKind::Contains, {u"单位"_s}},
                                       },
                                       QString::fromUtf16(CountShowAllCaption));
    return modes;
}

} // namespace

QStringList CountSearchModes() { return modeTable().captions(); }

CountFilter AllCountRows() { return {u"FROM 库存"_s, {}}; }

CountFilter SearchCountRows(const QString& mode, const QString& typed)
{
    const SearchCondition c = modeTable().condition(mode, typed);
    return {u"FROM 库存"_s + c.where(), c.params};
}

QString CountSheetSql(const CountFilter& filter)
{
    return u"SELECT * "_s + filter.fromWhere + u" ORDER BY 商品编号"_s;
}

// Positions matter: CountPriceColumn (4) and CountColumn (6) index this list from zero. Removing
// the price here would move the count from 6 to 5, so the window has to hide that column instead.
QList<ListColumn> CountColumns()
{
    return {{u"商品编号"_s, {}, ColType::Text, 70},     {u"所属类别"_s, {}, ColType::Text, 100},
            {u"商品名称"_s, {}, ColType::Text, 260},    {u"规格"_s, {}, ColType::Text, 100},
            {u"进货单价"_s, {}, ColType::Currency, 63}, {u"库存"_s, u"当前库存"_s, ColType::Integer, 56},
            {u"盘点库存"_s, u"实际库存"_s, ColType::Text, 56}};
}

bool SetCount(Db& db, const Session& session, qint64 id, const QString& typed)
{
    RequireRight(session, rights::Stocktaking);
    // The limit is measured in GBK bytes, not characters: two Chinese characters already take 4. A
    // column that is not found, or a limit of 0, turns the check off.
    const schema::Column* c = schema::FindTable(u"库存"_s)->column(u"盘点库存"_s);
    if (c && c->byteLimit > 0 && GbkByteLength(typed) > c->byteLimit)
        throw AppError(u"实际库存太长，请简写！"_s);
    Transaction tx(db);
    const int changed = db.exec(u"UPDATE 库存 SET 盘点库存=? WHERE 流水号=?"_s, {typed, id}).numRowsAffected();
    tx.commit();
    return changed > 0;
}

namespace {

// Columns are matched by field name, so a changed title does not bring a price back. The list is
// taken by value and the caller's own copy stays whole.
QList<ListColumn> WithoutPurchasePrices(const Session& session, QList<ListColumn> columns)
{
    if (!MayViewPurchasePrice(session))
        columns.removeIf([](const ListColumn& c) { return c.field == u"进货单价"_s || c.field == u"盈亏金额"_s; });
    return columns;
}

} // namespace

QList<ListColumn> HistoryHeaderColumns(const Session& session)
{
    return WithoutPurchasePrices(
        session, {{u"单据编号"_s, {}, ColType::Text, 100}, {u"日期"_s, {}, ColType::Date, 70},
                  {u"经办人"_s, {}, ColType::Text, 100},   {u"盈亏金额"_s, {}, ColType::Currency, 120},
                  {u"盈亏数量"_s, {}, ColType::Integer, 80}, {u"备注"_s, {}, ColType::Text, 200}});
}

QList<ListColumn> HistoryLineColumns(const Session& session)
{
    return WithoutPurchasePrices(
        session, {{u"编号"_s, {}, ColType::Text, 80},        {u"类别"_s, {}, ColType::Text, 80},
                  {u"名称"_s, {}, ColType::Text, 60},        {u"规格"_s, {}, ColType::Text, 80},
                  {u"库存"_s, {}, ColType::Integer, 40},     {u"盘点库存"_s, u"实际库存"_s, ColType::Integer, 60},
                  {u"进货单价"_s, {}, ColType::Currency, 50}, {u"盈亏数量"_s, {}, ColType::Integer, 60},
                  {u"盈亏金额"_s, {}, ColType::Integer, 60}});
}

} // namespace stock
