#pragma once
// Workbooks the spreadsheet import reads: a list of sheets, each read as a table whose first row with
// text names the columns and whose further rows are cell texts. The formats (.xls, .xlsx, .csv) sit behind one
// interface, so the import and its tests do not care which one a shop brings.
//
// Cell texts follow one rule in every format: a whole number is written without ".0" or an exponent
// (13800138000, 100080), other numbers with up to 15 significant digits, a date as yyyy-MM-dd (with
// " HH:mm:ss" when it holds a time of day).
//
// A sheet is read row by row and refused ("无法读取Excel文件：" with the file and the reason) as soon as
// it passes what a sheet may cost: rows, columns, cells, the length of a cell, the shared strings and
// unpacked parts of an .xlsx. A .csv is UTF-8 or GBK; a line that is neither, or a quote that is never
// closed, is refused naming its line.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace import {

struct SheetTable {
    QStringList columns;      // the first row with text; an empty title becomes "F<n>" (n from 1)
    QList<QStringList> rows;  // every further row, as wide as columns; rows with no text at all are left out

    // The index of a column by its name (compared without regard to case), or -1.
    qsizetype columnIndex(const QString& name) const;
};

class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual QStringList sheetNames() const = 0;
    // Throws AppError when the workbook has no sheet of that name or it cannot be read.
    virtual SheetTable readSheet(const QString& name) const = 0;
};

// Opens a workbook read-only by its ending (.xls, .xlsx, .csv); throws AppError naming the file when it
// is missing, of another kind, or not a readable workbook.
std::unique_ptr<SheetSource> OpenWorkbook(const QString& path);

// The text of a number cell by the rule above.
QString NumberCellText(double value);
// The text of a spreadsheet date serial (days since 1899-12-30, the fraction being the time of day).
QString SerialDateText(double serial, bool base1904 = false);
// Builds a table from raw rows: the first row with text gives the names, the others are padded to match; throws
// AppError past the bounds of a sheet.
SheetTable TableFromRows(QList<QStringList> rows);

} // namespace import
