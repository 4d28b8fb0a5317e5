#pragma once
// The chart of a statistics window: draws a chart model (bars, lines or a pie) with Qt Charts. The
// model it shows is kept, so tests read the series, values, labels and colours instead of pixels.

#include "reports/StatHelpers.h"

#include <QtCharts/QChartView>

class StatChartWidget : public QChartView {
    Q_OBJECT

public:
    explicit StatChartWidget(QWidget* parent = nullptr);

    void setModel(const stats::ChartModel& model);
    const stats::ChartModel& model() const { return m_model; }
    // Bumped at every drawing (a window draws once when it opens).
    int drawings() const { return m_drawings; }

private:
    stats::ChartModel m_model;
    int m_drawings = 0;
};

// A layout holding a chart above a bottom panel, as the statistics windows are laid out.
class QHBoxLayout;
QHBoxLayout* StatChartLayout(QWidget* window, StatChartWidget* chart);
