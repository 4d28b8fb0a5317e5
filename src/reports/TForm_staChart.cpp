#include "reports/TForm_staChart.h"

#include "data/Db.h"
#include "reports/StatChartWidget.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TForm_staChart::TForm_staChart(const QString& chartKind, QWidget* parent)
    : StatMonthWidget(parent), ChartKind(chartKind), Chart1(new StatChartWidget(this))
{
    setObjectName(u"TForm_staChart"_s);
    setWindowTitle(stats::BreakdownCaption(stats::ChartKindOf(chartKind)));
    QHBoxLayout* bottom = StatChartLayout(this, Chart1);
    bottom->addWidget(new QLabel(u"月份"_s, this));
    bottom->addWidget(CSpinEdit1);
    auto* group = new QGroupBox(this);
    auto* kinds = new QHBoxLayout(group);
    RadioButton1 = new QRadioButton(u"按交易次数"_s, group);
    RadioButton2 = new QRadioButton(u"按发生营业额"_s, group);
    RadioButton3 = new QRadioButton(u"按发生毛利"_s, group);
    int n = 1;
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) {
        b->setObjectName(u"RadioButton%1"_s.arg(n++));
        kinds->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                CSpinEdit1Change();
        });
    }
    {
        const QSignalBlocker quiet(RadioButton1);
        RadioButton1->setChecked(true);
    }
    bottom->addWidget(group);
    bottom->addStretch();
    ShowCurrentMonth();
}

void TForm_staChart::draw(int month)
{
    const stats::ChartKind kind = stats::ChartKindOf(ChartKind);
    const stats::ValueKind value = RadioButton2->isChecked()   ? stats::ValueKind::Turnover
                                   : RadioButton3->isChecked() ? stats::ValueKind::Profit
                                                               : stats::ValueKind::Count;
    setWindowTitle(stats::BreakdownCaption(kind));
    Chart1->setModel(stats::BreakdownChart(MainDb(), kind, value, year(), month));
}
