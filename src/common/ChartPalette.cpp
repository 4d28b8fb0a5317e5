#include "common/ChartPalette.h"

namespace {

// red, aqua, blue, gray, fuchsia, yellow, green, lime, silver, maroon, navy, olive, purple, black,
// silver, teal, white, gray
constexpr QRgb palette[ChartPaletteSize] = {
    0xFFFF0000, 0xFF00FFFF, 0xFF0000FF, 0xFF808080, 0xFFFF00FF, 0xFFFFFF00, 0xFF008000, 0xFF00FF00, 0xFFC0C0C0,
    0xFF800000, 0xFF000080, 0xFF808000, 0xFF800080, 0xFF000000, 0xFFC0C0C0, 0xFF008080, 0xFFFFFFFF, 0xFF808080,
};

} // namespace

QRgb ChartPalette(int index)
{
    const int i = index % ChartPaletteSize;
    return palette[i < 0 ? i + ChartPaletteSize : i];
}
