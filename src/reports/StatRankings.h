#pragma once
// The monthly rankings of goods, trades and customers. A run works out the month's figures in one
// grouped query, writes them and the ranks back in one transaction (equal measures take consecutive
// ranks, the row id deciding), and lists the ranked rows in rank order. Every measure of a ranking is
// computed on every run, so no column keeps a figure of an earlier month. The customer ranking lists
// first and writes afterwards, a slice at a time (RankCustomers, WriteCustomerFigures,
// ClearOtherMonths): on years of books its writes touch thousands of customers. It never
// touches 客户.交易额: that is the base the points are worked out from; the month's turnover is
// computed in the list itself.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

namespace stats {

enum class GoodsOrder { Turnover, Quantity };               // 按交易额, 按出货量
enum class TradeOrder { Postage, Turnover, Profit };        // 按发生邮资, 按交易额, 按毛利
enum class CustomerOrder { Count, Turnover, Profit, Points }; // 按成交次数, 按交易额, 按毛利, 按积分

struct RankingList {
    QStringList titles;      // the grid's column titles, 排行 first
    QList<QVariantList> rows; // display values (money already as text), in rank order
    QStringList keys;        // per row: 商品编号, 交易编号 or 网名
    QList<int> moneyColumns; // the columns whose texts are money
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
// The customers with a trade completed in the month, ranked, with the month's 交易次数, turnover and
// 毛利: worked out and listed without writing. The run's writes follow, a slice at a time between the
// operator's actions, so that the list is not kept waiting for them: WriteCustomerFigures gives the
// listed customers their figures and ranks, then ClearOtherMonths takes the figures of other months
// from the customers still holding them (years of them, in books never ranked). A customer the run
// does not list keeps the rank of an earlier run.
RankingList RankCustomers(Db& db, int year, int month, CustomerOrder order);
inline constexpr int FigureSlice = 500;
// Writes 交易次数, 毛利 and 排行 as RankCustomers lists them into the next FigureSlice of the month's
// customers after row `after` (0: from the first), in a transaction of its own, only where they change;
// returns the last row of the slice, 0 when no customer was left. When the customers written before
// `after` no longer hold what the month ranks them now (a trade of the month completed meanwhile), the
// writes start again with the first slice, so that the ranks written stay one ranking.
qint64 WriteCustomerFigures(Db& db, int year, int month, CustomerOrder order, qint64 after);
inline constexpr int ClearSlice = 5000;
// Clears the figures of up to ClearSlice customers whose figures are not the month's, in a transaction
// of its own; returns how many it cleared (fewer than ClearSlice: none are left), or -1 without
// clearing when the month moved since its customers were written: the caller writes them again.
int ClearOtherMonths(Db& db, int year, int month, CustomerOrder order);

// The listing alone, as the last run left it (after the trade detail was open): no figure is written.
RankingList ListTrades(Db& db, int year, int month, TradeOrder order);

} // namespace stats
