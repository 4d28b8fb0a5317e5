#include "reports/TForm_customerorder.h"

#include "common/TForm_Importprocess.h"
#include "data/Db.h"

using namespace Qt::Literals::StringLiterals;

TForm_customerorder::TForm_customerorder(QWidget* parent)
    : StatRankingWidget(u"TForm_customerorder"_s, u"月度客户排行"_s,
                        {{u"RadioButton1"_s, u"按成交次数"_s, 3},
                         {u"RadioButton2"_s, u"按交易额"_s, 4},
                         {u"RadioButton3"_s, u"按毛利"_s, 5},
                         {u"RadioButton4"_s, u"按积分"_s, 6}},
                        {60, 140, 100, 0, 100}, listexport::ListWindow::CustomerRanking, parent)
{
    ShowCurrentMonth();
}

stats::RankingList TForm_customerorder::run(int month, int order)
{
    static constexpr stats::CustomerOrder Orders[] = {stats::CustomerOrder::Count, stats::CustomerOrder::Turnover,
                                                      stats::CustomerOrder::Profit, stats::CustomerOrder::Points};
    ProgressRun progress(this, 1);
    return stats::RankCustomers(MainDb(), year(), month, Orders[std::clamp(order, 0, 3)]);
}

QString TForm_customerorder::title(int month) const
{
    return stats::CustomerRankingTitle(month);
}
