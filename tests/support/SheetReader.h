#pragma once
// Reads back the first sheet of a written workbook (through the unzip tool), to check what an export wrote.

#include <QList>
#include <QString>
#include <QStringList>

struct Sheet {
    // Each cell as a spreadsheet shows it: a text as it is, a number in its number format ("0.00" with
    // two decimals, a date format as yyyy-MM-dd or yyyy-MM-dd HH:mm:ss, anything else as the stored value).
    QList<QStringList> rows;
    // Each cell's type as the file declares it: "text", or for a number its format code ("General",
    // "0.00", "yyyy-mm-dd", …); empty for a cell that is not there.
    QList<QStringList> types;
    bool anyFormula = false;
};

// The first sheet of a workbook, row by row (cells placed by their reference, gaps empty); no rows when
// the file cannot be read.
Sheet ReadSheet(const QString& path);
