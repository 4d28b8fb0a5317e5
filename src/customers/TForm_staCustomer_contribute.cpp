#include "customers/TForm_staCustomer_contribute.h"

#include "common/Guard.h"
#include "customers/CustomerCharts.h"
#include "customers/CustomerChartsUi.h"
#include "data/Db.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPieSeries>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_staCustomer_contribute::TForm_staCustomer_contribute(QWidget* parent)
    : QWidget(parent), m_view(NewPieChartView(this)), m_choice(new QComboBox(this)),
      m_profit(new QRadioButton(u"毛利"_s, this)), m_turnover(new QRadioButton(u"营业额"_s, this))
{
    setObjectName(u"TForm_staCustomer_contribute"_s);
    setWindowTitle(u"客户贡献统计"_s);
    m_choice->setObjectName(u"ComboBox1"_s);
    m_choice->addItems(customers::ContributionChoices());
    m_profit->setObjectName(u"RadioButton1"_s);
    m_turnover->setObjectName(u"RadioButton2"_s);
    m_profit->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(m_profit);
    group->addButton(m_turnover);

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_choice);
    controls->addWidget(m_profit);
    controls->addWidget(m_turnover);
    controls->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(controls);

    connect(m_choice, &QComboBox::currentIndexChanged, this, &TForm_staCustomer_contribute::Rebuild);
    connect(m_profit, &QRadioButton::clicked, this, &TForm_staCustomer_contribute::Rebuild);
    connect(m_turnover, &QRadioButton::clicked, this, &TForm_staCustomer_contribute::Rebuild);
    FormShow();
}

QChart* TForm_staCustomer_contribute::chart() const { return m_view->chart(); }

void TForm_staCustomer_contribute::FormShow() { Rebuild(); }

void TForm_staCustomer_contribute::Rebuild()
{
    auto* series = qobject_cast<QPieSeries*>(chart()->series().value(0));
    series->clear();
    customers::ContributionBy by{};
    if (!customers::ContributionChoiceOf(m_choice->currentText(), &by))
        return;
    const auto measure = m_profit->isChecked() ? customers::ContributionMeasure::Profit
                                               : customers::ContributionMeasure::Turnover;
    guarded([&] {
        const customers::ContributionChart figures = customers::ReadContribution(MainDb(), by, measure);
        chart()->setTitle(figures.title);
        for (const customers::ChartSlice& s : figures.slices)
            AddPieSlice(series, s.label, s.value.toDouble(), s.colour);
    });
}
