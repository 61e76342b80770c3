// The pixel geometry of GDI's Rectangle and RoundRect as the system draws
// them on memory device contexts (aliased, right and bottom edges excluded),
// as spans of rows, for the linux GDI subset to paint with Cairo.
#ifndef TOOLBELT_HOST_POSIX_GDI_RASTER_H
#define TOOLBELT_HOST_POSIX_GDI_RASTER_H

#include <vector>

// The interface as the GDI subset codes against it, kept as agreed.
// clang-format off
namespace toolbelt_host {

struct RasterSpan { int y; int x0; int x1; };  // pixels x0 <= x < x1 of row y
struct RasterClip { int width; int height; };  // the bitmap: [0,width) x [0,height)

// The pixels RoundRect paints: the rectangle and corner sizes exactly as passed to RoundRect
// (any order, any int values; corner 0,0 = square corners), the pen width as passed to
// CreatePen. Appends the pen's pixels to *outline and the pixels a brush fills to *interior
// (either may be null), each within clip, sorted by row then x, non-overlapping; the time
// taken is bounded by the clip's rows, never by the coordinates' size.
void RoundRectSpans(int left, int top, int right, int bottom, int ellipse_width,
                    int ellipse_height, int pen_width, RasterClip clip,
                    std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior);
// Rectangle(): the same for square corners.
void RectangleSpans(int left, int top, int right, int bottom, int pen_width, RasterClip clip,
                    std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior);

// RoundRectSpans with the limit on a row's work set by the caller: a wide pen on round corners is
// drawn as the system draws it while a row of the clip has at most exact_window corner rows within
// the pen's reach, and by the simpler square rule (gdi_raster.cpp) beyond. RoundRectSpans passes
// its own limit; the tests pass small ones, to check the second rule on shapes they can check.
void RoundRectSpansWithin(int left, int top, int right, int bottom, int ellipse_width,
                          int ellipse_height, int pen_width, RasterClip clip, long long exact_window,
                          std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior);
}
// clang-format on

#endif
