// A stand-in for the geometry of Rectangle and RoundRect until the exact
// one is in: square corners always, the pen's band across each side as GDI
// places it (offsets -w/2 .. (w-1)/2 from the side's own pixels, right and
// bottom sides one pixel inside the rectangle), the brush inside the band.
#include "gdi_raster.h"

#include <algorithm>
#include <cstdint>

namespace toolbelt_host {

namespace {

// Appends [x0, x1) of row y, clipped to the bitmap's columns; the
// coordinates are 64-bit so that a band around INT_MAX does not wrap.
void Append(std::vector<RasterSpan>* spans, int y, std::int64_t x0, std::int64_t x1,
            RasterClip clip) {
    if (spans == nullptr) return;
    x0 = std::max<std::int64_t>(x0, 0);
    x1 = std::min<std::int64_t>(x1, clip.width);
    if (x0 < x1) spans->push_back({y, static_cast<int>(x0), static_cast<int>(x1)});
}

}  // namespace

void RectangleSpans(int left, int top, int right, int bottom, int pen_width, RasterClip clip,
                    std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior) {
    std::int64_t l = std::min(left, right), r = std::max(left, right);
    std::int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    if (l == r || t == b || clip.width <= 0 || clip.height <= 0) return;
    const std::int64_t width =
        std::max<std::int64_t>(1, pen_width < 0 ? -std::int64_t{pen_width} : pen_width);
    // A one-pixel pen on a one-pixel rectangle draws nothing: its four
    // sides have no length.
    if (width == 1 && r - l == 1 && b - t == 1) return;
    const std::int64_t before = width / 2, after = (width - 1) / 2;
    const std::int64_t last_x = r - 1, last_y = b - 1;
    const std::int64_t y_begin = std::max<std::int64_t>(t - before, 0);
    const std::int64_t y_end = std::min<std::int64_t>(last_y + after + 1, clip.height);
    for (std::int64_t y64 = y_begin; y64 < y_end; ++y64) {
        const int y = static_cast<int>(y64);
        const bool across = y64 <= t + after || y64 >= last_y - before;
        if (across) {
            Append(outline, y, l - before, last_x + after + 1, clip);
            continue;
        }
        const std::int64_t left_end = l + after + 1, right_begin = last_x - before;
        if (left_end >= right_begin) {
            Append(outline, y, l - before, last_x + after + 1, clip);
            continue;
        }
        Append(outline, y, l - before, left_end, clip);
        Append(interior, y, left_end, right_begin, clip);
        Append(outline, y, right_begin, last_x + after + 1, clip);
    }
}

void RoundRectSpans(int left, int top, int right, int bottom, int ellipse_width, int ellipse_height,
                    int pen_width, RasterClip clip, std::vector<RasterSpan>* outline,
                    std::vector<RasterSpan>* interior) {
    static_cast<void>(ellipse_width);
    static_cast<void>(ellipse_height);
    RectangleSpans(left, top, right, bottom, pen_width, clip, outline, interior);
}

}  // namespace toolbelt_host
