#include "reports/engine/SheetWriter.h"

#include "common/OwnerFile.h"
#include "data/DbError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace report {

AppError CannotWrite(const QString& path)
{
    return AppError(u"无法写入文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

struct SheetWriter::Impl {
    QString path;
    std::unique_ptr<OwnerFile> partial;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    bool ok = true;
    lxw_format* money = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;

    // Writes one cell as its kind; a text that does not read as the kind goes in as text.
    lxw_error write(lxw_col_t column, const QString& text, CellKind kind)
    {
        bool number = false;
        switch (kind) {
        case CellKind::Number:
        case CellKind::Money: {
            const double v = text.toDouble(&number);
            if (number)
                return worksheet_write_number(sheet, row, column, v, kind == CellKind::Money ? money : nullptr);
            break;
        }
        case CellKind::Date: {
            const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
            if (day.isValid() && day.year() >= 1900) {
                lxw_datetime dt { day.year(), day.month(), day.day(), 0, 0, 0 };
                return worksheet_write_datetime(sheet, row, column, &dt, date);
            }
            break;
        }
        case CellKind::DateTime: {
            const QDateTime at = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
            if (at.isValid() && at.date().year() >= 1900) {
                lxw_datetime dt { at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                  at.time().minute(), double(at.time().second()) };
                return worksheet_write_datetime(sheet, row, column, &dt, dateTime);
            }
            break;
        }
        case CellKind::Text: break;
        }
        return worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
    }

    // Closes the workbook once; false when closing failed.
    bool close()
    {
        if (!workbook)
            return false;
        const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
        workbook = nullptr;
        return closed;
    }
};

SheetWriter::SheetWriter(const QString& path)
    : d(std::make_unique<Impl>())
{
    d->path = path;
    // Lists hold customers' names and addresses: the file is the operator's alone from the start (the
    // library later rewrites it in place, keeping its mode).
    d->partial = std::make_unique<OwnerFile>(path);
    if (!d->partial->open())
        throw CannotWrite(path);
    d->partial->close();
    // Rows are written in order, so libxlsxwriter may flush each one to the disk.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    d->workbook = workbook_new_opt(QFile::encodeName(d->partial->fileName()).constData(), &options);
    if (!d->workbook)
        throw CannotWrite(path);
    d->sheet = workbook_add_worksheet(d->workbook, nullptr);
    d->money = workbook_add_format(d->workbook);
    d->date = workbook_add_format(d->workbook);
    d->dateTime = workbook_add_format(d->workbook);
    d->ok = d->sheet && d->money && d->date && d->dateTime;
    if (d->ok) {
        format_set_num_format(d->money, "0.00");
        format_set_num_format(d->date, "yyyy-mm-dd");
        format_set_num_format(d->dateTime, "yyyy-mm-dd hh:mm:ss");
    }
}

SheetWriter::~SheetWriter()
{
    // The partial file, unless moved into place, goes with d->partial.
    if (d->workbook)
        d->close();
}

qsizetype SheetWriter::maxColumns() { return LXW_COL_MAX; }

void SheetWriter::writeRow(const QStringList& cells, const QList<CellKind>& kinds)
{
    if (!d->ok)
        return;
    if (d->row >= LXW_ROW_MAX) {
        d->ok = false;
        return;
    }
    const qsizetype width = std::min(cells.size(), maxColumns());
    for (qsizetype c = 0; c < width && d->ok; ++c)
        if (!cells[c].isEmpty())
            d->ok = d->write(lxw_col_t(c), cells[c], c < kinds.size() ? kinds[c] : CellKind::Text) == LXW_NO_ERROR;
    ++d->row;
}

void SheetWriter::finish()
{
    const bool closed = d->close();
    // Renamed over the old file in one step: a crash leaves either the old list or the new one.
    if (!d->ok || !closed || !d->partial->commit())
        throw CannotWrite(d->path);
}

} // namespace report
