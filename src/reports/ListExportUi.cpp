/*
 * Takes a list window's rows to a finished spreadsheet or HTML file. Both entry points enter Run
 * with their kind; it looks up the window's spec, counts the rows, settles the columns, asks for a
 * path, then hands the writer a step callback that moves the progress bar. Each way out before the
 * writing returns false, and an AppError thrown along the way becomes one message box and false.
 */
#include "reports/ListExportUi.h"

#include "common/Msg.h"
#include "common/TForm_Importprocess.h"
#include "data/DbError.h"

#include <QWidget>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace listexport {

namespace {

enum class Kind { Xlsx, Html };

bool Run(QWidget* owner, ListWindow window, ExportRows& rows, const ListExportOptions& options, Kind kind)
{
    const ListExportSpec& spec = ListExportSpecOf(window);
    const bool html = kind == Kind::Html;
    // A window without an HTML name ends here silently, before its rows are counted or read.
    if (html && spec.htmlName.isEmpty())
        return false;
    try {
        const int count = rows.count();
        // HTML refuses an empty dataset for every window, a spreadsheet only where the spec asks.
        // Otherwise the export goes on and the sheet holds just its header row.
        if ((html || spec.checksEmpty) && count == 0) {
            Msg::info(u"数据为空，导出失败!"_s);
            return false;
        }
        QList<ExportColumn> columns = html ? spec.htmlColumns : spec.xlsxColumns;
        if (spec.allFields)
            columns = AllFieldColumns(rows);
        // The choice replaces the list as a whole, so the writer gets the chosen columns in the
        // order returned.
        if (options.chooseColumns) {
            const std::optional<QList<ExportColumn>> chosen = options.chooseColumns(columns);
            if (!chosen || chosen->isEmpty())
                return false;
            columns = *chosen;
        }
        const QString proposed = ProposedFileName(window, html, options.namePart);
        // A file of that name is replaced without a question.
        const QString path = Msg::saveFileName(u"另存为"_s, proposed, html ? u"*.html"_s : u"*.xlsx"_s,
                                               MessageGateway::Overwrite::CallerDecides);
        if (path.isEmpty())
            return false;
        {
            // Freed before any box: a failed write leaves no progress window behind.
            ProgressRun progress(owner, count);
            // The bar moves on with every record but is drawn again only when its percentage changes:
            // a repaint per row would make a long list take minutes.
            int done = 0;
            int shownPercent = 0;
            const auto step = [&] {
                ++done;
                // Widened before the multiplication, since done * 100 leaves the int range above
                // 21 million records. With 300 records, the first two give 0 and draw nothing; the
                // third gives 1 and moves the bar.
                const int percent = count > 0 ? int(qint64(done) * 100 / count) : 100;
                if (percent != shownPercent && progress.window()) {
                    shownPercent = percent;
                    // The count was taken before the reading, so more records than counted may
                    // arrive; the bar then stays at its end.
                    progress.window()->setValue(std::min(done, count));
                }
            };
            if (html)
                WriteHtml(path, HtmlTitle(window, options.namePart), columns, rows, step);
            else
                WriteXlsx(path, columns, rows, step);
        }
        if (!html && spec.saysDone)
            Msg::info(u"导出成功!"_s);
        return true;
    } catch (const AppError& e) {
        Msg::info(e.message());
        return false;
    }
}

} // namespace

bool RunExcelExport(QWidget* owner, ListWindow window, ExportRows& rows, const ListExportOptions& options)
{
    return Run(owner, window, rows, options, Kind::Xlsx);
}

bool RunHtmlTableExport(QWidget* owner, ListWindow window, ExportRows& rows, const ListExportOptions& options)
{
    return Run(owner, window, rows, options, Kind::Html);
}

} // namespace listexport
