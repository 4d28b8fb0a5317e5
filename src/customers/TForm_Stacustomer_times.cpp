/*
 * Draws the repeat purchases as a pie of seven slices, one per bucket. The constructor sets the
 * chart up and then calls FormShow, which refills the chart's first series in place, so that
 * series has to exist before the first call.
 */
#include "customers/TForm_Stacustomer_times.h"
#include "ui_TForm_Stacustomer_times.h"

#include "common/ChartPalette.h"
#include "common/Guard.h"
#include "customers/CustomerCharts.h"
#include "customers/CustomerChartsUi.h"
#include "data/Db.h"

#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>

using namespace Qt::Literals::StringLiterals;

TForm_Stacustomer_times::TForm_Stacustomer_times(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm_Stacustomer_times>())
{
    ui->setupUi(this);
    SetUpPieChart(ui->Chart1);
    FormShow();
}

TForm_Stacustomer_times::~TForm_Stacustomer_times() = default;

QChart* TForm_Stacustomer_times::chart() const { return ui->Chart1->chart(); }

void TForm_Stacustomer_times::FormShow()
{
    auto* series = qobject_cast<QPieSeries*>(chart()->series().value(0));
    // Emptied before the read, so a read that fails leaves no old slices standing as if they were
    // current.
    series->clear();
    guarded([&] {
        const std::array<qint64, 7> buckets = customers::ReadRepeatBuckets(MainDb());
        for (int i = 0; i < 7; ++i) {
            AddPieSlice(series, customers::RepeatBucketLabels[i], double(buckets[std::size_t(i)]), ChartPalette(i));
        }
        // The marks show the label and the share, known once every slice is in.
        for (int i = 0; i < 7; ++i) {
            // The share is a fraction of the sum of all slices: 3 customers out of 12 give 0.25,
            // shown as "25.0%".
            QPieSlice* slice = series->slices().at(i);
            slice->setLabel(u"%1 %2%"_s.arg(customers::RepeatBucketLabels[i])
                                .arg(slice->percentage() * 100, 0, 'f', 1));
        }
        chart()->setTitle(u"客户重复购买统计"_s);
    });
}
