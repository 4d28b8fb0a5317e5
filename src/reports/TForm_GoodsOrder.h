#pragma once
// "商品排行": the catalogue items ranked by what left the stock in a month of the current year, by value
// (按交易额) or by quantity (按出货量).

#include "reports/StatRankingWidget.h"

class TForm_GoodsOrder : public StatRankingWidget {
    Q_OBJECT

public:
    explicit TForm_GoodsOrder(QWidget* parent = nullptr);

protected:
    stats::RankingList run(int month, int order) override;
    QString title(int month) const override;
};
