#pragma once
// The postcode and area-code table of the reference file (zip): the contains search over its four
// columns, and loading a complete list from a CSV file.

#include <QList>
#include <QString>

class Db;

struct ZipRow {
    QString province; // 省
    QString area;     // 地区
    QString areaCode; // 区号
    QString postcode; // 邮编
    friend bool operator==(const ZipRow&, const ZipRow&) = default;
};

// The four columns, in the grid's order.
const QStringList& ZipColumns();

struct ZipSort {
    int column = -1; // index into ZipColumns(); -1: the table's order
    bool descending = false;
};

// The rows where any column contains the key (trimmed; an empty key lists every row). The key is
// matched as typed: quotes, % and _ are plain characters.
QList<ZipRow> FindZipRows(Db& ref, const QString& key, ZipSort sort = {});

// Adds the rows of a CSV file with the columns 省, 地区, 区号, 邮编 (a first line naming them is
// skipped; UTF-8, or GBK when the bytes are not UTF-8; fields may be quoted). Rows the table already
// holds are not added twice. All or nothing: a line without four fields refuses the file with
// AppError naming the line. Returns the number of rows added.
int ImportZipCsv(Db& ref, const QString& path);
