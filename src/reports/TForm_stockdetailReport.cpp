/*
 * Lays out each stock row as a block of captioned fields bound to 库存. The layout is fixed at
 * construction, and the rows come later, through an ordinary query or through OpenItem for a
 * single item. The block is split over two bands because two of its texts can grow, and each of
 * them needs to have nothing below it in its own band.
 */
#include "reports/TForm_stockdetailReport.h"

#include "reports/ReportRows.h"

using namespace Qt::Literals::StringLiterals;
using bandlayout::Pair;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"库存商品明细"_s);
    b.page(u"A4"_s, false, { 10, 10, 10, 10 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();

    report::BandRef title = b.title(12);
    bandlayout::Title(title, {}, 0, width, u"库存商品明细"_s);

    // A gap above each block; 说明 closes the block's first band, 备注 its second, both growing.
    constexpr double Top = 4;
    constexpr double H = 6;
    // The gap and four rows: 4 + 4 * 6 = 28 mm. A further row needs a larger factor here as well
    // as its own offset.
    report::BandRef block = b.masterData(bandlayout::Rows, Top + 4 * H);
    bandlayout::PairRow(
        block, Top, H, { { u"商品编号"_s, u"[商品编号]"_s, 45 }, { u"名称"_s, u"[商品名称]"_s, 0 } }, width);
    bandlayout::PairRow(block, Top + H, H,
        { { u"所属类别"_s, u"[所属类别]"_s, 30.5 }, { u"库存"_s, u"[库存]"_s, 30.5 },
            { u"定货量"_s, u"[订货量]"_s, 30.5 },
            { u"进货单价"_s, u"[进货单价]"_s, 0, 17, QString::fromLatin1(bandlayout::MoneyFormat) } },
        width);
    bandlayout::PairRow(block, Top + 2 * H, H,
        { { u"规格"_s, u"[规格]"_s, 30.5 }, { u"单位"_s, u"[单位]"_s, 30.5 }, { u"警戒库存"_s, u"[警戒库存]"_s, 30.5 },
            { u"供货商"_s, u"[供应商]"_s, 0 } },
        width);
    bandlayout::GrowingRow(block, Top + 3 * H, H, u"说明"_s, u"[商品说明]"_s, width);
    block.keepTogether();

    report::BandRef remark = b.footer(H);
    bandlayout::GrowingRow(remark, 0, H, u"备注"_s, u"[备注]"_s, width);
    return b.build();
}

} // namespace

TForm_stockdetailReport::TForm_stockdetailReport(QObject* owner)
    : BandReportForm(Layout(), { u"库存"_s }, owner)
{
}

void TForm_stockdetailReport::OpenItem(Db& db, qint64 serial)
{
    // Supplies the rows itself, so the caller does not need Open as well.
    SetRows(db, reports::StockItemRows(db, serial));
}
