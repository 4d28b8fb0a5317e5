#pragma once
// The figures and charts of the statistics windows. Each figure is one aggregate over an indexed date
// range (one grouped query per series, never one query per day, item or customer), so the windows
// open at once on years of trades. Dates are bound zero-padded; the unpadded forms appear only in
// titles and labels.

#include "reports/StatHelpers.h"

#include <array>
#include <utility>

class Db;

namespace stats {

// ---- Current figures -------------------------------------------------------------------------

struct CurrentFigures {
    Money dayTurnover, dayProfit;
    qint64 dayRegistered = 0, dayPaid = 0, dayShipped = 0;
    Money monthTurnover, monthProfit;
    qint64 monthRegistered = 0, monthPaid = 0, monthShipped = 0;
    Money monthPostage;
    Money receivables; // agreed prices of open trades (联系客户, 收款发货) not paid yet
};
CurrentFigures ReadCurrentFigures(Db& db, const QDate& today);

// "当前日期：2005年3月3日"
QString DateLine(const QDate& today);
// "营业额：1234.5元", "登记交易：3笔"
QString MoneyLabel(const QString& prefix, Money value);
QString CountLabel(const QString& prefix, qint64 count);

// The regions of the customers, as every customer chart groups them: one per distinct 城市, an empty city
// being a region of its own; a customer without a city (NULL) is in none. The WHERE and GROUP BY clauses
// of a query over 客户, `city` naming the column as that query does.
QString RegionGrouping(const QString& city);

// ---- Month history (月度情况) ------------------------------------------------------------------

// "1月份" … "12月份"
QString MonthName(int month);

struct MonthRow {
    Money sales, profit, otherCosts;
    bool otherCostsSaved = false; // false: never saved (empty); otherCosts then counts as 0
    QString remark;
    qint64 newCustomers = 0;
};
// The twelve months of a year, paired with the rows by their 月份 (a month without a row reads empty).
std::array<MonthRow, 12> ReadMonthRows(Db& db, int year);

// Brings 销售额 and 毛利 of the year's twelve rows up to date in one transaction: rows missing are
// added, rows whose figures changed are updated, 其它费用, 备注 and 新增客户 are kept. Returns the
// number of rows added.
int RefreshMonthFigures(Db& db, int year);
// The same in two steps, so that the sums can be read on a connection of their own: the statement that
// sums the year (one row per month: its number, 销售额, 毛利), and the writing of the sums it gave,
// every value of every row in order.
std::pair<QString, QVariantList> MonthFiguresQuery(int year);
int WriteMonthFigures(Db& db, int year, const QVariantList& values);
// The same for 新增客户 (customers registered in each month).
int RefreshNewCustomers(Db& db, int year);

// The bars: 销售额 (red, labelled by month) and 毛利 less 其它费用 (green).
ChartModel MonthHistoryChart(const std::array<MonthRow, 12>& rows);
// The bars of 新增客户 (red).
ChartModel CustomerGrowthChart(const std::array<MonthRow, 12>& rows);

// The other-costs grid: each row's cost text must be a number (empty counts 0). The first row (1 to
// 12) that is not, or 0 when all are.
int FirstBadCostRow(const QStringList& costs);
inline QString BadCostText(int row) { return QStringLiteral("第%1行:费用应该为数字！").arg(row); }
// Saves the twelve costs and remarks of a year in one transaction (rows made where missing). The costs
// must have passed FirstBadCostRow.
void SaveMonthCosts(Db& db, int year, const QStringList& costs, const QStringList& remarks);

// ---- Day history --------------------------------------------------------------------------------

// Every day of today's month: turnover and gross profit of the trades in 交易完成 or 等待完成 completed
// that day, as two lines (营业额 red, 毛利 green); days without trades are 0.
ChartModel DayHistoryChart(Db& db, const QDate& today);

// ---- Breakdowns and distributions --------------------------------------------------------------

enum class ChartKind { Shop, SendStyle, PayStyle, TradeStyle };
enum class ValueKind { Count, Turnover, Profit };
// "SHOP", "SENDSTYLE", "PAYSTYLE", "TRADESTYLE"
ChartKind ChartKindOf(const QString& text);
QString BreakdownCaption(ChartKind kind);
// The trades completed in the month (whatever their state now) per directory entry.
ChartModel BreakdownChart(Db& db, ChartKind kind, ValueKind value, int year, int month);

struct StockTotals {
    qint64 value = 0;    // whole units, halves away from zero
    qint64 quantity = 0;
};
// Only stock lines above 0 count.
StockTotals ReadStockTotals(Db& db);
QString StockTotalsText(const StockTotals& totals);
// Stock per goods class, by quantity or by value; classes whose sum is not above 0 draw no slice.
ChartModel StockPie(Db& db, bool byValue);

enum class CustomerGrouping { Class, MemberLevel, City };
struct CustomerPieResult {
    ChartModel chart;
    QString label; // "共G类，T个客户"
};
CustomerPieResult CustomerPie(Db& db, CustomerGrouping grouping);

// Stock-outs of the month (every reason) per goods class, by quantity or by value.
ChartModel IssuedGoodsPie(Db& db, bool byValue, int year, int month);

} // namespace stats
