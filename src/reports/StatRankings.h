#pragma once
// The monthly rankings of goods, trades and customers. A run works out the month's figures in one
// grouped query, writes them and the ranks back in one transaction (equal measures take consecutive
// ranks, the row id deciding), and lists the ranked rows in rank order. Every measure of a ranking is
// computed on every run, so no column keeps a figure of an earlier month. The customer ranking lists
// first and writes afterwards, a slice at a time (RankCustomers, WriteCustomerSlice): on years of
// books its writes touch thousands of customers. It never
// touches 客户.交易额: that is the base the points are worked out from; the month's turnover is
// computed in the list itself. Being worked out again at every run, the figures are committed without
// waiting for the disk (Transaction::Commit::Relaxed).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class Db;

namespace stats {

enum class GoodsOrder { Turnover, Quantity };               // 按交易额, 按出货量
enum class TradeOrder { Postage, Turnover, Profit };        // 按发生邮资, 按交易额, 按毛利
enum class CustomerOrder { Count, Turnover, Profit, Points }; // 按成交次数, 按交易额, 按毛利, 按积分

// A ranked list. Its display values (money already as text) are made when asked for, a cell at a time:
// a month of years of books ranks thousands of customers, and the grid shows a screenful of them.
struct RankingList {
    QStringList titles;      // the grid's column titles, 排行 first
    QList<int> moneyColumns; // the columns whose texts are money
    qsizetype count = 0;     // the rows, in rank order
    // The display value of a row's column (0 <= row < count); shares what the run read with every copy.
    std::function<QVariant(qsizetype row, int column)> cell;

    QVariant value(qsizetype r, int column) const
    {
        return cell && r >= 0 && r < count && column >= 0 && column < titles.size() ? cell(r, column) : QVariant();
    }
    QVariantList row(qsizetype r) const;
    // Rows already made whole (a short list).
    void setRows(QList<QVariantList> rows);
    // The row's key, its second column: 商品编号, 交易编号 or 网名.
    QString key(qsizetype r) const { return value(r, 1).toString(); }
    QStringList keys() const;
};

// m + "月份商品销售排行" and the like.
QString GoodsRankingTitle(int month);
QString TradeRankingTitle(int month);
QString CustomerRankingTitle(int month);

// 本月售出 and 销售额 (whole units, cut toward zero) of every catalogue item for the month, then 排行 of
// the items whose measure is above 0.
RankingList RankGoods(Db& db, int year, int month, GoodsOrder order);
// 排行 of every trade completed in the month, whatever its state.
RankingList RankTrades(Db& db, int year, int month, TradeOrder order);

// One run of the customer ranking: the month's customers as the run worked them out, and how far its
// writes have come. RankCustomers fills it; WriteCustomerSlice writes from it, a slice at a time.
struct CustomerRun {
    struct Figures {
        qint64 id = 0;     // 客户.流水号
        qint64 count = 0;  // 交易次数
        qint64 profit = 0; // 毛利, raw
        qint64 rank = 0;   // 排行
    };
    int year = 0, month = 0;
    CustomerOrder order = CustomerOrder::Count;
    QList<Figures> customers; // the month's customers, in row order
    qsizetype written = 0;    // customers[0, written) hold their figures
    qint64 clearedUpTo = 0;   // the last customer row the clearing of other months has passed
    bool done = false;        // the month's figures written and no other month's left
    // The data as the run last saw it (DataChangeStamp): while it holds, nothing moved under the writes
    // and the figures need not be worked out again.
    QString stamp;
};

// The customers with a trade completed in the month, ranked, with the month's 交易次数, turnover and
// 毛利: worked out and listed without writing. With `run`, the run's writes follow, a slice at a time
// between the operator's actions, so that the list is not kept waiting for them: WriteCustomerSlice
// gives the listed customers their figures and ranks, then takes the figures of other months from the
// customers still holding them (years of them, in books never ranked). A customer the run does not
// list keeps the rank of an earlier run.
RankingList RankCustomers(Db& db, int year, int month, CustomerOrder order, CustomerRun* run = nullptr);
inline constexpr int FigureSlice = 500;
inline constexpr int FiguresPerStatement = 20;
inline constexpr int ClearSlice = 250;
inline constexpr int MonthRowsPerClear = 50;
// A slice's writes stop once it has taken this long (the statement under way ends first).
inline constexpr int SliceBudgetMs = 6;
// One slice of the run's writes, in a transaction of its own, only where figures change: up to the
// next FigureSlice of the month's customers in row order, or once they all hold theirs, the customers
// holding figures not the month's among the next ClearSlice holding figures, which are cleared, and
// so on while the slice's time lasts. Returns false once nothing is left
// (run.done). When the data changed since the run last saw it, the month is worked out again first;
// when the customers written so far no longer hold what the month ranks them now (a trade of the month
// completed meanwhile), or the month's customers are others now, the writes start again with the first
// slice, so that the ranks written stay one ranking.
bool WriteCustomerSlice(Db& db, CustomerRun& run);

// On a server, after a run has written its figures: the customers' text indexes take in the entries
// the rewritten rows left waiting in their pending lists, and the planner's figures of 客户 are made
// again. A row rewritten where its page has no room gets a new entry in every index of 客户, and the
// trigram indexes keep such entries in an unsorted list that each search reads whole until the server's
// own background work takes them in, minutes later: after a ranking of tens of thousands of customers a
// name search took over half a second instead of 30 ms. Books whose tables another role owns are left
// to that background work (the station's log says why).
void TidyCustomersAfterRanking(Db& db);

// The listing alone, as the last run left it (after the trade detail was open): no figure is written.
RankingList ListTrades(Db& db, int year, int month, TradeOrder order);

} // namespace stats
