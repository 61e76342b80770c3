// Colours and pixel words, and the one loop that paints spans.
#include "gdi_canvas.h"

#include <algorithm>

namespace toolbelt_host {

namespace {

// Windows' default palette, 0x00BBGGRR, which PALETTEINDEX(i) names.
constexpr std::uint32_t kDefaultPalette[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                               0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
                                               0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                               0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

}  // namespace

std::uint32_t ResolveColor(std::uint32_t colorref) {
    if ((colorref & 0x01000000u) != 0) {
        const std::uint32_t index = colorref & 0xFFFFu;
        return index < 20 ? kDefaultPalette[index] : 0;
    }
    // DIBINDEX: a colour-table entry, and 32-bit bitmaps have no table.
    if ((colorref >> 16) == 0x10FFu) return 0;
    return colorref & 0x00FFFFFFu;
}

std::uint32_t DrawnColor(const Canvas& canvas, std::uint32_t colorref) {
    const std::uint32_t rgb = ResolveColor(colorref);
    if (!canvas.monochrome) return rgb;
    // The nearer of the two entries by squared distance; no colour is as
    // near to both (that would need r + g + b = 382.5).
    long to_black = 0, to_white = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const long c = (rgb >> shift) & 0xFF;
        to_black += c * c;
        to_white += (255 - c) * (255 - c);
    }
    return to_white < to_black ? 0xFFFFFFu : 0u;
}

std::uint32_t PixelOf(const Canvas& canvas, std::uint32_t rgb) {
    return (canvas.high_byte << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::uint32_t ColorOf(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

void FillSpans(const Canvas& canvas, const std::vector<RasterSpan>& spans, std::uint32_t colorref) {
    const std::uint32_t pixel = PixelOf(canvas, DrawnColor(canvas, colorref));
    for (const RasterSpan& span : spans) {
        // The raster clips to the canvas; this keeps a wrong span from
        // writing outside it all the same.
        if (span.y < 0 || span.y >= canvas.height) continue;
        const int x0 = std::max(span.x0, 0), x1 = std::min(span.x1, canvas.width);
        if (x0 >= x1) continue;
        std::uint32_t* row = canvas.Row(span.y);
        std::fill(row + x0, row + x1, pixel);
    }
}

}  // namespace toolbelt_host
