#pragma once
// The pie chart look the customer charts share: a flat pie with its slices' marks shown, no legend
// frame, no axes, and nothing to pan or zoom.

#include <QRgb>
#include <QString>

class QChartView;
class QPieSeries;
class QPieSlice;
class QWidget;

// A chart view holding an empty chart with one pie series.
QChartView* NewPieChartView(QWidget* parent);
// Appends a slice whose label is shown beside it.
QPieSlice* AddPieSlice(QPieSeries* series, const QString& label, double value, QRgb colour);
