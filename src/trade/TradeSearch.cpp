#include "trade/TradeSearch.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/OwnSchema.h"
#include "reports/ExportFields.h"
#include "stock/StockLedger.h"
#include "trade/TradeLifecycle.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

const QString RegisteredOrder = u"登记时间"_s;
const QString DealDateOrder = u"网上成交时间"_s;

// A forced change's refusals in the operator's words, before the state table's own refusal.
void requireForced(const Session& session, const QString& shownState, const QString& target)
{
    RequireRight(session, rights::ChangeTradeState);
    if (target == StateCompleted && shownState == StateCancelled)
        throw AppError(CancelledCannotCompleteText);
    if (target == StateCancelled && shownState == StateCompleted)
        throw AppError(CompletedCannotCancelText);
    if (shownState == StateCancelled && target != StateCancelled)
        throw AppError(CancelledCannotMoveText(target));
    RequireTransition(session, shownState, target, StateRoute::Search);
}

struct TradeAmounts {
    Money received;  // 实际收费
    Money postage;   // 实际邮资
    Money other;     // 其他费用
    Money goodsCost; // 交易费用
};

TradeAmounts readAmounts(Db& db, const QString& tradeNo)
{
    QSqlQuery q = db.exec(u"SELECT 实际收费, 实际邮资, 其他费用, 交易费用 FROM 交易 WHERE 交易编号 = ?"_s, {tradeNo});
    if (!q.next())
        throw StateMoved(tradeNo);
    return {Money::fromDb(q.value(0)), Money::fromDb(q.value(1)), Money::fromDb(q.value(2)), Money::fromDb(q.value(3))};
}

GrossProfit writeProfit(Db& db, const QString& tradeNo, const TradeAmounts& a)
{
    const GrossProfit profit = ComputeGrossProfit(a.received, a.goodsCost, a.postage, a.other);
    db.exec(u"UPDATE 交易 SET 交易费用 = ?, 毛利 = ?, 毛利计算 = ? WHERE 交易编号 = ?"_s,
            {a.goodsCost.toDb(), profit.value.toDb(), profit.text, tradeNo});
    return profit;
}

} // namespace

// ---- the list ----------------------------------------------------------------------------------------

TradeListQuery TradeSearchAllQuery() { return PageFirst({u"FROM 交易"_s, {}, RegisteredOrder}); }

TradeListQuery TradeSearchQuery(const QString& mode, const QString& typed)
{
    const SearchCondition condition = TradeSearchCondition(mode, typed);
    TradeListQuery query{u"FROM 交易"_s + condition.where(), condition.params, DealDateOrder};
    if (!condition.countSql.isEmpty()) {
        query.countFromWhere = u"FROM 交易"_s + condition.counting().where();
        query.countParams = condition.countParams;
    } else {
        query = PageFirst(query);
    }
    return query;
}

const QStringList& TradeTreeStates()
{
    static const QStringList nodes{StateContact, StatePaymentShipping, StateWaiting, u"已经结束"_s, u"取消交易"_s};
    return nodes;
}

TradeListQuery TradeTreeQuery(const QString& node)
{
    if (node == TreeAll)
        return PageFirst({u"FROM 交易"_s, {}, DealDateOrder});
    const QStringList states{StateContact, StatePaymentShipping, StateWaiting, StateCompleted, StateCancelled};
    const qsizetype i = TradeTreeStates().indexOf(node);
    if (i < 0)
        throw AppError(u"没有“%1”这个交易状态。"_s.arg(node));
    return PageFirst({u"FROM 交易 WHERE 交易.交易状态 = ?"_s, {states.at(i)}, DealDateOrder});
}

void EnsureSearchStatistics(Db& db)
{
    // A server keeps its planner's figures itself.
    if (db.onServer())
        return;
    if (db.exists(u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'sqlite_stat1'"_s))
        return;
    // A sample of each index is enough for the planner to tell a selective condition from a broad one;
    // the bound keeps this to a moment also on a file of years.
    db.exec(u"PRAGMA analysis_limit = 1000"_s);
    Transaction tx(db);
    db.exec(u"ANALYZE"_s);
    NoteFiguresMade(NativeHandle(db.database()));
    tx.commit();
}

QVariantList ReadTradeFields(Db& db, const QString& tradeNo, const QStringList& fields)
{
    QVariantList values;
    if (fields.isEmpty())
        return values;
    QSqlQuery q = db.exec(u"SELECT "_s + fields.join(u", "_s) + u" FROM 交易 WHERE 交易编号 = ?"_s, {tradeNo});
    if (!q.next())
        throw StateMoved(tradeNo);
    for (int i = 0; i < fields.size(); ++i)
        values << q.value(i);
    return values;
}

namespace {
void writeTrade(Db& db, const QString& sql, const QVariantList& params, const QString& tradeNo)
{
    Transaction tx(db);
    if (db.exec(sql, params).numRowsAffected() == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}
} // namespace

void MarkSearchedTrade(Db& db, const Session& session, const QString& tradeNo, bool marked)
{
    RequireRight(session, rights::TradeSearch);
    writeTrade(db, u"UPDATE 交易 SET flag = ? WHERE 交易编号 = ?"_s, {marked ? 1 : 0, tradeNo}, tradeNo);
}

void WriteSearchedRemarks(Db& db, const Session& session, const QString& tradeNo, const QString& text)
{
    RequireRight(session, rights::TradeSearch);
    writeTrade(db, u"UPDATE 交易 SET 备注 = ? WHERE 交易编号 = ?"_s, {text, tradeNo}, tradeNo);
}

// ---- the exports -------------------------------------------------------------------------------------

QList<listexport::ExportColumn> TradeExportColumns(quint32 fieldMask1, quint32 fieldMask2,
                                                   const QList<listexport::ExportColumn>& offered)
{
    QList<listexport::ExportColumn> chosen;
    for (const reports::ExportField& f : reports::ExportFields()) {
        if (!((f.mask == 1 ? fieldMask1 : fieldMask2) & f.bit))
            continue;
        for (const listexport::ExportColumn& c : offered)
            if (c.header == f.header) {
                listexport::ExportColumn column = c;
                column.field = f.column.isEmpty() ? QStringView(listexport::RunningNumber).toString() : f.column;
                chosen << column;
                break;
            }
    }
    return chosen;
}

// ---- forced state changes and the profit refresh ------------------------------------------------------

QString ForcedMoveQuestion(const QString& target) { return u"您确认要转到"_s + target + u"阶段吗？"_s; }
QString ForcedMoveDoneText(const QString& target) { return u"交易被转到"_s + target + u"！"_s; }
QString CancelledCannotMoveText(const QString& target)
{
    return u"该交易已经取消，不能再转到"_s + target + u"阶段！"_s;
}
QString GrossProfitText(Money profit) { return u"本笔交易毛利："_s + profit.toString(); }

void ForceTradeState(Db& db, const Session& session, const QString& tradeNo, const QString& shownState,
                     const QString& target)
{
    requireForced(session, shownState, target);
    Transaction tx(db);
    ChangeTradeState(db, session, tradeNo, shownState, target, StateRoute::Search);
    // The step list's move to 等待完成 computes the profit from the amounts as they stand; a trade put
    // there by force may have been paid or shipped since its profit was last written, and the
    // completion takes 毛利 as it finds it.
    if (target == StateWaiting)
        writeProfit(db, tradeNo, readAmounts(db, tradeNo));
    tx.commit();
}

ForcedCompletion ForceCompleteTrade(Db& db, const Session& session, const QString& tradeNo,
                                    const QString& shownState)
{
    requireForced(session, shownState, StateCompleted);
    Transaction tx(db);
    ChangeTradeState(db, session, tradeNo, shownState, StateCompleted, StateRoute::Search);
    db.exec(u"UPDATE 交易 SET 交易完成时间 = ? WHERE 交易编号 = ?"_s, {DateText(session.today()), tradeNo});

    // Issued or not is what the stock-out rows say, whatever state the trade came from: a trade moved
    // on by force may never have been shipped, and one issued before is never issued twice.
    ForcedCompletion result;
    const StockOutResult issue = IssueStockOut(db, session, tradeNo);
    if (issue.issued) {
        result.issued = true;
        result.profit = issue.profit;
    } else {
        result.profit = writeProfit(db, tradeNo, readAmounts(db, tradeNo));
    }
    tx.commit();
    return result;
}

void ForceCancelTrade(Db& db, const Session& session, const QString& tradeNo, const QString& shownState)
{
    requireForced(session, shownState, StateCancelled);
    Transaction tx(db);
    ChangeTradeState(db, session, tradeNo, shownState, StateCancelled, StateRoute::Search);
    ReturnTradeStock(db, tradeNo);
    tx.commit();
}

GrossProfit RefreshGrossProfit(Db& db, const Session& session, const QString& tradeNo)
{
    RequireRight(session, rights::ChangeTradeState);
    Transaction tx(db);
    TradeAmounts amounts = readAmounts(db, tradeNo);
    // Issued goods keep the cost fixed as they left, which the trade holds in 交易费用.
    if (!stock::TradeIssued(db, tradeNo)) {
        // Not issued yet: what the goods would cost today. The stock-out replaces it by the real cost.
        Money cost;
        for (const stock::TradeLine& line : TradeStockLines(db, tradeNo))
            if (const std::optional<stock::StockRow> row = stock::FindStockRow(db, line.code))
                cost += row->purchasePrice.times(line.quantity);
        amounts.goodsCost = cost;
    }
    const GrossProfit profit = writeProfit(db, tradeNo, amounts);
    tx.commit();
    return profit;
}

} // namespace trade
