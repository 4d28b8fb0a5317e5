#pragma once
// The export buttons of the list windows: the empty check, the save dialog with the window's default
// name, the progress window while the rows are written, the window's closing word. What each window
// exports is the table in ListExport.h.

#include "reports/ListExport.h"

#include <functional>
#include <optional>

class QWidget;

namespace listexport {

struct ListExportOptions {
    // The window's own part of the default name and title (the ranking's heading, the purchase order's
    // bill number); "/", "\" and NUL are removed from it.
    QString namePart;
    // The trade search's field dialog: given the columns it may offer, the columns chosen (with their
    // fields), nothing or an empty list to stop.
    std::function<std::optional<QList<ExportColumn>>(const QList<ExportColumn>& offered)> chooseColumns;
};

// The spreadsheet export of a window over its rows. True when a file was written; a failure is shown
// in one box (no progress window stays behind).
bool RunExcelExport(QWidget* owner, ListWindow window, ExportRows& rows, const ListExportOptions& options = {});
// The HTML export of a window (only windows whose spec has an HTML name).
bool RunHtmlTableExport(QWidget* owner, ListWindow window, ExportRows& rows,
                        const ListExportOptions& options = {});

} // namespace listexport
