/*
 * Lays out a customer's record as one block of captioned boxes and hands it to BandReportForm. The
 * bracketed names in the layout have to match the columns of the rows given later.
 */
#include "reports/TForm_customerReport.h"

#include "reports/ReportRows.h"

using namespace Qt::Literals::StringLiterals;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"客户资料明细"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();

    report::BandRef title = b.title(12);
    bandlayout::Title(title, {}, 0, width, u"客户资料明细"_s);

    // Four pairs of 17 + 30.5 mm make a row; a wide value takes the room of the pairs it replaces.
    constexpr double Top = 4;
    constexpr double H = 6;
    // The height is 4 mm of space and five rows of 6 mm, 34 mm in all.
    report::BandRef block = b.masterData(bandlayout::Rows, Top + 5 * H);
    bandlayout::PairRow(block, Top, H,
        { { u"网名"_s, u"[网名]"_s, 30.5 }, { u"姓名"_s, u"[姓名]"_s, 30.5 }, { u"城市"_s, u"[城市]"_s, 30.5 },
            { u"登记时间"_s, u"[登记时间]"_s, 0 } },
        width);
    // 125.5 is three values and the two captions between them, 3 x 30.5 + 2 x 17. The 0 stands in
    // the last pair, where 30.5 of the 190 mm are left.
    bandlayout::PairRow(block, Top + H, H, { { u"地址"_s, u"[地址]"_s, 125.5 }, { u"邮编"_s, u"[邮编]"_s, 0 } }, width);
    bandlayout::PairRow(
        block, Top + 2 * H, H, { { u"QQ/MSN"_s, u"[QQ]"_s, 78 }, { u"电话"_s, u"[电话号码]"_s, 0 } }, width);
    bandlayout::PairRow(block, Top + 3 * H, H,
        { { u"Email"_s, u"[电子邮件地址]"_s, 78 }, { u"信誉"_s, u"[信誉等级]"_s, 30.5 },
            { u"联系时间"_s, u"[联系时间]"_s, 0 } },
        width);
    // The remark comes last, so a long text has no row under it in the block to run into.
    bandlayout::GrowingRow(block, Top + 4 * H, H, u"备注"_s, u"[附注]"_s, width);
    block.keepTogether();
    return b.build();
}

} // namespace

TForm_customerReport::TForm_customerReport(QObject* owner)
    : BandReportForm(Layout(), { u"客户"_s }, owner)
{
}

void TForm_customerReport::OpenCustomer(Db& db, qint64 serial)
{
    SetRows(db, reports::CustomerRows(db, serial));
}
