#pragma once
// The fixed slice colours of the pie charts (customer charts and the statistics charts): 18 standard
// named colours used in this order, the index starting again at 0 after the last.

#include <QRgb>

inline constexpr int ChartPaletteSize = 18;

// The colour at an index; any index is taken modulo the palette's size.
QRgb ChartPalette(int index);
