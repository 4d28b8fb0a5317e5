#include "reports/engine/PreparedFile.h"

#include "common/OwnerFile.h"
#include "data/DbError.h"
#include "reports/engine/Report.h"
#include "reports/engine/SheetWriter.h"

#include <QImageReader>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

QJsonArray Rect(const QRectF& r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

QRectF RectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

QJsonObject ItemJson(const PageItem& item)
{
    QJsonObject o { { u"kind"_s, int(item.kind) }, { u"rect"_s, Rect(item.rect) } };
    if (!item.name.isEmpty())
        o[u"name"_s] = item.name;
    if (item.kind == PageItem::Kind::Line)
        o[u"line"_s] = QJsonArray { item.line.x1(), item.line.y1(), item.line.x2(), item.line.y2() };
    if (!item.text.isEmpty())
        o[u"text"_s] = item.text;
    // Only a number or a date: older files have no "cell", and their texts export as texts.
    if (item.cell != CellKind::Text)
        o[u"cell"_s] = int(item.cell);
    QJsonArray lines;
    for (const TextLine& l : item.lines)
        lines.append(QJsonArray { l.text, l.origin.x(), l.origin.y() });
    if (!lines.isEmpty())
        o[u"lines"_s] = lines;
    o[u"font"_s] = QJsonObject { { u"family"_s, item.font.family }, { u"size"_s, item.font.size },
        { u"bold"_s, item.font.bold }, { u"italic"_s, item.font.italic }, { u"underline"_s, item.font.underline } };
    o[u"color"_s] = item.color.name(QColor::HexArgb);
    if (item.fill.isValid())
        o[u"fill"_s] = item.fill.name(QColor::HexArgb);
    o[u"frame"_s] = int(item.frame);
    o[u"lineWidth"_s] = item.lineWidth;
    o[u"lineStyle"_s] = int(item.lineStyle);
    QJsonArray bars;
    for (const QRectF& b : item.bars)
        bars.append(Rect(b));
    if (!bars.isEmpty())
        o[u"bars"_s] = bars;
    if (!item.image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        item.image.save(&buffer, "PNG");
        o[u"image"_s] = QString::fromLatin1(png.toBase64());
        o[u"keepAspect"_s] = item.keepAspect;
    }
    return o;
}

// A font's name is short: a longer one is no font of a report.
constexpr int MaxFamilyChars = 100;

// A bound of PreparedFile.h passed: the reason the operator is given.
struct OverBound {
    QString reason;
};

// What the file has held so far, against the bounds; the page's figures start again on each page.
struct Budget {
    qint64 pixels = 0;
    qint64 pageChars = 0;
    QSet<QString> fonts;
    QRectF page; // mm
    double cover = 0; // mm² covered by fills, strokes, bars and pictures
    qint64 dashes = 0;
    qint64 bars = 0;

    void startPage(const QSizeF& size)
    {
        page = QRectF(QPointF(0, 0), size);
        pageChars = 0;
        cover = 0;
        dashes = 0;
        bars = 0;
    }

    // A painted area: only what lies on the page is drawn.
    void covers(const QRectF& r)
    {
        const QRectF on = r.normalized().intersected(page);
        cover += on.width() * on.height();
        if (cover > MaxPreparedPageCover * page.width() * page.height())
            throw OverBound { u"一页的图形最多覆盖%1页的面积"_s.arg(MaxPreparedPageCover) };
    }

    // A stroke of the length: the area its pen covers (the part on the page) and, dashed or dotted,
    // its dashes. The painter draws a line of more than 10 000 dashes solid, so one counts no more.
    void strokes(double length, double width, LineStyle style)
    {
        const double pen = std::max(width, 0.05);
        const double onPage = std::min(length, page.width() + page.height());
        covers(QRectF(0, 0, onPage, pen));
        if (style == LineStyle::Solid)
            return;
        const double period = (style == LineStyle::Dash ? 6 : 3) * pen; // 4 on 2 off, 1 on 2 off
        dashes += qint64(std::min(length / period, 10'000.0)) + 1;
        if (dashes > MaxPreparedPageDashes)
            throw OverBound { u"一页的虚线最多%1段"_s.arg(MaxPreparedPageDashes) };
    }

    void frames(const QRectF& r, unsigned frame, double width, LineStyle style)
    {
        if (frame & FrameTop)
            strokes(std::abs(r.width()), width, style);
        if (frame & FrameBottom)
            strokes(std::abs(r.width()), width, style);
        if (frame & FrameLeft)
            strokes(std::abs(r.height()), width, style);
        if (frame & FrameRight)
            strokes(std::abs(r.height()), width, style);
    }
};

// What parsing the file and keeping its pages will hold, counted from its bytes before it is parsed (or
// even read whole): the parsed document keeps a 16-byte slot per value and about a hundred bytes per
// object or array besides its texts; every object may become an item (a PageItem) with its texts again
// in UTF-16, so texts count three times their bytes (the bytes read, the document's copy, the items').
// The lists are counted as they go (a page's items, a bar code's bars, pages, lines of a text, and at
// most MaxPreparedBars entries in any other), and a text longer than any text may be is found here (a
// character takes at most six bytes of JSON), except a picture's.
class LoadCost {
public:
    void feed(const char* data, qint64 size)
    {
        m_bytes += size;
        for (const char* c = data; c != data + size && !m_refusal; ++c) {
            if (m_inString) {
                if (m_escaped)
                    m_escaped = false;
                else if (*c == '\\')
                    m_escaped = true;
                else if (*c == '"')
                    m_inString = false;
                if (m_inString && ++m_stringBytes > 6 * MaxPreparedTextChars && m_key != "image")
                    m_refusal = u"一段文字最多%1个字符"_s.arg(MaxPreparedTextChars);
                if (m_inString && (m_string.size() < 8 || (m_family && m_string.size() <= MaxFamilyBytes)))
                    m_string += *c;
                if (!m_inString && m_family)
                    family();
                continue;
            }
            const bool afterColon = m_afterColon;
            m_afterColon = false;
            switch (*c) {
            case '"':
                m_inString = true;
                m_inScalar = false;
                m_stringBytes = 0;
                m_string.clear();
                m_family = afterColon && m_key == "family";
                value();
                break;
            case '{':
            case '[':
                m_inScalar = false;
                value();
                ++m_containers;
                // Our files nest seven deep (root, pages, page, items, item, lines, line).
                if (m_open.size() >= 16) {
                    m_refusal = QString();
                    break;
                }
                m_open.push_back({ *c == '[', m_key, 0 });
                break;
            case '}':
            case ']':
                m_inScalar = false;
                if (!m_open.empty())
                    m_open.pop_back();
                break;
            case ':':
                m_key = m_string;
                m_inScalar = false;
                m_afterColon = true;
                break;
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                m_afterColon = afterColon;
                m_inScalar = false;
                break;
            case ',':
                m_inScalar = false;
                break;
            default:
                if (!m_inScalar)
                    value();
                m_inScalar = true;
            }
        }
    }

    qint64 bytes() const { return 3 * m_bytes + 16 * m_values + m_containers * (100 + qint64(sizeof(PageItem))); }
    // The first bound the file goes beyond: its reason, or an empty text when the file is no report of
    // ours; nothing while within them.
    const std::optional<QString>& refusal() const { return m_refusal; }

private:
    struct Open {
        bool array;
        std::string key;
        qint64 entries;
    };

    // A font's name ends: names beyond the count of fonts, or longer than a font's name, are refused.
    void family()
    {
        m_family = false;
        if (m_string.size() > MaxFamilyBytes) {
            m_refusal = QString();
            return;
        }
        m_families.insert(m_string);
        if (m_families.size() > size_t(MaxPreparedFonts))
            m_refusal = u"最多%1种字体"_s.arg(MaxPreparedFonts);
    }

    // A value begins: one more entry of the list it is in.
    void value()
    {
        ++m_values;
        if (m_open.empty() || !m_open.back().array)
            return;
        const std::string& key = m_open.back().key;
        const qint64 entries = ++m_open.back().entries;
        if (key == "items" && entries > MaxPreparedPageItems)
            m_refusal = u"一页最多%1个对象"_s.arg(MaxPreparedPageItems);
        else if (key == "bars" && entries > MaxPreparedBars)
            m_refusal = u"一个条码最多%1条"_s.arg(MaxPreparedBars);
        else if (key == "pages" && entries > MaxReportPages)
            m_refusal = QString();
        else if (key != "items" && key != "pages" && entries > MaxPreparedBars)
            m_refusal = key == "lines" ? u"一段文字最多%1行"_s.arg(MaxPreparedBars) : QString();
    }

    qint64 m_bytes = 0;
    qint64 m_values = 0;
    qint64 m_containers = 0;
    std::vector<Open> m_open;
    qint64 m_stringBytes = 0;
    std::string m_string; // the first bytes of the last text: a key when a colon follows it
    std::string m_key;
    std::optional<QString> m_refusal;
    // A font's name is short; its JSON text at most six bytes a character.
    static constexpr size_t MaxFamilyBytes = 6 * MaxFamilyChars;
    std::set<std::string> m_families;
    bool m_family = false;
    bool m_afterColon = false;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_inScalar = false;
};

// A text of the file, refused beyond the bound before it is kept.
QString TextOf(const QJsonValue& v)
{
    const QString text = v.toString();
    if (text.size() > MaxPreparedTextChars)
        throw OverBound { u"一段文字最多%1个字符"_s.arg(MaxPreparedTextChars) };
    return text;
}

PageItem ItemOf(const QJsonObject& o, Budget& budget)
{
    PageItem item;
    const int kind = o[u"kind"_s].toInt(-1);
    if (kind < 0 || kind > int(PageItem::Kind::Picture))
        throw std::runtime_error("kind");
    item.kind = PageItem::Kind(kind);
    item.name = o[u"name"_s].toString();
    item.rect = RectOf(o[u"rect"_s]);
    const QJsonArray line = o[u"line"_s].toArray();
    if (line.size() == 4)
        item.line = QLineF(line[0].toDouble(), line[1].toDouble(), line[2].toDouble(), line[3].toDouble());
    item.text = TextOf(o[u"text"_s]);
    item.cell = CellKind(std::clamp(o[u"cell"_s].toInt(), 0, int(CellKind::DateTime)));
    // The lines are what is drawn: their characters count for the item and for the page.
    qint64 drawn = 0;
    for (const QJsonValue& v : o[u"lines"_s].toArray()) {
        const QJsonArray l = v.toArray();
        const QString text = TextOf(l.at(0));
        drawn += text.size();
        if (drawn > MaxPreparedTextChars)
            throw OverBound { u"一段文字最多%1个字符"_s.arg(MaxPreparedTextChars) };
        budget.pageChars += text.size();
        if (budget.pageChars > MaxPreparedPageChars)
            throw OverBound { u"一页的文字最多%1个字符"_s.arg(MaxPreparedPageChars) };
        item.lines.append({ text, QPointF(l.at(1).toDouble(), l.at(2).toDouble()) });
    }
    const QJsonObject font = o[u"font"_s].toObject();
    item.font = { font[u"family"_s].toString(), font[u"size"_s].toDouble(10), font[u"bold"_s].toBool(),
        font[u"italic"_s].toBool(), font[u"underline"_s].toBool() };
    // Drawing asks the font database about every family it has not met; a font's name is short.
    if (item.font.family.size() > MaxFamilyChars)
        throw std::runtime_error("font");
    budget.fonts.insert(item.font.family);
    if (budget.fonts.size() > MaxPreparedFonts)
        throw OverBound { u"最多%1种字体"_s.arg(MaxPreparedFonts) };
    if (item.font.size <= 0 || item.font.size > 500)
        item.font.size = 10;
    item.color = QColor::fromString(o[u"color"_s].toString(u"#ff000000"_s));
    if (o.contains(u"fill"_s))
        item.fill = QColor::fromString(o[u"fill"_s].toString());
    item.frame = unsigned(o[u"frame"_s].toInt()) & FrameAll;
    item.lineWidth = std::clamp(o[u"lineWidth"_s].toDouble(0.2), 0.0, 20.0);
    item.lineStyle = LineStyle(std::clamp(o[u"lineStyle"_s].toInt(), 0, int(LineStyle::Dot)));
    const QJsonArray bars = o[u"bars"_s].toArray();
    if (bars.size() > MaxPreparedBars)
        throw OverBound { u"一个条码最多%1条"_s.arg(MaxPreparedBars) };
    item.bars.reserve(bars.size());
    for (const QJsonValue& v : bars)
        item.bars.append(RectOf(v));
    // What drawing the item costs, as RenderPage draws it.
    switch (item.kind) {
    case PageItem::Kind::Text:
        if (item.fill.isValid())
            budget.covers(item.rect);
        budget.frames(item.rect, item.frame, item.lineWidth, item.lineStyle);
        break;
    case PageItem::Kind::Line:
        budget.strokes(item.line.length(), item.lineWidth, item.lineStyle);
        break;
    case PageItem::Kind::Rect:
        if (item.fill.isValid())
            budget.covers(item.rect);
        if (item.lineWidth > 0)
            budget.frames(item.rect, FrameAll, item.lineWidth, item.lineStyle);
        break;
    case PageItem::Kind::Bars:
        budget.bars += item.bars.size();
        if (budget.bars > MaxPreparedPageBars)
            throw OverBound { u"一页的条码最多%1条"_s.arg(MaxPreparedPageBars) };
        for (const QRectF& bar : std::as_const(item.bars))
            budget.covers(bar);
        break;
    case PageItem::Kind::Picture:
        budget.covers(item.rect);
        break;
    }
    if (o.contains(u"image"_s)) {
        const QByteArray png = QByteArray::fromBase64(o[u"image"_s].toString().toLatin1());
        QImage image;
        QBuffer buffer(const_cast<QByteArray*>(&png));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        // The size is read before the pixels: a picture too large is refused before it is decoded.
        const QSize size = reader.size();
        if (!size.isValid())
            throw OverBound { u"报表中的图片已损坏"_s };
        budget.pixels += qint64(size.width()) * size.height();
        if (budget.pixels > MaxTemplatePicturePixels)
            throw OverBound { u"报表中的图片最多共%1万像素"_s.arg(MaxTemplatePicturePixels / 10'000) };
        // A picture within the count is read whole (4 bytes a pixel), past the reader's own smaller
        // limit; one that still cannot be held (16 bits a channel: twice that) or decoded is named,
        // not shown as nothing.
        reader.setAllocationLimit(int(MaxTemplatePicturePixels * 4 / (1024 * 1024)) + 1);
        item.image = reader.read();
        if (item.image.isNull())
            throw OverBound { u"报表中的图片（%1×%2像素）无法读取"_s.arg(size.width()).arg(size.height()) };
        item.keepAspect = o[u"keepAspect"_s].toBool(true);
    }
    return item;
}

} // namespace

void SavePrepared(const PreparedReport& report, const QString& path)
{
    QJsonArray pages;
    for (const PreparedPage& page : report.pages) {
        QJsonArray items;
        for (const PageItem& item : page.items)
            items.append(ItemJson(item));
        pages.append(QJsonObject { { u"width"_s, page.size.width() }, { u"height"_s, page.size.height() },
            { u"items"_s, items } });
    }
    const QJsonObject root { { u"format"_s, QString::fromUtf16(PreparedFormat) }, { u"version"_s, 1 },
        { u"title"_s, report.title }, { u"pages"_s, pages } };
    if (!WriteOwnerFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact)))
        throw CannotWrite(path);
}

PreparedReport LoadPrepared(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString foreign = u"%1 不是本系统保存的报表文件，无法打开。"_s.arg(shown);
    const auto overBound = [&shown](const QString& reason) {
        return AppError(u"无法打开报表文件：%1\n%2"_s.arg(shown, reason));
    };
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError(u"无法读取报表文件：%1"_s.arg(shown));
    if (file.size() > MaxPreparedFileBytes)
        throw overBound(u"报表文件最多%1MB"_s.arg(MaxPreparedFileBytes / (1024 * 1024)));
    // Counted in pieces before anything is kept: a file beyond the bounds costs a megabyte to refuse.
    LoadCost cost;
    {
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        for (qint64 read = 0; !cost.refusal() && (read = file.read(piece.data(), piece.size())) > 0;)
            cost.feed(piece.constData(), read);
    }
    if (const std::optional<QString>& refusal = cost.refusal())
        throw refusal->isEmpty() ? AppError(foreign) : overBound(*refusal);
    if (cost.bytes() > MaxPreparedLoadBytes)
        throw overBound(u"打开这个报表文件需要超过%1MB内存"_s.arg(MaxPreparedLoadBytes / (1024 * 1024)));
    QJsonDocument doc;
    {
        QJsonParseError error;
        if (!file.seek(0))
            throw AppError(u"无法读取报表文件：%1"_s.arg(shown));
        doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            throw AppError(foreign);
    }
    const QJsonObject root = doc.object();
    if (root[u"format"_s].toString() != QString::fromUtf16(PreparedFormat))
        throw AppError(foreign);
    PreparedReport report;
    const QJsonArray pages = root[u"pages"_s].toArray();
    if (pages.size() > MaxReportPages)
        throw AppError(foreign);
    Budget budget;
    try {
        report.title = TextOf(root[u"title"_s]);
        for (const QJsonValue& v : pages) {
            const QJsonObject p = v.toObject();
            PreparedPage page;
            page.size = QSizeF(p[u"width"_s].toDouble(), p[u"height"_s].toDouble());
            if (!(page.size.width() > 0 && page.size.height() > 0 && page.size.width() <= MaxPageSideMm
                    && page.size.height() <= MaxPageSideMm))
                throw std::runtime_error("page");
            const QJsonArray items = p[u"items"_s].toArray();
            if (items.size() > MaxPreparedPageItems)
                throw OverBound { u"一页最多%1个对象"_s.arg(MaxPreparedPageItems) };
            budget.startPage(page.size);
            page.items.reserve(items.size());
            for (const QJsonValue& item : items)
                page.items.append(ItemOf(item.toObject(), budget));
            report.pages.append(std::move(page));
        }
    } catch (const OverBound& e) {
        throw overBound(e.reason);
    } catch (const std::runtime_error&) {
        throw AppError(foreign);
    }
    return report;
}

} // namespace report
