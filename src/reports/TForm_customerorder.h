#pragma once
// "月度客户排行": the customers with trades completed in a month of the current year, ranked by the
// number of those trades, their turnover, their gross profit or the customers' points.

#include "reports/StatRankingWidget.h"

#include <QTimer>

class TForm_customerorder : public StatRankingWidget {
    Q_OBJECT

public:
    explicit TForm_customerorder(QWidget* parent = nullptr);
    // Whether the last run's figures are still being written.
    bool writing() const { return m_writing.isActive(); }

protected:
    stats::RankingList run(int month, int order) override;
    QString title(int month) const override;

private:
    void writeSlice();

    // The run's writes, a slice at a time between the operator's actions once its list is shown: the
    // listed customers' figures and ranks, then the clearing of other months' figures.
    QTimer m_writing;
    stats::CustomerRun m_run;
};
