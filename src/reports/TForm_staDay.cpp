#include "reports/TForm_staDay.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_staDay::TForm_staDay(QWidget* parent)
    : QWidget(parent), Chart1(new StatChartWidget(this))
{
    setObjectName(u"TForm_staDay"_s);
    setWindowTitle(u"日经营历程"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);
    guarded([&] { Chart1->setModel(stats::DayHistoryChart(MainDb(), Today())); });
}
