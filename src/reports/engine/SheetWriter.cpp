#include "reports/engine/SheetWriter.h"

#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

AppError CannotWrite(const QString& path)
{
    return AppError(u"无法写入文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

struct SheetWriter::Impl {
    QString path;
    QString partial;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    bool ok = true;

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
    d->partial = path + u".part"_s;
    QFile::remove(d->partial);
    {
        // Lists hold customers' names and addresses: the file is the operator's alone from the start
        // (the library later rewrites it in place, keeping its mode).
        QFile partial(d->partial);
        if (!partial.open(QIODevice::WriteOnly) || !partial.setPermissions(OwnerOnly))
            throw CannotWrite(path);
    }
    // Rows are written in order, so libxlsxwriter may flush each one to the disk.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    d->workbook = workbook_new_opt(QFile::encodeName(d->partial).constData(), &options);
    if (!d->workbook)
        throw CannotWrite(path);
    d->sheet = workbook_add_worksheet(d->workbook, nullptr);
    d->ok = d->sheet != nullptr;
}

SheetWriter::~SheetWriter()
{
    if (d->workbook) {
        d->close();
        QFile::remove(d->partial);
    }
}

qsizetype SheetWriter::maxColumns() { return LXW_COL_MAX; }

void SheetWriter::writeRow(const QStringList& cells)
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
            d->ok = worksheet_write_string(d->sheet, d->row, lxw_col_t(c), cells[c].toUtf8().constData(), nullptr)
                == LXW_NO_ERROR;
    ++d->row;
}

void SheetWriter::finish()
{
    const bool closed = d->close();
    if (!d->ok || !closed) {
        QFile::remove(d->partial);
        throw CannotWrite(d->path);
    }
    // Renamed over the old file in one step: a crash leaves either the old list or the new one.
    if (!QFile::setPermissions(d->partial, OwnerOnly)
        || std::rename(QFile::encodeName(d->partial).constData(), QFile::encodeName(d->path).constData()) != 0) {
        QFile::remove(d->partial);
        throw CannotWrite(d->path);
    }
}

} // namespace report
