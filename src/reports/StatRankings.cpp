#include "reports/StatRankings.h"

#include "data/Db.h"
#include "data/Money.h"
#include "reports/StatHelpers.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace stats {

namespace {

// The rows of a listing; the columns named in moneyColumns (by position) are currency values.
RankingList Read(Db& db, const QString& sql, const QVariantList& params, QStringList titles, QList<int> moneyColumns,
                 int keyColumn)
{
    RankingList list;
    list.titles = std::move(titles);
    list.moneyColumns = moneyColumns;
    QSqlQuery q = db.exec(sql, params);
    const int columns = int(list.titles.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << (moneyColumns.contains(c) ? QVariant(FigureText(Money::fromDb(q.value(c)))) : q.value(c));
        list.rows << row;
        list.keys << q.value(keyColumn).toString();
    }
    return list;
}

} // namespace

QString GoodsRankingTitle(int month)
{
    return QString::number(month) + u"月份商品销售排行"_s;
}

QString TradeRankingTitle(int month)
{
    return QString::number(month) + u"月份交易排行"_s;
}

QString CustomerRankingTitle(int month)
{
    return QString::number(month) + u"月份客户排行"_s;
}

RankingList RankGoods(Db& db, int year, int month, GoodsOrder order)
{
    const MonthRange range = MonthWindow(year, month);
    const QString measure = order == GoodsOrder::Turnover ? u"销售额"_s : u"本月售出"_s;
    Transaction tx(db);
    // Every item gets the month's figures; only rows whose figures change are written, so looking at a
    // month again writes nothing. Every stock-out of the month counts, whatever its reason; the value is
    // cut to whole units toward zero (integer division: a server's sum of whole numbers is a decimal, so
    // it is made whole first).
    db.exec(u"UPDATE 商品目录 SET 本月售出 = n.q, 销售额 = n.v FROM "
            "(SELECT c.id, coalesce(g.q, 0) AS q, coalesce(g.v / %1, 0) AS v FROM 商品目录 c LEFT JOIN "
            "(SELECT 商品编号 AS k, SUM(数量) AS q, CAST(SUM(单价 * 数量) AS BIGINT) AS v FROM 出库单 "
            "WHERE 填单时间 >= ? AND 填单时间 < ? GROUP BY 商品编号) g ON c.商品编号 = g.k) n "
            "WHERE 商品目录.id = n.id AND (商品目录.本月售出 <> n.q OR 商品目录.销售额 <> n.v)"_s.arg(Money::Scale),
            {range.from, range.to});
    // The listed items are ranked; an item the run does not list keeps the rank of an earlier run.
    db.exec(u"UPDATE 商品目录 SET 排行 = r.rk FROM "
            "(SELECT id, row_number() OVER (ORDER BY %1 DESC, id) AS rk FROM 商品目录 WHERE %1 > 0) r "
            "WHERE 商品目录.id = r.id AND 商品目录.排行 <> r.rk"_s.arg(measure));
    tx.commit();
    return Read(db,
                u"SELECT 排行, 商品编号, 商品名称, 销售额, 本月售出 FROM 商品目录 WHERE %1 > 0 ORDER BY 排行, id"_s.arg(measure),
                {}, {u"排行"_s, u"商品编号"_s, u"商品名称"_s, u"销售额"_s, u"本月售出"_s}, {}, 1);
}

namespace {

QString TradeMeasure(TradeOrder order)
{
    switch (order) {
    case TradeOrder::Postage: return u"实际邮资"_s;
    case TradeOrder::Turnover: return u"最后成交价"_s;
    case TradeOrder::Profit: break;
    }
    return u"毛利"_s;
}

} // namespace

RankingList ListTrades(Db& db, int year, int month, TradeOrder)
{
    const MonthRange range = MonthWindow(year, month);
    return Read(db,
                u"SELECT 排行, 交易编号, 最后成交价, 实际邮资, 毛利 FROM 交易 "
                "WHERE 交易完成时间 >= ? AND 交易完成时间 < ? ORDER BY 排行, 流水号"_s,
                {range.from, range.to}, {u"排行"_s, u"交易编号"_s, u"交易额"_s, u"发生邮资"_s, u"毛利"_s}, {2, 3, 4}, 1);
}

RankingList RankTrades(Db& db, int year, int month, TradeOrder order)
{
    const MonthRange range = MonthWindow(year, month);
    Transaction tx(db);
    // Only ranks that change are written.
    db.exec(u"UPDATE 交易 SET 排行 = r.rk FROM "
            "(SELECT 流水号 AS n, row_number() OVER (ORDER BY %1 DESC, 流水号) AS rk FROM 交易 "
            "WHERE 交易完成时间 >= ? AND 交易完成时间 < ?) r WHERE 交易.流水号 = r.n AND 交易.排行 <> r.rk"_s.arg(
                TradeMeasure(order)),
            {range.from, range.to});
    tx.commit();
    return ListTrades(db, year, month, order);
}

namespace {

// The month's customers with their figures and ranks, as the run lists them and writes them: the
// month's figures per customer name (the index on (交易完成时间, 客户编码, 实际收费, 毛利) answers them
// without reading a trade row), joined to the customers, ranked by the measure, the row number
// deciding between equal measures. The turnover is listed from here, never stored in 客户.
QString MonthCustomers(CustomerOrder order)
{
    QString measure;
    switch (order) {
    case CustomerOrder::Count: measure = u"g.n"_s; break;
    case CustomerOrder::Turnover: measure = u"g.t"_s; break;
    case CustomerOrder::Profit: measure = u"g.p"_s; break;
    case CustomerOrder::Points: measure = u"c.积分"_s; break;
    }
    return u"SELECT c.流水号 AS id, c.网名, c.姓名, c.积分, g.n, g.t, g.p, "
           "row_number() OVER (ORDER BY %1 DESC, c.流水号) AS rk "
           "FROM 客户 c JOIN (SELECT 客户编码 AS k, count(*) AS n, SUM(实际收费) AS t, SUM(毛利) AS p FROM 交易 "
           "WHERE 交易完成时间 >= ? AND 交易完成时间 < ? GROUP BY 客户编码) g ON c.网名 = g.k"_s.arg(measure);
}

// Whether the customers up to row `upTo` that the run has written still hold what the month ranks
// them now: a trade of the month completed (or a customer's points changed) between two slices moves
// the ranks of customers already written, and the slices after it would repeat or skip ranks.
bool WrittenFiguresMoved(Db& db, const MonthRange& range, CustomerOrder order, qint64 upTo)
{
    return db.exists(u"SELECT 1 FROM (%1) m JOIN 客户 w ON w.流水号 = m.id WHERE m.id <= ? "
                     "AND (w.交易次数 <> m.n OR w.毛利 <> m.p OR w.排行 <> m.rk)"_s.arg(MonthCustomers(order)),
                     {range.from, range.to, upTo});
}

} // namespace

int ClearOtherMonths(Db& db, int year, int month, CustomerOrder order)
{
    const MonthRange range = MonthWindow(year, month);
    Transaction tx(db);
    // The month's customers were written as the month stood then; a customer that joined it since keeps
    // the figures and rank of an earlier run, which this pass would no longer clear.
    if (WrittenFiguresMoved(db, range, order, std::numeric_limits<qint64>::max()))
        return -1;
    // Found through their own partial index, in row order; the month's customers (found through the
    // month's trades, matched as the figures' own pass matches them) keep theirs. Both sides compare
    // row numbers, which the two indexes hold: no customer row is read unless it is cleared. A slice
    // takes the lowest row numbers, neighbours in the file, so books holding figures in most
    // customers write few pages.
    const int cleared = db.exec(u"UPDATE 客户 SET 交易次数 = 0, 毛利 = 0 WHERE 流水号 IN (SELECT 流水号 FROM 客户 "
                                "WHERE (交易次数 <> 0 OR 毛利 <> 0) AND 流水号 NOT IN (SELECT c.流水号 FROM 交易 t "
                                "JOIN 客户 c ON c.网名 = t.客户编码 WHERE t.交易完成时间 >= ? AND t.交易完成时间 < ?) "
                                "ORDER BY 流水号 LIMIT ?)"_s,
                                {range.from, range.to, ClearSlice})
                            .numRowsAffected();
    tx.commit();
    return cleared;
}

RankingList RankCustomers(Db& db, int year, int month, CustomerOrder order)
{
    const MonthRange range = MonthWindow(year, month);
    return Read(db,
                u"SELECT r.rk, r.网名, r.姓名, r.n, r.t, r.p, r.积分 FROM (%1) r ORDER BY r.rk"_s.arg(MonthCustomers(order)),
                {range.from, range.to},
                {u"排行"_s, u"网名"_s, u"姓名"_s, u"交易次数"_s, u"交易额"_s, u"毛利"_s, u"积分"_s}, {4, 5}, 1);
}

qint64 WriteCustomerFigures(Db& db, int year, int month, CustomerOrder order, qint64 after)
{
    const MonthRange range = MonthWindow(year, month);
    Transaction tx(db);
    // The month moved under the slices written so far: the writes start again from the first slice.
    if (after > 0 && WrittenFiguresMoved(db, range, order, after))
        after = 0;
    // The next slice of the month's customers in row order, neighbours in the file; only figures and
    // ranks that change are written.
    const QString slice = u"SELECT * FROM (%1) m WHERE m.id > ? ORDER BY m.id LIMIT ?"_s.arg(MonthCustomers(order));
    const QVariantList params{range.from, range.to, after, FigureSlice};
    qint64 last = 0;
    if (QSqlQuery q = db.exec(u"SELECT max(id), count(*) FROM (%1) s"_s.arg(slice), params); q.next()
        && q.value(1).toInt() > 0)
        last = q.value(0).toLongLong();
    if (last == 0)
        return 0;
    db.exec(u"UPDATE 客户 SET 交易次数 = r.n, 毛利 = r.p, 排行 = r.rk FROM (%1) r "
            "WHERE 客户.流水号 = r.id AND (客户.交易次数 <> r.n OR 客户.毛利 <> r.p OR 客户.排行 <> r.rk)"_s.arg(slice),
            params);
    tx.commit();
    return last;
}

} // namespace stats
