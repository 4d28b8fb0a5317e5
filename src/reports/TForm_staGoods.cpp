#include "reports/TForm_staGoods.h"

#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TForm_staGoods::TForm_staGoods(QWidget* parent)
    : StatMonthWidget(parent), Chart1(new StatChartWidget(this))
{
    setObjectName(u"TForm_staGoods"_s);
    setWindowTitle(u"售出商品分布"_s);
    QHBoxLayout* bottom = StatChartLayout(this, Chart1);
    bottom->addWidget(new QLabel(u"月份"_s, this));
    bottom->addWidget(CSpinEdit1);
    auto* group = new QGroupBox(this);
    auto* kinds = new QHBoxLayout(group);
    RadioButton1 = new QRadioButton(u"按售出数量"_s, group);
    RadioButton2 = new QRadioButton(u"按发生营业额"_s, group);
    int n = 1;
    for (QRadioButton* b : {RadioButton1, RadioButton2}) {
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

void TForm_staGoods::draw(int month)
{
    Chart1->setModel(stats::IssuedGoodsPie(MainDb(), RadioButton2->isChecked(), year(), month));
}
