// The linux GDI subset's Rectangle and RoundRect geometry against what the
// system's GDI painted under Wine (the windows build's gdi_dump wrote it;
// its format is described there).  Each case is painted both ways on a copy
// of the same pattern, once with the outline alone and once with the
// interior under it, and the pictures are compared pixel by pixel.
//
// Pens of width 0 to 2 and square corners at every width must agree to the
// pixel.  Wide pens on round corners, which the system builds from a disc at
// every point and a rounded parallelogram for every diagonal step, are held
// to kWideRoundShare of the outline's pixels.  The brush never paints a
// pixel of the pen on either side, and fills the same pixels, except on the
// rows the system's rounded-rectangle region leaves unfilled (tall corners
// whose walk ends before the top: what it paints there is whatever its
// table held, and differs from run to run); those are counted apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gdi_raster.h"
#include "platform/corner_walk.h"
#include "support/windows_build.h"

namespace {

using toolbelt_host::RasterClip;
using toolbelt_host::RasterSpan;

// The largest share of a case's outline pixels a wide pen on round corners
// may paint differently.  Measured: none, in any case of the dump (the
// table the test prints), since the raster code builds the band the way the
// system does; a difference is a fault, so no headroom is given.
constexpr double kWideRoundShare = 0.0;

// The dump's pattern and colours (gdi_dump.cpp).
std::uint32_t Pattern(int x, int y) {
    return 0x00406080u + static_cast<std::uint32_t>((x * 3 + y * 5) & 0x1F);
}
constexpr std::uint32_t kPen = 0x00FF0000, kBrush = 0x0000FF00;

struct Case {
    std::string name;
    bool round = false;
    int left = 0, top = 0, right = 0, bottom = 0, ew = 0, eh = 0, pen = 0, width = 0, height = 0;
    std::vector<RasterSpan> outline, filled_pen, filled_brush, strays;
    bool ok = false;
};

void ReadSpans(std::istringstream& fields, std::vector<RasterSpan>* out) {
    int y, x0, x1;
    fields >> y;
    while (fields >> x0 >> x1) out->push_back({y, x0, x1});
}

std::vector<Case> ReadDump(const std::string& path, bool* found) {
    std::vector<Case> cases;
    std::ifstream in(path);
    *found = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "case") {
            Case c;
            std::string shape;
            fields >> c.name >> shape >> c.left >> c.top >> c.right >> c.bottom >> c.ew >> c.eh >>
                c.pen >> c.width >> c.height;
            c.round = shape == "R";
            cases.push_back(c);
        } else if (cases.empty()) {
            continue;
        } else if (kind == "o") {
            ReadSpans(fields, &cases.back().outline);
        } else if (kind == "f") {
            ReadSpans(fields, &cases.back().filled_pen);
        } else if (kind == "i") {
            ReadSpans(fields, &cases.back().filled_brush);
        } else if (kind == "x") {
            ReadSpans(fields, &cases.back().strays);
        } else if (kind == "end") {
            int a = 0, b = 0;
            fields >> a >> b;
            cases.back().ok = a == 1 && b == 1;
        }
    }
    return cases;
}

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) At(x, y) = Pattern(x, y);
    }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void Paint(const std::vector<RasterSpan>& spans, std::uint32_t colour) {
        for (const RasterSpan& s : spans)
            for (int x = s.x0; x < s.x1; ++x) At(x, s.y) = colour;
    }
    // The pixels that differ, on the rows rows says (all when empty).
    long Differing(const Picture& other, const std::vector<bool>& rows = {}, bool on = true) const {
        long n = 0;
        for (std::size_t k = 0; k < pixels.size(); ++k)
            if (rows.empty() || rows[k / static_cast<std::size_t>(width)] == on)
                n += pixels[k] != other.pixels[k];
        return n;
    }
    long Count(std::uint32_t colour) const {
        return static_cast<long>(std::count(pixels.begin(), pixels.end(), colour));
    }
};

// Whether the case's corners are square as RoundRect sees them: clamped to
// the rectangle, by magnitude, narrower or lower than three pixels.
bool SquareCorners(const Case& c) {
    if (!c.round) return true;
    const long w = std::labs(static_cast<long>(c.right) - c.left);
    const long h = std::labs(static_cast<long>(c.bottom) - c.top);
    return std::min(w, std::labs(c.ew)) <= 2 || std::min(h, std::labs(c.eh)) <= 2;
}

void Draw(const Case& c, std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior) {
    const RasterClip clip{c.width, c.height};
    if (c.round)
        toolbelt_host::RoundRectSpans(c.left, c.top, c.right, c.bottom, c.ew, c.eh, c.pen, clip,
                                      outline, interior);
    else
        toolbelt_host::RectangleSpans(c.left, c.top, c.right, c.bottom, c.pen, clip, outline,
                                      interior);
}

// The rows of the bitmap on which the system's region for a round case is
// undefined: the rows of its table that its walk never reaches.
std::vector<bool> UnfilledRows(const Case& c) {
    std::vector<bool> unfilled(static_cast<std::size_t>(c.height), false);
    if (SquareCorners(c)) return unfilled;
    const long long l = std::min(c.left, c.right), r = std::max(c.left, c.right);
    const long long t = std::min(c.top, c.bottom), b = std::max(c.top, c.bottom);
    const long long ew = std::min(r - l, std::llabs(c.ew)), eh = std::min(b - t, std::llabs(c.eh));
    std::vector<long long> table;
    toolbelt_test::CornerWalk(ew, eh, ew / 2, &table);
    const long long half = eh / 2;
    for (long long index = half + 1; index < eh; ++index) {
        if (table[static_cast<std::size_t>(index - half)] >= 0) continue;
        // The table's lower rows, and the upper ones that mirror them.
        for (long long y : {b - eh + index, t + (eh - 1 - index)})
            if (y >= 0 && y < c.height) unfilled[static_cast<std::size_t>(y)] = true;
    }
    return unfilled;
}

// The case's name without its pen, for the table's grouping.
std::string Group(const std::string& name) {
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

TEST(GdiAgreement, RectangleAndRoundRectPaintWhatTheSystemPaints) {
    bool found = false;
    const std::string path = TOOLBELT_GDI_SHAPES;
    const std::vector<Case> cases = ReadDump(path, &found);
    if (!found)
        GTEST_SKIP() << "no GDI dump at " << path << ": " << toolbelt_test::kTestWindowsFirst;
    ASSERT_FALSE(cases.empty()) << path;

    std::FILE* table = std::fopen(TOOLBELT_GDI_AGREEMENT_TABLE, "w");
    ASSERT_NE(table, nullptr) << TOOLBELT_GDI_AGREEMENT_TABLE;
    std::fprintf(table, "%-44s %4s %9s %8s %9s %6s %9s %9s\n", "case", "pen", "corner", "outline",
                 "differing", "share", "interior", "undefined");

    struct Totals {
        long cases = 0, outline = 0, differing = 0, interior = 0, undefined = 0;
        double worst = 0;
    };
    std::map<std::string, Totals> totals;  // per kind of case and pen
    long interior_total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.ok) << "the system's call failed";
        EXPECT_TRUE(c.strays.empty()) << "the system painted pixels of neither colour";

        Picture wine_outline(c.width, c.height), ours_outline(c.width, c.height);
        wine_outline.Paint(c.outline, kPen);
        Picture wine_filled(c.width, c.height), ours_filled(c.width, c.height);
        wine_filled.Paint(c.filled_brush, kBrush);
        wine_filled.Paint(c.filled_pen, kPen);

        std::vector<RasterSpan> outline, interior;
        Draw(c, &outline, &interior);
        ours_outline.Paint(outline, kPen);
        ours_filled.Paint(interior, kBrush);
        ours_filled.Paint(outline, kPen);

        // The brush under the system's pen: the pen's pixels stay the pen's.
        Picture wine_pen_only(c.width, c.height);
        wine_pen_only.Paint(c.filled_pen, kPen);
        EXPECT_EQ(wine_pen_only.Differing(wine_outline), 0) << "the brush changed the pen's pixels";
        // Ours: the interior spans never touch the outline's.
        Picture ours_interior(c.width, c.height);
        ours_interior.Paint(interior, kBrush);
        const long brushed = ours_interior.Count(kBrush);
        ours_interior.Paint(outline, kPen);
        EXPECT_EQ(ours_interior.Count(kBrush), brushed) << "the interior overlaps the outline";

        const long pen_pixels = wine_outline.Count(kPen);
        const long differing = wine_outline.Differing(ours_outline);
        const std::vector<bool> unfilled = UnfilledRows(c);
        const long interior_differing = wine_filled.Differing(ours_filled, unfilled, false) -
                                        wine_outline.Differing(ours_outline, unfilled, false);
        const long undefined = wine_filled.Differing(ours_filled, unfilled, true) -
                               wine_outline.Differing(ours_outline, unfilled, true);
        const double share =
            pen_pixels ? static_cast<double>(differing) / pen_pixels : (differing ? 1.0 : 0.0);
        char corner[32];
        std::snprintf(corner, sizeof corner, "%dx%d", c.ew, c.eh);
        for (std::FILE* out : {table, stdout}) {
            // The whole table goes to the file; here only the cases that differ.
            if (out == stdout && differing == 0 && interior_differing == 0) continue;
            std::fprintf(out, "%-44s %4d %9s %8ld %9ld %6.3f %9ld %9ld\n", c.name.c_str(), c.pen,
                         c.round ? corner : "square", pen_pixels, differing, share,
                         interior_differing, undefined);
        }

        const bool exact = std::abs(c.pen) <= 2 || SquareCorners(c);
        std::string key = Group(c.name) + (SquareCorners(c) ? " square" : " round") + " pen " +
                          std::to_string(c.pen);
        Totals& t = totals[key];
        ++t.cases;
        t.outline += pen_pixels;
        t.differing += differing;
        t.interior += interior_differing;
        t.undefined += undefined;
        t.worst = std::max(t.worst, share);
        interior_total += interior_differing;
        if (exact)
            EXPECT_EQ(differing, 0) << "pen " << c.pen << ": " << differing << " of " << pen_pixels;
        else
            EXPECT_LE(share, kWideRoundShare) << differing << " of " << pen_pixels;
    }
    std::fclose(table);

    std::printf("%-26s %6s %9s %9s %7s %7s %9s %9s\n", "kind", "cases", "outline", "differing",
                "share", "worst", "interior", "undefined");
    for (const auto& [key, t] : totals)
        std::printf("%-26s %6ld %9ld %9ld %7.4f %7.4f %9ld %9ld\n", key.c_str(), t.cases, t.outline,
                    t.differing, t.outline ? static_cast<double>(t.differing) / t.outline : 0.0,
                    t.worst, t.interior, t.undefined);
    std::printf("per case: %s\n", TOOLBELT_GDI_AGREEMENT_TABLE);
    EXPECT_EQ(interior_total, 0) << "brush pixels differ on rows the system's region defines";
}

}  // namespace
