/*
 * Takes a report from its fixed template to the preview and supplies the cell-laying pieces such
 * templates are built from. The form loads its layout on construction; opening it reads the rows,
 * binds them to the report under the name Rows and then calls a hook in which a derived form can
 * add further sources. Previewing or preparing comes after that, since both work on whatever is
 * bound by then. The bandlayout functions keep no state: they add cells to the band they are
 * given, placed by running sums of widths.
 */
#include "reports/BandReportUi.h"

#include "reports/ReportRows.h"
#include "reports/TForm_Preview.h"

#include <QWidget>

using namespace Qt::Literals::StringLiterals;

BandReportForm::BandReportForm(const report::ReportTemplate& layout, QStringList tables, QObject* owner)
    : QObject(owner)
    , m_tables(std::move(tables))
{
    QuickRep1.setTemplate(layout);
}

BandReportForm::~BandReportForm() = default;

void BandReportForm::Open(Db& db, const QString& sql, const QVariantList& values)
{
    SetRows(db, reports::ReadRows(db, sql, values, m_tables));
}

void BandReportForm::SetRows(Db& db, report::DataSource rows)
{
    // The rows are moved into the report before the hook runs, so an override of RowsOpened finds
    // them through QuickRep1.source; the parameter is empty-handed from here on.
    QuickRep1.bind(bandlayout::Rows, std::move(rows));
    RowsOpened(db);
}

void BandReportForm::RowsOpened(Db&)
{
}

qsizetype BandReportForm::RowCount() const
{
    // No source is bound until SetRows has run, so a form that was not opened counts 0, the same
    // as one whose statement gave no row.
    const report::DataSource* rows = QuickRep1.source(bandlayout::Rows);
    return rows ? rows->rowCount() : 0;
}

bool BandReportForm::SetLabel(const QString& name, const QString& text)
{
    return QuickRep1.setText(name, text);
}

void BandReportForm::Prepare()
{
    QuickRep1.prepare();
}

void BandReportForm::Preview()
{
    // An owner that is not a widget, or no owner, makes the cast null, and the preview then gets
    // no parent window.
    ShowPreview(QuickRep1, qobject_cast<QWidget*>(parent()));
}

namespace bandlayout {

namespace {

const QColor CaptionShade(0xEE, 0xEE, 0xEE);
// The goods columns of the trade reports: 190 mm, the width between the margins.
const QList<double> GoodsWidths { 28, 56, 26, 14, 18, 14, 14, 20 };

} // namespace

report::ObjectRef Title(report::BandRef& band, const QString& name, double y, double width, const QString& text)
{
    report::ObjectRef title = band.text(name, { 0, y, width, 10 }, text);
    title.font(u"黑体"_s, 16, true).align(report::HAlign::Center);
    return title;
}

void PairRow(report::BandRef& band, double y, double height, const QList<Pair>& pairs, double width)
{
    double x = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        band.text({ x, y, p.captionWidth, height }, p.caption).frame().fill(CaptionShade).wrap(false);
        x += p.captionWidth;
        // The last value takes what is left and its own valueWidth is ignored. With width 190,
        // captions of 17 and a first value of 60, the second value starts at 94 and becomes 96
        // wide.
        const double valueWidth = i + 1 == pairs.size() ? width - x : p.valueWidth;
        band.text({ x, y, valueWidth, height }, p.text).frame().format(p.format);
        x += valueWidth;
    }
}

void GrowingRow(report::BandRef& band, double y, double height, const QString& caption, const QString& text,
    double width, double captionWidth)
{
    // The frames reach down to the end of the band however far the text grows; the text keeps clear
    // of the upper frame line.
    constexpr double Inset = 0.8;
    // Frames and texts are separate objects, so the text can be inset without moving its frame.
    // With height 6 the value starts 0.8 lower and is 5.2 high, ending level with the frame.
    band.text({ 0, y, captionWidth, height }, QString()).frame().fill(CaptionShade).stretch();
    band.text({ captionWidth, y, width - captionWidth, height }, QString()).frame().stretch();
    band.text({ 0, y, captionWidth, height }, caption).wrap(false);
    band.text({ captionWidth, y + Inset, width - captionWidth, height - Inset }, text)
        .stretch()
        .valign(report::VAlign::Top);
}

void TitleRow(report::BandRef& band, double y, double height, const QList<report::Cell>& cells)
{
    double x = 0;
    for (const report::Cell& cell : cells) {
        band.text({ x, y, cell.width, height }, cell.text)
            .frame()
            .fill(CaptionShade)
            .align(report::HAlign::Center)
            .wrap(false);
        x += cell.width;
    }
}

void GoodsTitleRow(report::BandRef& band, double y, double height)
{
    const QStringList titles { u"商品编号"_s, u"商品名称"_s, u"规格"_s, u"单位"_s, u"单价"_s, u"数量"_s, u"折扣"_s,
        u"合计"_s };
    QList<report::Cell> cells;
    // Titles and widths are paired by index, so both lists need the same length and order;
    // GoodsLineBand uses the same widths to keep its cells under these titles.
    for (qsizetype i = 0; i < titles.size(); ++i)
        cells.append({ GoodsWidths[i], titles[i] });
    TitleRow(band, y, height, cells);
}

void GoodsLineBand(report::ReportBuilder& b, bool emptyLine)
{
    report::BandRef lines = b.detailData(GoodsLines, u"交易编号"_s, 6);
    // There is no top frame: the upper edge of a line is the bottom edge of the row above it, the
    // title row for the first one.
    lines.row(0, 6,
        { { GoodsWidths[0], u"[商品编号]"_s }, { GoodsWidths[1], u"[名称]"_s }, { GoodsWidths[2], u"[规格]"_s },
            { GoodsWidths[3], u"[单位]"_s }, MoneyCell(GoodsWidths[4], u"单价"_s),
            { GoodsWidths[5], u"[数量]"_s, report::HAlign::Right },
            { GoodsWidths[6], u"[折扣]"_s, report::HAlign::Right }, MoneyCell(GoodsWidths[7], u"合计"_s) },
        report::FrameLeft | report::FrameRight | report::FrameBottom);
    lines.printWhenEmpty(emptyLine);
}

report::Cell MoneyCell(double width, const QString& field)
{
    return { width, u'[' + field + u']', report::HAlign::Right, QString::fromLatin1(MoneyFormat) };
}

} // namespace bandlayout
