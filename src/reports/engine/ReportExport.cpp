/*
 * Turns prepared pages into files in two ways. PDF and pictures are drawn page by page with
 * RenderPage, while CSV, HTML, RTF and the spreadsheet take only the text items, which ItemRows
 * groups into rows by position. ExportPages chooses the writer by format and returns the paths
 * written. Where a file cannot be opened, saved or committed here, the writers throw CannotWrite
 * with its path.
 */
#include "reports/engine/ReportExport.h"

#include "common/OwnerFile.h"
#include "data/DbError.h"
#include "reports/engine/ReportRender.h"
#include "reports/engine/SheetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// For the formats built completely in memory: the file is not touched until the whole content
// exists.
void WriteWhole(const QString& path, const QByteArray& bytes)
{
    if (!WriteOwnerFile(path, bytes))
        throw CannotWrite(path);
}

// QPageSize gets the upright size and the orientation turns it: a 297 x 210 mm page becomes 210 x
// 297 with Landscape. The margins are zero because item positions count from the corner of the
// paper.
QPageLayout LayoutFor(const PreparedPage& page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void ExportPdf(const QList<PreparedPage>& pages, const QString& path, const QString& title)
{
    OwnerFile file(path);
    if (!file.open())
        throw CannotWrite(path);
    {
        // The inner block ends the painter and the writer before commit(), so the document is
        // complete and nothing still writes to the file by then.
        QPdfWriter writer(&file);
        writer.setCreator(u"Quorvel"_s);
        writer.setTitle(title);
        writer.setResolution(600);
        writer.setPageLayout(pages.isEmpty() ? QPageLayout() : LayoutFor(pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw CannotWrite(path);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // A layout applies from the next page on, so it has to be set before newPage().
                // This lets pages of different size or orientation share one document.
                writer.setPageLayout(LayoutFor(pages[i]));
                writer.newPage();
            }
            // At 600 dpi this is about 23.6 device units per millimetre.
            RenderPage(pages[i], painter, writer.resolution() / 25.4);
        }
        painter.end();
    }
    if (!file.commit())
        throw CannotWrite(path);
}

// Each page is committed before the next one is drawn, so if the third fails, the first two have
// already been committed. Without pages nothing is written and the list is empty.
QStringList ExportImages(const QList<PreparedPage>& pages, const QString& path, const char* format)
{
    QStringList written;
    const QFileInfo info(path);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Three pages sent to a.b.png become a.b_1.png, a.b_2.png and a.b_3.png in the same
        // folder. The arguments go in with a single arg() call, so a "%2" within the file name is
        // left alone.
        const QString target = pages.size() == 1
            ? path
            : info.dir().filePath(u"%1_%2.%3"_s.arg(info.completeBaseName(), QString::number(i + 1), info.suffix()));
        const double longest = std::max(pages[i].size.width(), pages[i].size.height());
        // 150 dpi is about 5.9 pixels per mm, which makes the 297 mm side of A4 1754 pixels. The
        // limit is passed above 1016 mm: a side of 2000 mm is drawn at 3 pixels per mm. The factor
        // is rounded down to thousandths so that rounding the size up below does not exceed the
        // limit.
        const double pixelsPerMm = longest * ImageDpi / 25.4 > MaxImageSidePixels
            ? std::floor(MaxImageSidePixels / longest * 1000) / 1000
            : ImageDpi / 25.4;
        QImage image(int(std::ceil(pages[i].size.width() * pixelsPerMm)),
            int(std::ceil(pages[i].size.height() * pixelsPerMm)), QImage::Format_RGB32);
        // The real resolution is stored in the picture, so that its physical size matches the page
        // even when the factor was lowered.
        image.setDotsPerMeterX(int(std::lround(pixelsPerMm * 1000)));
        image.setDotsPerMeterY(int(std::lround(pixelsPerMm * 1000)));
        // A new QImage has undefined contents, and RenderPage paints no background.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            RenderPage(pages[i], painter, pixelsPerMm);
        }
        OwnerFile file(target);
        // The order matters: commit() is reached only after the picture was saved completely.
        if (!file.open() || !image.save(&file, format) || !file.commit())
            throw CannotWrite(target);
        written << target;
    }
    return written;
}

// A cell that starts like a formula (a buyer's name pasted from a marketplace mail, say) would be run by
// the spreadsheet program: a leading apostrophe makes it text there. Plain numbers, negative ones
// included, stay numbers.
QString DefuseFormula(const QString& text)
{
    if (text.isEmpty() || !QStringView(u"=+-@").contains(text.front()))
        return text;
    // The number is read with the C locale, whatever the system's settings: "-12.50" stays as it
    // is, while "-abc" and "=A1+1" get the apostrophe.
    bool number = false;
    QLocale::c().toDouble(text, &number);
    return number ? text : u'\'' + text;
}

// Fields holding a separator, quote or line break are quoted, with inner quotes doubled: a"b;c
// becomes "a""b;c". The formula check comes first so that its apostrophe ends up inside the
// quotes.
QString CsvField(const QString& cell)
{
    const QString text = DefuseFormula(cell);
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

// All pages run into one table with no mark between them. Rows may differ in their number of
// fields.
void ExportCsv(const QList<PreparedPage>& pages, const QString& path)
{
    QString out;
    for (const QStringList& row : TextRows(pages)) {
        QStringList fields;
        for (const QString& cell : row)
            fields << CsvField(cell);
        out += fields.join(u';') + u"\r\n"_s;
    }
    // With the byte-order mark a spreadsheet program takes the file for UTF-8.
    WriteWhole(path, QByteArray("\xEF\xBB\xBF") + out.toUtf8());
}

void ExportHtml(const QList<PreparedPage>& pages, const QString& path, const QString& title)
{
    QString out = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                  "<style>table{border-collapse:collapse;margin-bottom:2em}td{padding:2px 6px;"
                  "vertical-align:top;white-space:pre-wrap}</style>\n</head>\n<body>\n"_s.arg(title.toHtmlEscaped());
    for (const PreparedPage& page : pages) {
        out += u"<table>\n"_s;
        // TextRows copies the strings, so its result outlives the one-page list made for the call.
        for (const QStringList& row : TextRows({ page })) {
            out += u"<tr>"_s;
            for (const QString& cell : row)
                out += u"<td>"_s + cell.toHtmlEscaped() + u"</td>"_s;
            out += u"</tr>\n"_s;
        }
        out += u"</table>\n"_s;
    }
    out += u"</body>\n</html>\n"_s;
    WriteWhole(path, out.toUtf8());
}

QByteArray RtfText(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            // RTF writes other characters as signed 16-bit numbers, with "?" for old readers.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

void ExportRtf(const QList<PreparedPage>& pages, const QString& path)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\f0\\fs20\n";
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            out += "\\page\n";
        for (const QStringList& row : TextRows({ pages[i] })) {
            QByteArrayList cells;
            for (const QString& cell : row)
                cells << RtfText(cell);
            out += cells.join("\\tab ") + "\\par\n";
        }
    }
    out += "}\n";
    WriteWhole(path, out);
}

void ExportXlsx(const QList<PreparedPage>& pages, const QString& path)
{
    // A row wider than a sheet keeps its first cells. Amounts, counts and dates that stand alone in
    // their text go in as numbers and dates, through the list exports' own cell writer.
    SheetWriter sheet(path);
    // Uses the items rather than TextRows because the cell kind is needed too. Both lists grow
    // together, so the same index describes the same cell.
    for (const QList<const PageItem*>& row : ItemRows(pages)) {
        QStringList texts;
        QList<CellKind> kinds;
        for (const PageItem* item : row) {
            texts << item->text;
            kinds << item->cell;
        }
        sheet.writeRow(texts, kinds);
    }
    sheet.finish();
}

} // namespace

// Built on the first call and kept for the life of the program, so references to its entries stay
// valid.
const QList<ExportFormatInfo>& ExportFormats()
{
    static const QList<ExportFormatInfo> formats {
        { ExportFormat::Pdf, u"PDF 文件"_s, u"pdf"_s, u"PDF 文件 (*.pdf)"_s },
        { ExportFormat::Png, u"PNG 图片"_s, u"png"_s, u"PNG 图片 (*.png)"_s },
        { ExportFormat::Jpeg, u"JPEG 图片"_s, u"jpg"_s, u"JPEG 图片 (*.jpg)"_s },
        { ExportFormat::Bmp, u"BMP 图片"_s, u"bmp"_s, u"BMP 图片 (*.bmp)"_s },
        { ExportFormat::Csv, u"CSV 文件"_s, u"csv"_s, u"CSV 文件 (*.csv)"_s },
        { ExportFormat::Html, u"HTML 文件"_s, u"html"_s, u"HTML 文件 (*.html)"_s },
        { ExportFormat::Rtf, u"RTF 文件"_s, u"rtf"_s, u"RTF 文件 (*.rtf)"_s },
        { ExportFormat::Xlsx, u"Excel 文件"_s, u"xlsx"_s, u"Excel 文件 (*.xlsx)"_s },
    };
    return formats;
}

const ExportFormatInfo& FormatInfo(ExportFormat format)
{
    for (const ExportFormatInfo& info : ExportFormats())
        if (info.format == format)
            return info;
    // A format without an entry gets the first one, PDF, so the order of the list matters here.
    return ExportFormats().first();
}

// Pictures return their own list because they may produce several files. The title is used only by
// PDF and HTML.
QStringList ExportPages(
    const QList<PreparedPage>& pages, ExportFormat format, const QString& path, const QString& title)
{
    switch (format) {
    case ExportFormat::Pdf:
        ExportPdf(pages, path, title);
        break;
    case ExportFormat::Png:
        return ExportImages(pages, path, "PNG");
    case ExportFormat::Jpeg:
        return ExportImages(pages, path, "JPEG");
    case ExportFormat::Bmp:
        return ExportImages(pages, path, "BMP");
    case ExportFormat::Csv:
        ExportCsv(pages, path);
        break;
    case ExportFormat::Html:
        ExportHtml(pages, path, title);
        break;
    case ExportFormat::Rtf:
        ExportRtf(pages, path);
        break;
    case ExportFormat::Xlsx:
        ExportXlsx(pages, path);
        break;
    }
    return { path };
}

QList<QStringList> TextRows(const QList<PreparedPage>& pages)
{
    QList<QStringList> rows;
    for (const QList<const PageItem*>& items : ItemRows(pages)) {
        QStringList cells;
        for (const PageItem* item : items)
            cells << item->text;
        rows.append(cells);
    }
    return rows;
}

// The result points into pages, which must therefore outlive it unchanged. Empty texts are left
// out, so a blank cell leaves no gap in its row.
QList<QList<const PageItem*>> ItemRows(const QList<PreparedPage>& pages)
{
    QList<QList<const PageItem*>> rows;
    for (const PreparedPage& page : pages) {
        QList<const PageItem*> texts;
        for (const PageItem& item : page.items)
            if (item.kind == PageItem::Kind::Text && !item.text.isEmpty())
                texts.append(&item);
        std::stable_sort(texts.begin(), texts.end(),
            [](const PageItem* a, const PageItem* b) { return a->rect.top() < b->rect.top(); });
        qsizetype i = 0;
        while (i < texts.size()) {
            // A row: the items whose tops lie within half the first one's height (2 mm at most).
            const double top = texts[i]->rect.top();
            // The reach is measured from the first item of the row, not from the previous one, so
            // a row cannot creep down the page. With a first item 5 mm high it is 2 mm: of the
            // tops 10, 11.5 and 12.4 the first two form a row and 12.4 starts the next. Very flat
            // items still reach 0.5 mm. The first item always fits its own row, so the loop
            // advances.
            const double reach = std::min(2.0, std::max(0.5, texts[i]->rect.height() / 2));
            qsizetype end = i;
            while (end < texts.size() && texts[end]->rect.top() - top <= reach)
                ++end;
            QList<const PageItem*> row = texts.mid(i, end - i);
            std::stable_sort(row.begin(), row.end(),
                [](const PageItem* a, const PageItem* b) { return a->rect.left() < b->rect.left(); });
            rows.append(row);
            i = end;
        }
    }
    return rows;
}

} // namespace report
