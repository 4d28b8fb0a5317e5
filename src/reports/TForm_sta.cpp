#include "reports/TForm_sta.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatCharts.h"
#include "reports/TForm_sta_report.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* Figure(QWidget* owner, const QString& name)
{
    auto* label = new QLabel(owner);
    label->setObjectName(name);
    label->setMinimumWidth(180);
    return label;
}

} // namespace

TForm_sta::TForm_sta(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"TForm_sta"_s);
    setWindowTitle(u"统计分析"_s);
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel(this);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    layout->addWidget(Panel2);

    auto* day = new QGroupBox(u"当天经营情况："_s, this);
    auto* dayGrid = new QGridLayout(day);
    R_yye = Figure(day, u"R_yye"_s);
    R_ml = Figure(day, u"R_ml"_s);
    R_djyw = Figure(day, u"R_djyw"_s);
    R_wcwx = Figure(day, u"R_wcwx"_s);
    R_zjxs = Figure(day, u"R_zjxs"_s);
    DQ_ysk = Figure(day, u"DQ_ysk"_s);
    const QList<QLabel*> dayLabels{R_yye, R_ml, R_djyw, R_wcwx, R_zjxs, DQ_ysk};
    for (qsizetype i = 0; i < dayLabels.size(); ++i)
        dayGrid->addWidget(dayLabels[i], int(i / 2), int(i % 2));
    layout->addWidget(day);

    auto* month = new QGroupBox(u"当月经营情况："_s, this);
    auto* monthGrid = new QGridLayout(month);
    Y_yye = Figure(month, u"Y_yye"_s);
    Y_ml = Figure(month, u"Y_ml"_s);
    Y_djyw = Figure(month, u"Y_djyw"_s);
    Y_wcwx = Figure(month, u"Y_wcwx"_s);
    Y_zjxs = Figure(month, u"Y_zjxs"_s);
    Y_yzhj = Figure(month, u"Y_yzhj"_s);
    const QList<QLabel*> monthLabels{Y_yye, Y_ml, Y_djyw, Y_wcwx, Y_zjxs, Y_yzhj};
    for (qsizetype i = 0; i < monthLabels.size(); ++i)
        monthGrid->addWidget(monthLabels[i], int(i / 2), int(i % 2));
    layout->addWidget(month);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn2 = new QPushButton(u"打印[&P]"_s, this);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn1 = new QPushButton(u"关闭[&C]"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { suitempBitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FormShow();
}

void TForm_sta::FormShow()
{
    const QDate today = Today();
    Panel2->setText(stats::DateLine(today));
    guarded([&] {
        const stats::CurrentFigures f = stats::ReadCurrentFigures(MainDb(), today);
        R_yye->setText(stats::MoneyLabel(u"营业额："_s, f.dayTurnover));
        R_ml->setText(stats::MoneyLabel(u"毛利："_s, f.dayProfit));
        R_djyw->setText(stats::CountLabel(u"登记交易："_s, f.dayRegistered));
        R_wcwx->setText(stats::CountLabel(u"收到货款："_s, f.dayPaid));
        R_zjxs->setText(stats::CountLabel(u"发货："_s, f.dayShipped));
        Y_yye->setText(stats::MoneyLabel(u"营业额："_s, f.monthTurnover));
        Y_ml->setText(stats::MoneyLabel(u"毛利："_s, f.monthProfit));
        Y_djyw->setText(stats::CountLabel(u"登记交易："_s, f.monthRegistered));
        Y_wcwx->setText(stats::CountLabel(u"收到货款："_s, f.monthPaid));
        Y_zjxs->setText(stats::CountLabel(u"发货："_s, f.monthShipped));
        Y_yzhj->setText(stats::MoneyLabel(u"邮资合计："_s, f.monthPostage));
        DQ_ysk->setText(stats::MoneyLabel(u"当前应收款："_s, f.receivables));
    });
}

void TForm_sta::suitempBitBtn2Click()
{
    guarded([&] {
        TForm_sta_report report(this);
        const QList<std::pair<QLabel*, QString>> copies{
            {R_yye, u"yye_d"_s}, {R_ml, u"ml_d"_s},   {R_djyw, u"djjy_d"_s}, {R_wcwx, u"sdhk_d"_s}, {R_zjxs, u"fh_d"_s},
            {Y_yye, u"yye_m"_s}, {Y_ml, u"ml_m"_s},   {Y_djyw, u"djjy_m"_s}, {Y_wcwx, u"sdhk_m"_s}, {Y_zjxs, u"fh_m"_s},
            {DQ_ysk, u"ys_d"_s}, {Y_yzhj, u"QR_hjyz"_s}, {Panel2, u"QRLabel1"_s}};
        for (const auto& [label, name] : copies)
            report.SetLabel(name, label->text());
        report.Preview();
    });
}
