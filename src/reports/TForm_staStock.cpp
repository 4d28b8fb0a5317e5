/*
 * Shows the stock's totals as text and its division as a pie. The totals do not depend on the
 * chosen measure and are read once at opening; the pie is read again for each choice.
 */
#include "reports/TForm_staStock.h"
#include "ui_TForm_staStock.h"

#include "common/Guard.h"
#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QLabel>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

TForm_staStock::TForm_staStock(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_staStock)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    Label1 = ui->Label1;
    RadioButton1 = ui->RadioButton1;
    RadioButton2 = ui->RadioButton2;
    DrawOnChoice({RadioButton1, RadioButton2}, this, [this] { DrawStockPie(); });
    // If reading the totals throws, the first pie is skipped too.
    guarded([&] {
        Label1->setText(stats::StockTotalsText(stats::ReadStockTotals(MainDb())));
        DrawStockPie();
    });
}

TForm_staStock::~TForm_staStock() { delete ui; }

void TForm_staStock::DrawStockPie()
{
    const PleaseWait wait;
    // Guarded here as well, because the radio buttons call this method directly.
    guarded([&] { Chart1->setModel(stats::StockPie(MainDb(), RadioButton2->isChecked())); });
}
