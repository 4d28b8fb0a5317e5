/*
 * Lists one customer's trades on A4 with totals of turnover and gross profit at the end. The
 * layout is built once, with bare captions in its three named labels; OpenCustomer then reads the
 * rows, completes the labels and hands the rows to the base class.
 */
#include "reports/TForm_customertradelistReport.h"

#include "common/Clock.h"
#include "data/DateText.h"
#include "reports/ReportRows.h"

using namespace Qt::Literals::StringLiterals;
using report::Cell;
using report::HAlign;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"客户交易列表"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();

    report::BandRef title = b.title(20);
    bandlayout::Title(title, {}, 0, width, u"客户交易列表"_s);
    // QRLabel2, QRLabel3 and QRLabel4 are the names by which OpenCustomer finds these labels, so a
    // label renamed here must be renamed there too.
    title.text(u"QRLabel2"_s, { 0, 12, 95, 7 }, u"客户姓名:"_s).wrap(false);
    title.text(u"QRLabel3"_s, { 95, 12, width - 95, 7 }, u"客户网名:"_s).wrap(false);

    // The ten widths add up to 190 mm, A4 less its margins. The column titles and the data row
    // both take them from here, which keeps the two in line.
    const QList<double> widths { 27, 17, 19, 19, 19, 19, 20, 18, 16, 16 };
    report::BandRef titles = b.columnHeader(8);
    bandlayout::TitleRow(titles, 0, 8,
        { { widths[0], u"交易编号"_s }, { widths[1], u"当前状态"_s }, { widths[2], u"成交日期"_s },
            { widths[3], u"收款日期"_s }, { widths[4], u"发货日期"_s }, { widths[5], u"完成日期"_s },
            { widths[6], u"交易额"_s }, { widths[7], u"毛利"_s }, { widths[8], u"收款"_s }, { widths[9], u"发货"_s } });
    b.masterData(bandlayout::Rows, 6)
        .row(0, 6,
            { { widths[0], u"[交易编号]"_s }, { widths[1], u"[交易状态]"_s }, { widths[2], u"[网上成交时间]"_s },
                { widths[3], u"[收到货款时间]"_s }, { widths[4], u"[发货时间]"_s }, { widths[5], u"[交易完成时间]"_s },
                bandlayout::MoneyCell(widths[6], u"最后成交价"_s), bandlayout::MoneyCell(widths[7], u"毛利"_s),
                { widths[8], u"[收到货款]"_s, HAlign::Center }, { widths[9], u"[已经发货]"_s, HAlign::Center } },
            report::FrameLeft | report::FrameRight | report::FrameBottom);

    report::BandRef summary = b.summary(12);
    // The three texts share one line: 65 mm, then 60 mm, then the 65 mm left from 125 on.
    summary.text({ 0, 3, 65, 7 }, u"合计交易额：[SUM([最后成交价])]"_s).format(u"0.00"_s).wrap(false);
    summary.text({ 65, 3, 60, 7 }, u"合计毛利：[SUM([毛利])]"_s).format(u"0.00"_s).wrap(false);
    summary.text(u"QRLabel4"_s, { 125, 3, width - 125, 7 }, u"打印日期:"_s).align(HAlign::Right).wrap(false);
    return b.build();
}

} // namespace

TForm_customertradelistReport::TForm_customertradelistReport(QObject* owner)
    : BandReportForm(Layout(), { u"交易"_s }, owner)
{
}

void TForm_customertradelistReport::OpenCustomer(Db& db, const QString& customerNetName)
{
    report::DataSource rows = reports::CustomerTradeRows(db, customerNetName);
    // The names come from the first trade, as the rows belong to one customer. The labels are set
    // before SetRows because the rows are moved away there.
    SetLabel(u"QRLabel2"_s, u"客户姓名:"_s + rows.value(0, u"客户姓名"_s).toString());
    SetLabel(u"QRLabel3"_s, u"客户网名:"_s + rows.value(0, u"客户编码"_s).toString());
    SetLabel(u"QRLabel4"_s, u"当前日期:"_s + DateText(Today()));
    SetRows(db, std::move(rows));
}
