/*
 * Does its work in the constructor: it recounts the year's new customers, then reads the month
 * rows back and draws them. The refresh has to come before the read, or the bars would show the
 * counts as they stood earlier.
 */
#include "reports/TForm_staCustomerIncrease.h"
#include "ui_TForm_staCustomerIncrease.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "common/TForm_Importprocess.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

using namespace Qt::Literals::StringLiterals;

// The year is fixed when the window is built.
TForm_staCustomerIncrease::TForm_staCustomerIncrease(QWidget* parent)
    : QWidget(parent), YearText(QString::number(Today().year())), ui(new Ui::TForm_staCustomerIncrease)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    guarded([&] {
        const int year = YearText.toInt();
        ProgressRun progress(this, 12);
        stats::RefreshNewCustomers(MainDb(), year);
        progress.finish();
        Chart1->setModel(stats::CustomerGrowthChart(stats::ReadMonthRows(MainDb(), year)));
    });
}

TForm_staCustomerIncrease::~TForm_staCustomerIncrease() { delete ui; }
