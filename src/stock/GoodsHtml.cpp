/*
 * Reads a goods item's HTML and writes it to one working file, which each new preview overwrites.
 */
#include "stock/GoodsHtml.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "html/HtmlText.h"

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace stock {

QString GoodsHtml(Db& db, qint64 goodsId)
{
    return db.scalar(u"SELECT HTML FROM 商品目录 WHERE id = ?"_s, {goodsId}).toString();
}

QString HtmlPreviewPath()
{
    // The folder is made once, on the first call; if that fails, later calls throw again without
    // another try.
    static QTemporaryDir folder(QDir::tempPath() + u"/quorvel-XXXXXX"_s);
    if (!folder.isValid())
        throw AppError(u"无法建立临时文件夹：%1"_s.arg(folder.errorString()));
    return folder.filePath(u"temp.htm"_s);
}

QString WriteHtmlPreview(const QString& html)
{
    const QString path = HtmlPreviewPath();
    html::WriteHtmlFile(path, html::PreviewHtml(html));
    return path;
}

} // namespace stock
