#include "stock/StockPictures.h"

#include "data/Db.h"

#include <QFile>
#include <QFileInfo>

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

bool CopyPictureFile(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        return false;
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return false;
    // The copy goes to a side file first, so a failed copy leaves the old target as it was.
    const QString side = target + u".part"_s;
    QFile::remove(side);
    if (!QFile::copy(source, side))
        return false;
    QFile::remove(target);
    if (!QFile::rename(side, target)) {
        QFile::remove(side);
        return false;
    }
    return true;
}

} // namespace stock
