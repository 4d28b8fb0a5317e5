/*
 * Reads the manual's HTML pages from the program's resources and finds them by menu or by words.
 * PageHtml is the base: titles, menu names, links and plain text are all derived from its result.
 * Pages() puts the files in reading order once and keeps the list, which PageForMenu and Search
 * then walk, so both prefer the earlier page.
 */
#include "admin/HelpManual.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

namespace help {

namespace {

// Menu captions and the pages' meta values both pass through here, so they compare equal with or
// without the key.
QString MenuName(const QString& caption)
{
    QString name = caption.trimmed();
    if (const qsizetype key = name.indexOf(u"[&"_s); key >= 0)
        name.truncate(key);
    return name.trimmed();
}

QString FirstCapture(const QString& html, const QRegularExpression& re)
{
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString DecodeEntities(QString text)
{
    text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
    // The ampersand comes last: "&amp;lt;" must end as the literal text "&lt;", but decoded first
    // it would turn into "<".
    return text.replace(u"&amp;"_s, u"&"_s);
}

Page ReadPage(const QString& file)
{
    static const QRegularExpression title(u"<title>(.*?)</title>"_s,
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // The pattern needs name before content and double quotes around both; a tag written otherwise
    // leaves the page without a menu.
    static const QRegularExpression menu(uR"re(<meta\s+name="menu"\s+content="([^"]*)")re"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QString html = PageHtml(file);
    return {file, DecodeEntities(FirstCapture(html, title)), MenuName(DecodeEntities(FirstCapture(html, menu)))};
}

} // namespace

QString PagePath(const QString& file) { return u":/help/"_s + file; }

QString PageHtml(const QString& file)
{
    QFile f(PagePath(file));
    // A page that cannot be read counts as empty, so it has no title, links or text.
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString PageText(const QString& file)
{
    QTextDocument doc;
    doc.setHtml(PageHtml(file));
    return doc.toPlainText();
}

QStringList PageLinks(const QString& file)
{
    static const QRegularExpression href(uR"re(<a\s[^>]*href="([^"]*)")re"_s, QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (const QRegularExpressionMatch& m : href.globalMatch(PageHtml(file)))
        links << DecodeEntities(m.captured(1));
    return links;
}

QList<Page> Pages()
{
    // Built on the first call and kept for the run.
    static const QList<Page> pages = [] {
        QStringList order{QString::fromUtf16(ContentsPage)};
        for (const QString& link : PageLinks(order.first())) {
            // The fragment is cut, so "a.html#x" and "a.html" are one page; "#x" alone becomes
            // empty and is skipped. A colon marks a link with a scheme, which is no page of the
            // manual.
            const QString file = link.section(u'#', 0, 0);
            if (!file.isEmpty() && !file.contains(u':') && !order.contains(file) && QFile::exists(PagePath(file)))
                order << file;
        }
        const QStringList all = QDir(u":/help"_s).entryList({u"*.html"_s}, QDir::Files, QDir::Name);
        for (const QString& file : all)
            if (!order.contains(file))
                order << file;
        QList<Page> list;
        for (const QString& file : order)
            list << ReadPage(file);
        return list;
    }();
    return pages;
}

QString PageForMenu(const QString& menuCaption)
{
    const QString name = MenuName(menuCaption);
    // Pages for no menu have an empty menu field, so an empty caption would match the first of
    // them without this test.
    for (const Page& page : Pages())
        if (!name.isEmpty() && page.menu == name)
            return page.file;
    return {};
}

QList<Hit> Search(const QString& query)
{
    const QStringList words = query.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QList<Hit> hits;
    for (const Page& page : Pages()) {
        const QString text = PageText(page.file);
        bool all = true;
        for (const QString& word : words)
            all = all && text.contains(word, Qt::CaseInsensitive);
        if (!all)
            continue;
        // Every word was found, so the position is not negative. A match at 50 gives characters 30
        // to 89; one at 5 starts the excerpt at 0.
        const qsizetype at = text.indexOf(words.first(), 0, Qt::CaseInsensitive);
        const qsizetype from = qMax<qsizetype>(0, at - 20);
        hits << Hit{page.file, page.title, text.mid(from, 60).simplified()};
    }
    return hits;
}

} // namespace help
