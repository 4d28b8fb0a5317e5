#pragma once
// "业务排行": the trades completed in a month of the current year ranked by postage, turnover or gross
// profit; a double click shows a trade's detail and comes back to the same row.

#include "reports/StatRankingWidget.h"

class TForm_tradeorder : public StatRankingWidget {
    Q_OBJECT

public:
    explicit TForm_tradeorder(QWidget* parent = nullptr);

    void DBGrid1DblClick();

protected:
    stats::RankingList run(int month, int order) override;
    QString title(int month) const override;
};
