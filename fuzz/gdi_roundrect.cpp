// The linux GDI stand-in's Rectangle and RoundRect with any coordinates,
// corners and pen widths, on small bitmaps: no crash, no write outside the
// bitmap, no pixel outside the figure's box, no colour but the pen's and
// the brush's, an inverted figure painting what the normalised one does,
// corners counting by their magnitude and clamped to the rectangle, and a
// one-pixel pen's Rectangle exactly GDI's.  Huge coordinates must be
// clipped, not walked: libFuzzer's timeout catches a figure that is.
//
// Each figure is drawn twice: into a DIB section, whose pixel block is
// exactly the bitmap (ASan reports a write past it), and into a Cairo
// surface over the middle of a larger block, whose rim must stay as it was.
//
// Input: a canvas size byte (width 1..16 in the low nibble, height in the
// high one), then figures of 15 bytes each: a flag byte (bit 0 RoundRect,
// bit 1 the null pen, bit 2 the hollow brush, bit 3 a bottom-up DIB) and
// seven 16-bit numbers: left, top, right, bottom, corner width, corner
// height, pen width.  Numbers past +-30000 stand for ones near INT_MAX and
// INT_MIN.
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support.h"

namespace {

constexpr COLORREF kPen = RGB(200, 10, 20);
constexpr COLORREF kBrush = RGB(10, 200, 30);
constexpr std::uint32_t kBackground = 0x00405060;
constexpr std::uint32_t kRim = 0x7F7F7F7F;
constexpr int kRimPixels = 3;

int Number(const std::uint8_t* p) {
    const int v = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    if (v > 30000) return INT_MAX - (32767 - v);
    if (v < -30000) return INT_MIN + (v + 32768);
    return v;
}

struct Figure {
    bool round, null_pen, hollow, bottom_up;
    int left, top, right, bottom, corner_w, corner_h, pen;
};

// The pixels one figure leaves on a width x height bitmap of kBackground,
// row by row from the top, through a DIB section and through a Cairo
// surface with a rim; both must agree.
std::vector<std::uint32_t> Draw(const Figure& f, int width, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    FUZZ_REQUIRE(dc != nullptr, "CreateCompatibleDC failed");
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = f.bottom_up ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    FUZZ_REQUIRE(bitmap != nullptr && bits != nullptr, "CreateDIBSection failed");
    auto* words = static_cast<std::uint32_t*>(bits);
    std::fill(words, words + width * height, kBackground);

    HPEN pen =
        f.null_pen ? static_cast<HPEN>(GetStockObject(NULL_PEN)) : CreatePen(PS_SOLID, f.pen, kPen);
    HBRUSH brush =
        f.hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(kBrush);
    FUZZ_REQUIRE(pen != nullptr && brush != nullptr, "no pen or brush");
    auto draw = [&](HDC target) {
        HGDIOBJ old_pen = SelectObject(target, pen);
        HGDIOBJ old_brush = SelectObject(target, brush);
        const BOOL drawn =
            f.round ? RoundRect(target, f.left, f.top, f.right, f.bottom, f.corner_w, f.corner_h)
                    : Rectangle(target, f.left, f.top, f.right, f.bottom);
        FUZZ_REQUIRE(drawn, "drawing failed");
        SelectObject(target, old_pen);
        SelectObject(target, old_brush);
    };
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    draw(dc);

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const int row = f.bottom_up ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) pixels[y * width + x] = words[row * width + x];
    }
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The same figure into a surface over the middle of a larger block.
    const int outer_w = width + 2 * kRimPixels, outer_h = height + 2 * kRimPixels;
    std::vector<std::uint32_t> block(static_cast<std::size_t>(outer_w * outer_h), kRim);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            block[(y + kRimPixels) * outer_w + x + kRimPixels] = kBackground;
        }
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(&block[kRimPixels * outer_w + kRimPixels]),
        CAIRO_FORMAT_RGB24, width, height, outer_w * 4);
    HDC surface_dc = AfxHostCreateDCForCairoSurface(surface);
    FUZZ_REQUIRE(surface_dc != nullptr, "no DC for the surface");
    draw(surface_dc);
    DeleteDC(surface_dc);
    cairo_surface_destroy(surface);
    for (int y = 0; y < outer_h; ++y) {
        for (int x = 0; x < outer_w; ++x) {
            const bool inside = x >= kRimPixels && x < kRimPixels + width && y >= kRimPixels &&
                                y < kRimPixels + height;
            const std::uint32_t word = block[y * outer_w + x];
            if (!inside) {
                FUZZ_REQUIRE(word == kRim, "a pixel outside the surface was written");
            } else {
                FUZZ_REQUIRE((word & 0xFFFFFF) == pixels[(y - kRimPixels) * width + x - kRimPixels],
                             "the surface and the DIB section differ");
            }
        }
    }
    if (!f.null_pen) DeleteObject(pen);
    if (!f.hollow) DeleteObject(brush);
    return pixels;
}

std::uint32_t Word(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

void Check(const Figure& f, int width, int height) {
    fuzz::SetContext("%s(%d,%d,%d,%d corners %d,%d) pen %d%s%s%s on %dx%d",
                     f.round ? "RoundRect" : "Rectangle", f.left, f.top, f.right, f.bottom,
                     f.corner_w, f.corner_h, f.pen, f.null_pen ? " null" : "",
                     f.hollow ? " hollow" : "", f.bottom_up ? " bottom-up" : "", width, height);
    const std::vector<std::uint32_t> pixels = Draw(f, width, height);

    const std::int64_t l = std::min(f.left, f.right), r = std::max(f.left, f.right);
    const std::int64_t t = std::min(f.top, f.bottom), b = std::max(f.top, f.bottom);
    const std::int64_t w = f.null_pen ? 0 : std::max<std::int64_t>(1, std::llabs(f.pen));
    // The pen's band reaches w/2 outside the rectangle's own pixels and
    // (w-1)/2 past its last column and row; rounded corners' pens get one
    // more pixel of leeway, their joins being drawn along curves.
    const std::int64_t slack = f.round && w > 1 ? 1 : 0;
    const std::int64_t before = w / 2 + slack, after = w == 0 ? 0 : (w - 1) / 2 + slack;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            FUZZ_REQUIRE(p == kBackground || (p == Word(kPen) && !f.null_pen) ||
                             (p == Word(kBrush) && !f.hollow),
                         "a colour neither the pen's nor the brush's");
            if (p == kBackground) continue;
            FUZZ_REQUIRE(l != r && t != b, "an empty rectangle painted");
            FUZZ_REQUIRE(
                x >= l - before && x <= r - 1 + after && y >= t - before && y <= b - 1 + after,
                "a pixel outside the figure's box");
        }
    }

    // The normalised figure paints the same.
    Figure normal = f;
    normal.left = static_cast<int>(l);
    normal.right = static_cast<int>(r);
    normal.top = static_cast<int>(t);
    normal.bottom = static_cast<int>(b);
    if (normal.left != f.left || normal.top != f.top) {
        FUZZ_REQUIRE(Draw(normal, width, height) == pixels, "inverted differs from normalised");
    }

    // Corners count by their magnitude, as large as the rectangle at most.
    if (f.round && f.corner_w != INT_MIN && f.corner_h != INT_MIN) {
        Figure clamped = normal;
        clamped.corner_w = static_cast<int>(std::min<std::int64_t>(std::llabs(f.corner_w), r - l));
        clamped.corner_h = static_cast<int>(std::min<std::int64_t>(std::llabs(f.corner_h), b - t));
        if (clamped.corner_w != f.corner_w || clamped.corner_h != f.corner_h) {
            FUZZ_REQUIRE(Draw(clamped, width, height) == pixels, "corners not clamped");
        }
    }

    // A one-pixel pen's Rectangle, exactly: its outline on columns l and
    // r-1 and rows t and b-1, the brush inside, nothing for one pixel.
    if (!f.round && !f.null_pen && w == 1 && l != r && t != b) {
        const bool one_pixel = r - l == 1 && b - t == 1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t expected = kBackground;
                if (!one_pixel && x >= l && x < r && y >= t && y < b) {
                    const bool edge = x == l || x == r - 1 || y == t || y == b - 1;
                    if (edge) {
                        expected = Word(kPen);
                    } else if (!f.hollow) {
                        expected = Word(kBrush);
                    }
                }
                FUZZ_REQUIRE(pixels[y * width + x] == expected, "a one-pixel pen's Rectangle");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int width = 1 + (data[0] & 0x0F), height = 1 + (data[0] >> 4);
    const int live = AfxHostGdiLiveObjects();
    for (std::size_t at = 1; at + 15 <= size; at += 15) {
        const std::uint8_t* p = data + at;
        Figure f;
        f.round = (p[0] & 1) != 0;
        f.null_pen = (p[0] & 2) != 0;
        f.hollow = (p[0] & 4) != 0;
        f.bottom_up = (p[0] & 8) != 0;
        f.left = Number(p + 1);
        f.top = Number(p + 3);
        f.right = Number(p + 5);
        f.bottom = Number(p + 7);
        f.corner_w = Number(p + 9);
        f.corner_h = Number(p + 11);
        f.pen = Number(p + 13);
        Check(f, width, height);
    }
    FUZZ_REQUIRE(AfxHostGdiLiveObjects() == live, "drawing left GDI objects behind");
    return 0;
}
