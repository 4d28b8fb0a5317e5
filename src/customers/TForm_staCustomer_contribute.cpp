/*
 * Draws one pie from the grouping in the combo box and the measure given by the radio buttons.
 * Each trigger leads to Rebuild(), which reads both controls and the database anew, so no figures
 * are kept between calls. The constructor must set up the chart first, as Rebuild() refills the
 * series created there.
 */
#include "customers/TForm_staCustomer_contribute.h"
#include "ui_TForm_staCustomer_contribute.h"

#include "common/Guard.h"
#include "customers/CustomerCharts.h"
#include "customers/CustomerChartsUi.h"
#include "data/Db.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QPieSeries>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

TForm_staCustomer_contribute::TForm_staCustomer_contribute(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm_staCustomer_contribute>())
{
    ui->setupUi(this);
    SetUpPieChart(ui->Chart1);
    // Filled before the signals are connected, so the first item becoming current does not start a
    // rebuild; FormShow() below draws the first chart once.
    ui->ComboBox1->addItems(customers::ContributionChoices());

    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TForm_staCustomer_contribute::Rebuild);
    connect(ui->RadioButton1, &QRadioButton::clicked, this, &TForm_staCustomer_contribute::Rebuild);
    connect(ui->RadioButton2, &QRadioButton::clicked, this, &TForm_staCustomer_contribute::Rebuild);
    FormShow();
}

TForm_staCustomer_contribute::~TForm_staCustomer_contribute() = default;

QChart* TForm_staCustomer_contribute::chart() const { return ui->Chart1->chart(); }

void TForm_staCustomer_contribute::FormShow() { Rebuild(); }

void TForm_staCustomer_contribute::Rebuild()
{
    // Relies on SetUpPieChart() having put a pie series first in the chart; the same series is
    // reused each time.
    auto* series = qobject_cast<QPieSeries*>(chart()->series().value(0));
    // Emptied before anything can fail, so an unknown choice or a failed read leaves an empty pie,
    // not slices that belong to another choice.
    series->clear();
    customers::ContributionBy by{};
    if (!customers::ContributionChoiceOf(ui->ComboBox1->currentText(), &by))
        return;
    // Anything but a checked first button means turnover.
    const auto measure = ui->RadioButton1->isChecked() ? customers::ContributionMeasure::Profit
                                               : customers::ContributionMeasure::Turnover;
    guarded([&] {
        const customers::ContributionChart figures = customers::ReadContribution(MainDb(), by, measure);
        chart()->setTitle(figures.title);
        for (const customers::ChartSlice& s : figures.slices)
            AddPieSlice(series, s.label, s.value.toDouble(), s.colour);
    });
}
