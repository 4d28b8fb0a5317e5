#pragma once
// The picture files of a goods item (图例 rows by 编号), for the stock detail's gallery, and copying
// one of them elsewhere.

#include <QString>
#include <QStringList>

class Db;

namespace stock {

// The 路径 of every picture row of the code, in the table's order; none for an empty code.
QStringList PicturePaths(Db& db, const QString& code);

// Copies a picture file to target, replacing a file that is there; false when the copy failed
// (the source is the target itself, a folder is missing, no right to write).
bool CopyPictureFile(const QString& source, const QString& target);

} // namespace stock
