/*
 * Builds the SQL fragments, column lists and print texts with which bills of either side are
 * browsed. AllBills reduces the table to one row per bill, SearchBills narrows that by a condition
 * on any row of the bill, and BillLines opens a single bill. BillSide picks table and column names
 * throughout, so both sides share the same queries. Typed text and bill numbers travel as bound
 * parameters, while only names and conditions made in code are spliced into the SQL.
 */
#include "stock/StockBillBrowse.h"

#include "common/SearchModes.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "reports/TemplateSources.h"
#include "stock/GoodsCatalogue.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace stock {

namespace {

// The lines are searched under the alias l, so the bill is found by any of its rows.
const SearchModeTable& modeTable(BillSide side)
{
    // Only the last entry depends on the side, by its caption and the column it searches.
    const auto make = [](BillSide s) {
        return SearchModeTable(u"l"_s,
                               {
                                   {u"显示全部"_s, SearchKind::All, {}},
                                   {u"按单据编号查询"_s, SearchKind::Contains, {u"单据编号"_s}},
                                   {u"按商品名称查询"_s, SearchKind::Contains, {u"商品名称"_s}},
                                   {u"按商品类别查询"_s, SearchKind::Contains, {u"所属类别"_s}},
                                   {u"按经办人查询"_s, SearchKind::Contains, {u"经办人"_s}},
                                   {s == BillSide::Out ? u"按出库原因查询"_s : u"按入库原因查询"_s, SearchKind::Contains,
                                    {CauseColumn(s)}},
                               },
                               u"显示全部"_s);
    };
    // Each side needs its own static: a single one would be initialised on the first call and keep
    // that side for good. Captions and conditions both come from these tables, so an offered
    // caption is one that condition() knows.
    static const SearchModeTable out = make(BillSide::Out);
    static const SearchModeTable in = make(BillSide::In);
    return side == BillSide::Out ? out : in;
}

} // namespace

QString BillTable(BillSide side) { return side == BillSide::Out ? u"出库单"_s : u"入库单"_s; }

QString CauseColumn(BillSide side) { return side == BillSide::Out ? u"出库原因"_s : u"入库原因"_s; }

QStringList BillSearchModes(BillSide side) { return modeTable(side).captions(); }

// With rows 4, 5 and 6 in one bill, only row 4 has no lower id under the same number, so it alone
// is listed.
BillFilter AllBills(BillSide side)
{
    // A bill is listed by its first row: the header values every row of it repeats.
    return {u"FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %1 AS f WHERE f.单据编号 = %1.单据编号 AND f.id < %1.id)"_s.arg(
                BillTable(side)),
            {}};
}

// The condition is tested in a subquery that yields bill numbers, not on the listed row. If only
// row 6 of a bill with rows 4 to 6 matches, its number is still found and row 4 is shown.
BillFilter SearchBills(BillSide side, const QString& mode, const QString& typed)
{
    const SearchCondition c = modeTable(side).condition(mode, typed);
    BillFilter f = AllBills(side);
    if (c.isEmpty())
        return f;
    // Both values go into one arg() call, so a percent sign inside c.sql is not taken for a place
    // marker. AllBills binds nothing, so the search parameters are the only ones and keep their
    // order.
    f.fromWhere += u" AND %1.单据编号 IN (SELECT l.单据编号 FROM %1 AS l WHERE %2)"_s.arg(BillTable(side), c.sql);
    f.params += c.params;
    return f;
}

QList<ListColumn> BillListColumns(BillSide side)
{
    if (side == BillSide::Out)
        return {{u"单据编号"_s, {}, ColType::Text, 120},
                {u"填单时间"_s, u"日期"_s, ColType::Date, 90},
                {u"经办人"_s, {}, ColType::Text, 80},
                {u"出库原因"_s, {}, ColType::Text, 200}};
    return {{u"单据编号"_s, {}, ColType::Text, 100},
            {u"填单时间"_s, u"日期"_s, ColType::Date, 120},
            {u"经办人"_s, {}, ColType::Text, 120},
            {u"供应商"_s, {}, ColType::Text, 160},
            {u"入库原因"_s, {}, ColType::Text, 200}};
}

// The number is trimmed here and in BillTotal, so the lines shown and the total summed belong to
// the same bill.
BillFilter BillLines(BillSide side, const QString& number)
{
    return {u"FROM %1 WHERE 单据编号 = ?"_s.arg(BillTable(side)), {number.trimmed()}};
}

QList<ListColumn> BillLineColumns(BillSide side, const Session& session)
{
    if (side == BillSide::Out)
        return {{u"商品编号"_s, {}, ColType::Text, 90},      {u"商品名称"_s, {}, ColType::Text, 160},
                {u"所属类别"_s, {}, ColType::Text, 90},      {u"规格"_s, {}, ColType::Text, 80},
                {u"单位"_s, {}, ColType::Text, 40},          {u"单价"_s, {}, ColType::Currency, 50},
                {u"数量"_s, {}, ColType::Integer, 40},       {u"合计"_s, {}, ColType::Currency, 60},
                {u"备注"_s, {}, ColType::Text, 120}};
    QList<ListColumn> columns{{u"商品编号"_s, {}, ColType::Text, 90}, {u"商品名称"_s, {}, ColType::Text, 120},
                              {u"所属类别"_s, {}, ColType::Text, 100}, {u"规格"_s, {}, ColType::Text, 100},
                              {u"单位"_s, {}, ColType::Text, 50},      {u"数量"_s, {}, ColType::Integer, 40}};
    // Both columns go together, since the amount divided by the quantity would reveal the price.
    // They are inserted before the remark, which stays last.
    if (MayViewPurchasePrice(session))
        columns += QList<ListColumn>{{u"进货单价"_s, {}, ColType::Currency, 60}, {u"总金额"_s, {}, ColType::Currency, 60}};
    columns.append({u"备注"_s, {}, ColType::Text, 120});
    return columns;
}

Money BillTotal(Db& db, BillSide side, const QString& number)
{
    const QString amount = side == BillSide::Out ? u"合计"_s : u"总金额"_s;
    // The sum is taken over the stored raw integers, without rounding through a floating-point
    // value; COALESCE makes it 0 when no row holds the number.
    return Money::fromRaw(
        db.scalar(u"SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE 单据编号 = ?"_s.arg(amount, BillTable(side)), {number.trimmed()})
            .toLongLong());
}

QList<std::pair<QString, QString>> BillMemos(BillSide side, const BillHeader& h, Money total, const QDateTime& printedAt)
{
    QStringList texts{
        u"单据编号："_s + h.number,
        u"经办人："_s + h.handledBy,
        (side == BillSide::Out ? u"出库原因："_s : u"入库原因："_s) + h.cause,
        u"日期："_s + h.date,
        u"打印日期："_s + DateTimeText(printedAt),
    };
    // The texts carry no memo names, so their order matters: the supplier must come before the
    // total. Stock-out passes six texts, stock-in seven.
    if (side == BillSide::In)
        texts.append(u"供应商："_s + h.supplier);
    texts.append(u"合计金额："_s + total.toString() + u"元"_s);
    return templates::MemoTexts(side == BillSide::Out ? u"billout.frf"_s : u"billin1.frf"_s, texts);
}

} // namespace stock
