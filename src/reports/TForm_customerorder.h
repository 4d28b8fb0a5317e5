#pragma once
// "月度客户排行": the customers with trades completed in a month of the current year, ranked by the
// number of those trades, their turnover, their gross profit or the customers' points.

#include "reports/RankWriter.h"
#include "reports/StatRankingWidget.h"

#include <QTimer>

#include <memory>

class TForm_customerorder : public StatRankingWidget {
    Q_OBJECT

public:
    explicit TForm_customerorder(QWidget* parent = nullptr);
    // Whether the last run's figures are still being written.
    bool writing() const { return m_writing.isActive() || (m_writer && m_writer->writing()); }

protected:
    stats::RankingList run(int month, int order) override;
    QString title(int month) const override;

private:
    void writeSlice();

    // The run's writes, a slice at a time between the operator's actions once its list is shown: the
    // listed customers' figures and ranks, then the clearing of other months' figures. On a server
    // they go from a thread and a connection of their own (m_writer), so the window never waits for
    // the server's work on them; a data file takes them here, on the program's own connection.
    QTimer m_writing;
    stats::CustomerRun m_run;
    std::unique_ptr<stats::RankWriter> m_writer;
};
