#include "reports/TForm_staMonth.h"
#include "ui_TForm_staMonth.h"

#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/TForm_Importprocess.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"
#include "reports/TForm_monthfee.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TForm_staMonth::TForm_staMonth(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_staMonth)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    // A year typed digit by digit is taken when it is complete (Enter or leaving the field), so no
    // partial year gets rows of its own: the form's field does not track the keyboard.
    CSpinEdit1 = ui->CSpinEdit1;
    BitBtn2 = ui->BitBtn2;

    YearText = QString::number(Today().year());
    {
        const QSignalBlocker quiet(CSpinEdit1);
        CSpinEdit1->setValue(YearText.toInt());
    }
    // A year outside the field's range (a clock far off) is drawn as the field shows it.
    YearText = QString::number(CSpinEdit1->value());
    connect(CSpinEdit1, &QSpinBox::valueChanged, this, [this] { CSpinEdit1Change(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { suitempBitBtn2Click(); });
    Draw();
}

TForm_staMonth::~TForm_staMonth() { delete ui; }

void TForm_staMonth::Draw()
{
    guarded([&] {
        const int year = YearText.toInt();
        // The sums of a year are one query; the window is on screen while it runs.
        ProgressRun progress(this, 12);
        stats::RefreshMonthFigures(MainDb(), year);
        progress.finish();
        Chart1->setModel(stats::MonthHistoryChart(stats::ReadMonthRows(MainDb(), year)));
    });
}

void TForm_staMonth::CSpinEdit1Change()
{
    YearText = QString::number(CSpinEdit1->value());
    Draw();
}

void TForm_staMonth::suitempBitBtn2Click()
{
    TForm_monthfee dialog(this);
    dialog.YearText = YearText;
    dialog.FormShow();
    ExecDialog(dialog);
    Draw();
}
