#pragma once
// Band reports whose layout is fixed, described in C++ on the same engine:
//
//   report::ReportBuilder b(u"当前库存列表"_s);
//   b.page(u"A4"_s, false, {10, 10, 10, 10}).defaultFont({u"宋体"_s, 9});
//   auto title = b.title(14);
//   title.text(u"QRLabel1"_s, {0, 0, 190, 10}, u"当前库存列表"_s).font(u"黑体"_s, 16,
//   true).align(report::HAlign::Center); auto rows = b.masterData(u"ADOQuery1"_s, 6); rows.row(0, 6, {{30,
//   u"[商品编号]"_s}, {60, u"[商品名称]"_s}, {20, u"[库存]"_s, report::HAlign::Right}}); b.summary(8).text({0, 1, 190,
//   6}, u"合计：[SUM([库存])]"_s); report::Report r; r.setTemplate(b.build());
//
// Positions and sizes are millimetres inside the band; x = 0 is the left margin.

#include "reports/engine/ReportTemplate.h"

#include <QPointF>
#include <QRectF>

namespace report {

// One object just added; its setters return the same reference so that they chain.
class ObjectRef {
public:
    ObjectRef(ReportTemplate* t, qsizetype band, qsizetype object)
        : m_t(t)
        , m_band(band)
        , m_object(object)
    {
    }

    ObjectRef& name(const QString& name);
    ObjectRef& font(const QString& family, double size, bool bold = false);
    ObjectRef& bold(bool on = true);
    ObjectRef& align(HAlign align);
    ObjectRef& valign(VAlign valign);
    ObjectRef& frame(unsigned sides = FrameAll, double width = 0.2);
    ObjectRef& wrap(bool on);
    ObjectRef& stretch(bool on = true);
    ObjectRef& format(const QString& format);
    ObjectRef& color(const QColor& color);
    ObjectRef& fill(const QColor& fill);
    ObjectRef& lineWidth(double mm);
    ObjectRef& lineStyle(LineStyle style);
    ObjectRef& showText(bool on);
    // The object itself; valid until the next object is added to its band.
    ReportObject& object();

private:
    ReportTemplate* m_t;
    qsizetype m_band;
    qsizetype m_object;
};

// A cell of a table row: its width, its text (literal text and [field] references) and alignment.
struct Cell {
    double width;
    QString text;
    HAlign align = HAlign::Left;
    QString format = {};
};

class BandRef {
public:
    BandRef(ReportTemplate* t, qsizetype band, const FontSpec* font)
        : m_t(t)
        , m_band(band)
        , m_font(font)
    {
    }

    // A text object; a name makes it reachable by findObject and setText.
    ObjectRef text(const QString& name, const QRectF& mm, const QString& text);
    ObjectRef text(const QRectF& mm, const QString& text) { return this->text(QString(), mm, text); }
    // A caption followed by a field: "caption" at x, "[field]" right after it.
    void labelled(double x, double y, double captionWidth, double valueWidth, double height, const QString& caption,
        const QString& field);
    // Cells side by side from x = 0, each framed on the given sides.
    void row(double y, double height, const QList<Cell>& cells, unsigned frame = FrameNone);
    ObjectRef line(const QPointF& from, const QPointF& to);
    ObjectRef hline(double x, double y, double length) { return line({ x, y }, { x + length, y }); }
    ObjectRef vline(double x, double y, double length) { return line({ x, y }, { x, y + length }); }
    ObjectRef rect(const QRectF& mm);
    ObjectRef picture(const QRectF& mm, const QImage& image);
    ObjectRef barcode(
        const QString& name, const QRectF& mm, const QString& text, Symbology symbology = Symbology::Code128);

    BandRef& printWhenEmpty(bool on = true);
    BandRef& keepTogether(bool on = true);
    BandRef& labels(const LabelLayout& layout);
    Band& band();

private:
    ObjectRef add(ReportObject object);

    ReportTemplate* m_t;
    qsizetype m_band;
    const FontSpec* m_font;
};

class ReportBuilder {
public:
    explicit ReportBuilder(const QString& title = {});

    // Paper by name (A4, A5 …), orientation and margins in mm.
    ReportBuilder& page(const QString& size, bool landscape, const Margins& margins);
    ReportBuilder& customPage(double width, double height, const Margins& margins);
    // The font of the text objects added from now on.
    ReportBuilder& defaultFont(const FontSpec& font);

    BandRef title(double height) { return band(BandKind::Title, height); }
    BandRef pageHeader(double height) { return band(BandKind::PageHeader, height); }
    BandRef columnHeader(double height) { return band(BandKind::ColumnHeader, height); }
    BandRef masterData(const QString& source, double height);
    BandRef detailHeader(double height) { return band(BandKind::DetailHeader, height); }
    // Detail rows of `source` whose keyField equals the master row's masterField (the same name
    // when empty).
    BandRef detailData(const QString& source, const QString& keyField, double height, const QString& masterField = {});
    BandRef footer(double height) { return band(BandKind::Footer, height); }
    BandRef summary(double height) { return band(BandKind::Summary, height); }
    BandRef pageFooter(double height) { return band(BandKind::PageFooter, height); }

    // The width between the margins.
    double bodyWidth() const { return m_t.page.body().width(); }
    ReportTemplate build() const { return m_t; }

private:
    BandRef band(BandKind kind, double height);

    ReportTemplate m_t;
    FontSpec m_font;
};

} // namespace report
