#include "customers/CustomerCharts.h"

#include "common/ChartPalette.h"
#include "data/Db.h"
#include "reports/StatCharts.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace customers {

QStringList ContributionChoices() { return {u"按客户类别统计"_s, u"按会员等级统计"_s, u"按地域分布统计"_s}; }

bool ContributionChoiceOf(const QString& text, ContributionBy* by)
{
    const qsizetype i = ContributionChoices().indexOf(text);
    if (i < 0)
        return false;
    *by = static_cast<ContributionBy>(i);
    return true;
}

ContributionChart ReadContribution(Db& db, ContributionBy by, ContributionMeasure measure)
{
    const bool profit = measure == ContributionMeasure::Profit;
    const QString sum = profit ? u"SUM(t.毛利)"_s : u"SUM(t.实际收费)"_s;
    ContributionChart chart;
    QString sql;
    switch (by) {
    case ContributionBy::Class:
        chart.title = profit ? u"客户贡献分析（客户类别-毛利）"_s : u"客户贡献分析（客户类别-交易额）"_s;
        sql = u"SELECT k.类别, %1 FROM 客户类别目录 k LEFT JOIN 客户 c ON c.类别 = k.类别 "
              "LEFT JOIN 交易 t ON t.客户编码 = c.网名 GROUP BY k.id ORDER BY k.id"_s.arg(sum);
        break;
    case ContributionBy::Level:
        chart.title = profit ? u"客户贡献分析（会员等级-毛利）"_s : u"客户贡献分析（会员等级-交易额）"_s;
        sql = u"SELECT k.会员等级, %1 FROM 会员等级目录 k LEFT JOIN 客户 c ON c.会员等级 = k.会员等级 "
              "LEFT JOIN 交易 t ON t.客户编码 = c.网名 GROUP BY k.id ORDER BY k.id"_s.arg(sum);
        break;
    case ContributionBy::City:
        chart.title = profit ? u"客户贡献分析（地域-毛利）"_s : u"客户贡献分析（地域-交易额）"_s;
        sql = u"SELECT c.城市, %1 FROM 客户 c LEFT JOIN 交易 t ON t.客户编码 = c.网名 "_s.arg(sum)
            + stats::RegionGrouping(u"c.城市"_s) + u" ORDER BY c.城市"_s;
        break;
    }
    QSqlQuery q = db.exec(sql);
    int colour = 0;
    while (q.next()) {
        const Money value = Money::fromDb(q.value(1));
        if (value > Money())
            chart.slices.append({q.value(0).toString(), value, ChartPalette(colour)});
        ++colour;
    }
    return chart;
}

std::array<qint64, 7> ReadRepeatBuckets(Db& db)
{
    QStringList counts;
    QString sql;
    if (db.keepsCustomerTrades()) {
        // Each customer's trade count is kept beside the books: seven short ranges of its index.
        for (int k = 1; k <= 6; ++k)
            counts << u"(SELECT COUNT(*) FROM 客户交易数 WHERE 次数 = %1)"_s.arg(k);
        counts << u"(SELECT COUNT(*) FROM 客户交易数 WHERE 次数 > 6)"_s;
        sql = u"SELECT "_s + counts.join(u", "_s);
    } else {
        // Books on a server that could not be given the counts: the trades are counted per customer
        // name in one pass and the names joined to the customers by hashing them. Names group as they
        // match (without regard to case), so a customer's trades under either spelling count together.
        for (int k = 1; k <= 6; ++k)
            counts << u"COUNT(CASE WHEN r.n = %1 THEN 1 END)"_s.arg(k);
        counts << u"COUNT(CASE WHEN r.n > 6 THEN 1 END)"_s;
        sql = u"SELECT %1 FROM (SELECT g.n FROM (SELECT 客户编码 AS k, COUNT(*) AS n FROM 交易 GROUP BY 客户编码) AS g "
              "JOIN 客户 c ON c.网名 = g.k) AS r"_s.arg(counts.join(u", "_s));
    }
    std::array<qint64, 7> buckets{};
    QSqlQuery q = db.exec(sql);
    if (q.next())
        for (int i = 0; i < 7; ++i)
            buckets[std::size_t(i)] = q.value(i).toLongLong();
    return buckets;
}

} // namespace customers
