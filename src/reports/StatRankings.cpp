#include "reports/StatRankings.h"

#include "data/ChangeStamp.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "data/ServerDb.h"
#include "reports/StatHelpers.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace stats {

namespace {

// The rows of a listing; the columns named in moneyColumns (by position) are currency values.
RankingList Read(Db& db, const QString& sql, const QVariantList& params, QStringList titles, QList<int> moneyColumns)
{
    RankingList list;
    list.titles = std::move(titles);
    list.moneyColumns = moneyColumns;
    QList<QVariantList> rows;
    QSqlQuery q = db.exec(sql, params);
    const int columns = int(list.titles.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << (moneyColumns.contains(c) ? QVariant(FigureText(Money::fromDb(q.value(c)))) : q.value(c));
        rows << row;
    }
    list.setRows(std::move(rows));
    return list;
}

} // namespace

QVariantList RankingList::row(qsizetype r) const
{
    QVariantList values;
    values.reserve(titles.size());
    for (int c = 0; c < titles.size(); ++c)
        values << value(r, c);
    return values;
}

void RankingList::setRows(QList<QVariantList> rows)
{
    auto shared = std::make_shared<const QList<QVariantList>>(std::move(rows));
    count = shared->size();
    cell = [shared](qsizetype r, int column) { return shared->at(r).value(column); };
}

QStringList RankingList::keys() const
{
    QStringList all;
    all.reserve(count);
    for (qsizetype r = 0; r < count; ++r)
        all << key(r);
    return all;
}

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
    Transaction tx(db, Transaction::Commit::Relaxed);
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
                {}, {u"排行"_s, u"商品编号"_s, u"商品名称"_s, u"销售额"_s, u"本月售出"_s}, {});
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
                {range.from, range.to}, {u"排行"_s, u"交易编号"_s, u"交易额"_s, u"发生邮资"_s, u"毛利"_s}, {2, 3, 4});
}

RankingList RankTrades(Db& db, int year, int month, TradeOrder order)
{
    const MonthRange range = MonthWindow(year, month);
    Transaction tx(db, Transaction::Commit::Relaxed);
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

QString CustomerMeasure(CustomerOrder order)
{
    switch (order) {
    case CustomerOrder::Count: return u"g.n"_s;
    case CustomerOrder::Turnover: return u"g.t"_s;
    case CustomerOrder::Profit: return u"g.p"_s;
    case CustomerOrder::Points: break;
    }
    return u"c.积分"_s;
}

// The month's figures per customer name, as g (the index on (交易完成时间, 客户编码, 实际收费, 毛利) answers
// them without reading a trade row). Bound: the month's range.
const QString MonthFigures = u"(SELECT 客户编码 AS k, count(*) AS n, SUM(实际收费) AS t, SUM(毛利) AS p FROM 交易 "
                             "WHERE 交易完成时间 >= ? AND 交易完成时间 < ? GROUP BY 客户编码) g"_s;

// The month's figures joined to the customers. The turnover is listed from here, never stored in 客户.
const QString MonthGroups = u"FROM 客户 c JOIN "_s + MonthFigures + u" ON c.网名 = g.k"_s;

// The month's customers with the figures and ranks the run writes: ranked by the measure, the row
// number deciding between equal measures.
QString MonthCustomers(CustomerOrder order)
{
    return u"SELECT c.流水号 AS id, g.n, g.p, row_number() OVER (ORDER BY %1 DESC, c.流水号) AS rk %2"_s.arg(
        CustomerMeasure(order), MonthGroups);
}

// A month of at most this many completed trades is joined to its customers one name at a time on a
// server whose books lack the folded key of 网名; a larger one by reading every customer once
// (ServerMonth).
constexpr int ServerLookupTrades = 1000;

// The month's customers on a server, as "SELECT <columns> …" over MonthGroups, read on `db`. A server
// compares names without regard to case by folding both to lower case (citext) at each comparison, and
// joining the month to the customers by hashing folds every customer's name: tens of thousands of
// names, however few the month's customers are. Where the books hold the folded key of 网名
// (server::FoldedKey), each of the month's customers is looked up through its index, compared byte by
// byte: one folding a customer. Without it, a month of few trades (the current one, most of the time)
// looks its customers up through the unique index on 网名, a few foldings each, and a larger one hashes;
// which way runs is decided on the server by the month's count of trades, read from the index on the
// completion date, and the other branch is never started.
QSqlQuery ServerMonth(Db& db, const QString& columns, const MonthRange& range)
{
    // LIMIT keeps the lookup a lookup: without it the server folds it into the join and may hash again.
    const QString lookup = u"SELECT %1 FROM %2 CROSS JOIN LATERAL (SELECT 流水号, 网名, 姓名, 积分 FROM 客户 WHERE %3 LIMIT 1) c"_s;
    if (db.foldsKey(u"客户.网名"_s))
        return db.exec(lookup.arg(columns, MonthFigures,
                                  server::FoldedKey(u"客户.网名"_s) + u" = "_s + server::FoldedKey(u"g.k"_s)),
                       {range.from, range.to});
    const QString trades = u"(SELECT count(*) FROM 交易 WHERE 交易完成时间 >= ? AND 交易完成时间 < ?)"_s;
    return db.exec(lookup.arg(columns, MonthFigures, u"网名 = g.k"_s)
                       + u" WHERE %1 <= %2 UNION ALL SELECT %3 FROM 客户 c JOIN %4 ON c.网名 = g.k WHERE %1 > %2"_s.arg(
                           trades, QString::number(ServerLookupTrades), columns, MonthFigures),
                   {range.from, range.to, range.from, range.to, range.from, range.to, range.from, range.to});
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

// A listed customer as the month's query read it; its rank is its place in the list. 姓名 and 积分 are
// read when the customer is first shown, unless the query read them (the ranking by points).
struct ListedCustomer {
    qint64 id = 0;                // 流水号
    QVariant name;                // 网名
    qint64 count = 0;             // the month's 交易次数
    Money turnover, profit;
    QVariant realName;            // 姓名
    qint64 points = 0;            // 积分
    bool detailed = false;        // realName and points read
};

qint64 Measure(const ListedCustomer& c, CustomerOrder order)
{
    switch (order) {
    case CustomerOrder::Count: return c.count;
    case CustomerOrder::Turnover: return c.turnover.raw();
    case CustomerOrder::Profit: return c.profit.raw();
    case CustomerOrder::Points: break;
    }
    return c.points;
}

// The customers shown together with one read at once.
constexpr qsizetype DetailBlock = 64;

// Reads 姓名 and 积分 of the block of listed customers holding row `r`.
void ReadDetails(Db& db, QList<ListedCustomer>& listed, qsizetype r)
{
    const qsizetype from = r - r % DetailBlock;
    const qsizetype to = std::min(from + DetailBlock, listed.size());
    QHash<qint64, qsizetype> rows;
    QStringList marks;
    QVariantList ids;
    for (qsizetype i = from; i < to; ++i)
        if (!listed[i].detailed) {
            rows.insert(listed[i].id, i);
            marks << u"?"_s;
            ids << listed[i].id;
        }
    if (ids.isEmpty())
        return;
    for (QSqlQuery q = db.exec(u"SELECT 流水号, 姓名, 积分 FROM 客户 WHERE 流水号 IN (%1)"_s.arg(marks.join(u", "_s)), ids);
         q.next();) {
        ListedCustomer& c = listed[rows.value(q.value(0).toLongLong())];
        c.realName = q.value(1);
        c.points = q.value(2).toLongLong();
    }
    // A customer deleted since the list was made shows no name.
    for (qsizetype i = from; i < to; ++i)
        listed[i].detailed = true;
}

// The month's customers in the order of the measure, the row number deciding between equal measures,
// ranked by their place in it (the same ranks as MonthCustomers). They are put in order here, not by the
// query: its sorter copied every customer's row once more, which cost about as much as reading them,
// and a window function sorting the whole month over again more still. Unless they are ranked by
// points, the query reads the customers' row numbers and names from the index on 网名 alone: reading
// every customer's row for a name the grid shows a screenful of cost as much as the rest. With `list`,
// listed as well, on `db`, which outlives it. The figures come back in row order.
QList<CustomerRun::Figures> ReadMonth(Db& db, const MonthRange& range, CustomerOrder order, RankingList* list)
{
    auto listed = std::make_shared<QList<ListedCustomer>>();
    const bool points = order == CustomerOrder::Points;
    const QString columns = u"c.流水号, c.网名, g.n, g.t, g.p"_s + (points ? u", c.姓名, c.积分"_s : QString());
    QSqlQuery q = db.onServer() ? ServerMonth(db, columns, range)
                                : db.exec(u"SELECT %1 %2"_s.arg(columns, MonthGroups), {range.from, range.to});
    while (q.next()) {
        ListedCustomer c;
        c.id = q.value(0).toLongLong();
        c.name = q.value(1);
        c.count = q.value(2).toLongLong();
        c.turnover = Money::fromDb(q.value(3));
        c.profit = Money::fromDb(q.value(4));
        if (points) {
            c.realName = q.value(5);
            c.points = q.value(6).toLongLong();
            c.detailed = true;
        }
        listed->append(std::move(c));
    }
    std::sort(listed->begin(), listed->end(), [order](const ListedCustomer& a, const ListedCustomer& b) {
        const qint64 x = Measure(a, order), y = Measure(b, order);
        return x != y ? x > y : a.id < b.id;
    });
    QList<CustomerRun::Figures> figures;
    figures.reserve(listed->size());
    for (qsizetype i = 0; i < listed->size(); ++i) {
        const ListedCustomer& c = listed->at(i);
        figures.append({c.id, c.count, c.profit.raw(), qint64(i + 1)});
    }
    std::sort(figures.begin(), figures.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    if (list) {
        list->count = listed->size();
        list->cell = [listed, &db](qsizetype r, int column) -> QVariant {
            ListedCustomer& c = (*listed)[r];
            if ((column == 2 || column == 6) && !c.detailed) {
                try {
                    ReadDetails(db, *listed, r);
                } catch (const DbError& e) {
                    // Asked for by the grid's painting: the cells stay empty, and are asked for again.
                    qWarning("customer ranking: names not read: %s", qPrintable(e.detail()));
                    return {};
                }
            }
            switch (column) {
            case 0: return qint64(r + 1);
            case 1: return c.name;
            case 2: return c.realName;
            case 3: return c.count;
            case 4: return FigureText(c.turnover);
            case 5: return FigureText(c.profit);
            default: return c.points;
            }
        };
    }
    return figures;
}

// When the data changed since the run last saw it, the month is worked out again; the writes start
// again from the first slice (and the clearing from the first customer) when the customers written no
// longer hold what the month gives them or the month's customers are others now.
void Refresh(Db& db, CustomerRun& run, const MonthRange& range)
{
    if (DataChangeStamp(db) == run.stamp)
        return;
    const qint64 upTo = run.written > 0 ? run.customers[run.written - 1].id : 0;
    const bool moved = upTo > 0 && WrittenFiguresMoved(db, range, run.order, upTo);
    QList<CustomerRun::Figures> now = ReadMonth(db, range, run.order, nullptr);
    const bool others = !std::equal(now.begin(), now.end(), run.customers.begin(), run.customers.end(),
                                    [](const auto& a, const auto& b) { return a.id == b.id; });
    run.customers = std::move(now);
    if (moved || others) {
        run.written = 0;
        run.clearedUpTo = 0;
    }
}

// Gives customers[from, to) their figures and ranks where they differ, in one statement.
void WriteFigures(Db& db, const QList<CustomerRun::Figures>& customers, qsizetype from, qsizetype to)
{
    QStringList rows;
    QVariantList values;
    for (qsizetype i = from; i < to; ++i) {
        // Typed, so that a server compares numbers with numbers.
        rows << u"(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT))"_s;
        const CustomerRun::Figures& f = customers[i];
        values << f.id << f.count << f.profit << f.rank;
    }
    db.exec(u"UPDATE 客户 SET 交易次数 = r.column2, 毛利 = r.column3, 排行 = r.column4 FROM (VALUES %1) AS r "
            "WHERE 客户.流水号 = r.column1 AND (客户.交易次数 <> r.column2 OR 客户.毛利 <> r.column3 OR 客户.排行 <> r.column4)"_s
                .arg(rows.join(u", "_s)),
            values);
}

// Clears the figures of the customers holding figures that are not the month's, from row
// run.clearedUpTo on: up to the next ClearSlice of them, found in row order through their own partial
// index (neighbours in the file, so books holding figures in most customers write few pages; a server
// has no such index, see data/ServerDb.cpp, and walks the row numbers), and
// short of the month's customer after the next MonthRowsPerClear, which the statement leaves out by
// row number.
void ClearNext(Db& db, CustomerRun& run)
{
    QSqlQuery q = db.exec(u"SELECT count(*), max(流水号) FROM (SELECT 流水号 FROM 客户 WHERE (交易次数 <> 0 OR 毛利 <> 0) "
                          "AND 流水号 > ? ORDER BY 流水号 LIMIT ?) s"_s,
                          {run.clearedUpTo, ClearSlice});
    const qint64 seen = q.next() ? q.value(0).toLongLong() : 0;
    if (seen == 0) {
        run.done = true;
        return;
    }
    qint64 upTo = q.value(1).toLongLong();
    const auto byId = [](qint64 id, const CustomerRun::Figures& f) { return id < f.id; };
    const auto first = std::upper_bound(run.customers.cbegin(), run.customers.cend(), run.clearedUpTo, byId);
    auto last = std::upper_bound(first, run.customers.cend(), upTo, byId);
    if (last - first == seen) {
        // Every customer holding figures there is the month's (the run gave them theirs): nothing to
        // clear, the month's customers of a month looked at again are passed at a slice's length.
        run.clearedUpTo = upTo;
        run.done = seen < ClearSlice;
        return;
    }
    const bool cut = last - first > MonthRowsPerClear;
    if (cut) {
        last = first + MonthRowsPerClear;
        upTo = last->id - 1;
    }
    QString sql = u"UPDATE 客户 SET 交易次数 = 0, 毛利 = 0 WHERE 流水号 > ? AND 流水号 <= ? AND (交易次数 <> 0 OR 毛利 <> 0)"_s;
    QVariantList values{run.clearedUpTo, upTo};
    if (first != last) {
        QStringList marks;
        for (auto it = first; it != last; ++it) {
            marks << u"?"_s;
            values << it->id;
        }
        sql += u" AND 流水号 NOT IN (%1)"_s.arg(marks.join(u", "_s));
    }
    db.exec(sql, values);
    run.clearedUpTo = upTo;
    run.done = !cut && seen < ClearSlice;
}

} // namespace

void TidyCustomersAfterRanking(Db& db)
{
    if (!db.onServer())
        return;
    try {
        db.exec(u"SELECT count(gin_clean_pending_list(i.indexrelid)) FROM pg_index i "
                "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON a.oid = c.relam "
                "WHERE i.indrelid = '客户'::regclass AND a.amname = 'gin'"_s);
        db.exec(u"ANALYZE 客户"_s);
    } catch (const DbError& e) {
        qWarning("customer ranking: the customers' text indexes were not tidied: %s", qPrintable(e.detail()));
    }
}

RankingList RankCustomers(Db& db, int year, int month, CustomerOrder order, CustomerRun* run)
{
    const MonthRange range = MonthWindow(year, month);
    // Taken before the month is read: a write landing in between makes the first slice work the month
    // out again.
    const QString stamp = run ? DataChangeStamp(db) : QString();
    RankingList list;
    list.titles = {u"排行"_s, u"网名"_s, u"姓名"_s, u"交易次数"_s, u"交易额"_s, u"毛利"_s, u"积分"_s};
    list.moneyColumns = {4, 5};
    QList<CustomerRun::Figures> customers = ReadMonth(db, range, order, &list);
    if (run)
        *run = CustomerRun{year, month, order, std::move(customers), 0, 0, false, stamp};
    return list;
}

bool WriteCustomerSlice(Db& db, CustomerRun& run)
{
    if (run.done)
        return false;
    const MonthRange range = MonthWindow(run.year, run.month);
    QElapsedTimer spent;
    spent.start();
    Transaction tx(db, Transaction::Commit::Relaxed);
    Refresh(db, run, range);
    if (run.written < run.customers.size()) {
        // A statement's values cost the most in preparing them, and more the more there are: the slice
        // goes in statements of a few dozen customers until its time is spent.
        const qsizetype end = std::min(run.written + FigureSlice, run.customers.size());
        while (run.written < end && spent.elapsed() < SliceBudgetMs) {
            const qsizetype to = std::min(end, run.written + FiguresPerStatement);
            WriteFigures(db, run.customers, run.written, to);
            run.written = to;
        }
    } else {
        // Each cleared customer costs a row written and its index entry: a few hundred a statement.
        do
            ClearNext(db, run);
        while (!run.done && spent.elapsed() < SliceBudgetMs);
    }
    // Read before the commit, inside the transaction: no other writer can land between the two.
    run.stamp = DataChangeStamp(db);
    tx.commit();
    return !run.done;
}

} // namespace stats
