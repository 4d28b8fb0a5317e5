#pragma once
// The picture files of a goods item (图例 rows by 编号), for the stock detail's gallery and the
// catalogue's picture tab, and copying one of them elsewhere. A picture row only points at a file the
// operator chose: nothing here ever copies, moves or deletes the picture file itself.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class Db;
struct Session;

namespace stock {

// The 路径 of every picture row of the code, in the table's order; none for an empty code.
QStringList PicturePaths(Db& db, const QString& code);

struct PictureRow {
    qint64 id = 0;
    QString path; // 路径
};

// The picture rows of the code in the table's order (the first is the item's main picture).
QList<PictureRow> PictureRows(Db& db, const QString& code);

// Adds a picture row for the code (blanks around it dropped) and returns its id. The catalogue's other
// writes need 基本目录修改, so these do too.
qint64 AddPictureRow(Db& db, const Session& session, const QString& code, const QString& path);
// Removes one picture row; the file stays where it is.
void DeletePictureRow(Db& db, const Session& session, qint64 id);
// Writes 商品目录.图片位置, the web address of the item's picture, of the catalogue row `goodsId`.
void SetPictureAddress(Db& db, const Session& session, qint64 goodsId, const QString& address);

// What can be shown of a picture file: the image, or why not. A missing file (a path from another
// machine) is not an error, only nothing to show; a file Qt cannot read (WMF, EMF) says so.
struct PictureFile {
    QImage image;
    bool missing = false;
    QString error; // empty when the image was read or the file is missing
};
PictureFile ReadPictureFile(const QString& path);

// Copies a picture file to target, replacing a file that is there; false when the copy failed
// (the source is the target itself, a folder is missing, no right to write).
bool CopyPictureFile(const QString& source, const QString& target);

} // namespace stock
