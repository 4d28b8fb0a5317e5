#pragma once
// The operator's manual: HTML pages built into the program (":/help/"). The contents page index.html
// lists the pages in reading order; a page for one menu names it in <meta name="menu">.

#include <QList>
#include <QString>
#include <QStringList>

namespace help {

inline constexpr char16_t ContentsPage[] = u"index.html";

struct Page {
    QString file;  // "menu-system.html"
    QString title; // its <title>
    QString menu;  // the menu it describes, without its key ("系统"); empty for other pages
};

// The resource path of a page (":/help/index.html").
QString PagePath(const QString& file);
// Every page: the contents page first, then the pages in the order the contents page links them, then
// any page it does not link.
QList<Page> Pages();
// The page that describes a menu of the menu bar ("系统[&S]" or "系统"); empty when there is none.
QString PageForMenu(const QString& menuCaption);

// The page's source and its text as the reader sees it.
QString PageHtml(const QString& file);
QString PageText(const QString& file);
// The targets of the page's links (href values, as written).
QStringList PageLinks(const QString& file);

struct Hit {
    QString file;
    QString title;
    QString excerpt; // the text around the first match
};
// The pages whose text holds every blank-separated word of the query, letter case ignored, in
// contents order. An empty query finds nothing.
QList<Hit> Search(const QString& query);

} // namespace help
