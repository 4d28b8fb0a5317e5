#include "reports/TForm_staCustomer.h"

#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

TForm_staCustomer::TForm_staCustomer(QWidget* parent)
    : QWidget(parent), Chart1(new StatChartWidget(this)), Label1(new QLabel(this)), suiComboBox1(new QComboBox(this))
{
    setObjectName(u"TForm_staCustomer"_s);
    setWindowTitle(u"客户分布统计"_s);
    Label1->setObjectName(u"Label1"_s);
    suiComboBox1->setObjectName(u"suiComboBox1"_s);
    suiComboBox1->setEditable(true);
    suiComboBox1->addItems({u"客户类别"_s, u"会员等级"_s, u"地域分布"_s});
    suiComboBox1->setCurrentIndex(0);
    QHBoxLayout* bottom = StatChartLayout(this, Chart1);
    bottom->addWidget(Label1);
    bottom->addStretch();
    bottom->addWidget(new QLabel(u"统计分类："_s, this));
    bottom->addWidget(suiComboBox1);
    connect(suiComboBox1, &QComboBox::currentTextChanged, this, [this] { suiComboBox1Change(); });
    suiComboBox1Change();
}

void TForm_staCustomer::suiComboBox1Change()
{
    const QString text = suiComboBox1->currentText();
    std::optional<stats::CustomerGrouping> grouping;
    if (text == u"客户类别"_s)
        grouping = stats::CustomerGrouping::Class;
    else if (text == u"会员等级"_s)
        grouping = stats::CustomerGrouping::MemberLevel;
    else if (text == u"地域分布"_s)
        grouping = stats::CustomerGrouping::City;
    if (!grouping) {
        // A typed text that names no grouping leaves the pie empty.
        Chart1->setModel({});
        return;
    }
    guarded([&] {
        const stats::CustomerPieResult r = stats::CustomerPie(MainDb(), *grouping);
        Chart1->setModel(r.chart);
        Label1->setText(r.label);
    });
}
