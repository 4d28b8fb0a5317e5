/*
 * Ranks the customers of a month for display and writes the figures back afterwards. run() leaves
 * the pending writes in m_run; a server takes them through RankWriter, a data file through
 * writeSlice on a timer. Each run first stops the writing of the one before.
 */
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
    m_writing.setInterval(10);
    connect(&m_writing, &QTimer::timeout, this, &TForm_customerorder::writeSlice);
    ShowCurrentMonth();
}

namespace {
// Indexed by the order passed to run(), in the sequence of the radio buttons: 0 is the count, 3
// the points. The clamp there turns 7 into 3 and -1 into 0.
constexpr stats::CustomerOrder Orders[] = {stats::CustomerOrder::Count, stats::CustomerOrder::Turnover,
                                           stats::CustomerOrder::Profit, stats::CustomerOrder::Points};
}

stats::RankingList TForm_customerorder::run(int month, int order)
{
    ProgressRun progress(this, 1);
    // Stopped before RankCustomers fills m_run anew, so that no timer tick writes from it while it
    // changes.
    m_writing.stop();
    if (m_writer)
        m_writer->stop();
    Db& db = MainDb();
    stats::RankingList list = stats::RankCustomers(db, year(), month, Orders[std::clamp(order, 0, 3)], &m_run);
    if (db.onServer()) {
        if (!m_writer)
            m_writer = std::make_unique<stats::RankWriter>(db.settings());
        m_writer->start(m_run);
    } else {
        m_writing.start();
    }
    return list;
}

void TForm_customerorder::writeSlice()
{
    // A timer calls this slot with no guarded() around it, so the error has to be caught here.
    try {
        if (!stats::WriteCustomerSlice(MainDb(), m_run))
            m_writing.stop();
    } catch (const DbError& e) {
        // Another station holds the books: the next run takes up what is left.
        qWarning("customer ranking: figures not written: %s", qPrintable(e.detail()));
        m_writing.stop();
    }
}

QString TForm_customerorder::title(int month) const
{
    return stats::CustomerRankingTitle(month);
}
