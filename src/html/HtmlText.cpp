#include "html/HtmlText.h"

#include "data/DbError.h"
#include "data/Gbk.h"

#include <QColor>
#include <algorithm>
#include <variant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QSaveFile>
#include <QStringDecoder>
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

QString ReadHtmlFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromGbk(bytes);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines end in CR LF on disk, in LF while edited.
    text.replace(u"\r\n"_s, u"\n"_s);
    return text;
}

QByteArray HtmlFileBytes(const QString& text)
{
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    lines.replace(u'\r', u'\n');
    lines.replace(u"\n"_s, u"\r\n"_s);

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
