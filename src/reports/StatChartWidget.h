#pragma once
// The chart of a statistics window: draws a chart model (bars, lines or a pie) with Qt Charts. The
// model it shows is kept, so tests read the series, values, labels and colours instead of pixels.

#include "reports/StatHelpers.h"

#include <QtCharts/QChartView>
#include <functional>

class QLabel;

class StatChartWidget : public QChartView {
    Q_OBJECT

public:
    explicit StatChartWidget(QWidget* parent = nullptr);

    void setModel(const stats::ChartModel& model);
    const stats::ChartModel& model() const { return m_model; }
    // Bumped at every drawing (a window draws once when it opens).
    int drawings() const { return m_drawings; }

    // What the chart says in place of a drawing when it has no point to draw (hidden otherwise).
    QLabel* emptyLabel() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    stats::ChartModel m_model;
    QLabel* m_empty;
    int m_drawings = 0;
};

// The choice buttons of a statistics window (value kinds, orders): the first is chosen without drawing
// (the window draws once when it opens), and choosing another draws again.
class QRadioButton;
void DrawOnChoice(const QList<QRadioButton*>& buttons, QWidget* window, const std::function<void()>& draw);
