/*
 * Builds the bank ledger table as a report template at construction and passes it to
 * BandReportForm with the name 银行帐. The title band carries the date and the column heads, the data
 * band prints one row per record, and the summary counts them.
 */
#include "sales/TForm_report_bank.h"

#include "common/Clock.h"
#include "data/DateText.h"

using namespace Qt::Literals::StringLiterals;
using report::Cell;
using report::HAlign;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"银行帐明细表"_s);
    b.page(u"A4"_s, false, {10, 10, 10, 10}).defaultFont({u"宋体"_s, 9});
    const double width = b.bodyWidth();

    report::BandRef title = b.title(28);
    bandlayout::Title(title, {}, 0, width, u"银行帐明细表"_s);
    // The date is fixed when the layout is built, not when a page is printed.
    title.text(u"QRLabel9"_s, {0, 12, width, 6}, u"当前日期:"_s + DateText(Today())).align(HAlign::Right).wrap(false);
    // The first seven columns add up to 136 and 备注 takes the rest; the data row must keep the same
    // widths.
    bandlayout::TitleRow(title, 20, 8,
                         {{10, u"序号"_s}, {20, u"业务日期"_s}, {22, u"帐户"_s}, {30, u"往来对象"_s}, {10, u"类型"_s},
                          {22, u"金额"_s}, {22, u"当前结余"_s}, {width - 136, u"备注"_s}});
    b.masterData(bandlayout::Rows, 6)
        .row(0, 6,
             {{10, u"[LINE#]"_s, HAlign::Right}, {20, u"[业务日期]"_s}, {22, u"[帐户]"_s}, {30, u"[往来对象]"_s},
              {10, u"[类型]"_s}, bandlayout::MoneyCell(22, u"金额"_s), bandlayout::MoneyCell(22, u"当前结余"_s),
              {width - 136, u"[备注]"_s}},
             report::FrameLeft | report::FrameRight | report::FrameTop);

    report::BandRef summary = b.summary(12);
    summary.hline(0, 0, width);
    summary.text(u"QRLabel8"_s, {0, 3, 80, 7}, u"总条目:[COUNT()]"_s).wrap(false);
    b.pageFooter(6).text({0, 0, width, 6}, u"页码:[PAGE#]"_s).align(HAlign::Center);
    return b.build();
}

} // namespace

TForm_report_bank::TForm_report_bank(QObject* owner) : BandReportForm(Layout(), {u"银行帐"_s}, owner) {}
