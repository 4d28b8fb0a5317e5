/*
 * Draws one month's breakdown as a pie; the text given at creation picks what is compared, and the
 * radio buttons pick the measure. Each call of draw works out the kind, the measure and the year
 * anew, so no choice is stored apart from the widgets and ChartKind.
 */
#include "reports/TForm_staChart.h"
#include "ui_TForm_staChart.h"

#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"

using namespace Qt::Literals::StringLiterals;

TForm_staChart::TForm_staChart(const QString& chartKind, QWidget* parent)
    : StatMonthWidget(parent), ChartKind(chartKind), ui(new Ui::TForm_staChart)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    RadioButton1 = ui->RadioButton1;
    RadioButton2 = ui->RadioButton2;
    RadioButton3 = ui->RadioButton3;
    setWindowTitle(stats::BreakdownCaption(stats::ChartKindOf(chartKind)));
    attachMonthField(ui->CSpinEdit1);
    DrawOnChoice({RadioButton1, RadioButton2, RadioButton3}, this, [this] { CSpinEdit1Change(); });
    // Must stay last: drawing needs Chart1 and the buttons set above.
    ShowCurrentMonth();
}

TForm_staChart::~TForm_staChart() { delete ui; }

void TForm_staChart::draw(int month)
{
    const stats::ChartKind kind = stats::ChartKindOf(ChartKind);
    // Count is the fallback, so RadioButton1 itself is never asked.
    const stats::ValueKind value = RadioButton2->isChecked()   ? stats::ValueKind::Turnover
                                   : RadioButton3->isChecked() ? stats::ValueKind::Profit
                                                               : stats::ValueKind::Count;
    setWindowTitle(stats::BreakdownCaption(kind));
    const PleaseWait wait;
    Chart1->setModel(stats::BreakdownChart(MainDb(), kind, value, year(), month));
}
