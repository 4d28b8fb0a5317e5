/*
 * Builds the cash-book table as a report template when the object is constructed, and hands it to
 * BandReportForm together with the name 日常收支. Names in square brackets stand for fields of the
 * listed row or for running values.
 */
#include "sales/TForm_report_IncomeAndExpenses.h"

#include "common/Clock.h"
#include "data/DateText.h"

using namespace Qt::Literals::StringLiterals;
using report::Cell;
using report::HAlign;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"日常收支报表"_s);
    b.page(u"A4"_s, false, {10, 10, 10, 10}).defaultFont({u"宋体"_s, 9});
    const double width = b.bodyWidth();

    report::BandRef title = b.title(22);
    bandlayout::Title(title, {}, 0, width, u"日常收支报表"_s);
    // The fixed columns take 12 + 24 + 14 + 40 + 25 = 115, so 摘要 gets width - 115. The data row
    // below repeats these widths; change both together or heads and cells stop lining up.
    bandlayout::TitleRow(title, 14, 8,
                         {{12, u"序号"_s}, {24, u"日期"_s}, {14, u"收/支"_s}, {40, u"项目"_s}, {25, u"金额"_s},
                          {width - 115, u"摘要"_s}});
    b.masterData(bandlayout::Rows, 6)
        .row(0, 6,
             {{12, u"[LINE#]"_s, HAlign::Right}, {24, u"[日期]"_s}, {14, u"[收支类型]"_s}, {40, u"[项目]"_s},
              bandlayout::MoneyCell(25, u"金额"_s), {width - 115, u"[摘要]"_s}},
             report::FrameLeft | report::FrameRight | report::FrameTop);

    report::BandRef summary = b.summary(12);
    // Data rows have no bottom frame, so this line closes the table.
    summary.hline(0, 0, width);
    summary.text(u"QRLabel8"_s, {0, 3, 80, 7}, u"总条目:[COUNT()]"_s).wrap(false);
    summary.text(u"QRLabel9"_s, {100, 3, width - 100, 7}, u"打印日期:"_s + DateText(Today()))
        .align(HAlign::Right)
        .wrap(false);
    b.pageFooter(6).text({0, 0, width, 6}, u"页码:[PAGE#]"_s).align(HAlign::Center);
    return b.build();
}

} // namespace

TForm_report_IncomeAndExpenses::TForm_report_IncomeAndExpenses(QObject* owner)
    : BandReportForm(Layout(), {u"日常收支"_s}, owner)
{
}
