// DrawNoFillRoundRect on a 1024 x 768 memory DC, beside the two things it
// is made of and bounded by, on the same shapes in the same run:
//   - RoundRect: the platform's call alone, with a pen and the hollow brush
//     selected once outside the loop (what the wrapper adds is the pen made
//     and deleted, the four selections and the temporary wrappers' look-ups);
//   - cairo: the same outline drawn directly with Cairo on a 1024 x 768
//     image surface, aliased, as a path of four sides and four elliptic
//     arcs, stroked (the bound for the linux stand-in, which draws into
//     pixels the same way).
// The empty rectangle (0,0,0,0) measures the wrapper's fixed cost alone.
//
//   cmake --build build/linux --target bench-ui        # medians, interleaved, and the table
//   build/linux/bin/ui_bench --benchmark_filter=large  # one size
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Toolbelt.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Shape {
    const char* name;
    RECT rect;
    int pen;
    int corner;  // both axes
};

const Shape kShapes[] = {
    {"empty", {0, 0, 0, 0}, 1, 0},
    {"small-pen1-r20", {100, 100, 132, 124}, 1, 20},
    {"small-pen8-r20", {100, 100, 132, 124}, 8, 20},
    {"large-pen1-r20", {12, 14, 1012, 754}, 1, 20},
    {"large-pen8-r20", {12, 14, 1012, 754}, 8, 20},
    {"large-pen1-r200", {12, 14, 1012, 754}, 1, 200},
    {"large-pen8-r200", {12, 14, 1012, 754}, 8, 200},
};

// A 1024 x 768 memory DC drawing into a 32-bit DIB section, white.
class Canvas {
public:
    Canvas() {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous_ = SelectObject(dc.m_hDC, bitmap_);
        CBrush white(RGB(255, 255, 255));
        RECT all = {0, 0, kWidth, kHeight};
        dc.FillRect(&all, &white);
    }
    ~Canvas() {
        SelectObject(dc.m_hDC, previous_);
        DeleteObject(bitmap_);
    }
    bool ok() const { return dc.m_hDC != nullptr && bitmap_ != nullptr; }
    CDC dc;

private:
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

void BM_DrawNoFillRoundRect(benchmark::State& state, const Shape& shape) {
    Canvas canvas;
    if (!canvas.ok()) return state.SkipWithError("no memory DC");
    RECT r = shape.rect;
    for (auto _ : state) {
        DrawNoFillRoundRect(&canvas.dc, shape.pen, RGB(30, 144, 255), &r, shape.corner,
                            shape.corner);
    }
}

void BM_RoundRect(benchmark::State& state, const Shape& shape) {
    Canvas canvas;
    if (!canvas.ok()) return state.SkipWithError("no memory DC");
    HPEN pen = CreatePen(PS_SOLID, shape.pen, RGB(30, 144, 255));
    HGDIOBJ previous_pen = SelectObject(canvas.dc.m_hDC, pen);
    HGDIOBJ previous_brush = SelectObject(canvas.dc.m_hDC, GetStockObject(NULL_BRUSH));
    const RECT& r = shape.rect;
    for (auto _ : state) {
        RoundRect(canvas.dc.m_hDC, r.left, r.top, r.right, r.bottom, shape.corner, shape.corner);
    }
    SelectObject(canvas.dc.m_hDC, previous_brush);
    SelectObject(canvas.dc.m_hDC, previous_pen);
    DeleteObject(pen);
}

// The outline through the pixel centres of columns left .. right - 1 and
// rows top .. bottom - 1, corners of radius corner / 2 (at most half the
// rectangle), as RoundRect places it.
void RoundedPath(cairo_t* cr, const RECT& r, int corner) {
    const double left = r.left + 0.5, top = r.top + 0.5;
    const double right = r.right - 0.5, bottom = r.bottom - 0.5;
    const double rx = std::min(corner / 2.0, (right - left) / 2.0);
    const double ry = std::min(corner / 2.0, (bottom - top) / 2.0);
    cairo_new_path(cr);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, left, top, right - left, bottom - top);
        return;
    }
    const double pi = 3.14159265358979323846;
    const struct {
        double x, y, from;
    } corners[] = {{right - rx, top + ry, -pi / 2},
                   {right - rx, bottom - ry, 0},
                   {left + rx, bottom - ry, pi / 2},
                   {left + rx, top + ry, pi}};
    for (const auto& c : corners) {
        cairo_save(cr);
        cairo_translate(cr, c.x, c.y);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, c.from, c.from + pi / 2);
        cairo_restore(cr);
    }
    cairo_close_path(cr);
}

void BM_Cairo(benchmark::State& state, const Shape& shape) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 30 / 255.0, 144 / 255.0, 1);
    cairo_set_line_width(cr, std::max(1, shape.pen));
    for (auto _ : state) {
        RoundedPath(cr, shape.rect, shape.corner);
        cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

const bool kRegistered = [] {
    for (const Shape& shape : kShapes) {
        const std::string suffix = std::string("/") + shape.name;
        benchmark::RegisterBenchmark(("BM_DrawNoFillRoundRect" + suffix).c_str(),
                                     BM_DrawNoFillRoundRect, shape);
        benchmark::RegisterBenchmark(("BM_RoundRect" + suffix).c_str(), BM_RoundRect, shape);
        if (shape.rect.right > shape.rect.left)
            benchmark::RegisterBenchmark(("BM_Cairo" + suffix).c_str(), BM_Cairo, shape);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
