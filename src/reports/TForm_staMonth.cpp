#include "reports/TForm_staMonth.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"
#include "reports/TForm_monthfee.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TForm_staMonth::TForm_staMonth(QWidget* parent)
    : QWidget(parent), Chart1(new StatChartWidget(this)), CSpinEdit1(new QSpinBox(this)),
      BitBtn2(new QPushButton(u"月度其它费用"_s, this))
{
    setObjectName(u"TForm_staMonth"_s);
    setWindowTitle(u"月经营历程"_s);
    CSpinEdit1->setObjectName(u"CSpinEdit1"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    CSpinEdit1->setRange(2003, 2200);
    // A year typed digit by digit is taken when it is complete (Enter or leaving the field), so no
    // partial year gets rows of its own.
    CSpinEdit1->setKeyboardTracking(false);
    QHBoxLayout* bottom = StatChartLayout(this, Chart1);
    bottom->addWidget(BitBtn2);
    bottom->addStretch();
    bottom->addWidget(new QLabel(u"年份"_s, this));
    bottom->addWidget(CSpinEdit1);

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

void TForm_staMonth::Draw()
{
    guarded([&] {
        const int year = YearText.toInt();
        stats::RefreshMonthFigures(MainDb(), year);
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
    dialog.exec();
    Draw();
}
