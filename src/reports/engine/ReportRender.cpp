/*
 * Lays out text and draws prepared pages, both in the same fixed layout units, so that line breaks
 * do not depend on the resolution of the output. LayOutText breaks a text into lines and gives
 * heights and baselines in millimetres. RenderPage draws the lines an item already carries without
 * breaking them again, in the font that LayoutFont also supplies for measuring. It scales the
 * painter once per page, and the drawing helpers convert millimetres to layout units.
 */
#include "reports/engine/ReportRender.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace report {

namespace {

// The CJK fonts we look for, best first.
const QStringList& CjkFamilies()
{
    static const QStringList families { u"WenQuanYi Micro Hei"_s, u"Noto Sans CJK SC"_s, u"Noto Serif CJK SC"_s,
        u"WenQuanYi Zen Hei"_s, u"AR PL UMing CN"_s };
    return families;
}

QPen PenFor(double widthMm, LineStyle style, const QColor& color)
{
    QPen pen(color);
    // The lower bound matters because Qt draws a pen of width 0 one pixel wide at any scale.
    pen.setWidthF(std::max(widthMm, 0.05) * LayoutUnitsPerMm);
    switch (style) {
    case LineStyle::Solid:
        pen.setStyle(Qt::SolidLine);
        break;
    case LineStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case LineStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    }
    // Flat caps end a line exactly at its end points instead of half a pen width beyond them.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QRectF Units(const QRectF& mm)
{
    return QRectF(mm.x() * LayoutUnitsPerMm, mm.y() * LayoutUnitsPerMm, mm.width() * LayoutUnitsPerMm,
        mm.height() * LayoutUnitsPerMm);
}

void DrawFrame(QPainter& p, const PageItem& item)
{
    if (item.frame == FrameNone)
        return;
    p.setPen(PenFor(item.lineWidth, item.lineStyle, item.color));
    const QRectF r = Units(item.rect);
    // The sides are separate bits, so any combination can be drawn, each as a line of its own.
    if (item.frame & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (item.frame & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (item.frame & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
}

void DrawText(QPainter& p, const PageItem& item)
{
    const QRectF box = Units(item.rect);
    if (item.fill.isValid())
        p.fillRect(box, item.fill);
    p.save();
    // Intersecting keeps a clip the caller may have set on the painter. The save and restore
    // around it confine the clip to this text.
    p.setClipRect(box, Qt::IntersectClip);
    p.setFont(LayoutFont(item.font));
    p.setPen(item.color);
    // Line origins are relative to the top left corner of the box, and their y is the baseline,
    // which is what drawText expects with a point.
    for (const TextLine& line : item.lines)
        p.drawText(QPointF(box.x() + line.origin.x() * LayoutUnitsPerMm, box.y() + line.origin.y() * LayoutUnitsPerMm),
            line.text);
    p.restore();
    // Drawn after restore(), since a side line is centred on the edge of the box and the clip
    // would cut off its outer half.
    DrawFrame(p, item);
}

void DrawPicture(QPainter& p, const PageItem& item)
{
    if (item.image.isNull())
        return;
    QRectF target = Units(item.rect);
    // A square picture in a 40 x 20 mm box is drawn 20 x 20 mm, with 10 mm free on either side.
    // Without keepAspect it is stretched to the whole box.
    if (item.keepAspect) {
        const QSizeF fitted = QSizeF(item.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    p.drawImage(target, item.image);
}

} // namespace

// Answers are kept per name for the life of the program, so a font installed later is not noticed
// for a name already asked for. If neither the family nor a substitute is installed, the name is
// returned unchanged and Qt chooses.
QString MapFontFamily(const QString& family)
{
    static QHash<QString, QString> cache;
    if (const auto it = cache.constFind(family); it != cache.cend())
        return *it;
    const QStringList installed = QFontDatabase::families();
    QString mapped = family;
    if (!installed.contains(family, Qt::CaseInsensitive)) {
        for (const QString& cjk : CjkFamilies()) {
            if (installed.contains(cjk, Qt::CaseInsensitive)) {
                mapped = cjk;
                break;
            }
        }
    }
    cache.insert(family, mapped);
    return mapped;
}

// The size is set in layout units as a pixel size, not in points, which keeps the device's
// resolution out of the measuring: 9 points are 9 * 25.4 / 72 = 3.175 mm.
QFont LayoutFont(const FontSpec& spec)
{
    QFont font(MapFontFamily(spec.family));
    // Points to 1/100 mm; the pixel size is whole, at most 1/200 mm off.
    font.setPixelSize(std::max(1, int(std::lround(spec.size * 25.4 / 72.0 * LayoutUnitsPerMm))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Without hinting, glyphs are not fitted to the pixel grid, so shapes and widths stay in
    // proportion when the painter scales them.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// width and boxHeight are millimetres. A boxHeight of 0 or less means no vertical alignment, and a
// text taller than its box starts at the top whatever valign says.
LaidOutText LayOutText(
    const QString& text, const FontSpec& spec, double width, bool wrap, HAlign align, VAlign valign, double boxHeight)
{
    LaidOutText result;
    const QFont font = LayoutFont(spec);
    QString prepared = text;
    // The pair is replaced first, or it would count as two breaks. QTextLayout breaks at a
    // LineSeparator, not at a line feed.
    prepared.replace(u"\r\n"_s, u"\n"_s);
    prepared.replace(u'\r', u'\n');
    prepared.replace(u'\n', QChar::LineSeparator);

    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    const double widthUnits = std::max(1.0, width * LayoutUnitsPerMm);

    layout.beginLayout();
    double y = 0;
    struct Placed {
        QString text;
        double x, baseline;
    };
    QList<Placed> placed;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Without wrapping a line ends only at a line break; the box cuts off the rest.
        line.setLineWidth(wrap ? widthUnits : 1e7);
        line.setPosition(QPointF(0, y));
        // The positions refer to the prepared text, not to the one passed in. The separator and
        // trailing blanks are removed from what is drawn.
        QString lineText = prepared.mid(line.textStart(), line.textLength());
        while (!lineText.isEmpty() && (lineText.back() == QChar::LineSeparator || lineText.back().isSpace()))
            lineText.chop(1);
        const double natural = line.naturalTextWidth();
        double x = 0;
        if (align == HAlign::Center)
            x = (widthUnits - natural) / 2;
        else if (align == HAlign::Right)
            x = widthUnits - natural;
        placed.append({ lineText, x, y + line.ascent() });
        y += line.height();
        if (result.lineHeight == 0) {
            result.lineHeight = line.height() / LayoutUnitsPerMm;
            result.ascent = line.ascent() / LayoutUnitsPerMm;
        }
    }
    layout.endLayout();
    // With no line placed the font supplies line height and ascent, while the text's own height
    // stays 0.
    if (placed.isEmpty()) {
        const QFontMetricsF metrics(font);
        result.lineHeight = metrics.height() / LayoutUnitsPerMm;
        result.ascent = metrics.ascent() / LayoutUnitsPerMm;
    }

    result.height = y / LayoutUnitsPerMm;
    double shift = 0;
    // A text 4 mm high in a 10 mm box moves down 3 mm when centred and 6 mm at the bottom.
    if (boxHeight > 0 && result.height < boxHeight) {
        if (valign == VAlign::Center)
            shift = (boxHeight - result.height) / 2;
        else if (valign == VAlign::Bottom)
            shift = boxHeight - result.height;
    }
    for (const Placed& p : placed)
        result.lines.append({ p.text, QPointF(p.x / LayoutUnitsPerMm, p.baseline / LayoutUnitsPerMm + shift) });
    return result;
}

// Items are drawn in list order, so later ones cover earlier ones. The painter gets its state back
// at the end.
void RenderPage(const PreparedPage& page, QPainter& p, double pixelsPerMm)
{
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Off for shapes, so that thin lines and bars keep hard edges; text has its own setting above.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(pixelsPerMm / LayoutUnitsPerMm, pixelsPerMm / LayoutUnitsPerMm);
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            DrawText(p, item);
            break;
        case PageItem::Kind::Line:
            p.setPen(PenFor(item.lineWidth, item.lineStyle, item.color));
            p.drawLine(QLineF(item.line.p1() * LayoutUnitsPerMm, item.line.p2() * LayoutUnitsPerMm));
            break;
        case PageItem::Kind::Rect:
            // A width of 0 means no outline here, whereas PenFor would raise it to 0.05 mm.
            p.setPen(item.lineWidth > 0 ? PenFor(item.lineWidth, item.lineStyle, item.color) : QPen(Qt::NoPen));
            p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            p.drawRect(Units(item.rect));
            p.setBrush(Qt::NoBrush);
            break;
        case PageItem::Kind::Bars:
            // fillRect uses no pen, so a bar keeps its exact width.
            for (const QRectF& bar : item.bars)
                p.fillRect(Units(bar), item.color);
            break;
        case PageItem::Kind::Picture:
            DrawPicture(p, item);
            break;
        }
    }
    p.restore();
}

// Names are compared without regard to case and several items may match; they come in page order.
// The pointers are valid only while the page's items stay unchanged.
QList<const PageItem*> PreparedPage::itemsNamed(const QString& name) const
{
    QList<const PageItem*> found;
    for (const PageItem& item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            found.append(&item);
    return found;
}

// Unlike ItemRows, this keeps empty texts.
QStringList PreparedPage::texts() const
{
    QList<const PageItem*> sorted;
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text)
            sorted.append(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList result;
    for (const PageItem* item : sorted)
        result.append(item->text);
    return result;
}

} // namespace report
