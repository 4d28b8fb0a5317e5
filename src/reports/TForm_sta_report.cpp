/*
 * Lays out a report without data rows: two framed boxes and a heading, all in one title band. The
 * figures are named, empty texts that the opener fills through SetLabel, so the names here and in
 * the opener must agree.
 */
#include "reports/TForm_sta_report.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A framed box with its caption and three lines of two figures each.
void FigureBox(report::BandRef& band, double y, double width, const QString& caption, const QStringList& labels)
{
    // Three lines of 7 mm starting at y + 10 end at y + 31; a fourth would leave the frame.
    constexpr double Height = 32;
    band.rect({ 0, y, width, Height });
    band.text({ 4, y + 2, 60, 7 }, caption).bold().wrap(false);
    const double column = (width - 8) / 2;
    // Fills line by line: label 3 goes to the right column (3 % 2 = 1) of the second line (3 / 2 =
    // 1), at y + 17.
    for (qsizetype i = 0; i < labels.size(); ++i)
        band.text(labels[i], { 4 + (i % 2) * column, y + 10 + (i / 2) * 7, column, 7 }, QString()).wrap(false);
}

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"当前业务情况"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 }).defaultFont({ u"宋体"_s, 11 });
    const double width = b.bodyWidth();

    report::BandRef title = b.title(88);
    FigureBox(
        title, 0, width, u"当天情况："_s, { u"yye_d"_s, u"djjy_d"_s, u"ml_d"_s, u"sdhk_d"_s, u"fh_d"_s, u"ys_d"_s });
    FigureBox(title, 38, width, u"当月情况："_s,
        { u"yye_m"_s, u"ml_m"_s, u"djjy_m"_s, u"sdhk_m"_s, u"fh_m"_s, u"QR_hjyz"_s });
    bandlayout::Title(title, u"QRLabel1"_s, 76, width, u"当前业务情况"_s);
    return b.build();
}

} // namespace

TForm_sta_report::TForm_sta_report(QObject* owner)
    : BandReportForm(Layout(), {}, owner)
{
}
