// The pixels a DC draws into: 32-bit 0x00RRGGBB words in rows that may run
// either way through memory.  A bottom-up DIB section stores its top row
// last, which no Cairo surface can describe (Cairo's stride is positive),
// so the drawing calls write through this view instead and keep Cairo for
// the surfaces a host gives and for PNG output.
#ifndef TOOLBELT_HOST_POSIX_GDI_CANVAS_H
#define TOOLBELT_HOST_POSIX_GDI_CANVAS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi_raster.h"

namespace toolbelt_host {

struct Canvas {
    // The top row's first pixel; row y starts stride * y bytes after it.
    std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    // The byte written above red, green and blue: 0 in GDI's own bitmaps,
    // as Windows leaves it; 0xFF on a host's ARGB32 surface, where GDI's
    // paint is opaque.
    std::uint32_t high_byte = 0;
    // The DC's default bitmap is monochrome: every colour drawn on it
    // becomes the nearer of black and white.
    bool monochrome = false;

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t* Row(int y) const {
        return reinterpret_cast<std::uint32_t*>(top + stride * static_cast<std::ptrdiff_t>(y));
    }
};

// The pixel word for a colour already reduced to 0x00BBGGRR.
std::uint32_t PixelOf(const Canvas& canvas, std::uint32_t rgb);
// The colour a pixel word shows, 0x00BBGGRR.
std::uint32_t ColorOf(std::uint32_t pixel);
// What a COLORREF paints: palette indexes (bit 24) pick from the default
// palette, other values give their low 24 bits, as Windows reads them on a
// 32-bit bitmap.
std::uint32_t ResolveColor(std::uint32_t colorref);
// The colour a pixel of this canvas takes when colorref is drawn.
std::uint32_t DrawnColor(const Canvas& canvas, std::uint32_t colorref);

void FillSpans(const Canvas& canvas, const std::vector<RasterSpan>& spans, std::uint32_t colorref);

}  // namespace toolbelt_host

#endif
