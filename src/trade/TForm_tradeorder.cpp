/*
 * Supplies what is particular to the trade ranking on top of StatRankingWidget: the order choices,
 * the query and the title. An order index goes through OrderOf to become a stats::TradeOrder, both
 * in run and when a double click lists the last month again.
 */
#include "trade/TForm_tradeorder.h"

#include "common/Guard.h"
#include "data/Db.h"
#include "trade/TradeWindowsUi.h"

#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace {

stats::TradeOrder OrderOf(int order)
{
    // Index 0 is postage, 1 turnover and everything else profit, in the sequence of the
    // constructor's choices, so the two have to change together.
    return order == 0 ? stats::TradeOrder::Postage : order == 1 ? stats::TradeOrder::Turnover : stats::TradeOrder::Profit;
}

} // namespace

TForm_tradeorder::TForm_tradeorder(QWidget* parent)
    : StatRankingWidget(u"TForm_tradeorder"_s, u"业务排行"_s,
                        {{u"RadioButton1"_s, u"按发生邮资"_s, 3},
                         {u"RadioButton2"_s, u"按交易额"_s, 2},
                         {u"RadioButton3"_s, u"按毛利"_s, 4}},
                        {60, 140, 100}, listexport::ListWindow::TradeRanking, parent)
{
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    ShowCurrentMonth();
}

stats::RankingList TForm_tradeorder::run(int month, int order)
{
    return stats::RankTrades(MainDb(), year(), month, OrderOf(order));
}

QString TForm_tradeorder::title(int month) const
{
    return stats::TradeRankingTitle(month);
}

void TForm_tradeorder::DBGrid1DblClick()
{
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    OpenTradeDetail(this, key);
    // The list read again as it stands, on the same trade; the ranks are not worked out again.
    guarded([&] { showList(stats::ListTrades(MainDb(), year(), lastMonth(), OrderOf(chosenOrder())), key); });
}
