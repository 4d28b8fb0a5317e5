#pragma once
// Exports of a prepared report: the pages as PDF or pictures, or the report's texts row by row as
// CSV, HTML, RTF or a spreadsheet.

#include "reports/engine/PageModel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace report {

enum class ExportFormat { Pdf, Png, Jpeg, Bmp, Csv, Html, Rtf, Xlsx };

struct ExportFormatInfo {
    ExportFormat format;
    QString caption; // as the export menu shows it
    QString suffix; // without the dot
    QString filter; // for the save dialog
};

const QList<ExportFormatInfo>& ExportFormats();
const ExportFormatInfo& FormatInfo(ExportFormat format);

// Writes the pages in the format and returns the files written: one file, or for pictures one file
// per page ("name_1.png", "name_2.png" … when there is more than one page). Throws AppError naming
// the file when it cannot be written.
QStringList ExportPages(
    const QList<PreparedPage>& pages, ExportFormat format, const QString& path, const QString& title = {});

// The texts of the pages in rows: items whose tops lie together form a row, left to right; page
// after page.
QList<QStringList> TextRows(const QList<PreparedPage>& pages);
// The same rows as the text items themselves (pointing into pages).
QList<QList<const PageItem*>> ItemRows(const QList<PreparedPage>& pages);

// Picture resolution of image exports.
inline constexpr int ImageDpi = 150;
// The longest side of an exported picture: the largest page a template may have at ImageDpi. A larger
// page (none comes from a template) is drawn at a lower resolution rather than as a picture of gigabytes.
inline constexpr int MaxImageSidePixels = 6000;

} // namespace report
