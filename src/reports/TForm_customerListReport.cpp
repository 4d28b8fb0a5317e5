/*
 * Lays out a customer list on A4, one framed line per record, and hands the layout to
 * BandReportForm, which gets the rows later.
 */
#include "reports/TForm_customerListReport.h"

using namespace Qt::Literals::StringLiterals;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u" 客户资料列表"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();

    report::BandRef title = b.title(12);
    bandlayout::Title(title, {}, 0, width, u" 客户资料列表"_s);
    report::BandRef titles = b.columnHeader(8);
    // The columns add up to 25 + 35 + 35 + 25 + 70 = 190 mm, the 210 mm of A4 less two margins of
    // 10. The data row repeats these widths, so both must change together.
    bandlayout::TitleRow(titles, 0, 8,
        { { 25, u"姓名"_s }, { 35, u"网名"_s }, { 35, u"电话"_s }, { 25, u"城市/省份"_s }, { 70, u"地址"_s } });
    b.masterData(bandlayout::Rows, 6)
        .row(0, 6,
            { { 25, u"[姓名]"_s }, { 35, u"[网名]"_s }, { 35, u"[电话号码]"_s }, { 25, u"[城市]"_s },
                { 70, u"[地址]"_s } },
            report::FrameLeft | report::FrameRight | report::FrameBottom);
    return b.build();
}

} // namespace

TForm_customerListReport::TForm_customerListReport(QObject* owner)
    : BandReportForm(Layout(), { u"客户"_s }, owner)
{
}
