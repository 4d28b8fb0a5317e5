#pragma once
// What the bank ledger and cash book windows check and show beyond the money book itself: the amount
// typed into an entry, the status texts, and the cash book's chart points.

#include "data/Money.h"
#include "money/MoneyBook.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Db;

namespace money {

// An entry's amount: present ("金额不能为空！") and a number above 0 ("金额应该为数字！"); the direction
// of the entry is its type, never the amount's sign.
std::optional<QString> AmountRefusal(const QString& text);
// The amount of a text AmountRefusal accepted.
Money AmountOf(const QString& text);

// "当前收：100;支：30.5。收入-支出=69.5"
QString CashTotalsText(const CashTotals& totals);
// "合计：n笔"
QString CashCountText(int count);
// "当前第：k条"
QString CashRowText(int row);
// "当前合计金额:350元" (withUnit) or "当前合计金额:350"
QString BankTotalText(Money total, bool withUnit);

// One point of the cash book's chart: x = the day's place from the first day, its label "dd".
struct ChartPoint {
    int x = 0;
    Money y;
    QString label;
    bool operator==(const ChartPoint&) const = default;
};
struct CashChart {
    QList<ChartPoint> income;
    QList<ChartPoint> expense;
};
// Every day from..to (none when to lies before from), days without entries as 0.
CashChart CashChartPoints(Db& db, const QDate& from, const QDate& to);

} // namespace money
