/*
 * Fills a ReportTemplate through chained calls: the builder finds or creates a band, the band
 * appends objects, and the reference it returns sets their properties. These references hold a
 * template pointer plus indexes and look the band or object up again on each use, so they stay
 * right while the lists grow. They point into the builder's own template and font, so they can be
 * used only while that builder lives and stays in place. build() returns a copy, which later calls
 * on the builder do not change.
 */
#include "reports/engine/ReportBuilder.h"

namespace report {

// The setters all go through here. The indexes hold as long as bands and objects are only
// appended, never removed or reordered.
ReportObject& ObjectRef::object()
{
    return m_t->bands[m_band].objects[m_object];
}

ObjectRef& ObjectRef::name(const QString& name)
{
    object().name = name;
    return *this;
}

// Replaces family, size and weight together; italic and underline keep what the default font gave
// them. Leaving out bold switches it off.
ObjectRef& ObjectRef::font(const QString& family, double size, bool bold)
{
    object().font.family = family;
    object().font.size = size;
    object().font.bold = bold;
    return *this;
}

ObjectRef& ObjectRef::bold(bool on)
{
    object().font.bold = on;
    return *this;
}

ObjectRef& ObjectRef::align(HAlign align)
{
    object().align = align;
    return *this;
}

ObjectRef& ObjectRef::valign(VAlign valign)
{
    object().valign = valign;
    return *this;
}

// Sets the width along with the sides, so a lineWidth() meant to last must follow it:
// lineWidth(0.5).frame() ends at 0.2 mm.
ObjectRef& ObjectRef::frame(unsigned sides, double width)
{
    object().frame = sides;
    object().lineWidth = width;
    return *this;
}

ObjectRef& ObjectRef::wrap(bool on)
{
    object().wrap = on;
    return *this;
}

ObjectRef& ObjectRef::stretch(bool on)
{
    object().stretch = on;
    return *this;
}

ObjectRef& ObjectRef::format(const QString& format)
{
    object().format = format;
    return *this;
}

ObjectRef& ObjectRef::color(const QColor& color)
{
    object().color = color;
    return *this;
}

ObjectRef& ObjectRef::fill(const QColor& fill)
{
    object().fill = fill;
    return *this;
}

ObjectRef& ObjectRef::lineWidth(double mm)
{
    object().lineWidth = mm;
    return *this;
}

ObjectRef& ObjectRef::lineStyle(LineStyle style)
{
    object().lineStyle = style;
    return *this;
}

ObjectRef& ObjectRef::showText(bool on)
{
    object().showText = on;
    return *this;
}

// Each kind of object is appended here. The index is read after the append, so the new object is
// the last one.
ObjectRef BandRef::add(ReportObject object)
{
    QList<ReportObject>& objects = m_t->bands[m_band].objects;
    objects.append(std::move(object));
    return ObjectRef(m_t, m_band, objects.size() - 1);
}

ObjectRef BandRef::text(const QString& name, const QRectF& mm, const QString& text)
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.name = name;
    o.x = mm.x();
    o.y = mm.y();
    o.w = mm.width();
    o.h = mm.height();
    o.text = text;
    // The font is copied at this moment; a later defaultFont() does not reach objects already
    // added.
    o.font = *m_font;
    o.valign = VAlign::Center;
    return add(std::move(o));
}

// With x = 10 and widths 20 and 40 the caption covers 10 to 30 and the value 30 to 70. The field
// name is passed without brackets, as they are added here.
void BandRef::labelled(double x, double y, double captionWidth, double valueWidth, double height,
    const QString& caption, const QString& field)
{
    text(QRectF(x, y, captionWidth, height), caption);
    text(QRectF(x + captionWidth, y, valueWidth, height), u'[' + field + u']');
}

// Widths 30, 60 and 20 put the cells at x = 0, 30 and 90. Nothing compares the sum with the width
// of the page.
void BandRef::row(double y, double height, const QList<Cell>& cells, unsigned frame)
{
    double x = 0;
    for (const Cell& cell : cells) {
        ObjectRef o = text(QRectF(x, y, cell.width, height), cell.text);
        o.align(cell.align).format(cell.format).frame(frame);
        x += cell.width;
    }
}

// For a line, w and h are signed distances to the end point, not a size: from (50, 10) to (20, 10)
// gives w = -30 and h = 0.
ObjectRef BandRef::line(const QPointF& from, const QPointF& to)
{
    ReportObject o;
    o.type = ObjectType::Line;
    o.x = from.x();
    o.y = from.y();
    o.w = to.x() - from.x();
    o.h = to.y() - from.y();
    return add(std::move(o));
}

ObjectRef BandRef::rect(const QRectF& mm)
{
    ReportObject o;
    o.type = ObjectType::Rect;
    o.x = mm.x();
    o.y = mm.y();
    o.w = mm.width();
    o.h = mm.height();
    return add(std::move(o));
}

ObjectRef BandRef::picture(const QRectF& mm, const QImage& image)
{
    ReportObject o;
    o.type = ObjectType::Picture;
    o.x = mm.x();
    o.y = mm.y();
    o.w = mm.width();
    o.h = mm.height();
    o.image = image;
    return add(std::move(o));
}

ObjectRef BandRef::barcode(const QString& name, const QRectF& mm, const QString& text, Symbology symbology)
{
    ReportObject o;
    o.type = ObjectType::Barcode;
    o.name = name;
    o.x = mm.x();
    o.y = mm.y();
    o.w = mm.width();
    o.h = mm.height();
    o.text = text;
    o.symbology = symbology;
    o.font = *m_font;
    // A default font of 9 points is reduced to 8 here, one of 7 stays 7. A font() call on the
    // returned reference can still set a larger size.
    o.font.size = std::min(o.font.size, 8.0);
    return add(std::move(o));
}

BandRef& BandRef::printWhenEmpty(bool on)
{
    band().printWhenEmpty = on;
    return *this;
}

BandRef& BandRef::keepTogether(bool on)
{
    band().keepTogether = on;
    return *this;
}

BandRef& BandRef::labels(const LabelLayout& layout)
{
    band().labels = layout;
    return *this;
}

Band& BandRef::band()
{
    return m_t->bands[m_band];
}

ReportBuilder::ReportBuilder(const QString& title)
{
    m_t.title = title;
}

ReportBuilder& ReportBuilder::page(const QString& size, bool landscape, const Margins& margins)
{
    m_t.page.setSizeName(size);
    m_t.page.landscape = landscape;
    m_t.page.margins = margins;
    return *this;
}

ReportBuilder& ReportBuilder::customPage(double width, double height, const Margins& margins)
{
    m_t.page.size = QStringLiteral("Custom");
    m_t.page.width = width;
    m_t.page.height = height;
    // Width and height are taken as given, so a landscape flag left by an earlier page() call must
    // not stay set.
    m_t.page.landscape = false;
    m_t.page.margins = margins;
    return *this;
}

// Bands hold a pointer to this font, so a BandRef obtained earlier also uses the new font for what
// it adds next.
ReportBuilder& ReportBuilder::defaultFont(const FontSpec& font)
{
    m_font = font;
    return *this;
}

BandRef ReportBuilder::masterData(const QString& source, double height)
{
    BandRef b = band(BandKind::MasterData, height);
    b.band().dataSource = source;
    return b;
}

BandRef ReportBuilder::detailData(
    const QString& source, const QString& keyField, double height, const QString& masterField)
{
    BandRef b = band(BandKind::DetailData, height);
    b.band().dataSource = source;
    b.band().keyField = keyField;
    b.band().masterField = masterField;
    return b;
}

// There is one band of each kind. Asking for a kind again returns the existing band with its
// objects and changes only its height, so a second masterData() call also replaces the source of
// the first. New kinds are appended in the order they are first asked for.
BandRef ReportBuilder::band(BandKind kind, double height)
{
    for (qsizetype i = 0; i < m_t.bands.size(); ++i) {
        if (m_t.bands[i].kind == kind) {
            m_t.bands[i].height = height;
            return BandRef(&m_t, i, &m_font);
        }
    }
    Band b;
    b.kind = kind;
    b.height = height;
    m_t.bands.append(std::move(b));
    return BandRef(&m_t, m_t.bands.size() - 1, &m_font);
}

} // namespace report
