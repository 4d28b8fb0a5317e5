/*
 * Prepares the pie of the customer charts and adds its coloured slices.
 */
#include "customers/CustomerChartsUi.h"

#include "common/TextOnlyUi.h"

#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>

void SetUpPieChart(QChartView* view)
{
    auto* chart = new QChart;
    chart->addSeries(new QPieSeries(chart));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setBackgroundBrush(QBrush(QColor(0xF0, 0xF0, 0xFF)));
    // The view takes ownership of the chart, which was created without a parent.
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
}

QPieSlice* AddPieSlice(QPieSeries* series, const QString& label, double value, QRgb colour)
{
    QPieSlice* slice = series->append(ChartText(label), value);
    slice->setColor(QColor::fromRgb(colour));
    // Qt creates a slice with its label hidden, so it is switched on here.
    slice->setLabelVisible(true);
    return slice;
}
