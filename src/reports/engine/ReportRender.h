#pragma once
// Text layout and painting of prepared pages. Text is laid out once, when the report is prepared, in
// units of 1/100 mm with unhinted fonts, so that screen, printer, PDF and images break lines alike.

#include "reports/engine/PageModel.h"

#include <QFont>

class QPainter;

namespace report {

inline constexpr double LayoutUnitsPerMm = 100;

// The family a template's font name stands for here: an installed family keeps its name, the
// Windows names of Chinese fonts ("宋体", "黑体" …) and anything missing map to the CJK font.
QString MapFontFamily(const QString& family);
// The font in layout units (pixel size in 1/100 mm).
QFont LayoutFont(const FontSpec& spec);

struct LaidOutText {
    QList<TextLine> lines; // origins relative to the box's top-left corner, mm
    double height = 0; // of all lines, mm
    double lineHeight = 0;
    double ascent = 0; // from a line's top to its baseline, mm
};

// Breaks the text into lines of at most `width` mm (when wrapping) and places them by alignment.
// Vertical alignment is applied against boxHeight; lines below the box are kept (the caller cuts).
LaidOutText LayOutText(const QString& text, const FontSpec& font, double width, bool wrap, HAlign align,
    VAlign valign = VAlign::Top, double boxHeight = 0);

// Paints a page with its top-left corner at the painter's origin, at pixelsPerMm.
void RenderPage(const PreparedPage& page, QPainter& painter, double pixelsPerMm);

} // namespace report
