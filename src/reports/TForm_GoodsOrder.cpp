/*
 * Supplies the goods ranking to StatRankingWidget, whose constructor gets the window's captions
 * and the two order choices. A run asks RankGoods for a month of the widget's year, and the title
 * comes from the same module.
 */
#include "reports/TForm_GoodsOrder.h"

#include "common/TForm_Importprocess.h"
#include "data/Db.h"

#include <optional>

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
    // The computing pass runs under the progress window, when there are goods to compute.
    std::optional<ProgressRun> progress;
    if (MainDb().exists(u"SELECT 1 FROM 商品目录 LIMIT 1"_s))
        progress.emplace(this, 1);
    // Order 0 is the first choice listed in the constructor, 按交易额; another value ranks by
    // quantity.
    return stats::RankGoods(MainDb(), year(), month, order == 0 ? stats::GoodsOrder::Turnover : stats::GoodsOrder::Quantity);
}

QString TForm_GoodsOrder::title(int month) const
{
    return stats::GoodsRankingTitle(month);
}
