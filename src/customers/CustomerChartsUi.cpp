#include "customers/CustomerChartsUi.h"

#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>

using namespace Qt::Literals::StringLiterals;

QChartView* NewPieChartView(QWidget* parent)
{
    auto* chart = new QChart;
    chart->addSeries(new QPieSeries(chart));
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setBackgroundBrush(QBrush(QColor(0xF0, 0xF0, 0xFF)));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(u"Chart1"_s);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QPieSlice* AddPieSlice(QPieSeries* series, const QString& label, double value, QRgb colour)
{
    QPieSlice* slice = series->append(label, value);
    slice->setColor(QColor::fromRgb(colour));
    slice->setLabelVisible(true);
    return slice;
}
