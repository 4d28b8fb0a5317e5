#include "html/HtmlMacros.h"

#include "common/Rights.h"
#include "data/Db.h"

#include <QSqlQuery>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace html {

QString HtmlMacroTag(const QString& path)
{
    return u"<IMG src=\""_s + path + u"\">"_s;
}

QString ReplaceAll(const QString& text, const QString& search, const QString& value)
{
    if (search.isEmpty())
        return text;
    QString out = text;
    qsizetype from = 0;
    for (qsizetype at; (at = out.indexOf(search, from, Qt::CaseSensitive)) >= 0;) {
        out.replace(at, search.size(), value);
        from = at + value.size();
    }
    return out;
}

QString LineBreaksToParagraphs(const QString& text)
{
    return ReplaceAll(text, u"\r\n"_s, u"</P>"_s);
}

namespace {

// The picture goes into a src attribute: only a web address, percent-encoded so that no quote or
// bracket can end the attribute.
QString PictureAddress(const QString& stored)
{
    const QUrl url(stored.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return {};
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

} // namespace

QString ExpandHtmlMacros(Db& db, const QString& goodsCode, const QString& text)
{
    if (text.isEmpty())
        return text;
    // These columns are plain text typed in (or imported into) the catalogue and the shop's data: their
    // characters are escaped, so a "<" shows as one and no markup in them comes alive in the
    // description. Only the template is markup.
    QString payment, terms;
    {
        QSqlQuery q = db.exec(u"SELECT 接受汇款方式, 交易须知 FROM 基本信息 ORDER BY id LIMIT 1"_s);
        if (q.next()) {
            payment = LineBreaksToParagraphs(q.value(0).toString().toHtmlEscaped());
            terms = LineBreaksToParagraphs(q.value(1).toString().toHtmlEscaped());
        }
    }
    QString name, spec, description, picture;
    {
        QSqlQuery q = db.exec(u"SELECT 商品名称, 规格, 说明, 图片位置 FROM 商品目录 WHERE 商品编号 = ?"_s, {goodsCode});
        if (q.next()) {
            name = q.value(0).toString().toHtmlEscaped();
            spec = q.value(1).toString().toHtmlEscaped();
            description = LineBreaksToParagraphs(q.value(2).toString().toHtmlEscaped());
            picture = PictureAddress(q.value(3).toString());
        }
    }
    QString out = text;
    out = ReplaceAll(out, HtmlMacroTag(MacroName), name);
    out = ReplaceAll(out, HtmlMacroTag(MacroSpec), spec);
    out = ReplaceAll(out, HtmlMacroTag(MacroDesc), description);
    out = ReplaceAll(out, HtmlMacroTag(MacroPayment), payment);
    out = ReplaceAll(out, HtmlMacroTag(MacroNotes), terms);
    // Only the path: the picture element stays and shows the goods picture.
    out = ReplaceAll(out, MacroPicture, picture);
    return out;
}

QString GoodsHtml(Db& db, const QString& goodsCode)
{
    return db.scalar(u"SELECT HTML FROM 商品目录 WHERE 商品编号 = ?"_s, {goodsCode}).toString();
}

QString WithLineEnds(const QString& text)
{
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    lines.replace(u'\r', u'\n');
    if (lines.endsWith(u'\n'))
        lines.chop(1);
    return lines.split(u'\n').join(u"\r\n"_s) + u"\r\n"_s;
}

bool SaveGoodsHtml(Db& db, const Session& session, const QString& goodsCode, const QString& text)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    const bool stored = db.exec(u"UPDATE 商品目录 SET HTML = ? WHERE 商品编号 = ?"_s, {WithLineEnds(text), goodsCode})
                            .numRowsAffected() > 0;
    tx.commit();
    return stored;
}

} // namespace html
