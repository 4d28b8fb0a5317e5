#pragma once
// A prepared report: pages holding positioned items in millimetres from the paper's top-left corner.
// Rendering, printing, exports and tests all read this model.

#include "reports/engine/CellKind.h"
#include "reports/engine/ReportTemplate.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

// One laid-out line of a text item: the baseline's start, relative to the item's top-left corner.
struct TextLine {
    QString text;
    QPointF origin;
};

struct PageItem {
    enum class Kind { Text, Line, Rect, Bars, Picture };

    Kind kind = Kind::Text;
    QString name; // the template object it comes from (empty for unnamed objects)
    QRectF rect; // on the page, mm
    QLineF line; // Line: from p1 to p2

    // Text: the text as printed and its lines within the box (lines beyond the box are cut off).
    QString text;
    // Text: what the text is when it shows one value alone (a field, a sum, a count), so that a
    // spreadsheet export writes an amount as a number and a date as a date; text otherwise.
    CellKind cell = CellKind::Text;
    QList<TextLine> lines;
    FontSpec font;
    QColor color = Qt::black;
    QColor fill;
    unsigned frame = FrameNone;
    double lineWidth = 0.2;
    LineStyle lineStyle = LineStyle::Solid;

    // Bars: the bars of a bar code, on the page, mm; `text` holds the encoded data.
    QList<QRectF> bars;

    QImage image;
    bool keepAspect = true;
};

struct PreparedPage {
    QSizeF size; // mm, as the paper lies
    QList<PageItem> items;

    // The items made from the named object, in the order they were placed.
    QList<const PageItem*> itemsNamed(const QString& name) const;
    // The texts of the page's text items in their order on the page (top to bottom, left to right).
    QStringList texts() const;
};

} // namespace report
