// Writes the pixels the system's GDI paints for Rectangle and RoundRect on a
// 32-bit top-down DIB section, for the linux GDI subset's geometry to be
// compared with (gdi_agreement_test).
//
//   gdi_dump FILE
//
// Each case draws twice on a fresh pattern: with NULL_BRUSH (the outline
// alone) and with a solid brush (outline and interior).  FILE holds:
//   case NAME SHAPE L T R B EW EH PEN W H    SHAPE is R (RoundRect) or Q
//                                            (Rectangle, EW EH 0); W x H the
//                                            bitmap
//   o Y X0 X1 [X0 X1 ...]   the pen's pixels of row Y, NULL_BRUSH (x0 <= x < x1)
//   f Y X0 X1 ...           the pen's pixels of row Y with the solid brush
//   i Y X0 X1 ...           the brush's pixels of row Y
//   x Y X0 X1 ...           pixels of row Y that changed to neither colour
//   end OK1 OK2             what the two calls returned
// Rows without such pixels are left out.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

// The pen's and the brush's colours, and the pattern under them, which never
// takes either: a changed pixel is told apart from an untouched one by its
// value alone.
constexpr COLORREF kPenColour = RGB(255, 0, 0);
constexpr COLORREF kBrushColour = RGB(0, 255, 0);
constexpr DWORD kPenPixel = 0x00FF0000;  // BI_RGB keeps blue in the low byte
constexpr DWORD kBrushPixel = 0x0000FF00;

DWORD Pattern(int x, int y) { return 0x00406080u + static_cast<DWORD>((x * 3 + y * 5) & 0x1F); }

struct Case {
    std::string name;
    bool round;
    int left, top, right, bottom, ellipse_width, ellipse_height, pen;
    int width, height;
};

// The spans of row y whose pixels satisfy keep, as "X0 X1" pairs.
template <typename Keep>
std::string Spans(const DWORD* row, int width, Keep keep) {
    std::string out;
    for (int x = 0; x < width;) {
        if (!keep(row[x])) {
            ++x;
            continue;
        }
        int end = x;
        while (end < width && keep(row[end])) ++end;
        out += " " + std::to_string(x) + " " + std::to_string(end);
        x = end;
    }
    return out;
}

void WriteRows(std::FILE* f, char kind, const DWORD* bits, int width, int height, DWORD pixel) {
    for (int y = 0; y < height; ++y) {
        const std::string spans = Spans(bits + static_cast<size_t>(y) * width, width,
                                        [&](DWORD p) { return p == pixel; });
        if (!spans.empty()) std::fprintf(f, "%c %d%s\n", kind, y, spans.c_str());
    }
}

// Pixels that are neither the pattern nor colour: a shape drawn in some
// other way than the comparison expects (a dithered pen, say).
void WriteStrays(std::FILE* f, const DWORD* bits, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const DWORD* row = bits + static_cast<size_t>(y) * width;
        std::string out;
        for (int x = 0; x < width; ++x) {
            const DWORD p = row[x];
            if (p != Pattern(x, y) && p != kPenPixel && p != kBrushPixel)
                out += " " + std::to_string(x) + " " + std::to_string(x + 1);
        }
        if (!out.empty()) std::fprintf(f, "x %d%s\n", y, out.c_str());
    }
}

bool Draw(HDC dc, DWORD* bits, const Case& c, HBRUSH brush) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            bits[static_cast<size_t>(y) * c.width + x] = Pattern(x, y);
    HPEN pen = CreatePen(PS_SOLID, c.pen, kPenColour);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    const BOOL ok =
        c.round ? RoundRect(dc, c.left, c.top, c.right, c.bottom, c.ellipse_width, c.ellipse_height)
                : Rectangle(dc, c.left, c.top, c.right, c.bottom);
    GdiFlush();
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    return ok != FALSE;
}

bool Dump(std::FILE* f, const Case& c) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = -c.height;  // top-down: row 0 first in memory
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!dc || !bitmap || !memory) {
        std::fprintf(stderr, "cannot make a %dx%d DIB section for %s\n", c.width, c.height,
                     c.name.c_str());
        return false;
    }
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    DWORD* bits = static_cast<DWORD*>(memory);

    std::fprintf(f, "case %s %c %d %d %d %d %d %d %d %d %d\n", c.name.c_str(), c.round ? 'R' : 'Q',
                 c.left, c.top, c.right, c.bottom, c.ellipse_width, c.ellipse_height, c.pen,
                 c.width, c.height);
    const bool outline_ok = Draw(dc, bits, c, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    WriteRows(f, 'o', bits, c.width, c.height, kPenPixel);
    WriteStrays(f, bits, c.width, c.height);
    HBRUSH solid = CreateSolidBrush(kBrushColour);
    const bool filled_ok = Draw(dc, bits, c, solid);
    WriteRows(f, 'f', bits, c.width, c.height, kPenPixel);
    WriteRows(f, 'i', bits, c.width, c.height, kBrushPixel);
    WriteStrays(f, bits, c.width, c.height);
    std::fprintf(f, "end %d %d\n", outline_ok ? 1 : 0, filled_ok ? 1 : 0);

    DeleteObject(solid);
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return true;
}

struct Box {
    const char* name;
    int left, top, right, bottom;
};

struct Corner {
    int width, height;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    constexpr int kW = 48, kH = 40;
    // Where Rectangle's rules show: sizes, one-pixel and empty sides, the
    // order of the corners, and the bitmap's edges cutting the shape.
    const Box rectangles[] = {
        {"plain", 4, 4, 20, 16},
        {"wide", 6, 9, 41, 30},
        {"column", 5, 3, 6, 19},
        {"row", 3, 5, 19, 6},
        {"two", 3, 3, 5, 5},
        {"one", 3, 3, 4, 4},
        {"three", 10, 10, 13, 13},
        {"two_by_five", 8, 8, 10, 13},
        {"empty_x", 5, 5, 5, 12},
        {"empty_y", 5, 5, 12, 5},
        {"inverted", 20, 16, 4, 4},
        {"inverted_x", 20, 4, 4, 16},
        {"inverted_y", 4, 16, 20, 4},
        {"left_top_out", -5, -3, 10, 8},
        {"right_bottom_out", 30, 25, 60, 50},
        {"outside", -20, -20, -5, -5},
        {"around", -100, -100, 200, 200},
        {"edge_hugging", 0, 0, kW, kH},
    };
    for (const Box& b : rectangles)
        for (int pen = 0; pen <= 8; ++pen)
            cases.push_back({std::string("rect.") + b.name + ".pen" + std::to_string(pen), false,
                             b.left, b.top, b.right, b.bottom, 0, 0, pen, kW, kH});

    // RoundRect: every kind of corner on a few boxes.
    const Box boxes[] = {
        {"plain", 4, 4, 20, 16}, {"odd", 3, 5, 30, 34},       {"tall", 10, 3, 23, 37},
        {"cut", -6, -4, 18, 14}, {"cut_far", 30, 20, 58, 49}, {"inverted", 22, 30, 2, 3},
        {"tiny", 5, 5, 8, 8},    {"small", 5, 5, 9, 7},       {"one", 7, 7, 8, 8},
        {"two", 7, 7, 9, 9},
    };
    const Corner corners[] = {{0, 0},  {1, 1}, {2, 2},   {3, 3},   {4, 4},   {5, 7},  {6, 3},
                              {8, 8},  {9, 9}, {16, 12}, {40, 40}, {-6, -6}, {-5, 8}, {3, 10},
                              {10, 3}, {7, 0}, {0, 7},   {2, 9},   {11, 11}, {12, 16}};
    for (const Box& b : boxes)
        for (const Corner& c : corners)
            for (int pen = 0; pen <= 8; ++pen)
                cases.push_back({std::string("round.") + b.name + ".c" + std::to_string(c.width) +
                                     "x" + std::to_string(c.height) + ".pen" + std::to_string(pen),
                                 true, b.left, b.top, b.right, b.bottom, c.width, c.height, pen, kW,
                                 kH});

    // The corner ellipse itself, over many sizes, with the thin pens and the
    // narrowest wide one, and a few wide ones: one box, corners from three
    // pixels to the whole box.
    const int sizes[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17,
                         19, 20, 23, 26, 29, 31, 37, 44, 50, 57, 63, 64, 70};
    for (int w : sizes)
        for (int h : sizes)
            for (int pen : {1, 2, 3, 4, 5, 6, 7, 8}) {
                if (pen >= 3 && (w % 3 || h % 4)) continue;
                cases.push_back({"sweep.c" + std::to_string(w) + "x" + std::to_string(h) + ".pen" +
                                     std::to_string(pen),
                                 true, 2, 3, 66, 58, w, h, pen, 72, 62});
            }

    // Pens past the table's widths and negative ones, which CreatePen takes
    // by their magnitude.
    for (int pen : {-1, -3, -6, 12, 17})
        for (const Corner& c : {Corner{0, 0}, Corner{9, 9}, Corner{16, 12}, Corner{5, 7}})
            cases.push_back({"pens.c" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 ".pen" + std::to_string(pen),
                             true, 14, 12, 40, 30, c.width, c.height, pen, kW, kH});
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdi_dump FILE\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    int failed = 0;
    for (const Case& c : Cases())
        if (!Dump(f, c)) ++failed;
    if (std::fclose(f) != 0) ++failed;
    return failed ? 1 : 0;
}
