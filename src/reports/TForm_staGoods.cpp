/*
 * Draws the pie of issued goods for a chosen month, by quantity or by value. Each call of draw
 * reads the buttons and the year anew and keeps no result of its own.
 */
#include "reports/TForm_staGoods.h"
#include "ui_TForm_staGoods.h"

#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

TForm_staGoods::TForm_staGoods(QWidget* parent) : StatMonthWidget(parent), ui(new Ui::TForm_staGoods)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    RadioButton1 = ui->RadioButton1;
    RadioButton2 = ui->RadioButton2;
    attachMonthField(ui->CSpinEdit1);
    DrawOnChoice({RadioButton1, RadioButton2}, this, [this] { CSpinEdit1Change(); });
    // Last, since drawing uses Chart1 and RadioButton2.
    ShowCurrentMonth();
}

TForm_staGoods::~TForm_staGoods() { delete ui; }

void TForm_staGoods::draw(int month)
{
    const PleaseWait wait;
    // Only RadioButton2 is asked; unchecked means by quantity.
    Chart1->setModel(stats::IssuedGoodsPie(MainDb(), RadioButton2->isChecked(), year(), month));
}
