/*
 * Builds the printed sheet for one trade: a block of label and value rows, then the goods lines,
 * then the print date. The layout is made once, in the constructor, and holds only field names in
 * brackets. OpenTrade supplies the trade row, and RowsOpened derives the goods lines from that row
 * and binds them to their own band.
 */
#include "reports/TForm_report_tradedetail.h"

#include "common/Clock.h"
#include "data/DateText.h"
#include "reports/ReportRows.h"

using namespace Qt::Literals::StringLiterals;
using bandlayout::Pair;

namespace {

// Heights add up from Top in steps of H, so adding or moving a row means renumbering those below
// it and changing the block height. The print date is put in as plain text here, so it is the day
// the form was constructed, even if the trade is opened later.
report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"交易明细"_s);
    b.page(u"A4"_s, false, { 10, 5, 10, 5 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();
    const QString money = QString::fromLatin1(bandlayout::MoneyFormat);

    // The title is part of the trade's block: a selection without a trade prints nothing.
    constexpr double H = 6;
    constexpr double Top = 13;
    // 13 row heights below the title area: 13 + 13 * 6 = 91.
    report::BandRef block = b.masterData(bandlayout::Rows, Top + 13 * H);
    bandlayout::Title(block, {}, 1, width, u"交易明细"_s);
    bandlayout::PairRow(block, Top, H,
        { { u"交易编号"_s, u"[交易编号]"_s, 30.5 }, { u"交易状态"_s, u"[交易状态]"_s, 30.5 },
            { u"所在店铺"_s, u"[所在店铺]"_s, 30.5 }, { u"处理天"_s, u"[处理天]"_s, 0 } },
        width);
    bandlayout::PairRow(block, Top + H, H,
        { { u"成交时间"_s, u"[网上成交时间]"_s, 30.5 }, { u"收款日期"_s, u"[收到货款时间]"_s, 30.5 },
            { u"发货日期"_s, u"[发货时间]"_s, 30.5 }, { u"完成日期"_s, u"[交易完成时间]"_s, 0 } },
        width);
    bandlayout::PairRow(block, Top + 2 * H, H,
        { { u"货款合计"_s, u"[货款合计]"_s, 30.5, 17, money }, { u"应收邮资"_s, u"[应收邮资]"_s, 30.5, 17, money },
            { u"合计应收"_s, u"[最后成交价]"_s, 30.5, 17, money }, { u"实际收款"_s, u"[实际收费]"_s, 0, 17, money } },
        width);
    bandlayout::PairRow(block, Top + 3 * H, H,
        { { u"交易费用"_s, u"[交易费用]"_s, 30.5, 17, money }, { u"实际邮资"_s, u"[实际邮资]"_s, 30.5, 17, money },
            { u"其它费用"_s, u"[其他费用]"_s, 30.5, 17, money }, { u"收款方式"_s, u"[接受汇款方式]"_s, 0 } },
        width);
    bandlayout::PairRow(block, Top + 4 * H, H,
        { { u"发货方式"_s, u"[发货方式]"_s, 30.5 }, { u"收货人"_s, u"[收货人]"_s, 30.5 },
            { u"包裹编号"_s, u"[邮寄包裹编号]"_s, 0 } },
        width);
    // A remark gets two lines.
    bandlayout::PairRow(block, Top + 5 * H, 2 * H, { { u"备注"_s, u"[备注]"_s, 0 } }, width);
    // Starts at step 7 because the remark above fills steps 5 and 6.
    bandlayout::PairRow(block, Top + 7 * H, H, { { u"交易链接"_s, u"[交易链接]"_s, 0 } }, width);
    bandlayout::PairRow(block, Top + 8 * H, H,
        { { u"客户网名"_s, u"[客户编码]"_s, 30.5 }, { u"姓名"_s, u"[客户姓名]"_s, 30.5 },
            { u"城市"_s, u"[城市]"_s, 30.5 }, { u"信誉"_s, u"[信誉等级]"_s, 0 } },
        width);
    bandlayout::PairRow(
        block, Top + 9 * H, H, { { u"Email"_s, u"[电子邮件地址]"_s, 78 }, { u"电话"_s, u"[电话号码]"_s, 0 } }, width);
    bandlayout::PairRow(
        block, Top + 10 * H, H, { { u"QQ/MSN"_s, u"[QQ]"_s, 78 }, { u"邮编"_s, u"[邮编]"_s, 0 } }, width);
    bandlayout::PairRow(block, Top + 11 * H, H, { { u"地址"_s, u"[地址]"_s, 0 } }, width);
    // The last step of the block: it runs from 13 + 12 * 6 = 85 to 91, the block's lower edge, so
    // the column titles stand directly above the goods lines.
    bandlayout::GoodsTitleRow(block, Top + 12 * H, H);
    bandlayout::GoodsLineBand(b, true);
    // The print date closes the trade's block (rather than the report), so that nothing at all is
    // printed without a trade.
    b.footer(10).text({ 0, 2, width, 7 }, u"打印日期："_s + DateText(Today())).align(report::HAlign::Right).wrap(false);
    return b.build();
}

} // namespace

TForm_report_tradedetail::TForm_report_tradedetail(QObject* owner)
    : BandReportForm(Layout(), { u"交易"_s, u"客户"_s }, owner)
{
}

void TForm_report_tradedetail::OpenTrade(Db& db, const QString& tradeNo)
{
    // A trade number that is not found leaves no row, which callers can test with RowCount()
    // before the preview.
    SetRows(db, reports::TradeDetailRows(db, tradeNo));
}

// Needs the trade rows to be bound under bandlayout::Rows already, because that source is
// dereferenced to find the goods lines belonging to them.
void TForm_report_tradedetail::RowsOpened(Db& db)
{
    QuickRep1.bind(bandlayout::GoodsLines, reports::GoodsLinesOf(db, *QuickRep1.source(bandlayout::Rows)));
}
