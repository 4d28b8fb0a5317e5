#include "reports/TForm_GoodsOrder.h"

#include "data/Db.h"

using namespace Qt::Literals::StringLiterals;

TForm_GoodsOrder::TForm_GoodsOrder(QWidget* parent)
    : StatRankingWidget(u"TForm_GoodsOrder"_s, u"商品排行"_s,
                        {{u"RadioButton2"_s, u"按交易额"_s, 3}, {u"RadioButton3"_s, u"按出货量"_s, 4}},
                        {60, 140, 300, 0, 100}, listexport::ListWindow::GoodsRanking, parent)
{
    ShowCurrentMonth();
}

stats::RankingList TForm_GoodsOrder::run(int month, int order)
{
    return stats::RankGoods(MainDb(), year(), month, order == 0 ? stats::GoodsOrder::Turnover : stats::GoodsOrder::Quantity);
}

QString TForm_GoodsOrder::title(int month) const
{
    return stats::GoodsRankingTitle(month);
}
