#include "reports/TForm_staCustomerIncrease.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_staCustomerIncrease::TForm_staCustomerIncrease(QWidget* parent)
    : QWidget(parent), Chart1(new StatChartWidget(this)), YearText(QString::number(Today().year()))
{
    setObjectName(u"TForm_staCustomerIncrease"_s);
    setWindowTitle(u"新增客户情况"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);
    guarded([&] {
        const int year = YearText.toInt();
        stats::RefreshNewCustomers(MainDb(), year);
        Chart1->setModel(stats::CustomerGrowthChart(stats::ReadMonthRows(MainDb(), year)));
    });
}
