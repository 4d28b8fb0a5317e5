/*
 * Checks typed amounts and builds the status texts and chart points of the ledger windows. Only
 * the chart reads the database.
 */
#include "sales/LedgerForms.h"

using namespace Qt::Literals::StringLiterals;

namespace money {

std::optional<QString> AmountRefusal(const QString& text)
{
    if (text.trimmed().isEmpty())
        return u"金额不能为空！"_s;
    const std::optional<Money> amount = Money::parse(text);
    // Zero and negative amounts get the same refusal as text that is no number.
    if (!amount || *amount <= Money())
        return u"金额应该为数字！"_s;
    return std::nullopt;
}

// Unreadable text becomes 0 without an error, so AmountRefusal has to run first.
Money AmountOf(const QString& text) { return Money::parse(text).value_or(Money()); }

QString CashTotalsText(const CashTotals& t)
{
    return u"当前收："_s + t.income.toString() + u";支："_s + t.expense.toString() + u"。收入-支出="_s
        + (t.income - t.expense).toString();
}

QString CashCountText(int count) { return u"合计：%1笔"_s.arg(count); }

QString CashRowText(int row) { return u"当前第：%1条"_s.arg(row); }

QString BankTotalText(Money total, bool withUnit)
{
    return u"当前合计金额:"_s + total.toString() + (withUnit ? u"元"_s : QString());
}

CashChart CashChartPoints(Db& db, const QDate& from, const QDate& to)
{
    CashChart chart;
    const QList<CashTotals> days = CashDayTotals(db, from, to);
    // i is both the x value and the day offset, so days must hold one entry per day in order: from
    // 30 January, i = 2 is labelled "01".
    for (int i = 0; i < days.size(); ++i) {
        const QString label = from.addDays(i).toString(u"dd"_s);
        chart.income.append({i, days[i].income, label});
        chart.expense.append({i, days[i].expense, label});
    }
    return chart;
}

} // namespace money
