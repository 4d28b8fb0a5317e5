#include "reports/TForm_staStock.h"

#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace Qt::Literals::StringLiterals;

TForm_staStock::TForm_staStock(QWidget* parent)
    : QWidget(parent), Chart1(new StatChartWidget(this)), Label1(new QLabel(this))
{
    setObjectName(u"TForm_staStock"_s);
    setWindowTitle(u"库存分布统计"_s);
    Label1->setObjectName(u"Label1"_s);
    QHBoxLayout* bottom = StatChartLayout(this, Chart1);
    bottom->addWidget(Label1);
    bottom->addStretch();
    auto* group = new QGroupBox(this);
    auto* kinds = new QHBoxLayout(group);
    RadioButton1 = new QRadioButton(u"按库存量"_s, group);
    RadioButton2 = new QRadioButton(u"按货品价值"_s, group);
    int n = 1;
    for (QRadioButton* b : {RadioButton1, RadioButton2}) {
        b->setObjectName(u"RadioButton%1"_s.arg(n++));
        kinds->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                DrawStockPie();
        });
    }
    {
        const QSignalBlocker quiet(RadioButton1);
        RadioButton1->setChecked(true);
    }
    bottom->addWidget(group);
    guarded([&] {
        Label1->setText(stats::StockTotalsText(stats::ReadStockTotals(MainDb())));
        DrawStockPie();
    });
}

void TForm_staStock::DrawStockPie()
{
    guarded([&] { Chart1->setModel(stats::StockPie(MainDb(), RadioButton2->isChecked())); });
}
