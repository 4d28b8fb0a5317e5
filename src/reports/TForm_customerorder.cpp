#include "reports/TForm_customerorder.h"

#include "common/TForm_Importprocess.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "reports/StatRankings.h"

using namespace Qt::Literals::StringLiterals;

TForm_customerorder::TForm_customerorder(QWidget* parent)
    : StatRankingWidget(u"TForm_customerorder"_s, u"月度客户排行"_s,
                        {{u"RadioButton1"_s, u"按成交次数"_s, 3},
                         {u"RadioButton2"_s, u"按交易额"_s, 4},
                         {u"RadioButton3"_s, u"按毛利"_s, 5},
                         {u"RadioButton4"_s, u"按积分"_s, 6}},
                        {60, 140, 100, 0, 100}, listexport::ListWindow::CustomerRanking, parent)
{
    m_clearing.setInterval(10);
    connect(&m_clearing, &QTimer::timeout, this, &TForm_customerorder::clearOtherMonths);
    ShowCurrentMonth();
}

stats::RankingList TForm_customerorder::run(int month, int order)
{
    static constexpr stats::CustomerOrder Orders[] = {stats::CustomerOrder::Count, stats::CustomerOrder::Turnover,
                                                      stats::CustomerOrder::Profit, stats::CustomerOrder::Points};
    ProgressRun progress(this, 1);
    m_clearing.stop();
    bool more = false;
    stats::RankingList list = stats::RankCustomers(MainDb(), year(), month, Orders[std::clamp(order, 0, 3)], &more);
    m_clearYear = year();
    m_clearMonth = month;
    if (more)
        m_clearing.start();
    return list;
}

void TForm_customerorder::clearOtherMonths()
{
    try {
        if (stats::ClearOtherMonths(MainDb(), m_clearYear, m_clearMonth) < stats::ClearSlice)
            m_clearing.stop();
    } catch (const DbError& e) {
        // Another station holds the books: the next run takes up what is left.
        qWarning("customer ranking: figures of other months not cleared: %s", qPrintable(e.detail()));
        m_clearing.stop();
    }
}

QString TForm_customerorder::title(int month) const
{
    return stats::CustomerRankingTitle(month);
}
