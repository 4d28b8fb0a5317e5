/*
 * Draws the day-by-day chart of the current month once, while the window is being built, with a
 * progress window on screen.
 */
#include "reports/TForm_staDay.h"
#include "ui_TForm_staDay.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "common/TForm_Importprocess.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

using namespace Qt::Literals::StringLiterals;

TForm_staDay::TForm_staDay(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_staDay)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    guarded([&] {
        // The length follows the calendar: 29 for a February in a leap year, 31 for January.
        ProgressRun progress(this, Today().daysInMonth());
        Chart1->setModel(stats::DayHistoryChart(MainDb(), Today()));
        progress.finish();
    });
}

TForm_staDay::~TForm_staDay() { delete ui; }
