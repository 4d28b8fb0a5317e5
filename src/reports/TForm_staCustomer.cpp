/*
 * Shows the customers as a pie, grouped by the text of a combo box. One handler serves the first
 * drawing and each later change: it turns the text into a grouping, and a single result then fills
 * both the chart and the label.
 */
#include "reports/TForm_staCustomer.h"
#include "ui_TForm_staCustomer.h"

#include "common/Guard.h"
#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "reports/StatChartWidget.h"
#include "reports/StatCharts.h"

#include <QComboBox>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

TForm_staCustomer::TForm_staCustomer(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_staCustomer)
{
    ui->setupUi(this);
    Chart1 = ui->Chart1;
    Label1 = ui->Label1;
    suiComboBox1 = ui->suiComboBox1;
    // Set before the signal is connected, so this line draws nothing and the call at the end draws
    // the first pie once.
    suiComboBox1->setCurrentIndex(0);
    connect(suiComboBox1, &QComboBox::currentTextChanged, this, [this] { suiComboBox1Change(); });
    suiComboBox1Change();
}

TForm_staCustomer::~TForm_staCustomer() { delete ui; }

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
    // Typing fires the handler at each change of the text, so half-typed words are normal here and
    // cost no query.
    if (!grouping) {
        // A typed text that names no grouping leaves the pie empty.
        Chart1->setModel({});
        return;
    }
    const PleaseWait wait;
    guarded([&] {
        const stats::CustomerPieResult r = stats::CustomerPie(MainDb(), *grouping);
        Chart1->setModel(r.chart);
        Label1->setText(r.label);
    });
}
