/*
 * Prints trades with their goods lines as master and detail. The layout gives each trade a block
 * of fields, a band for its goods and a gap, and ends with sums over the trades. When a selection
 * is opened, the trades are bound first and RowsOpened then derives the goods lines from those
 * bound rows, so both levels cover the same trades.
 */
#include "reports/TForm_tradeList.h"

#include "common/Clock.h"
#include "data/DateText.h"
#include "reports/ReportRows.h"

using namespace Qt::Literals::StringLiterals;
using bandlayout::Pair;

namespace {

report::ReportTemplate Layout()
{
    report::ReportBuilder b(u"交易情况列表"_s);
    b.page(u"A4"_s, false, { 10, 5, 10, 5 }).defaultFont({ u"宋体"_s, 9 });
    const double width = b.bodyWidth();
    const QString money = QString::fromLatin1(bandlayout::MoneyFormat);

    report::BandRef title = b.title(14);
    bandlayout::Title(title, {}, 1, width, u"交易情况列表"_s);

    constexpr double H = 6;
    // Six rows: five of captioned fields and the goods titles at 5 * H.
    report::BandRef block = b.masterData(bandlayout::Rows, 6 * H);
    // A caption of 17 mm and a value of 30.5 mm make 47.5 mm, and four such pairs fill the 190 mm
    // body, which keeps the columns of the rows in line.
    bandlayout::PairRow(block, 0, H,
        { { u"交易编号"_s, u"[交易编号]"_s, 30.5 }, { u"交易状态"_s, u"[交易状态]"_s, 30.5 },
            { u"客户网名"_s, u"[客户编码]"_s, 30.5 }, { u"姓名"_s, u"[客户姓名]"_s, 0 } },
        width);
    bandlayout::PairRow(block, H, H,
        { { u"成交时间"_s, u"[网上成交时间]"_s, 30.5 }, { u"收款日期"_s, u"[收到货款时间]"_s, 30.5 },
            { u"发货日期"_s, u"[发货时间]"_s, 30.5 }, { u"完成日期"_s, u"[交易完成时间]"_s, 0 } },
        width);
    bandlayout::PairRow(block, 2 * H, H,
        { { u"货款合计"_s, u"[货款合计]"_s, 30.5, 17, money }, { u"应收邮资"_s, u"[应收邮资]"_s, 30.5, 17, money },
            { u"合计应收"_s, u"[最后成交价]"_s, 30.5, 17, money }, { u"实际收款"_s, u"[实际收费]"_s, 0, 17, money } },
        width);
    bandlayout::PairRow(block, 3 * H, H,
        { { u"交易费用"_s, u"[交易费用]"_s, 30.5, 17, money }, { u"实际邮资"_s, u"[实际邮资]"_s, 30.5, 17, money },
            { u"其它费用"_s, u"[其他费用]"_s, 30.5, 17, money }, { u"收款方式"_s, u"[接受汇款方式]"_s, 0 } },
        width);
    // 78 = 30.5 + 17 + 30.5: the parcel number takes the room of two pairs, so the shop lines up
    // with the fourth column above.
    bandlayout::PairRow(block, 4 * H, H,
        { { u"发货方式"_s, u"[发货方式]"_s, 30.5 }, { u"寄件编号"_s, u"[邮寄包裹编号]"_s, 78 },
            { u"所在店铺"_s, u"[所在店铺]"_s, 0 } },
        width);
    // The goods titles belong to the block: a trade without goods lines shows them all the same.
    bandlayout::GoodsTitleRow(block, 5 * H, H);
    block.keepTogether();
    bandlayout::GoodsLineBand(b, false);
    // Holds no objects; it is the space between one trade and the next.
    b.footer(4);

    report::BandRef summary = b.summary(12);
    summary.text({ 0, 3, 65, 7 }, u"货款合计:[SUM([货款合计])]"_s).format(money).wrap(false);
    summary.text({ 65, 3, 65, 7 }, u"应收合计:[SUM([最后成交价])]"_s).format(money).wrap(false);
    // The print date becomes part of the layout when the report object is made.
    summary.text({ 130, 3, width - 130, 7 }, u"打印日期："_s + DateText(Today()))
        .align(report::HAlign::Right)
        .wrap(false);

    b.pageFooter(6).text({ 0, 0, width, 6 }, u"当前页码：[PAGE#]"_s).align(report::HAlign::Center);
    return b.build();
}

} // namespace

TForm_tradeList::TForm_tradeList(QObject* owner)
    : BandReportForm(Layout(), { u"交易"_s }, owner)
{
}

void TForm_tradeList::RowsOpened(Db& db)
{
    // Needs the trade rows to be bound already, because their source is dereferenced here.
    QuickRep1.bind(bandlayout::GoodsLines, reports::GoodsLinesOf(db, *QuickRep1.source(bandlayout::Rows)));
}
