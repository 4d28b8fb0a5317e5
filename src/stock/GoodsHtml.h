#pragma once
// The HTML description of a goods item (商品目录.HTML) as the catalogue previews it, and the working
// file the system browser opens for "预览". The working file lives in a folder of this program run
// (created for the owner only and removed at exit), not in the app dir, so a description is never left
// behind in a shared folder.

#include <QString>

class Db;

namespace stock {

// The description of the catalogue row; empty when it has none or the row is gone.
QString GoodsHtml(Db& db, qint64 goodsId);

// The path of the working file "temp.htm"; throws AppError when no temporary folder can be made.
QString HtmlPreviewPath();
// Replaces the working file with the description in the HTML editor's preview form (its encoding
// declared first, scripts and plug-ins refused, so the browser runs no code of a description) and
// returns its path. Throws AppError when the file cannot be written.
QString WriteHtmlPreview(const QString& html);

} // namespace stock
