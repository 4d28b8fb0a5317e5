#include "reports/StatCharts.h"

#include "data/DateText.h"
#include "data/Db.h"
#include "data/TradeStates.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace stats {

namespace {

// 0 to 11 for "1月份" … "12月份", -1 for anything else.
int MonthIndex(const QString& name)
{
    for (int m = 1; m <= 12; ++m)
        if (name == MonthName(m))
            return m - 1;
    return -1;
}

// Per month (0 to 11) the first value of a grouped query over a year whose first column is the month
// as two digits ("03").
std::array<QVariantList, 12> ByMonth(Db& db, const QString& sql, const QVariantList& params, int values)
{
    std::array<QVariantList, 12> months;
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        const int m = q.value(0).toInt();
        if (m < 1 || m > 12)
            continue;
        for (int i = 1; i <= values; ++i)
            months[size_t(m - 1)] << q.value(i);
    }
    return months;
}

// Writes the given columns of a year's twelve rows of 月度情况, keyed by (年, 月份): a month without a
// row gets one, a row whose values differ is updated, other columns are kept, a second row of the same
// month (a file of an older build) is removed. Nothing is written when everything is in step. Returns
// the number of rows added.
int WriteYear(Db& db, int year, const QStringList& columns, const std::array<QVariantList, 12>& values)
{
    const QString y = QString::number(year);
    std::array<qint64, 12> ids{};
    std::array<bool, 12> same{};
    QList<qint64> extra;
    QSqlQuery q = db.exec(u"SELECT id, 月份, %1 FROM 月度情况 WHERE 年 = ? ORDER BY id"_s.arg(columns.join(u", "_s)), {y});
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const int m = MonthIndex(q.value(1).toString());
        if (m < 0)
            continue;
        if (ids[size_t(m)] != 0) {
            extra << id;
            continue;
        }
        ids[size_t(m)] = id;
        bool equal = true;
        for (qsizetype c = 0; c < columns.size(); ++c)
            equal = equal && q.value(int(c) + 2).toString() == values[size_t(m)].value(c).toString();
        same[size_t(m)] = equal;
    }
    bool inStep = extra.isEmpty();
    for (size_t m = 0; m < 12; ++m)
        inStep = inStep && ids[m] != 0 && same[m];
    if (inStep)
        return 0;

    QStringList assignments, marks;
    for (const QString& c : columns) {
        assignments << c + u" = ?"_s;
        marks << u"?"_s;
    }
    int added = 0;
    Transaction tx(db);
    for (const qint64 id : std::as_const(extra))
        db.exec(u"DELETE FROM 月度情况 WHERE id = ?"_s, {id});
    for (size_t m = 0; m < 12; ++m) {
        if (ids[m] == 0) {
            db.insert(u"月度情况"_s, u"INSERT INTO 月度情况 (年, 月份, %1) VALUES (?, ?, %2)"_s.arg(columns.join(u", "_s), marks.join(u", "_s)),
                      QVariantList{y, MonthName(int(m) + 1)} + values[m]);
            ++added;
        } else if (!same[m]) {
            db.exec(u"UPDATE 月度情况 SET %1 WHERE id = ?"_s.arg(assignments.join(u", "_s)), values[m] + QVariantList{ids[m]});
        }
    }
    tx.commit();
    return added;
}

QVariantList MoneyValues(const QVariantList& sums)
{
    QVariantList out;
    for (const QVariant& v : sums)
        out << Money::fromDb(v).toDb();
    return out;
}

ChartModel Pie(const QString& title, const QList<DirectoryValue>& rows, SliceTest test)
{
    ChartModel chart;
    chart.title = title;
    chart.series << FillDirectoryPie(rows, test);
    chart.series[0].title = title;
    return chart;
}

} // namespace

// ---- Current figures ----

CurrentFigures ReadCurrentFigures(Db& db, const QDate& today)
{
    const QString day = DateText(today);
    const MonthRange month = MonthWindow(today.year(), today.month());
    // All figures in one statement, each part over its own index as before: on a server every statement
    // costs round trips and a plan of its own, which came to more than the nine small sums and counts.
    // The parts are rows of their own, tagged, not joined into one row: a server plans a join of nine
    // parts by weighing their orders, which took longer than running them.
    QSqlQuery q = db.exec(
        u"SELECT 0, SUM(实际收费), SUM(毛利), 0 FROM 交易 WHERE 交易状态 = ? AND 交易完成时间 = ? "
        "UNION ALL SELECT 1, count(*), 0, 0 FROM 交易 WHERE 网上成交时间 = ? "
        "UNION ALL SELECT 2, count(*), 0, 0 FROM 交易 WHERE 收到货款 = 1 AND 收到货款时间 = ? "
        "UNION ALL SELECT 3, count(*), 0, 0 FROM 交易 WHERE 已经发货 = 1 AND 发货时间 = ? "
        "UNION ALL SELECT 4, SUM(实际收费), SUM(毛利), SUM(实际邮资) FROM 交易 "
        "WHERE 交易状态 = ? AND 交易完成时间 >= ? AND 交易完成时间 < ? "
        "UNION ALL SELECT 5, count(*), 0, 0 FROM 交易 WHERE 网上成交时间 >= ? AND 网上成交时间 < ? "
        "UNION ALL SELECT 6, count(*), 0, 0 FROM 交易 WHERE 收到货款 = 1 AND 收到货款时间 >= ? AND 收到货款时间 < ? "
        "UNION ALL SELECT 7, count(*), 0, 0 FROM 交易 WHERE 已经发货 = 1 AND 发货时间 >= ? AND 发货时间 < ? "
        "UNION ALL SELECT 8, SUM(最后成交价), 0, 0 FROM 交易 WHERE 交易状态 IN (?, ?) AND 收到货款 = 0"_s,
        {trade::StateCompleted, day, day, day, day, trade::StateCompleted, month.from, month.to, month.from, month.to,
         month.from, month.to, month.from, month.to, trade::StateContact, trade::StatePaymentShipping});
    CurrentFigures f;
    while (q.next()) {
        // A count comes back in the sums' type on a server: a whole decimal.
        const auto count = [&q] { return q.value(1).toLongLong(); };
        switch (q.value(0).toInt()) {
        case 0:
            f.dayTurnover = Money::fromDb(q.value(1));
            f.dayProfit = Money::fromDb(q.value(2));
            break;
        case 1: f.dayRegistered = count(); break;
        case 2: f.dayPaid = count(); break;
        case 3: f.dayShipped = count(); break;
        case 4:
            f.monthTurnover = Money::fromDb(q.value(1));
            f.monthProfit = Money::fromDb(q.value(2));
            f.monthPostage = Money::fromDb(q.value(3));
            break;
        case 5: f.monthRegistered = count(); break;
        case 6: f.monthPaid = count(); break;
        case 7: f.monthShipped = count(); break;
        default: f.receivables = Money::fromDb(q.value(1)); break;
        }
    }
    return f;
}

QString DateLine(const QDate& today)
{
    return u"当前日期：%1年%2月%3日"_s.arg(today.year()).arg(today.month()).arg(today.day());
}

QString MoneyLabel(const QString& prefix, Money value)
{
    return prefix + FigureText(value) + u"元"_s;
}

QString CountLabel(const QString& prefix, qint64 count)
{
    return prefix + QString::number(count) + u"笔"_s;
}

// ---- Month history ----

QString MonthName(int month)
{
    return QString::number(month) + u"月份"_s;
}

QString RegionGrouping(const QString& city)
{
    return u"WHERE %1 IS NOT NULL GROUP BY %1"_s.arg(city);
}

std::array<MonthRow, 12> ReadMonthRows(Db& db, int year)
{
    std::array<MonthRow, 12> rows{};
    std::array<bool, 12> seen{};
    QSqlQuery q = db.exec(u"SELECT 月份, 销售额, 毛利, 其它费用, 备注, 新增客户 FROM 月度情况 WHERE 年 = ? ORDER BY id"_s,
                          {QString::number(year)});
    while (q.next()) {
        const int m = MonthIndex(q.value(0).toString());
        if (m < 0 || seen[size_t(m)])
            continue;
        seen[size_t(m)] = true;
        rows[size_t(m)] = MonthRow{Money::fromDb(q.value(1)), Money::fromDb(q.value(2)), Money::fromDb(q.value(3)),
                                   !q.value(3).isNull(), q.value(4).toString(), q.value(5).toLongLong()};
    }
    return rows;
}

std::pair<QString, QVariantList> MonthFiguresQuery(int year)
{
    // One range sum per month, each read straight from the covering index in its order: grouping the
    // year's trades by an expression would sort every one of them first.
    QStringList parts;
    QVariantList params;
    for (int m = 1; m <= 12; ++m) {
        const MonthRange range = MonthWindow(year, m);
        parts << u"SELECT %1, SUM(实际收费), SUM(毛利) FROM 交易 "
                 "WHERE 交易状态 = ? AND 交易完成时间 >= ? AND 交易完成时间 < ?"_s.arg(m);
        params << trade::StateCompleted << range.from << range.to;
    }
    return {parts.join(u" UNION ALL "_s), params};
}

int WriteMonthFigures(Db& db, int year, const QVariantList& values)
{
    std::array<QVariantList, 12> sums;
    for (qsizetype i = 0; i + 2 < values.size(); i += 3) {
        const int m = values[i].toInt();
        if (m >= 1 && m <= 12)
            sums[size_t(m - 1)] = values.mid(i + 1, 2);
    }
    for (QVariantList& m : sums)
        m = m.isEmpty() ? QVariantList{Money().toDb(), Money().toDb()} : MoneyValues(m);
    return WriteYear(db, year, {u"销售额"_s, u"毛利"_s}, sums);
}

int RefreshMonthFigures(Db& db, int year)
{
    const auto [sql, params] = MonthFiguresQuery(year);
    QVariantList values;
    for (QSqlQuery q = db.exec(sql, params); q.next();)
        values << q.value(0) << q.value(1) << q.value(2);
    return WriteMonthFigures(db, year, values);
}

int RefreshNewCustomers(Db& db, int year)
{
    const MonthRange first = MonthWindow(year, 1);
    const MonthRange last = MonthWindow(year, 12);
    std::array<QVariantList, 12> counts =
        ByMonth(db,
                u"SELECT substr(登记时间, 6, 2), count(*) FROM 客户 WHERE 登记时间 >= ? AND 登记时间 < ? "
                "GROUP BY substr(登记时间, 6, 2)"_s,
                {first.from, last.to}, 1);
    for (QVariantList& m : counts)
        m = QVariantList{m.isEmpty() ? 0LL : m[0].toLongLong()};
    return WriteYear(db, year, {u"新增客户"_s}, counts);
}

ChartModel MonthHistoryChart(const std::array<MonthRow, 12>& rows)
{
    ChartModel chart;
    chart.title = u"月度经营历程"_s;
    ChartSeries sales{ChartSeries::Kind::Bar, u"销售额"_s, Red, {}};
    ChartSeries profit{ChartSeries::Kind::Bar, u"毛利"_s, Green, {}};
    for (int m = 0; m < 12; ++m) {
        const MonthRow& r = rows[size_t(m)];
        const Money net = r.profit - r.otherCosts;
        sales.points.append({r.sales.toDouble(), MonthName(m + 1), FigureText(r.sales), Red});
        profit.points.append({net.toDouble(), MonthName(m + 1), FigureText(net), Green});
    }
    chart.series << sales << profit;
    return chart;
}

ChartModel CustomerGrowthChart(const std::array<MonthRow, 12>& rows)
{
    ChartModel chart;
    chart.title = u"月度新增客户情况"_s;
    ChartSeries added{ChartSeries::Kind::Bar, u"新增客户"_s, Red, {}};
    for (int m = 0; m < 12; ++m) {
        const qint64 n = rows[size_t(m)].newCustomers;
        added.points.append({double(n), MonthName(m + 1), QString::number(n), Red});
    }
    chart.series << added;
    return chart;
}

int FirstBadCostRow(const QStringList& costs)
{
    for (qsizetype i = 0; i < costs.size(); ++i)
        if (!costs[i].trimmed().isEmpty() && !Money::parse(costs[i]))
            return int(i) + 1;
    return 0;
}

void SaveMonthCosts(Db& db, int year, const QStringList& costs, const QStringList& remarks)
{
    std::array<QVariantList, 12> values;
    for (size_t m = 0; m < 12; ++m) {
        const QString cost = costs.value(qsizetype(m)).trimmed();
        const Money value = cost.isEmpty() ? Money() : Money::parse(cost).value_or(Money());
        values[m] = QVariantList{value.toDb(), remarks.value(qsizetype(m))};
    }
    WriteYear(db, year, {u"其它费用"_s, u"备注"_s}, values);
}

// ---- Day history ----

ChartModel DayHistoryChart(Db& db, const QDate& today)
{
    const MonthRange month = MonthWindow(today.year(), today.month());
    ChartModel chart;
    chart.title = u"%1年%2月份经营历程"_s.arg(today.year()).arg(today.month(), 2, 10, QChar(u'0'));
    QHash<int, std::pair<Money, Money>> days;
    QSqlQuery q = db.exec(u"SELECT 交易完成时间, SUM(实际收费), SUM(毛利) FROM 交易 "
                          "WHERE 交易状态 IN (?, ?) AND 交易完成时间 >= ? AND 交易完成时间 < ? GROUP BY 交易完成时间"_s,
                          {trade::StateCompleted, trade::StateWaiting, month.from, month.to});
    while (q.next()) {
        const QDate d = ParseDateText(q.value(0).toString());
        if (d.isValid())
            days[d.day()] = {Money::fromDb(q.value(1)), Money::fromDb(q.value(2))};
    }
    ChartSeries sales{ChartSeries::Kind::Line, u"营业额"_s, Red, {}};
    ChartSeries profit{ChartSeries::Kind::Line, u"毛利"_s, Green, {}};
    for (int d = 1; d <= today.daysInMonth(); ++d) {
        const auto [s, p] = days.value(d);
        sales.points.append({s.toDouble(), QString::number(d), FigureText(s), Red});
        profit.points.append({p.toDouble(), QString::number(d), FigureText(p), Green});
    }
    chart.series << sales << profit;
    return chart;
}

// ---- Breakdowns and distributions ----

namespace {

struct Breakdown {
    QString caption, table, nameColumn, tradeColumn, titlePrefix;
};

const Breakdown& BreakdownOf(ChartKind kind)
{
    static const Breakdown shop{u"统计－按店铺"_s, u"商店目录"_s, u"商店名称"_s, u"所在店铺"_s, u"按店铺统计"_s};
    static const Breakdown send{u"统计－按发货方式"_s, u"发货方式"_s, u"发货方式"_s, u"发货方式"_s, u"按发货方式统计"_s};
    static const Breakdown pay{u"统计－按付款方式"_s, u"汇款方式"_s, u"汇款方式"_s, u"接受汇款方式"_s, u"按付款方式统计"_s};
    static const Breakdown style{u"统计－按交易方式"_s, u"交易方式目录"_s, u"交易方式"_s, u"交易方式"_s,
                                 u"按交易方式统计"_s};
    switch (kind) {
    case ChartKind::Shop: return shop;
    case ChartKind::SendStyle: return send;
    case ChartKind::PayStyle: return pay;
    case ChartKind::TradeStyle: break;
    }
    return style;
}

// A directory in its stored order beside one grouped figure of its rows' names (NULL where none).
QString DirectoryJoin(const QString& table, const QString& nameColumn, const QString& grouped)
{
    return u"SELECT d.%2, g.v FROM %1 d LEFT JOIN (%3) g ON d.%2 = g.k ORDER BY d.id"_s.arg(table, nameColumn, grouped);
}

} // namespace

ChartKind ChartKindOf(const QString& text)
{
    if (text == u"SHOP"_s)
        return ChartKind::Shop;
    if (text == u"SENDSTYLE"_s)
        return ChartKind::SendStyle;
    if (text == u"PAYSTYLE"_s)
        return ChartKind::PayStyle;
    return ChartKind::TradeStyle;
}

QString BreakdownCaption(ChartKind kind)
{
    return BreakdownOf(kind).caption;
}

ChartModel BreakdownChart(Db& db, ChartKind kind, ValueKind value, int year, int month)
{
    const Breakdown& b = BreakdownOf(kind);
    const MonthRange range = MonthWindow(year, month);
    const QString figure = value == ValueKind::Count      ? u"count(*)"_s
                           : value == ValueKind::Turnover ? u"SUM(实际收费)"_s
                                                          : u"SUM(毛利)"_s;
    const QString part = value == ValueKind::Count      ? u"交易次数（"_s
                         : value == ValueKind::Turnover ? u"营业额（"_s
                                                        : u"毛利（"_s;
    const QString grouped = u"SELECT %1 AS k, %2 AS v FROM 交易 WHERE 交易完成时间 >= ? AND 交易完成时间 < ? GROUP BY %1"_s
                                .arg(b.tradeColumn, figure);
    const auto rows = ReadDirectoryValues(db, DirectoryJoin(b.table, b.nameColumn, grouped), {range.from, range.to},
                                          value != ValueKind::Count);
    return Pie(b.titlePrefix + part + QString::number(month) + u"月份）"_s, rows, SliceTest::NotZero);
}

StockTotals ReadStockTotals(Db& db)
{
    StockTotals t;
    QSqlQuery q = db.exec(u"SELECT SUM(进货单价 * 库存), SUM(库存) FROM 库存 WHERE 库存 > 0"_s);
    if (q.next()) {
        const qint64 raw = q.value(0).toLongLong();
        // Whole units, halves away from zero.
        t.value = (raw >= 0 ? raw + Money::Scale / 2 : raw - Money::Scale / 2) / Money::Scale;
        t.quantity = q.value(1).toLongLong();
    }
    return t;
}

QString StockTotalsText(const StockTotals& totals)
{
    return u"库存总价值：%1元；库存总商品：%2件"_s.arg(totals.value).arg(totals.quantity);
}

namespace {
// The goods charts count each class of the class directory; goods of no class are in no slice.
const QString GoodsClassesOnly = u"没有可显示的数据。本图按商品分类目录中的类别统计，没有归入这些类别的货品不计在内。"_s;
} // namespace

ChartModel StockPie(Db& db, bool byValue)
{
    const QString grouped = u"SELECT 所属类别 AS k, SUM(%1) AS v FROM 库存 GROUP BY 所属类别"_s.arg(
        byValue ? u"库存 * 进货单价"_s : u"库存"_s);
    const auto rows = ReadDirectoryValues(db, DirectoryJoin(u"商品分类目录"_s, u"类别"_s, grouped), {}, byValue);
    ChartModel m = Pie(byValue ? u"库存分布统计-按库存价值"_s : u"库存分布统计-按当前库存量"_s, rows, SliceTest::Positive);
    m.emptyText = GoodsClassesOnly;
    return m;
}

namespace {

// A directory in its stored order beside the count of the customers naming each entry, and the count of
// all customers, in one statement: the total comes first, as a row of its own.
QList<DirectoryValue> ReadDirectoryCounts(Db& db, const QString& table, const QString& column, qint64& total)
{
    // A server counts the customers by their trade counts where the books keep them: one row per customer
    // there too (kept so by triggers), on a fifth of the pages, which the rankings do not rewrite; counting
    // 客户 itself walks every customer's row version the rankings left behind. A data file counts 客户
    // from its smallest index.
    const QString counted = db.onServer() && db.keepsCustomerTrades() ? schema::CustomerTradesTable.toString() : u"客户"_s;
    QList<DirectoryValue> rows;
    QSqlQuery q = db.exec(u"SELECT 0, 0, NULL, count(*) FROM %3 UNION ALL "
                          "SELECT 1, d.id, d.%2, g.v FROM %1 d LEFT JOIN "
                          "(SELECT %2 AS k, count(*) AS v FROM 客户 GROUP BY %2) g ON d.%2 = g.k ORDER BY 1, 2"_s
                              .arg(table, column, counted));
    while (q.next()) {
        if (q.value(0).toInt() == 0)
            total = q.value(3).toLongLong();
        else
            rows.append({q.value(2).toString(), QVariant::fromValue<qint64>(q.value(3).toLongLong())});
    }
    return rows;
}

} // namespace

CustomerPieResult CustomerPie(Db& db, CustomerGrouping grouping)
{
    QList<DirectoryValue> rows;
    QString title;
    qint64 total = 0;
    // Each grouping is read in one statement, the customers' total with it: a server answers each
    // statement with round trips and a plan of its own.
    switch (grouping) {
    case CustomerGrouping::Class:
        title = u"客户分布情况（按类别）统计"_s;
        rows = ReadDirectoryCounts(db, u"客户类别目录"_s, u"类别"_s, total);
        break;
    case CustomerGrouping::MemberLevel:
        title = u"客户分布情况（按会员等级）统计"_s;
        rows = ReadDirectoryCounts(db, u"会员等级目录"_s, u"会员等级"_s, total);
        break;
    case CustomerGrouping::City: {
        title = u"客户分布情况（按地域）统计"_s;
        // Every region the customers have, in the order it first appears; the empty city is shown as "(空)".
        // The customers without a city (NULL) are in no region but among all customers: grouped with the
        // rest, they give the total without a second pass over the customers.
        QSqlQuery q = db.exec(u"SELECT 城市, count(*) FROM 客户 GROUP BY 城市 ORDER BY min(流水号)"_s);
        while (q.next()) {
            const qint64 n = q.value(1).toLongLong();
            total += n;
            if (q.value(0).isNull())
                continue;
            const QString city = q.value(0).toString();
            rows.append({city.isEmpty() ? u"(空)"_s : city, QVariant::fromValue<qint64>(n)});
        }
        break;
    }
    }
    return {Pie(title, rows, SliceTest::Positive), u"共%1类，%2个客户"_s.arg(rows.size()).arg(total)};
}

ChartModel IssuedGoodsPie(Db& db, bool byValue, int year, int month)
{
    const MonthRange range = MonthWindow(year, month);
    const QString grouped =
        u"SELECT 所属类别 AS k, SUM(%1) AS v FROM 出库单 WHERE 填单时间 >= ? AND 填单时间 < ? GROUP BY 所属类别"_s.arg(
            byValue ? u"数量 * 单价"_s : u"数量"_s);
    const auto rows = ReadDirectoryValues(db, DirectoryJoin(u"商品分类目录"_s, u"类别"_s, grouped),
                                          {range.from, range.to}, byValue);
    ChartModel m = Pie(u"售出商品分布情况"_s + (byValue ? u"－按交易额（"_s : u"－按售出量（"_s) + QString::number(month)
                           + u"月份）"_s,
                       rows, SliceTest::NotZero);
    m.emptyText = GoodsClassesOnly;
    return m;
}

} // namespace stats
