#pragma once
// "月度客户排行": the customers with trades completed in a month of the current year, ranked by the
// number of those trades, their turnover, their gross profit or the customers' points.

#include "reports/StatRankingWidget.h"

#include <QTimer>

class TForm_customerorder : public StatRankingWidget {
    Q_OBJECT

public:
    explicit TForm_customerorder(QWidget* parent = nullptr);

protected:
    stats::RankingList run(int month, int order) override;
    QString title(int month) const override;

private:
    void clearOtherMonths();

    // Clears the figures of other months a run left, a slice at a time between the operator's actions.
    QTimer m_clearing;
    int m_clearYear = 0, m_clearMonth = 0;
};
