/*
 * Builds the stock list: headings in the title band, one framed line per row of 库存, and a summary
 * with two named texts. The column widths stand twice, in Columns and in the title row, and have
 * to be changed together to keep the headings over their columns.
 */
#include "reports/TForm_stock_report.h"

using namespace Qt::Literals::StringLiterals;
using report::Cell;
using report::HAlign;

namespace {

// 190 mm between the margins of an A4 page.
const QList<Cell> Columns { { 30, u"[商品编号]"_s }, { 62, u"[商品名称]"_s }, { 28, u"[所属类别]"_s },
    { 20, u"[库存]"_s, HAlign::Right }, { 20, u"[订货量]"_s, HAlign::Right },
    bandlayout::MoneyCell(30, u"进货单价"_s) };

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"当前库存列表"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();

    report::BandRef title = b.title(22);
    bandlayout::Title(title, {}, 0, width, u"当前库存列表"_s);
    bandlayout::TitleRow(title, 14, 8,
        { { 30, u"货品编号"_s }, { 62, u"货品名称"_s }, { 28, u"所属类别"_s }, { 20, u"库存"_s }, { 20, u"定货量"_s },
            { 30, u"进货单价"_s } });

    b.masterData(bandlayout::Rows, 6).row(0, 6, Columns, report::FrameLeft | report::FrameRight | report::FrameTop);

    report::BandRef summary = b.summary(12);
    // Closes the frame of the last row, since the rows draw only their left, right and top edges.
    summary.hline(0, 0, width);
    // These two start as bare captions; the text set later has to bring its caption along.
    summary.text(u"QRLabel9"_s, { 0, 3, 120, 7 }, u"库存总价值:"_s).wrap(false);
    summary.text(u"QRLabel8"_s, { 120, 3, width - 120, 7 }, u"日期:"_s).align(HAlign::Right).wrap(false);
    return b.build();
}

} // namespace

TForm_stock_report::TForm_stock_report(QObject* owner)
    : BandReportForm(Layout(), { u"库存"_s }, owner)
{
}

QString TForm_stock_report::DateLine(const QDate& date)
{
    // Each arg fills the lowest marker still open, so the order must stay year, month, day.
    return u"当前日期：%1年%2月%3日"_s.arg(date.year()).arg(date.month()).arg(date.day());
}
