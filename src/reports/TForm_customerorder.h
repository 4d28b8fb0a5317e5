#pragma once
// "月度客户排行": the customers with trades completed in a month of the current year, ranked by the
// number of those trades, their turnover, their gross profit or the customers' points.

#include "reports/StatRankingWidget.h"

class TForm_customerorder : public StatRankingWidget {
    Q_OBJECT

public:
    explicit TForm_customerorder(QWidget* parent = nullptr);

protected:
    stats::RankingList run(int month, int order) override;
    QString title(int month) const override;
};
