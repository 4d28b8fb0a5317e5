/*
 * Reads one set of current figures while the dialog is being built and writes them into its labels
 * as finished texts of caption and value. Printing copies those label texts and does not ask the
 * database again, so the paper repeats what the screen showed. The constructor has to take the
 * label pointers out of the form before it calls FormShow, because FormShow and the print handler
 * both work through them.
 */
#include "reports/TForm_sta.h"
#include "ui_TForm_sta.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "data/Db.h"
#include "reports/StatCharts.h"
#include "reports/TForm_sta_report.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TForm_sta::TForm_sta(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_sta)
{
    ui->setupUi(this);
    Panel2 = ui->Panel2;
    R_yye = ui->R_yye;
    R_ml = ui->R_ml;
    R_djyw = ui->R_djyw;
    R_wcwx = ui->R_wcwx;
    R_zjxs = ui->R_zjxs;
    DQ_ysk = ui->DQ_ysk;
    Y_yye = ui->Y_yye;
    Y_ml = ui->Y_ml;
    Y_djyw = ui->Y_djyw;
    Y_wcwx = ui->Y_wcwx;
    Y_zjxs = ui->Y_zjxs;
    Y_yzhj = ui->Y_yzhj;
    BitBtn2 = ui->BitBtn2;
    BitBtn1 = ui->BitBtn1;
    connect(BitBtn2, &QPushButton::clicked, this, [this] { suitempBitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FormShow();
}

TForm_sta::~TForm_sta() { delete ui; }

void TForm_sta::FormShow()
{
    // Taken once, so that the date line and the figures belong to the same day even if midnight
    // passes during the read.
    const QDate today = Today();
    Panel2->setText(stats::DateLine(today));
    guarded([&] {
        // All figures are read before the first label is written; a read that throws leaves the
        // labels as the form made them.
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
        // Pairs each label on screen with the name of its text in the report's layout, which must
        // match exactly. DQ_ysk goes into the day's box as ys_d, and Panel2's date line replaces
        // the report's title.
        const QList<std::pair<QLabel*, QString>> copies{
            {R_yye, u"yye_d"_s}, {R_ml, u"ml_d"_s},   {R_djyw, u"djjy_d"_s}, {R_wcwx, u"sdhk_d"_s}, {R_zjxs, u"fh_d"_s},
            {Y_yye, u"yye_m"_s}, {Y_ml, u"ml_m"_s},   {Y_djyw, u"djjy_m"_s}, {Y_wcwx, u"sdhk_m"_s}, {Y_zjxs, u"fh_m"_s},
            {DQ_ysk, u"ys_d"_s}, {Y_yzhj, u"QR_hjyz"_s}, {Panel2, u"QRLabel1"_s}};
        for (const auto& [label, name] : copies)
            report.SetLabel(name, label->text());
        // The figures in the layout are empty until SetLabel fills them, so the preview has to
        // come last.
        report.Preview();
    });
}
