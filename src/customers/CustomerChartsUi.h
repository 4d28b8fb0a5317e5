#pragma once
// The pie chart look the customer charts share: a flat pie with its slices' marks shown, no legend
// frame, no axes, and nothing to pan or zoom.

#include <QRgb>
#include <QString>

class QChartView;
class QPieSeries;
class QPieSlice;

// Gives the view an empty chart with one pie series.
void SetUpPieChart(QChartView* view);
// Appends a slice whose label is shown beside it, as written (a class or city from the books).
QPieSlice* AddPieSlice(QPieSeries* series, const QString& label, double value, QRgb colour);
