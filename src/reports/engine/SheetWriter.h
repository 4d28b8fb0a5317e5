#pragma once
// The spreadsheet files the program writes (list exports and report exports): one sheet, written row by
// row; cells are texts unless their column says otherwise.

#include "reports/engine/CellKind.h"

#include <QString>
#include <QStringList>

#include <memory>

class AppError;

namespace report {

// The error every export gives when its file cannot be written: it names the file.
AppError CannotWrite(const QString& path);

// Writes a side file beside path (OwnerFile) and moves it over path only when complete, so a failure leaves no half-written
// file. Rows go to the disk as they are written: a long list does not sit in memory.
class SheetWriter {
public:
    // Throws CannotWrite when the file cannot be started.
    explicit SheetWriter(const QString& path);
    // Without finish() the partial file is removed.
    ~SheetWriter();
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // The widest row a sheet holds; writeRow leaves out the cells past it.
    static qsizetype maxColumns();

    // The next row; empty cells stay blank. kinds[i] is cell i's kind (missing ones are text). A row past
    // the sheet's last one, or a failed write, makes finish() fail.
    void writeRow(const QStringList& cells, const QList<CellKind>& kinds = {});

    // Closes the sheet and moves it over the target; throws CannotWrite when any row failed.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace report
