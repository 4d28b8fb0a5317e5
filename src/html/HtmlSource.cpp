#include "html/HtmlSource.h"

#include "html/HtmlMacros.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <algorithm>
#include <climits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace html {

namespace {

const QSet<QString>& VoidElements()
{
    static const QSet<QString> names{u"area"_s, u"base"_s, u"br"_s, u"col"_s, u"embed"_s, u"hr"_s, u"img"_s,
                                     u"input"_s, u"link"_s, u"meta"_s, u"param"_s, u"source"_s, u"track"_s,
                                     u"wbr"_s, u"basefont"_s, u"bgsound"_s, u"frame"_s, u"keygen"_s, u"spacer"_s};
    return names;
}

// Elements whose start ends an open paragraph, as browsers read them.
const QSet<QString>& ClosesParagraph()
{
    static const QSet<QString> names{u"p"_s,  u"div"_s, u"table"_s, u"ul"_s, u"ol"_s, u"dl"_s,         u"h1"_s,
                                     u"h2"_s, u"h3"_s,  u"h4"_s,    u"h5"_s, u"h6"_s, u"pre"_s,        u"blockquote"_s,
                                     u"hr"_s, u"form"_s, u"center"_s, u"address"_s, u"fieldset"_s, u"marquee"_s};
    return names;
}

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f';
}

bool IsStructural(QChar c)
{
    return c == QChar::ParagraphSeparator || (c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF);
}

// The text of a named reference, read as the design view reads it: the names of HTML 4 (and the few
// capitals and extras the view's reader knows too), each read once by the view's own reader so that the
// map agrees with what the view shows. Any other name is text, as the view shows it; a table that grew
// with every name a description brings would be a parse and a memory for each.
QString NamedEntity(const QString& name)
{
    static const QHash<QString, QString> known = [] {
        static const char* const names[] = {
            "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Alpha", "Aring", "Atilde", "Auml", "Beta", "Ccedil", "Chi",
            "Dagger", "Delta", "ETH", "Eacute", "Ecirc", "Egrave", "Epsilon", "Eta", "Euml", "GT", "Gamma", "Iacute",
            "Icirc", "Igrave", "Iota", "Iuml", "Kappa", "LT", "Lambda", "Mu", "Ntilde", "Nu", "OElig", "Oacute",
            "Ocirc", "Ograve", "Omega", "Omicron", "Oslash", "Otilde", "Ouml", "Phi", "Pi", "Prime", "Psi", "QUOT",
            "Rho", "Scaron", "Sigma", "THORN", "Tau", "Theta", "Uacute", "Ucirc", "Ugrave", "Upsilon", "Uuml", "Xi",
            "Yacute", "Yuml", "Zeta", "aacute", "acirc", "acute", "aelig", "agrave", "alefsym", "alpha", "and", "ang",
            "apos", "aring", "asymp", "atilde", "auml", "bdquo", "beta", "brvbar", "bull", "cap", "ccedil", "cedil",
            "cent", "chi", "circ", "clubs", "cong", "copy", "crarr", "cup", "curren", "dArr", "dagger", "darr", "deg",
            "delta", "diams", "divide", "eacute", "ecirc", "egrave", "empty", "emsp", "ensp", "epsilon", "equiv",
            "eta", "eth", "euml", "euro", "exist", "fnof", "forall", "frac12", "frac14", "frac34", "frasl", "gamma",
            "ge", "hArr", "harr", "hearts", "hellip", "iacute", "icirc", "iexcl", "igrave", "image", "infin", "int",
            "iota", "iquest", "isin", "iuml", "kappa", "lArr", "lambda", "lang", "laquo", "larr", "lceil", "ldquo",
            "le", "lfloor", "lowast", "loz", "lrm", "lsaquo", "lsquo", "macr", "mdash", "micro", "middot", "minus",
            "mu", "nabla", "ndash", "ne", "ni", "not", "notin", "nsub", "ntilde", "nu", "oacute", "ocirc", "oelig",
            "ograve", "oline", "omega", "omicron", "oplus", "or", "ordf", "ordm", "oslash", "otilde", "otimes", "ouml",
            "para", "part", "percnt", "permil", "perp", "phi", "pi", "piv", "plusmn", "pound", "prime", "prod", "prop",
            "psi", "rArr", "radic", "rang", "raquo", "rarr", "rceil", "rdquo", "real", "reg", "rfloor", "rho", "rlm",
            "rsaquo", "rsquo", "sbquo", "scaron", "sdot", "sect", "shy", "sigma", "sigmaf", "sim", "spades", "sub",
            "sube", "sum", "sup", "sup1", "sup2", "sup3", "supe", "szlig", "tau", "there4", "theta", "thetasym",
            "thinsp", "thorn", "tilde", "times", "trade", "uArr", "uacute", "uarr", "ucirc", "ugrave", "uml", "upsih",
            "upsilon", "uuml", "weierp", "xi", "yacute", "yen", "yuml", "zeta", "zwj", "zwnj"};
        QHash<QString, QString> table{{u"nbsp"_s, QString(QChar(0xA0))}, {u"amp"_s, u"&"_s}, {u"lt"_s, u"<"_s},
                                      {u"gt"_s, u">"_s}, {u"quot"_s, u"\""_s}, {u"apos"_s, u"'"_s}};
        for (const char* n : names) {
            const QString entity = QString::fromLatin1(n);
            if (table.contains(entity))
                continue;
            const QString text = QTextDocumentFragment::fromHtml(u'&' + entity + u';').toPlainText();
            if (!text.isEmpty() && text != u'&' + entity + u';')
                table.insert(entity, text);
        }
        return table;
    }();
    return known.value(name);
}

// The characters a reference at position stands for and its length; empty when it is none.
std::pair<QString, qsizetype> Entity(const QString& text, qsizetype at)
{
    static const QRegularExpression ref(u"&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"_s);
    // Only the reference's longest length is given to the matcher: it reads its whole subject (to check
    // it) at every call, and a description has references by the ten thousand.
    constexpr qsizetype Longest = 34;
    const QRegularExpressionMatch m = ref.match(text.mid(at, Longest), 0, QRegularExpression::NormalMatch,
                                                QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return {};
    const QString body = m.captured(1);
    QString value;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint cp = body.size() > 1 && (body[1] == u'x' || body[1] == u'X') ? body.mid(2).toUInt(&ok, 16)
                                                                                 : body.mid(1).toUInt(&ok, 10);
        if (ok && cp > 0 && cp <= 0x10FFFF)
            value = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    } else {
        value = NamedEntity(body);
    }
    if (value.isEmpty())
        return {};
    return {value, m.capturedLength()};
}

// An attribute's value as the view reads a number: blanks around it and a sign allowed, the digits
// that lead it counted (the view gives up on what follows them, which only makes it less); -1 when it
// has none.
double LeadingNumber(QStringView value)
{
    value = value.trimmed();
    if (value.startsWith(u'+'))
        value = value.mid(1);
    qsizetype digits = 0;
    while (digits < value.size() && (value[digits].isDigit() || value[digits] == u'.'))
        ++digits;
    bool ok = false;
    const double number = value.left(std::min<qsizetype>(digits, 12)).toDouble(&ok);
    return ok ? number : -1;
}

// The value of an attribute in a tag (matched by a pattern made once: descriptions have cells and
// pictures by the ten thousand), and whether it is there.
QString TagAttribute(QStringView tag, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch m = pattern.match(tag);
    if (!m.hasMatch())
        return {};
    for (int g = 2; g <= 4; ++g)
        if (m.capturedStart(g) >= 0)
            return m.captured(g);
    return {};
}

QRegularExpression AttributePattern(const char16_t* name)
{
    return QRegularExpression(u"\\s"_s + QString::fromUtf16(name) + u"\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"_s,
                              QRegularExpression::CaseInsensitiveOption);
}

const QRegularExpression& ColspanPattern()
{
    static const QRegularExpression re = AttributePattern(u"colspan");
    return re;
}
const QRegularExpression& RowspanPattern()
{
    static const QRegularExpression re = AttributePattern(u"rowspan");
    return re;
}
const QRegularExpression& WidthPattern()
{
    static const QRegularExpression re = AttributePattern(u"width");
    return re;
}
const QRegularExpression& HeightPattern()
{
    static const QRegularExpression re = AttributePattern(u"height");
    return re;
}

// A cell's span as the grid counts it: 1 to the bound.
int Span(QStringView tag, const QRegularExpression& pattern)
{
    const double n = LeadingNumber(TagAttribute(tag, pattern));
    return n < 1 ? 1 : int(std::min<double>(n, DesignMaxSpan));
}

// The tag with its spans, or its stated picture size, within their bounds; the tag itself when they
// are.
QString BoundedTag(const QString& name, QString tag)
{
    if (name == u"td"_s || name == u"th"_s) {
        for (const auto& [pattern, attribute] : {std::pair{&ColspanPattern(), u"colspan"_s}, std::pair{&RowspanPattern(), u"rowspan"_s}})
            if (LeadingNumber(TagAttribute(tag, *pattern)) > DesignMaxSpan)
                tag = HtmlSource::withAttribute(tag, attribute, QString::number(DesignMaxSpan));
        return tag;
    }
    if (name != u"img"_s)
        return tag;
    const QString widthText = TagAttribute(tag, WidthPattern());
    const QString heightText = TagAttribute(tag, HeightPattern());
    double width = LeadingNumber(widthText), height = LeadingNumber(heightText);
    const bool widthShare = widthText.trimmed().endsWith(u'%'), heightShare = heightText.trimmed().endsWith(u'%');
    // A share of the page beyond all of it is all of it.
    if (widthShare && width > 100)
        tag = HtmlSource::withAttribute(tag, u"width"_s, u"100%"_s);
    if (heightShare && height > 100)
        tag = HtmlSource::withAttribute(tag, u"height"_s, u"100%"_s);
    if (widthShare)
        width = -1;
    if (heightShare)
        height = -1;
    // A size beyond the bound shrinks to it, the other side in proportion.
    const double largest = std::max(width, height);
    if (largest > DesignMaxPictureSide) {
        const double factor = DesignMaxPictureSide / largest;
        if (width > 0)
            tag = HtmlSource::withAttribute(tag, u"width"_s, QString::number(std::max(1, int(width * factor))));
        if (height > 0)
            tag = HtmlSource::withAttribute(tag, u"height"_s, QString::number(std::max(1, int(height * factor))));
    }
    return tag;
}

// One table of the view's reader being read: its rows, the widest row, and the columns that cells
// reaching down from rows above may push a row's cells to.
struct TableGrid {
    int open;
    qsizetype rows = 0, rowEnd = 0, rowColumns = 0, columns = 0, pushed = 0;
    bool inRow = false;
};

HtmlToken Token(HtmlToken::Kind kind, qsizetype start, qsizetype end)
{
    HtmlToken t;
    t.kind = kind;
    t.start = start;
    t.end = end;
    return t;
}

// One thing of the source the design view shows, in order.
struct Item {
    SourceSpan::Kind kind;
    QChar ch;
    qsizetype start, end;
};

} // namespace

HtmlSource::HtmlSource(QString text) : m_text(std::move(text))
{
    tokenize();
    buildTree();
}

void HtmlSource::tokenize()
{
    const QString& t = m_text;
    const qsizetype n = t.size();
    qsizetype i = 0;
    qsizetype textStart = 0;
    auto flushText = [&](qsizetype upTo) {
        if (upTo > textStart)
            m_tokens.append(Token(HtmlToken::Text, textStart, upTo));
    };
    auto tagEnd = [&](qsizetype from) {
        // The '>' that ends a tag, quotes respected; the text's end when there is none.
        QChar quote;
        for (qsizetype k = from; k < n; ++k) {
            const QChar c = t[k];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                // Only a quote that opens an attribute value counts.
                qsizetype b = k - 1;
                while (b > from && IsSpace(t[b]))
                    --b;
                if (t[b] == u'=')
                    quote = c;
            } else if (c == u'>') {
                return k + 1;
            }
        }
        return n;
    };
    while (i < n) {
        if (t[i] != u'<' || i + 1 >= n) {
            ++i;
            continue;
        }
        const QChar next = t[i + 1];
        if (t.mid(i, 4) == u"<!--"_s) {
            flushText(i);
            const qsizetype close = t.indexOf(u"-->"_s, i + 4);
            const qsizetype end = close < 0 ? n : close + 3;
            m_tokens.append(Token(HtmlToken::Comment, i, end));
            i = textStart = end;
            continue;
        }
        if (next == u'!' || next == u'?') {
            flushText(i);
            const qsizetype end = tagEnd(i + 2);
            m_tokens.append(Token(HtmlToken::Other, i, end));
            i = textStart = end;
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        if (nameStart >= n || !t[nameStart].isLetter() || t[nameStart].unicode() > 0x7F) {
            ++i;
            continue;
        }
        flushText(i);
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && (t[nameEnd].isLetterOrNumber() || t[nameEnd] == u'-' || t[nameEnd] == u':'))
            ++nameEnd;
        const qsizetype end = tagEnd(nameEnd);
        HtmlToken tag = Token(closing ? HtmlToken::CloseTag : HtmlToken::OpenTag, i, end);
        tag.name = t.mid(nameStart, nameEnd - nameStart).toLower();
        m_tokens.append(tag);
        i = textStart = end;
        // The text of these elements is not markup and not shown.
        static const QStringList raw{u"script"_s, u"style"_s, u"title"_s, u"textarea"_s, u"xmp"_s};
        if (!closing && raw.contains(tag.name)) {
            const qsizetype close = t.indexOf(u"</"_s + tag.name, i, Qt::CaseInsensitive);
            const qsizetype stop = close < 0 ? n : close;
            if (stop > i) {
                HtmlToken body = Token(HtmlToken::Text, i, stop);
                body.hidden = tag.name != u"textarea"_s && tag.name != u"xmp"_s;
                m_tokens.append(body);
            }
            i = textStart = stop;
        }
    }
    flushText(n);
}

void HtmlSource::buildTree()
{
    m_implicitEnd.fill(-1, m_tokens.size());
    QList<int> stack;
    // Per name, the stack depths at which an element of that name is open, innermost last: what an
    // end tag closes is found without walking the open elements, which a description can nest by
    // the ten thousand.
    QHash<QString, QList<int>> openAt;
    auto innermost = [&](const QString& name) -> qsizetype {
        const auto it = openAt.constFind(name);
        return it == openAt.constEnd() || it->isEmpty() ? -1 : it->last();
    };
    auto topName = [&] { return stack.isEmpty() ? QString() : m_tokens[stack.last()].name; };
    auto push = [&](int open) {
        openAt[m_tokens[open].name].append(int(stack.size()));
        stack.append(open);
    };
    QList<TableGrid> tables;
    auto popTo = [&](qsizetype depth, qsizetype at) {
        while (stack.size() > depth) {
            const int open = stack.takeLast();
            openAt[m_tokens[open].name].removeLast();
            if (m_tokens[open].match < 0)
                m_implicitEnd[open] = at;
            if (!tables.isEmpty() && tables.last().open == open) {
                const TableGrid t = tables.takeLast();
                const qsizetype cells = std::max(t.rows, t.rowEnd) * (t.columns + t.pushed);
                m_cells = std::min<qsizetype>(m_cells + cells, DesignMaxCells + 1);
            }
        }
    };
    // Pops the nearest open name (not beyond a stop name) when there is one.
    auto closeOpen = [&](const QStringList& names, const QStringList& stops, qsizetype at) {
        qsizetype found = -1, stop = -1;
        for (const QString& name : names)
            found = std::max(found, innermost(name));
        for (const QString& name : stops)
            stop = std::max(stop, innermost(name));
        if (found > stop)
            popTo(found, at);
    };
    // The design view's reader takes every '<' for a tag, and keeps open what it does not know (an
    // element ours has no content for, a "<?"): each of those may add a level that never closes.
    static const QSet<QString> closedByView{u"br"_s, u"hr"_s, u"img"_s, u"meta"_s};
    int unclosedByView = 0;
    auto deepen = [&] { m_depth = std::max(m_depth, int(std::min<qsizetype>(stack.size() + unclosedByView, INT_MAX))); };
    bool inHead = false;
    for (int i = 0; i < m_tokens.size(); ++i) {
        HtmlToken& tok = m_tokens[i];
        tok.parent = stack.isEmpty() ? -1 : stack.last();
        if (tok.kind == HtmlToken::Text) {
            if (inHead)
                tok.hidden = true;
            // A script's text is not given to the view.
            if (tok.parent < 0 || m_tokens[tok.parent].name != u"script"_s) {
                unclosedByView += int(QStringView(m_text).mid(tok.start, tok.end - tok.start).count(u'<'));
                deepen();
            }
            continue;
        }
        if (tok.kind == HtmlToken::Other) {
            if (m_text.at(tok.start + 1) == u'?') {
                ++unclosedByView;
                deepen();
            }
            continue;
        }
        if (tok.kind == HtmlToken::OpenTag) {
            if (tok.name == u"head"_s)
                inHead = true;
            else if (tok.name == u"body"_s)
                inHead = false;
            if (ClosesParagraph().contains(tok.name) && topName() == u"p"_s)
                popTo(stack.size() - 1, tok.start);
            if (tok.name == u"li"_s)
                closeOpen({u"li"_s}, {u"ul"_s, u"ol"_s, u"table"_s}, tok.start);
            if (tok.name == u"td"_s || tok.name == u"th"_s)
                closeOpen({u"td"_s, u"th"_s}, {u"tr"_s, u"table"_s}, tok.start);
            if (tok.name == u"tr"_s)
                closeOpen({u"tr"_s}, {u"table"_s}, tok.start);
            tok.parent = stack.isEmpty() ? -1 : stack.last();
            const bool selfClosing = m_text.at(tok.end - 1) == u'>' && tok.end - 2 > tok.start
                && m_text.at(tok.end - 2) == u'/';
            if (tok.name == u"img"_s)
                ++m_pictures;
            if (!tables.isEmpty() && (tok.name == u"tr"_s || tok.name == u"td"_s || tok.name == u"th"_s)) {
                TableGrid& t = tables.last();
                if (tok.name == u"tr"_s || !t.inRow) {
                    ++t.rows;
                    t.rowColumns = 0;
                    t.inRow = true;
                }
                if (tok.name != u"tr"_s) {
                    const QStringView tag = QStringView(m_text).mid(tok.start, tok.end - tok.start);
                    const int columns = Span(tag, ColspanPattern()), rows = Span(tag, RowspanPattern());
                    t.rowColumns += columns;
                    t.columns = std::max(t.columns, t.rowColumns);
                    t.rowEnd = std::max(t.rowEnd, t.rows - 1 + rows);
                    if (rows > 1)
                        t.pushed = std::min<qsizetype>(t.pushed + columns, DesignMaxCells);
                }
            }
            if (!VoidElements().contains(tok.name) && !selfClosing)
                push(i);
            else if (!selfClosing && !closedByView.contains(tok.name))
                ++unclosedByView;
            if (tok.name == u"table"_s && !selfClosing) {
                tables.append(TableGrid{i});
                m_tableDepth = std::max(m_tableDepth, int(tables.size()));
            }
            deepen();
            continue;
        }
        if (tok.kind == HtmlToken::CloseTag) {
            if (tok.name == u"head"_s)
                inHead = false;
            // The innermost open element of the name; a cell's end closes nothing outside its table.
            qsizetype found = innermost(tok.name);
            if (tok.name != u"table"_s) {
                const qsizetype cell = std::max({innermost(u"table"_s), innermost(u"td"_s), innermost(u"th"_s)});
                if (cell > found)
                    found = -1;
            }
            if (found < 0) {
                tok.stray = true;
                continue;
            }
            const int open = stack[found];
            m_tokens[open].match = i;
            tok.match = open;
            popTo(found, tok.start);
        }
    }
    popTo(0, m_text.size());
}

bool HtmlSource::fitsDesign() const
{
    return m_text.size() <= DesignMaxLength && m_depth <= DesignMaxDepth && m_pictures <= DesignMaxPictures
        && m_tableDepth <= DesignMaxTableDepth && m_cells <= DesignMaxCells;
}

QString HtmlSource::designHtml() const
{
    static const QList<QString> exact{MacroName, MacroSpec, MacroDesc, MacroNotes, MacroPayment};
    QString out;
    out.reserve(m_text.size() + 16);
    qsizetype last = 0;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const HtmlToken& tok = m_tokens[i];
        if (tok.kind == HtmlToken::OpenTag && tok.name == u"script"_s) {
            // The view would take a script's text for the end of the document and show nothing
            // after it; it shows no script anyway.
            out += QStringView(m_text).mid(last, tok.start - last);
            last = tok.match >= 0 ? m_tokens[tok.match].end : (i + 1 < m_tokens.size() ? m_tokens[i + 1].end : tok.end);
            continue;
        }
        if (tok.start < last)
            continue;
        if (tok.kind == HtmlToken::CloseTag && tok.stray && tok.name == u"p"_s) {
            out += QStringView(m_text).mid(last, tok.start - last);
            out += u"<BR>"_s;
            last = tok.end;
        } else if (tok.kind == HtmlToken::OpenTag
                   && (tok.name == u"img"_s || tok.name == u"td"_s || tok.name == u"th"_s)) {
            const QStringView tag = QStringView(m_text).mid(tok.start, tok.end - tok.start);
            QString shown = BoundedTag(tok.name, tag.toString());
            if (tok.name == u"img"_s) {
                const QString src = attribute(tag, u"src"_s);
                if (exact.contains(src) && tag != HtmlMacroTag(src))
                    shown = withAttribute(shown, u"src"_s, src + u"#plain"_s);
            }
            if (shown != tag) {
                out += QStringView(m_text).mid(last, tok.start - last);
                out += shown;
                last = tok.end;
            }
        }
    }
    out += QStringView(m_text).mid(last);
    return out;
}

QString HtmlSource::plainText() const
{
    static const QSet<QString> blocks{u"p"_s,  u"div"_s, u"table"_s, u"tr"_s, u"ul"_s,  u"ol"_s,  u"li"_s,
                                      u"dl"_s, u"dt"_s,  u"dd"_s,    u"h1"_s, u"h2"_s,  u"h3"_s,  u"h4"_s,
                                      u"h5"_s, u"h6"_s,  u"pre"_s,   u"hr"_s, u"form"_s, u"center"_s,
                                      u"blockquote"_s, u"address"_s};
    QString out;
    bool blank = false; // a blank is owed before the next character
    const auto lineBreak = [&] {
        blank = false;
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out += u'\n';
    };
    for (const HtmlToken& tok : m_tokens) {
        if (tok.kind == HtmlToken::OpenTag || tok.kind == HtmlToken::CloseTag) {
            if (tok.name == u"br"_s) {
                out += u'\n';
                blank = false;
            } else if (blocks.contains(tok.name)) {
                lineBreak();
            } else if (tok.name == u"td"_s || tok.name == u"th"_s) {
                blank = !out.isEmpty() && !out.endsWith(u'\n');
            }
            continue;
        }
        if (tok.kind != HtmlToken::Text || tok.hidden)
            continue;
        for (qsizetype k = tok.start; k < tok.end;) {
            const QChar c = m_text[k];
            if (IsSpace(c)) {
                blank = !out.isEmpty() && !out.endsWith(u'\n');
                ++k;
                continue;
            }
            if (blank)
                out += u' ';
            blank = false;
            const auto [value, length] = c == u'&' ? Entity(m_text, k) : std::pair<QString, qsizetype>{};
            if (value.isEmpty()) {
                out += c;
                ++k;
            } else {
                out += value;
                k += length;
            }
        }
    }
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

QList<SourceSpan> HtmlSource::mapDocument(const QString& doc) const
{
    // What the source shows, in order.
    QList<Item> items;
    for (const HtmlToken& tok : m_tokens) {
        if (tok.kind == HtmlToken::OpenTag && tok.name == u"img"_s)
            items.append({SourceSpan::Object, QChar(), tok.start, tok.end});
        else if ((tok.kind == HtmlToken::OpenTag && tok.name == u"br"_s)
                 || (tok.kind == HtmlToken::CloseTag && tok.stray && tok.name == u"p"_s))
            items.append({SourceSpan::Break, QChar(), tok.start, tok.end});
        if (tok.kind != HtmlToken::Text || tok.hidden)
            continue;
        for (qsizetype k = tok.start; k < tok.end;) {
            const QChar c = m_text[k];
            if (IsSpace(c)) {
                qsizetype e = k;
                while (e < tok.end && IsSpace(m_text[e]))
                    ++e;
                items.append({SourceSpan::Space, QChar(u' '), k, e});
                k = e;
            } else if (c == u'&') {
                const auto [value, length] = Entity(m_text, k);
                if (value.isEmpty()) {
                    items.append({SourceSpan::Char, c, k, k + 1});
                    ++k;
                } else {
                    for (const QChar v : value)
                        items.append({SourceSpan::Char, v, k, k + length});
                    k += length;
                }
            } else if (c.isHighSurrogate() && k + 1 < tok.end) {
                items.append({SourceSpan::Char, c, k, k + 2});
                items.append({SourceSpan::Char, m_text[k + 1], k, k + 2});
                k += 2;
            } else {
                items.append({SourceSpan::Char, c, k, k + 1});
                ++k;
            }
        }
    }

    // Where to look, forward only: per character (and for pictures) the items that show it, with how far
    // the search has come; per item the first item from there on that is not a blank.
    QHash<char16_t, std::pair<QList<qsizetype>, qsizetype>> byChar;
    std::pair<QList<qsizetype>, qsizetype> objects;
    for (qsizetype j = 0; j < items.size(); ++j) {
        if (items[j].kind == SourceSpan::Char)
            byChar[items[j].ch.unicode()].first.append(j);
        else if (items[j].kind == SourceSpan::Object)
            objects.first.append(j);
    }
    QList<qsizetype> nonSpace(items.size() + 1, items.size());
    for (qsizetype j = items.size() - 1; j >= 0; --j)
        nonSpace[j] = items[j].kind == SourceSpan::Space ? nonSpace[j + 1] : j;
    // The first of the places at or after from, within reach.
    auto firstFrom = [&](std::pair<QList<qsizetype>, qsizetype>& places, qsizetype from, qsizetype reach) {
        auto& [list, at] = places;
        while (at < list.size() && list[at] < from)
            ++at;
        return at < list.size() && list[at] < from + reach ? list[at] : qsizetype(-1);
    };

    QList<SourceSpan> map(doc.size());
    qsizetype next = 0;
    // Text the view does not show (an unknown element's, say) is passed over, within reason.
    constexpr qsizetype Lookahead = 4000;
    for (qsizetype i = 0; i < doc.size(); ++i) {
        const QChar c = doc[i];
        if (IsStructural(c))
            continue;
        auto take = [&](qsizetype j) {
            if (j < 0)
                return;
            map[i] = {items[j].kind, items[j].start, items[j].end};
            next = j + 1;
        };
        if (c == QChar::ObjectReplacementCharacter) {
            take(firstFrom(objects, next, Lookahead));
        } else if (c == QChar::LineSeparator) {
            const qsizetype j = next < items.size() ? nonSpace[next] : items.size();
            if (j < items.size() && items[j].kind == SourceSpan::Break)
                take(j);
        } else if (c == u' ' || c == u'\t') {
            if (next < items.size() && items[next].kind == SourceSpan::Space)
                take(next);
        } else {
            const auto found = byChar.find(c.unicode());
            if (found != byChar.end())
                take(firstFrom(*found, next, Lookahead));
        }
        // A run of blanks shows as one.
        while (next < items.size() && next > 0 && items[next].kind == SourceSpan::Space
               && items[next - 1].kind == SourceSpan::Space)
            ++next;
    }
    return map;
}

int HtmlSource::tokenAt(qsizetype position) const
{
    // The token holding the position; at a boundary, the one that starts there.
    const auto it = std::upper_bound(m_tokens.begin(), m_tokens.end(), position,
                                     [](qsizetype p, const HtmlToken& t) { return p < t.start; });
    if (it == m_tokens.begin())
        return m_tokens.isEmpty() ? -1 : 0;
    return int(std::distance(m_tokens.begin(), it)) - 1;
}

int HtmlSource::enclosingElement(qsizetype position, const QStringList& names) const
{
    const int at = tokenAt(position);
    if (at < 0)
        return -1;
    int e = m_tokens[at].kind == HtmlToken::OpenTag && m_tokens[at].start < position ? at : m_tokens[at].parent;
    if (m_tokens[at].kind == HtmlToken::OpenTag && m_tokens[at].start == position)
        e = m_tokens[at].parent;
    for (; e >= 0; e = m_tokens[e].parent) {
        const auto [inner, innerEnd] = innerRange(e);
        if (position < inner || position > innerEnd)
            continue;
        if (names.contains(m_tokens[e].name))
            return e;
    }
    return -1;
}

std::pair<qsizetype, qsizetype> HtmlSource::innerRange(int open) const
{
    const HtmlToken& o = m_tokens[open];
    const qsizetype end = o.match >= 0 ? m_tokens[o.match].start : m_implicitEnd[open];
    return {o.end, end < 0 ? m_text.size() : end};
}

std::pair<qsizetype, qsizetype> HtmlSource::outerRange(int open) const
{
    const HtmlToken& o = m_tokens[open];
    if (o.match >= 0)
        return {o.start, m_tokens[o.match].end};
    return {o.start, innerRange(open).second};
}

bool HtmlSource::balanced(qsizetype start, qsizetype end) const
{
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const HtmlToken& t = m_tokens[i];
        if (t.start < start || t.end > end)
            continue;
        if (t.kind == HtmlToken::OpenTag && !VoidElements().contains(t.name)) {
            const auto [s, e] = outerRange(int(i));
            if (s < start || e > end)
                return false;
        } else if (t.kind == HtmlToken::CloseTag) {
            if (t.stray || m_tokens[t.match].start < start)
                return false;
        }
    }
    // A text position inside a tag is no place for a new tag.
    for (const qsizetype p : {start, end}) {
        const int at = tokenAt(p);
        if (at >= 0 && m_tokens[at].kind != HtmlToken::Text && m_tokens[at].start < p && p < m_tokens[at].end)
            return false;
    }
    return true;
}

QString HtmlSource::attribute(QStringView tag, const QString& name)
{
    const QRegularExpression re(u"\\s"_s + QRegularExpression::escape(name)
                                    + u"\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"_s,
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag.toString());
    if (!m.hasMatch())
        return {};
    for (int g = 2; g <= 4; ++g)
        if (m.capturedStart(g) >= 0)
            return m.captured(g);
    return {};
}

QString HtmlSource::withAttribute(const QString& tag, const QString& name, const QString& value)
{
    QString escaped = value;
    escaped.replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s);
    const QRegularExpression re(u"(\\s)"_s + QRegularExpression::escape(name)
                                    + u"\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"_s,
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    QString out = tag;
    if (m.hasMatch())
        return out.replace(m.capturedStart(2), m.capturedLength(2), u'"' + escaped + u'"');
    qsizetype at = out.size() - 1;
    if (at > 0 && out[at - 1] == u'/')
        --at;
    return out.insert(at, u' ' + name + u"=\""_s + escaped + u'"');
}

qsizetype HtmlSource::insertionPoint(const QString& doc, const QList<SourceSpan>& map, qsizetype left,
                                     qsizetype right) const
{
    auto mapped = [&](qsizetype i) { return i >= 0 && i < map.size() && map[i].kind != SourceSpan::None; };
    if (mapped(left)) {
        // A blank the view shows at a block's end may come from the line break after the block's
        // end tag: typed text belongs before that tag.
        const bool blockEnd = left + 1 >= doc.size() || IsStructural(doc[left + 1]);
        if (map[left].kind == SourceSpan::Space && blockEnd && mapped(left - 1)
            && map[left - 1].kind != SourceSpan::Space && map[left - 1].end < map[left].start)
            return map[left - 1].end;
        return map[left].end;
    }
    if (mapped(right) && (left < 0 || !IsStructural(doc[left]) || right == left + 1))
        return map[right].start;

    // An empty block: its place lies between the nearest shown characters on either side.
    qsizetype lm = left;
    while (lm >= 0 && !mapped(lm))
        --lm;
    qsizetype rm = right < 0 ? map.size() : right;
    while (rm < map.size() && !mapped(rm))
        ++rm;
    qsizetype bodyStart = 0, bodyEnd = m_text.size();
    for (const HtmlToken& t : m_tokens) {
        if (t.kind == HtmlToken::OpenTag && t.name == u"body"_s)
            bodyStart = t.end;
        if (t.kind == HtmlToken::CloseTag && (t.name == u"body"_s || t.name == u"html"_s) && t.start < bodyEnd
            && t.start >= bodyStart)
            bodyEnd = t.start;
    }
    const qsizetype a = lm >= 0 ? map[lm].end : bodyStart;
    const qsizetype b = rm < map.size() ? map[rm].start : bodyEnd;
    // Which of the empty blocks there: count the block ends passed since the last shown character.
    int nth = 0;
    for (qsizetype k = lm + 1; k <= left && k < doc.size(); ++k)
        if (doc[k] == QChar::ParagraphSeparator)
            ++nth;
    nth = std::max(0, nth - 1);
    QList<qsizetype> places;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        const HtmlToken& t = m_tokens[i];
        if (t.start < a || t.end > b)
            continue;
        if (t.kind == HtmlToken::OpenTag && t.match == i + 1)
            places.append(t.end); // an element with nothing in it
        else if ((t.kind == HtmlToken::CloseTag && (t.name == u"table"_s || t.name == u"ul"_s || t.name == u"ol"_s))
                 || (t.kind == HtmlToken::OpenTag && t.name == u"hr"_s))
            places.append(t.end);
    }
    if (!places.isEmpty())
        return places[std::min<qsizetype>(nth, places.size() - 1)];
    return lm >= 0 ? a : b;
}

QString ApplySourceEdits(const QString& text, QList<SourceEdit> edits)
{
    // Left to right in one pass. At one position the removal comes first, and of the insertions there
    // the one listed last stands first (as when each is inserted at the position in turn).
    std::stable_sort(edits.begin(), edits.end(), [](const SourceEdit& x, const SourceEdit& y) {
        if (x.start != y.start)
            return x.start < y.start;
        return (x.end > x.start) < (y.end > y.start);
    });
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (qsizetype i = 0; i < edits.size();) {
        const qsizetype at = edits[i].start;
        qsizetype group = i;
        while (group < edits.size() && edits[group].start == at)
            ++group;
        if (at > done) {
            out += QStringView(text).mid(done, at - done);
            done = at;
        }
        // The insertions, the last listed first, then the removal with what replaces it.
        qsizetype removal = i;
        while (removal < group && edits[removal].end == at)
            ++removal;
        for (qsizetype k = removal - 1; k >= i; --k)
            out += edits[k].text;
        for (qsizetype k = removal; k < group; ++k) {
            out += edits[k].text;
            done = std::max(done, edits[k].end);
        }
        i = group;
    }
    out += QStringView(text).mid(done);
    return out;
}

QString TypedTextAsHtml(const QString& typed, QChar previous, QStringList* objects)
{
    QString out;
    QChar prev = previous;
    for (const QChar c : typed) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"_s; break;
        case u'<': out += u"&lt;"_s; break;
        case u'>': out += u"&gt;"_s; break;
        case 0x00A0: out += u"&nbsp;"_s; break;
        case 0x2028:
        case 0x2029:
            out += u"<BR>"_s;
            prev = u'>';
            continue;
        case 0xFFFC:
            // A picture moved within the text keeps its own tag.
            if (objects && !objects->isEmpty())
                out += objects->takeFirst();
            continue;
        case u' ':
        case u'\t':
            // HTML folds a blank after a blank into it; such a blank is kept as &nbsp;.
            out += IsSpace(prev) ? u"&nbsp;"_s : u" "_s;
            prev = u' ';
            continue;
        default:
            if (IsStructural(c))
                continue;
            out += c;
        }
        prev = c;
    }
    return out;
}

QList<SourceEdit> EditsFromDesign(const HtmlSource& source, const QString& base, const QList<SourceSpan>& map,
                                  const QString& current, const QList<qsizetype>& origin)
{
    std::vector<bool> kept(base.size(), false);
    for (const qsizetype o : origin)
        if (o >= 0 && o < base.size())
            kept[o] = true;

    QList<SourceEdit> edits;
    QStringList removedObjects;
    QSet<qsizetype> removedStarts;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (kept[i] || map[i].kind == SourceSpan::None || removedStarts.contains(map[i].start))
            continue;
        removedStarts.insert(map[i].start);
        if (map[i].kind == SourceSpan::Object)
            removedObjects << source.text().mid(map[i].start, map[i].end - map[i].start);
        edits.append({map[i].start, map[i].end, {}});
    }
    // A character kept whose source went with a removed one (both halves of a pair share it) is
    // not removed.
    QSet<std::pair<qsizetype, qsizetype>> keptSpans;
    for (qsizetype i = 0; i < base.size(); ++i)
        if (kept[i] && map[i].kind != SourceSpan::None)
            keptSpans.insert({map[i].start, map[i].end});
    edits.removeIf([&](const SourceEdit& e) { return keptSpans.contains({e.start, e.end}); });

    for (qsizetype p = 0; p < current.size();) {
        if (origin[p] >= 0) {
            ++p;
            continue;
        }
        qsizetype q = p;
        while (q < current.size() && origin[q] < 0)
            ++q;
        const qsizetype left = p > 0 ? origin[p - 1] : -1;
        const qsizetype right = q < current.size() ? origin[q] : -1;
        qsizetype at = -1;
        if (left < 0 || map[left].kind == SourceSpan::None) {
            // Typed over removed text (or the whole document replaced): where that text was.
            for (qsizetype k = left + 1; k < (right < 0 ? base.size() : right); ++k)
                if (map[k].kind != SourceSpan::None && !kept[k]) {
                    at = map[k].start;
                    break;
                }
        }
        if (at < 0)
            at = source.insertionPoint(base, map, left, right);
        const QChar previous = at > 0 ? source.text().at(at - 1) : QChar(u'>');
        const QString html = TypedTextAsHtml(current.mid(p, q - p), previous, &removedObjects);
        if (!html.isEmpty())
            edits.append({at, at, html});
        p = q;
    }
    return edits;
}

QList<std::pair<qsizetype, qsizetype>> SourceRuns(const QList<SourceSpan>& map, qsizetype from, qsizetype to)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = std::max<qsizetype>(0, from); i < to && i < map.size(); ++i) {
        const SourceSpan& s = map[i];
        if (s.kind == SourceSpan::None)
            continue;
        if (!runs.isEmpty() && runs.last().second == s.start)
            runs.last().second = s.end;
        else if (!runs.isEmpty() && runs.last().first <= s.start && s.end <= runs.last().second)
            continue; // the second half of a pair
        else
            runs.append({s.start, s.end});
    }
    return runs;
}

} // namespace html
