/*
 * Builds the printed layout of the count sheet and passes it to BandReportForm when the form is
 * constructed. Bracketed names such as [商品编号] stand for columns of the query that is opened later,
 * and the object names let a caller replace a text, as with QRLabel_Date.
 */
#include "stock/TForm_PDreport.h"

using namespace Qt::Literals::StringLiterals;
using report::Cell;
using report::HAlign;

namespace {

// 190 mm between the margins of an A4 page; the last column stays empty for the count.
const double Widths[] = {14, 34, 70, 32, 20, 20};

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"库存盘点表"_s);
    b.page(u"A4"_s, false, {10, 10, 10, 10}).defaultFont({u"宋体"_s, 9});
    // The margins leave 210 - 10 - 10 = 190 mm, and Widths adds up to the same 14 + 34 + 70 + 32 +
    // 20 + 20, so the rows end where the ruled lines end.
    const double width = b.bodyWidth();

    report::BandRef header = b.pageHeader(22);
    header.text(u"QRLabel1"_s, {0, 0, width, 10}, u"库存盘点表"_s).font(u"黑体"_s, 16, true).align(HAlign::Center);
    header.hline(0, 12, width);
    const QStringList titles{u"序号"_s, u"编号"_s, u"名称"_s, u"规格"_s, u"当前库存"_s, u"实际数量"_s};
    QList<Cell> titleCells;
    for (qsizetype i = 0; i < titles.size(); ++i)
        titleCells.append({Widths[i], titles[i]});
    header.row(13, 7, titleCells);
    // The cells are given no font, so the column titles are found again by their text. The heading
    // is not in titles and keeps its own font.
    for (report::ReportObject& o : header.band().objects)
        if (titles.contains(o.text))
            o.font.bold = true;
    header.hline(0, 21, width);

    report::BandRef rows = b.masterData(bandlayout::Rows, 7);
    rows.row(0, 6, {{Widths[0], u"[LINE#]"_s}, {Widths[1], u"[商品编号]"_s}, {Widths[2], u"[商品名称]"_s},
                    {Widths[3], u"[规格]"_s}, {Widths[4], u"[库存]"_s, HAlign::Right}, {Widths[5], QString()}});
    rows.hline(0, 6.5, width);

    report::BandRef summary = b.summary(12);
    summary.text(u"QRLabel_Count"_s, {0, 3, 50, 7}, u"总条目：[COUNT()]"_s).wrap(false);
    summary.text(u"QRLabel_Date"_s, {50, 3, 70, 7}, u"打印日期："_s).wrap(false);
    summary.text(u"QRLabel_Sign"_s, {120, 3, width - 120, 7}, u"经办人签字："_s).wrap(false);

    b.pageFooter(6).text(u"QRLabel_Page"_s, {0, 0, width, 6}, u"页码：[PAGE#]"_s).align(HAlign::Center);
    return b.build();
}

} // namespace

TForm_PDreport::TForm_PDreport(QObject* owner) : BandReportForm(Layout(), {u"库存"_s}, owner) {}
