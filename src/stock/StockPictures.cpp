/*
 * Keeps the picture paths of goods in 图例 and reads or copies the files they point to. The database
 * functions and the file functions do not call each other: a caller takes a path from the rows and
 * hands it to ReadPictureFile or CopyPictureFile. Each write checks the directory right before it
 * opens its transaction.
 */
#include "stock/StockPictures.h"

#include "common/OwnerFile.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;

namespace stock {

QStringList PicturePaths(Db& db, const QString& code)
{
    QStringList paths;
    const QString c = code.trimmed();
    if (c.isEmpty())
        return paths;
    QSqlQuery q = db.exec(u"SELECT 路径 FROM 图例 WHERE 编号 = ? ORDER BY id"_s, {c});
    while (q.next())
        paths.append(q.value(0).toString());
    return paths;
}

QList<PictureRow> PictureRows(Db& db, const QString& code)
{
    QList<PictureRow> rows;
    const QString c = code.trimmed();
    if (c.isEmpty())
        return rows;
    QSqlQuery q = db.exec(u"SELECT id, 路径 FROM 图例 WHERE 编号 = ? ORDER BY id"_s, {c});
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString()});
    return rows;
}

qint64 AddPictureRow(Db& db, const Session& session, const QString& code, const QString& path)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    // The code is trimmed here as in the two lookups, so a row added with blanks around its code
    // is still found.
    const qint64 id = db.insert(u"图例"_s, u"INSERT INTO 图例 (编号, 路径) VALUES (?, ?)"_s, {code.trimmed(), path});
    tx.commit();
    return id;
}

void DeletePictureRow(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    db.exec(u"DELETE FROM 图例 WHERE id = ?"_s, {id});
    tx.commit();
}

void SetPictureAddress(Db& db, const Session& session, qint64 goodsId, const QString& address)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    db.exec(u"UPDATE 商品目录 SET 图片位置 = ? WHERE id = ?"_s, {address, goodsId});
    tx.commit();
}

PictureFile ReadPictureFile(const QString& path)
{
    PictureFile file;
    // isFile is also false for a folder, which therefore counts as missing and not as unreadable.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        file.missing = true;
        return file;
    }
    QImageReader reader(path);
    file.image = reader.read();
    if (file.image.isNull())
        file.error = u"无法读取图片文件：%1"_s.arg(path);
    return file;
}

bool CopyPictureFile(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        return false;
    // Copying a file onto itself is refused even when the two paths are spelled differently. A
    // target that does not exist has an empty canonical path and so never equals the source.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return false;
    // The copy goes to a side file first, so a failed copy leaves the old target as it was.
    QFile in(source);
    OwnerFile copy(target);
    if (!in.open(QIODevice::ReadOnly) || !copy.open())
        return false;
    // Copies in pieces of at most 1 MiB. An empty piece before the end means the read failed, and
    // returning there skips the commit.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size())
            return false;
    }
    return copy.commit();
}

} // namespace stock
