#pragma once
// Reads back the first sheet of a written workbook (through the unzip tool), to check what an export wrote.

#include <QList>
#include <QString>
#include <QStringList>

struct Sheet {
    QList<QStringList> rows;
    bool onlyText = true; // every cell is a text cell, none a formula or number
};

// The first sheet of a workbook, row by row (cells placed by their reference, gaps empty); no rows when
// the file cannot be read.
Sheet ReadSheet(const QString& path);
