#include "html/HtmlText.h"

#include "common/GbkOrUtf8.h"
#include "data/DbError.h"
#include "data/Gbk.h"

#include <QColor>
#include <algorithm>
#include <type_traits>
#include <variant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

using namespace Qt::Literals::StringLiterals;

namespace html {

QString HtmlColour(unsigned colourNumber)
{
    // The number is written with red first in its digits' lowest place; reordered as pairs it reads
    // the usual way, red then green then blue.
    const QString digits = u"%1"_s.arg(colourNumber & 0xFFFFFFu, 6, 16, QChar(u'0')).toUpper();
    return u"#"_s + digits.mid(4, 2) + digits.mid(2, 2) + digits.mid(0, 2);
}

unsigned ColourNumber(unsigned argb)
{
    const unsigned red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
    return red | (green << 8) | (blue << 16);
}

QString EscapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"_s; break;
        case u'<': out += u"&lt;"_s; break;
        case u'>': out += u"&gt;"_s; break;
        case u'"': out += u"&quot;"_s; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

QString ColourText(const QColor& colour)
{
    return colour.name(QColor::HexRgb).toUpper();
}

// The sizes 1 to 7 of the font element: Qt keeps them as an adjustment of the normal size (size 3).
int FontSizeOf(const QTextCharFormat& format)
{
    if (format.hasProperty(QTextFormat::FontSizeAdjustment))
        return std::clamp(format.intProperty(QTextFormat::FontSizeAdjustment) + 3, 1, 7);
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        const double pt = format.fontPointSize();
        const double limits[] = {8.5, 11, 13, 16, 21, 30};
        int size = 1;
        for (const double limit : limits) {
            if (pt <= limit)
                return size;
            ++size;
        }
        return 7;
    }
    return 0;
}

QString FontFamilyOf(const QTextCharFormat& format)
{
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.fontFamilies().toStringList();
        return families.join(u',');
    }
    if (format.hasProperty(QTextFormat::FontFamily))
        return format.stringProperty(QTextFormat::FontFamily);
    return {};
}

class BodyWriter {
public:
    explicit BodyWriter(bool inHeading = false) : m_inHeading(inHeading) {}
    QString out;

    void frame(QTextFrame* frame)
    {
        // Qt keeps an empty block before and after every table; they are its bookkeeping, not the
        // author's paragraphs, and writing them would add empty lines at every save.
        QList<std::variant<QTextBlock, QTextFrame*>> items;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame())
                items.append(child);
            else
                items.append(it.currentBlock());
        }
        QTextList* list = nullptr;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (auto* child = std::get_if<QTextFrame*>(&items[i])) {
                closeList(list);
                if (auto* table = qobject_cast<QTextTable*>(*child))
                    writeTable(table);
                else
                    this->frame(*child);
                continue;
            }
            const QTextBlock b = std::get<QTextBlock>(items[i]);
            const bool nextToFrame = (i > 0 && std::holds_alternative<QTextFrame*>(items[i - 1]))
                || (i + 1 < items.size() && std::holds_alternative<QTextFrame*>(items[i + 1]));
            const bool onlyBlock = items.size() == 1 && frame->parentFrame() == nullptr;
            if (b.length() <= 1 && !b.textList() && (nextToFrame || onlyBlock) && !isRule(b))
                continue;
            block(b, list);
        }
        closeList(list);
    }

    // The blocks of a table cell: one block is written bare, several as paragraphs.
    void cell(const QTextTableCell& cell)
    {
        int blocks = 0;
        bool frames = false;
        for (auto it = cell.begin(); !it.atEnd(); ++it)
            it.currentFrame() ? frames = true : ++blocks;
        if (blocks == 1 && !frames) {
            const QTextBlock b = cell.begin().currentBlock();
            if (!b.textList() && !isRule(b)) {
                inline_(b);
                return;
            }
        }
        QTextList* list = nullptr;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                closeList(list);
                if (auto* table = qobject_cast<QTextTable*>(child))
                    writeTable(table);
                else
                    frame(child);
            } else {
                block(it.currentBlock(), list);
            }
        }
        closeList(list);
    }

private:
    static bool isRule(const QTextBlock& b)
    {
        return b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    }

    static QString alignAttribute(const QTextBlock& b)
    {
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            return u" align=\"center\""_s;
        if (a & Qt::AlignJustify)
            return u" align=\"justify\""_s;
        if ((a & Qt::AlignRight) || (a & Qt::AlignTrailing))
            return u" align=\"right\""_s;
        return {};
    }

    void closeList(QTextList*& list)
    {
        if (!list)
            return;
        out += isOrdered(list) ? u"</OL>\n"_s : u"</UL>\n"_s;
        list = nullptr;
    }

    static bool isOrdered(QTextList* list)
    {
        switch (list->format().style()) {
        case QTextListFormat::ListDecimal:
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha:
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman:
            return true;
        default:
            return false;
        }
    }

    void block(const QTextBlock& b, QTextList*& list)
    {
        if (isRule(b)) {
            closeList(list);
            out += u"<HR>\n"_s;
            return;
        }
        if (QTextList* own = b.textList()) {
            if (own != list) {
                closeList(list);
                list = own;
                out += isOrdered(list) ? u"<OL>\n"_s : u"<UL>\n"_s;
            }
            out += u"<LI"_s + alignAttribute(b) + u'>';
            inline_(b);
            out += u"</LI>\n"_s;
            return;
        }
        closeList(list);
        const int heading = b.blockFormat().headingLevel();
        const QString tag = heading >= 1 && heading <= 6 ? u"H%1"_s.arg(heading) : u"P"_s;
        out += u'<' + tag + alignAttribute(b) + u'>';
        BodyWriter inner(heading >= 1 && heading <= 6);
        inner.inline_(b);
        // An empty paragraph takes no room in a browser; the blank line the author made keeps it.
        out += inner.out.isEmpty() ? u"&nbsp;"_s : inner.out;
        out += u"</"_s + tag + u">\n"_s;
    }

    void writeTable(QTextTable* table)
    {
        const QTextTableFormat f = table->format();
        out += u"<TABLE border=\"%1\" cellspacing=\"%2\" cellpadding=\"%3\""_s.arg(qRound(f.border()))
                   .arg(qRound(f.cellSpacing()))
                   .arg(qRound(f.cellPadding()));
        if (f.width().type() == QTextLength::PercentageLength)
            out += u" width=\"%1%\""_s.arg(qRound(f.width().rawValue()));
        else if (f.width().type() == QTextLength::FixedLength)
            out += u" width=\"%1\""_s.arg(qRound(f.width().rawValue()));
        out += u">\n"_s;
        for (int r = 0; r < table->rows(); ++r) {
            out += u"<TR>"_s;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // covered by a cell that spans it
                out += u"<TD"_s;
                if (cell.rowSpan() > 1)
                    out += u" rowspan=\"%1\""_s.arg(cell.rowSpan());
                if (cell.columnSpan() > 1)
                    out += u" colspan=\"%1\""_s.arg(cell.columnSpan());
                out += u'>';
                BodyWriter inner;
                inner.cell(cell);
                QString content = inner.out;
                if (content.endsWith(u'\n'))
                    content.chop(1);
                out += content + u"</TD>"_s;
            }
            out += u"</TR>\n"_s;
        }
        out += u"</TABLE>\n"_s;
    }

    void text(const QString& t)
    {
        for (const QChar c : t) {
            switch (c.unicode()) {
            case u'&': out += u"&amp;"_s; break;
            case u'<': out += u"&lt;"_s; break;
            case u'>': out += u"&gt;"_s; break;
            case 0x00A0: out += u"&nbsp;"_s; break;
            case 0x2028:
            case 0x2029:
                out += u"<BR>"_s;
                m_afterBlank = true;
                continue;
            case u' ':
                // HTML folds runs of blanks into one and drops them at a line's start: such a blank
                // is kept as &nbsp;.
                out += m_afterBlank ? u"&nbsp;"_s : u" "_s;
                m_afterBlank = !m_afterBlank;
                continue;
            default: out += c;
            }
            m_afterBlank = false;
        }
    }

    void inline_(const QTextBlock& b)
    {
        m_afterBlank = true;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            QStringList closing;
            auto open = [&](const QString& tag, const QString& attributes = {}) {
                out += u'<' + tag + attributes + u'>';
                closing.prepend(u"</"_s + tag + u'>');
            };
            const bool anchor = f.isAnchor() && !f.anchorHref().isEmpty();
            if (anchor)
                open(u"A"_s, u" href=\""_s + EscapeHtml(f.anchorHref()) + u'"');
            QString font;
            const QString family = FontFamilyOf(f);
            if (!family.isEmpty())
                font += u" face=\""_s + EscapeHtml(family) + u'"';
            const int size = m_inHeading ? 0 : FontSizeOf(f);
            if (size > 0)
                font += u" size=\"%1\""_s.arg(size);
            if (f.foreground().style() != Qt::NoBrush) {
                const QColor colour = f.foreground().color();
                // Links get the palette's link colour when read; it is not the author's colour.
                if (!(anchor && colour == QGuiApplication::palette().link().color()))
                    font += u" color=\""_s + ColourText(colour) + u'"';
            }
            if (!font.isEmpty())
                open(u"FONT"_s, font);
            if (f.background().style() != Qt::NoBrush)
                open(u"SPAN"_s, u" style=\"background-color:"_s + ColourText(f.background().color()) + u'"');
            if (!m_inHeading && f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
                open(u"B"_s);
            if (f.fontItalic())
                open(u"I"_s);
            if (!anchor && f.fontUnderline())
                open(u"U"_s);
            if (f.fontStrikeOut())
                open(u"S"_s);
            if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
                open(u"SUB"_s);
            else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                open(u"SUP"_s);

            if (f.isImageFormat()) {
                const QTextImageFormat image = f.toImageFormat();
                for (qsizetype i = 0; i < fragment.length(); ++i) {
                    out += u"<IMG src=\""_s + EscapeHtml(image.name()) + u'"';
                    if (image.hasProperty(QTextFormat::ImageWidth))
                        out += u" width=\"%1\""_s.arg(qRound(image.width()));
                    if (image.hasProperty(QTextFormat::ImageHeight))
                        out += u" height=\"%1\""_s.arg(qRound(image.height()));
                    out += u'>';
                }
                m_afterBlank = false;
            } else {
                // A blank at the end of a paragraph shows nothing; it comes from the line breaks
                // of the file's source and would grow the text at every round trip.
                QString t = fragment.text();
                auto next = it;
                ++next;
                if (next.atEnd())
                    while (t.endsWith(u' '))
                        t.chop(1);
                text(t);
            }
            for (const QString& c : closing)
                out += c;
        }
    }

    bool m_inHeading;
    bool m_afterBlank = true;
};

} // namespace

QString SerializeBody(const QTextDocument& document)
{
    BodyWriter writer;
    writer.frame(document.rootFrame());
    QString body = writer.out;
    if (body.endsWith(u'\n'))
        body.chop(1);
    return body;
}

namespace {

bool IsHtmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Where the charset a file declares for itself stands: the value of the first <meta charset=…> or
// <meta http-equiv="Content-Type" content="…; charset=…"> outside comments, wherever it is, as a
// browser takes it. Works on the bytes (tags are ASCII in both encodings we write: no GBK trail byte
// is one of < > = " ') and on the text.
template <typename View>
struct CharsetScan {
    View text;

    bool at(qsizetype i, QLatin1StringView word) const
    {
        if (i + word.size() > text.size())
            return false;
        for (qsizetype k = 0; k < word.size(); ++k)
            if (AsciiLower(ch(i + k)) != char16_t(word[k].unicode()))
                return false;
        return true;
    }
    char16_t ch(qsizetype i) const
    {
        if constexpr (std::is_same_v<View, QStringView>)
            return text[i].unicode();
        else
            return char16_t(uchar(text[i]));
    }

    // [start, end) of the label; start < 0 when the text declares none.
    std::pair<qsizetype, qsizetype> find() const
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (ch(i) != u'<')
                continue;
            if (at(i, "<!--"_L1)) {
                qsizetype k = i + 4;
                while (k < n && !at(k, "-->"_L1))
                    ++k;
                i = k + 2;
                continue;
            }
            if (!at(i, "<meta"_L1) || i + 5 >= n || !(IsHtmlSpace(ch(i + 5)) || ch(i + 5) == u'/'))
                continue;
            std::pair<qsizetype, qsizetype> charset{-1, -1}, content{-1, -1};
            bool contentType = false;
            qsizetype k = i + 5;
            while (k < n && ch(k) != u'>') {
                if (IsHtmlSpace(ch(k)) || ch(k) == u'/') {
                    ++k;
                    continue;
                }
                const qsizetype nameStart = k;
                while (k < n && !IsHtmlSpace(ch(k)) && ch(k) != u'/' && ch(k) != u'>' && ch(k) != u'=')
                    ++k;
                const qsizetype nameEnd = k;
                while (k < n && IsHtmlSpace(ch(k)))
                    ++k;
                std::pair<qsizetype, qsizetype> value{k, k};
                if (k < n && ch(k) == u'=') {
                    ++k;
                    while (k < n && IsHtmlSpace(ch(k)))
                        ++k;
                    if (k < n && (ch(k) == u'"' || ch(k) == u'\'')) {
                        const char16_t quote = ch(k++);
                        value.first = k;
                        while (k < n && ch(k) != quote)
                            ++k;
                        value.second = k;
                        if (k < n)
                            ++k;
                    } else {
                        value.first = k;
                        while (k < n && !IsHtmlSpace(ch(k)) && ch(k) != u'>')
                            ++k;
                        value.second = k;
                    }
                }
                const auto named = [&](QLatin1StringView name) {
                    return nameEnd - nameStart == name.size() && at(nameStart, name);
                };
                if (named("charset"_L1))
                    charset = value;
                else if (named("content"_L1))
                    content = value;
                else if (named("http-equiv"_L1))
                    contentType = value.second - value.first == 12 && at(value.first, "content-type"_L1);
            }
            if (charset.first >= 0)
                return trimmed(charset);
            if (contentType && content.first >= 0) {
                // "text/html; charset=gbk"
                for (qsizetype c = content.first; c + 7 <= content.second; ++c) {
                    if (!at(c, "charset"_L1))
                        continue;
                    qsizetype v = c + 7;
                    while (v < content.second && IsHtmlSpace(ch(v)))
                        ++v;
                    if (v >= content.second || ch(v) != u'=')
                        continue;
                    ++v;
                    while (v < content.second && (IsHtmlSpace(ch(v)) || ch(v) == u'"' || ch(v) == u'\''))
                        ++v;
                    qsizetype e = v;
                    while (e < content.second && !IsHtmlSpace(ch(e)) && ch(e) != u';' && ch(e) != u'"'
                           && ch(e) != u'\'')
                        ++e;
                    if (e > v)
                        return {v, e};
                }
            }
            i = k;
        }
        return {-1, -1};
    }

    std::pair<qsizetype, qsizetype> trimmed(std::pair<qsizetype, qsizetype> r) const
    {
        while (r.first < r.second && IsHtmlSpace(ch(r.first)))
            ++r.first;
        while (r.second > r.first && IsHtmlSpace(ch(r.second - 1)))
            --r.second;
        return r.first < r.second ? r : std::pair<qsizetype, qsizetype>{-1, -1};
    }
};

// How a declared charset is read and written.
struct Charset {
    enum Kind { None, Utf8, Gbk, Other };
    Kind kind = None;
    QByteArray name; // for Other: the name Qt's converters take
};

Charset CharsetOfLabel(QByteArray label)
{
    label = label.trimmed().toLower();
    if (label.isEmpty())
        return {};
    // The labels browsers read as UTF-8 (a page declaring UTF-16 in itself is read as UTF-8) and as GBK.
    static const QList<QByteArray> utf8{"utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be"};
    static const QList<QByteArray> gbk{"gbk",         "gb2312",          "gb_2312",        "gb_2312-80",
                                       "x-gbk",       "chinese",         "csgb2312",       "csiso58gb231280",
                                       "iso-ir-58",   "cp936",           "windows-936",    "ms936"};
    if (utf8.contains(label))
        return {Charset::Utf8, {}};
    if (gbk.contains(label))
        return {Charset::Gbk, {}};
    if (QStringDecoder(label.constData()).isValid())
        return {Charset::Other, label};
    return {};
}

// The charset the bytes declare, and where its label stands.
std::pair<Charset, std::pair<qsizetype, qsizetype>> DeclaredCharset(QByteArrayView bytes)
{
    const auto at = CharsetScan<QByteArrayView>{bytes}.find();
    if (at.first < 0)
        return {{}, at};
    return {CharsetOfLabel(bytes.sliced(at.first, at.second - at.first).toByteArray()), at};
}

std::pair<Charset, std::pair<qsizetype, qsizetype>> DeclaredCharset(QStringView text)
{
    const auto at = CharsetScan<QStringView>{text}.find();
    if (at.first < 0)
        return {{}, at};
    return {CharsetOfLabel(text.sliced(at.first, at.second - at.first).toLatin1()), at};
}

using textcode::Reading;
using textcode::ReadGbk;
using textcode::ReadUtf8;

QString DecodeHtml(const QByteArray& bytes, bool* damaged)
{
    *damaged = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const Reading r = ReadUtf8(bytes.sliced(3));
        *damaged = r.faults > 0;
        return r.text;
    }
    const Reading utf8 = ReadUtf8(bytes);
    // The file's own word first.
    const Charset declared = DeclaredCharset(QByteArrayView(bytes)).first;
    if (declared.kind != Charset::None) {
        const Reading own = declared.kind == Charset::Utf8 ? utf8
            : declared.kind == Charset::Gbk
            ? ReadGbk(bytes)
            : textcode::Read(QStringDecoder(declared.name.constData(), QStringConverter::Flag::Stateless), bytes);
        // Under a GBK word, bytes that are UTF-8 throughout are UTF-8 when they read better so: GBK
        // finds bytes that are no character there, or more characters a description hardly holds.
        // Otherwise the word holds, bytes valid both ways included (GBK "3楼" is UTF-8 "3¥").
        if (declared.kind == Charset::Gbk) {
            if (utf8.faults == 0 && (own.faults > 0 || textcode::ReadsBetterAsUtf8(utf8, own, textcode::DescriptionMargin)))
                return utf8.text;
            *damaged = own.faults > 0;
            return own.text;
        }
        if (own.faults == 0)
            return own.text;
        // Bytes that are UTF-8 throughout are UTF-8, whatever the file says.
        if (utf8.faults == 0)
            return utf8.text;
        // A file that is GBK throughout under another word: its own reading is mostly faults and
        // unlikely characters, the GBK one reads well.
        const qsizetype bad = own.faults + own.unlikely;
        const Reading gbk = ReadGbk(bytes);
        if (gbk.faults == 0 && bad > own.others && gbk.unlikely < bad)
            return gbk.text;
        // Otherwise the file is what it says, with a few bytes damaged: they cost a character each,
        // as a browser shows them, not the file.
        *damaged = true;
        return own.text;
    }
    if (utf8.faults > 0)
        return FromGbk(bytes);
    const Reading gbk = ReadGbk(bytes);
    if (gbk.text == utf8.text || gbk.faults > 0) // ASCII, or UTF-8 alone
        return utf8.text;
    // Bytes that are valid both ways: the reading that is likelier as a shop's text ("張偉" and not
    // "寮靛亯", "3楼" and not "3¥", "¥128" and not "楼128"). When neither is clearly likelier, the way
    // the lines end decides. Every line ending in CR LF, the last one too, is how the earlier builds
    // wrote every description in GBK, and how this one writes GBK (its UTF-8 stands behind a byte
    // order mark): GBK, "Size M 平" and not "Size M ƽ". Other files are UTF-8 then (its multi-byte
    // sequences seldom come about by chance).
    return textcode::GbkIsTheText(bytes, utf8, gbk, textcode::Origin::Description) ? gbk.text : utf8.text;
}

} // namespace

QString ReadHtmlFile(const QString& path, bool* damaged)
{
    bool lost = false;
    QFile f(path);
    QString text = f.open(QIODevice::ReadOnly) ? DecodeHtml(f.readAll(), &lost) : QString();
    if (damaged)
        *damaged = lost;
    // Lines end in CR LF on disk, in LF while edited.
    text.replace(u"\r\n"_s, u"\n"_s);
    return text;
}

namespace {

// The text in the converter's encoding, a character it has no code for as &#N;, which every browser
// reads.
QByteArray EncodeWithReferences(QStringView lines, const QByteArray& codec)
{
    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
    const QByteArray whole = encoder.encode(lines);
    if (QString(decoder.decode(whole)) == lines)
        return whole;
    QByteArray out;
    out.reserve(whole.size() + 16);
    for (qsizetype i = 0; i < lines.size();) {
        const qsizetype width = lines.at(i).isHighSurrogate() && i + 1 < lines.size() ? 2 : 1;
        const QStringView one = lines.mid(i, width);
        const QByteArray bytes = encoder.encode(one);
        if (QString(decoder.decode(bytes)) == one)
            out += bytes;
        else
            out += "&#" + QByteArray::number(quint32(one.toUcs4().value(0))) + ';';
        i += width;
    }
    return out;
}

} // namespace

namespace {

// The bytes of the text in GBK, a character GBK has not as &#N;.
QByteArray GbkWithReferences(const QString& lines)
{
    const QByteArray whole = ToGbk(lines);
    if (whole.count('?') == lines.count(u'?'))
        return whole;
    // Some character has no GBK code: write those as references, which every browser reads.
    QByteArray out;
    out.reserve(whole.size() + 16);
    for (qsizetype i = 0; i < lines.size();) {
        const char32_t cp = lines.at(i).isHighSurrogate() && i + 1 < lines.size()
            ? QChar::surrogateToUcs4(lines.at(i), lines.at(i + 1))
            : lines.at(i).unicode();
        const qsizetype width = cp > 0xFFFF ? 2 : 1;
        const QStringView one = QStringView(lines).mid(i, width);
        const QByteArray bytes = ToGbk(one);
        if (bytes == "?" && cp != u'?')
            out += "&#" + QByteArray::number(quint32(cp)) + ';';
        else
            out += bytes;
        i += width;
    }
    return out;
}

// The bytes as written when the reader takes them the way they were written (decoded by `written`);
// otherwise, where they are valid in another encoding too and the reader guesses that one (GBK "3楼"
// is UTF-8 "3¥" as well), the text in UTF-8 behind a byte order mark, which decides before any
// guess or <meta>, for the reader here as for a browser.
QByteArray ReadBackAsWritten(const QByteArray& bytes, QStringDecoder&& written, const QString& lines)
{
    bool damaged = false;
    if (DecodeHtml(bytes, &damaged) == QString(written.decode(bytes)))
        return bytes;
    return "\xEF\xBB\xBF" + lines.toUtf8();
}

} // namespace

QByteArray HtmlFileBytes(const QString& text)
{
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    lines.replace(u'\r', u'\n');
    lines.replace(u"\n"_s, u"\r\n"_s);

    // A file that names its charset is written in it, so that a browser reads it as it was edited.
    const auto [declared, label] = DeclaredCharset(QStringView(lines));
    if (declared.kind == Charset::Utf8)
        return lines.toUtf8();
    if (declared.kind == Charset::Other && QStringEncoder(declared.name.constData()).isValid())
        return ReadBackAsWritten(EncodeWithReferences(lines, declared.name),
                                 QStringDecoder(declared.name.constData(), QStringConverter::Flag::Stateless), lines);
    if (declared.kind == Charset::None && label.first >= 0) // a charset we cannot write: it becomes ours
        lines.replace(label.first, label.second - label.first, u"gbk"_s);
    return ReadBackAsWritten(GbkWithReferences(lines), QStringDecoder("GBK", QStringConverter::Flag::Stateless), lines);
}

void WriteHtmlFile(const QString& path, const QString& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(HtmlFileBytes(text)) < 0 || !f.commit())
        throw AppError(u"无法写入文件：%1"_s.arg(QDir::toNativeSeparators(path)));
}

QString PreviewHtml(const QString& text)
{
    return u"<meta charset=\"gbk\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'\">\n"_s
        + text;
}

} // namespace html
