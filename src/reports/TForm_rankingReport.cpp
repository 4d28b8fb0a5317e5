/*
 * Turns a ranking list into a one-table A4 report: Layout builds the template from the titles and
 * values, Rows copies the values into a data source, and the constructor hands both to
 * BandReportForm. Cells find their fields by column title, so both must use the same titles.
 */
#include "reports/TForm_rankingReport.h"

#include "data/Db.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using report::Cell;
using report::HAlign;

namespace {

const double RankWidth = 14;

// A column whose every figure is a number is aligned right; the key column (商品编号, 交易编号, 网名)
// stays text whatever it looks like.
bool NumberColumn(const stats::RankingList& list, int column)
{
    if (column < 2)
        return false;
    for (qsizetype r = 0; r < list.count; ++r) {
        const QString text = list.value(r, column).toString();
        bool ok = false;
        text.toDouble(&ok);
        // Empty values do not count against a column, so a column without any figures is still
        // aligned right.
        if (!ok && !text.isEmpty())
            return false;
    }
    return true;
}

report::ReportTemplate Layout(const stats::RankingList& list, const QString& heading)
{
    report::ReportBuilder b(u"排行"_s);
    b.page(u"A4"_s, false, {10, 10, 10, 10}).defaultFont({u"宋体"_s, 9});
    const double width = b.bodyWidth();
    const qsizetype others = std::max<qsizetype>(1, list.titles.size() - 1);
    // The rank keeps its fixed width and the other columns share the rest evenly: a body of 190
    // with six titles gives (190 - 14) / 5 = 35.2 each.
    const double otherWidth = (width - RankWidth) / double(others);
    QList<Cell> titles;
    QList<Cell> cells;
    for (qsizetype c = 0; c < list.titles.size(); ++c) {
        const double w = c == 0 ? RankWidth : otherWidth;
        const HAlign align = c == 0 ? HAlign::Center : NumberColumn(list, int(c)) ? HAlign::Right : HAlign::Left;
        titles.append({w, list.titles[c]});
        cells.append({w, u"[%1]"_s.arg(list.titles[c]), align});
    }
    report::BandRef title = b.title(22);
    bandlayout::Title(title, u"QRLabel1"_s, 0, width, heading);
    bandlayout::TitleRow(title, 14, 8, titles);
    b.masterData(bandlayout::Rows, 6).row(0, 6, cells, report::FrameLeft | report::FrameRight | report::FrameTop);
    report::BandRef summary = b.summary(4);
    summary.hline(0, 0, width);
    return b.build();
}

report::DataSource Rows(const stats::RankingList& list)
{
    report::DataSource rows(list.titles);
    for (qsizetype r = 0; r < list.count; ++r)
        rows.addRow(list.row(r));
    return rows;
}

} // namespace

TForm_rankingReport::TForm_rankingReport(const stats::RankingList& list, const QString& title, QObject* owner)
    : BandReportForm(Layout(list, title), {}, owner)
{
    SetRows(MainDb(), Rows(list));
}
