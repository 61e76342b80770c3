// The GDI subset's Rectangle and RoundRect geometry on its own, without the
// system to compare with (gdi_agreement_test does that): the rules the
// system's pictures follow, the corner walk's closed forms against the walk
// stepped state by state, the shape of the answer, and coordinates at the
// ends of int.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gdi_raster.h"
#include "platform/corner_walk.h"

namespace {

using toolbelt_host::RasterClip;
using toolbelt_host::RasterSpan;
using Pixels = std::set<std::pair<int, int>>;  // (x, y)

constexpr RasterClip kClip{64, 48};

Pixels ToPixels(const std::vector<RasterSpan>& spans) {
    Pixels out;
    for (const RasterSpan& s : spans)
        for (int x = s.x0; x < s.x1; ++x) out.insert({x, s.y});
    return out;
}

struct Shape {
    Pixels outline, interior;
};

Shape Rect(int l, int t, int r, int b, int pen, RasterClip clip = kClip) {
    std::vector<RasterSpan> o, i;
    toolbelt_host::RectangleSpans(l, t, r, b, pen, clip, &o, &i);
    return {ToPixels(o), ToPixels(i)};
}

Shape Round(int l, int t, int r, int b, int ew, int eh, int pen, RasterClip clip = kClip) {
    std::vector<RasterSpan> o, i;
    toolbelt_host::RoundRectSpans(l, t, r, b, ew, eh, pen, clip, &o, &i);
    return {ToPixels(o), ToPixels(i)};
}

bool operator==(const Shape& a, const Shape& b) {
    return a.outline == b.outline && a.interior == b.interior;
}

// Every pixel of [x0, x1) x [y0, y1).
Pixels Box(int x0, int y0, int x1, int y1) {
    Pixels out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.insert({x, y});
    return out;
}

Pixels Minus(Pixels a, const Pixels& b) {
    for (const auto& p : b) a.erase(p);
    return a;
}

// What every answer must be: spans within the clip, non-empty, sorted by
// row then column, apart from each other, and the interior apart from the
// outline.
void ExpectWellFormed(const std::vector<RasterSpan>& spans, RasterClip clip) {
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const RasterSpan& s = spans[k];
        EXPECT_TRUE(s.y >= 0 && s.y < clip.height) << "row " << s.y;
        EXPECT_TRUE(s.x0 >= 0 && s.x0 < s.x1 && s.x1 <= clip.width) << s.x0 << ".." << s.x1;
        if (k == 0) continue;
        const RasterSpan& p = spans[k - 1];
        EXPECT_TRUE(p.y < s.y || (p.y == s.y && p.x1 < s.x0))
            << "(" << p.y << ": " << p.x0 << ".." << p.x1 << ") then (" << s.y << ": " << s.x0
            << ".." << s.x1 << ")";
    }
}

TEST(GdiRaster, ThinRectangleRunsThroughTheLeftAndTopEdgesAndInsideTheOthers) {
    // A one-pixel pen paints columns l and r-1 and rows t and b-1; the brush
    // the pixels between.
    const Shape s = Rect(4, 5, 12, 10, 1);
    EXPECT_EQ(s.outline, Minus(Box(4, 5, 12, 10), Box(5, 6, 11, 9)));
    EXPECT_EQ(s.interior, Box(5, 6, 11, 9));
    EXPECT_TRUE(Rect(4, 5, 12, 10, 0) == s) << "pen 0 is the one-pixel pen";
    EXPECT_TRUE(Rect(4, 5, 12, 10, -1) == s) << "CreatePen takes the width's magnitude";
}

TEST(GdiRaster, WidePensLeanToTheTopLeftAndRoundTheCorners) {
    // A pen w wide covers offsets -floor(w/2) .. floor((w-1)/2) across each
    // side: the middle of each side shows it.
    struct Row {
        int pen, before, after;
        bool corner;  // whether the outer corner pixel is painted
    } rows[] = {{2, 1, 0, true},  {3, 1, 1, false}, {4, 2, 1, false}, {5, 2, 2, false},
                {6, 3, 2, false}, {7, 3, 3, false}, {8, 4, 3, false}};
    const int l = 20, t = 15, r = 44, b = 36;
    for (const Row& row : rows) {
        SCOPED_TRACE("pen " + std::to_string(row.pen));
        const Shape s = Rect(l, t, r, b, row.pen);
        const int mx = (l + r) / 2, my = (t + b) / 2;
        for (int d = -6; d <= 6; ++d) {
            const bool on = d >= -row.before && d <= row.after;
            EXPECT_EQ(s.outline.count({mx, t + d}), on ? 1u : 0u) << "top " << d;
            EXPECT_EQ(s.outline.count({mx, b - 1 + d}), on ? 1u : 0u) << "bottom " << d;
            EXPECT_EQ(s.outline.count({l + d, my}), on ? 1u : 0u) << "left " << d;
            EXPECT_EQ(s.outline.count({r - 1 + d, my}), on ? 1u : 0u) << "right " << d;
        }
        const int x0 = l - row.before, y0 = t - row.before;
        const int x1 = r - 1 + row.after, y1 = b - 1 + row.after;
        for (auto corner : {std::make_pair(x0, y0), std::make_pair(x1, y0), std::make_pair(x0, y1),
                            std::make_pair(x1, y1)})
            EXPECT_EQ(s.outline.count(corner), row.corner ? 1u : 0u)
                << corner.first << "," << corner.second;
        // The brush fills inside the pen's centre line, less the pen.
        EXPECT_EQ(s.interior, Minus(Box(l, t, r - 1, b - 1), s.outline));
    }
}

TEST(GdiRaster, EmptyTinyAndInvertedRectangles) {
    EXPECT_TRUE(Rect(5, 5, 5, 12, 1).outline.empty()) << "no width";
    EXPECT_TRUE(Rect(5, 5, 12, 5, 3).outline.empty()) << "no height";
    EXPECT_TRUE(Round(5, 5, 5, 12, 4, 4, 1).outline.empty());
    EXPECT_TRUE(Rect(3, 3, 4, 4, 1).outline.empty()) << "1x1: a path of empty segments";
    EXPECT_EQ(Rect(3, 3, 5, 5, 1).outline, Box(3, 3, 5, 5)) << "2x2: its four pixels";
    EXPECT_TRUE(Rect(3, 3, 5, 5, 1).interior.empty());
    EXPECT_EQ(Rect(5, 3, 6, 19, 1).outline, Box(5, 3, 6, 19)) << "one column";
    // Any order of the corners paints the normalised rectangle.
    const Shape plain = Rect(4, 4, 20, 16, 3);
    EXPECT_TRUE(Rect(20, 16, 4, 4, 3) == plain);
    EXPECT_TRUE(Rect(20, 4, 4, 16, 3) == plain);
    EXPECT_TRUE(Rect(4, 16, 20, 4, 3) == plain);
    const Shape round = Round(4, 4, 30, 25, 9, 7, 2);
    EXPECT_TRUE(Round(30, 25, 4, 4, 9, 7, 2) == round);
    EXPECT_TRUE(Round(4, 25, 30, 4, 9, 7, 2) == round);
}

TEST(GdiRaster, CornerSizesAreClampedTakenByMagnitudeAndSmallOnesAreSquare) {
    for (int pen : {1, 2, 5}) {
        SCOPED_TRACE("pen " + std::to_string(pen));
        const Shape square = Rect(4, 4, 30, 25, pen);
        for (auto corner : {std::make_pair(0, 0), std::make_pair(1, 1), std::make_pair(2, 2),
                            std::make_pair(2, 9), std::make_pair(9, 2), std::make_pair(-2, 7)})
            EXPECT_TRUE(Round(4, 4, 30, 25, corner.first, corner.second, pen) == square)
                << corner.first << "x" << corner.second;
        const Shape whole = Round(4, 4, 30, 25, 26, 21, pen);
        EXPECT_TRUE(Round(4, 4, 30, 25, 40, 40, pen) == whole) << "larger than the rectangle";
        EXPECT_TRUE(Round(4, 4, 30, 25, INT_MAX, INT_MIN, pen) == whole);
        const Shape some = Round(4, 4, 30, 25, 9, 6, pen);
        EXPECT_TRUE(Round(4, 4, 30, 25, -9, -6, pen) == some) << "negative";
        EXPECT_TRUE(Round(4, 4, 30, 25, -9, 6, pen) == some);
        EXPECT_FALSE(some == square);
    }
}

// RoundRect with a one-pixel pen from the walk stepped state by state: the
// four mirrored arcs and the straight edges between their ends; the brush's
// region from the walk's table of rows.
Shape SteppedRoundRect(int l, int t, int r, int b, int ew, int eh) {
    Shape s;
    const long long last = ew - 1 - ew / 2;
    const auto states = toolbelt_test::CornerWalk(ew, eh, last);
    const int upper0 = t + eh - 1 - eh / 2, lower0 = b - eh + eh / 2;
    for (const auto& st : states) {
        const int i = static_cast<int>(st.i), j = static_cast<int>(st.j);
        for (int x : {r - 1 - i, l + i})
            for (int y : {upper0 - j, lower0 + j}) s.outline.insert({x, y});
    }
    const int top = upper0 - static_cast<int>(states.back().j);
    const int bottom = lower0 + static_cast<int>(states.back().j);
    for (int x = l + static_cast<int>(last); x <= r - 1 - last; ++x) {
        s.outline.insert({x, top});
        s.outline.insert({x, bottom});
    }
    for (int y = upper0; y <= lower0; ++y) {
        s.outline.insert({l, y});
        s.outline.insert({r - 1, y});
    }
    std::vector<long long> table;
    toolbelt_test::CornerWalk(ew, eh, ew / 2, &table);
    for (int y = t; y < b; ++y) {
        int index = eh / 2;
        if (y < t + eh / 2)
            index = eh - 1 - (y - t);
        else if (y > b - eh + eh / 2)
            index = y - (b - eh);
        const long long inset =
            index == eh / 2 ? 0 : table[static_cast<std::size_t>(index - eh / 2)];
        if (inset < 0) continue;  // a row the system leaves as it finds it
        for (long long x = l + inset; x < r - inset; ++x)
            if (!s.outline.count({static_cast<int>(x), y}))
                s.interior.insert({static_cast<int>(x), y});
    }
    return s;
}

TEST(GdiRaster, CornerWalkRowsMatchTheWalkSteppedStateByState) {
    const RasterClip clip{200, 200};
    for (int ew = 3; ew <= 60; ++ew)
        for (int eh = 3; eh <= 60; ++eh) {
            SCOPED_TRACE(std::to_string(ew) + "x" + std::to_string(eh));
            // The corner as large as the rectangle, and a rectangle larger.
            for (int extra : {0, 7}) {
                const int l = 5, t = 6, r = l + ew + extra, b = t + eh + extra * 2;
                const Shape s = Round(l, t, r, b, ew, eh, 1, clip);
                const Shape want = SteppedRoundRect(l, t, r, b, ew, eh);
                ASSERT_EQ(s.outline, want.outline) << "extra " << extra;
                ASSERT_EQ(s.interior, want.interior) << "extra " << extra;
            }
        }
    // Larger ellipses, and thin ones, where the walk's closed forms have the
    // most rows to get right.
    const std::pair<int, int> large[] = {{150, 190}, {199, 37}, {3, 197}, {181, 4}, {128, 128}};
    for (auto [ew, eh] : large) {
        SCOPED_TRACE(std::to_string(ew) + "x" + std::to_string(eh));
        const Shape s = Round(0, 0, ew, eh, ew, eh, 1, clip);
        const Shape want = SteppedRoundRect(0, 0, ew, eh, ew, eh);
        EXPECT_EQ(s.outline, want.outline);
        EXPECT_EQ(s.interior, want.interior);
    }
}

TEST(GdiRaster, SpansAreSortedApartAndWithinTheClip) {
    struct Case {
        int l, t, r, b, ew, eh;
    } cases[] = {
        {4, 4, 20, 16, 0, 0},       {-6, -4, 18, 14, 9, 9},  {30, 20, 90, 70, 16, 12},
        {-50, -50, 200, 200, 0, 0}, {10, 6, 23, 33, 40, 40}, {3, 5, 30, 34, 5, 7},
        {60, 40, 70, 50, 8, 8},     {22, 30, 2, 3, 11, 11},  {0, 0, 64, 48, 64, 48},
    };
    for (const Case& c : cases)
        for (int pen = 0; pen <= 9; ++pen) {
            SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.t) + " pen " +
                         std::to_string(pen) + " corner " + std::to_string(c.ew));
            std::vector<RasterSpan> o, i;
            toolbelt_host::RoundRectSpans(c.l, c.t, c.r, c.b, c.ew, c.eh, pen, kClip, &o, &i);
            ExpectWellFormed(o, kClip);
            ExpectWellFormed(i, kClip);
            const Pixels outline = ToPixels(o);
            for (const auto& p : ToPixels(i)) EXPECT_EQ(outline.count(p), 0u) << "overlap";
            // Either list alone is the same list.
            std::vector<RasterSpan> o2, i2;
            toolbelt_host::RoundRectSpans(c.l, c.t, c.r, c.b, c.ew, c.eh, pen, kClip, &o2, nullptr);
            toolbelt_host::RoundRectSpans(c.l, c.t, c.r, c.b, c.ew, c.eh, pen, kClip, nullptr, &i2);
            EXPECT_EQ(ToPixels(o2), outline);
            EXPECT_EQ(ToPixels(i2), ToPixels(i));
        }
    // Spans are appended to what the lists already hold.
    std::vector<RasterSpan> o{{0, 1, 2}};
    toolbelt_host::RectangleSpans(4, 4, 8, 8, 1, kClip, &o, nullptr);
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o.front().x0, 1);
    EXPECT_GT(o.size(), 1u);
    // An empty clip takes nothing.
    std::vector<RasterSpan> none;
    toolbelt_host::RoundRectSpans(0, 0, 30, 30, 9, 9, 3, {0, 48}, &none, &none);
    toolbelt_host::RoundRectSpans(0, 0, 30, 30, 9, 9, 3, {64, 0}, &none, &none);
    EXPECT_TRUE(none.empty());
}

TEST(GdiRaster, CoordinatesAtTheEndsOfIntGiveTheClippedPicture) {
    const RasterClip clip{100, 100};
    const Pixels everything = Box(0, 0, 100, 100);
    // Far around the clip: no pen inside, the brush everywhere.
    for (int pen : {1, 2, 8}) {
        SCOPED_TRACE("pen " + std::to_string(pen));
        const Shape huge_rect = Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, pen, clip);
        EXPECT_TRUE(huge_rect.outline.empty());
        EXPECT_EQ(huge_rect.interior, everything);
        const Shape huge_round =
            Round(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, pen, clip);
        EXPECT_TRUE(huge_round.outline.empty());
        EXPECT_EQ(huge_round.interior, everything);
        const Shape big = Round(-2000000000, -2000000000, 2000000000, 2000000000, 2000000000,
                                2000000000, pen, clip);
        EXPECT_TRUE(big.outline.empty());
        EXPECT_EQ(big.interior, everything);
    }
    // Entirely outside it, on every side.
    for (auto box :
         {std::make_pair(INT_MIN, INT_MIN + 50), std::make_pair(INT_MAX - 50, INT_MAX)}) {
        EXPECT_TRUE(Rect(box.first, 0, box.second, 50, 8, clip).outline.empty());
        EXPECT_TRUE(Rect(0, box.first, 50, box.second, 8, clip).interior.empty());
        const Shape r =
            Round(box.first, box.first, box.second, box.second, INT_MAX, 7, INT_MAX, clip);
        EXPECT_TRUE(r.outline.empty() && r.interior.empty());
    }
    // A huge shape whose top edge crosses the clip: the pen's band there,
    // the brush under it.
    for (int pen : {1, 8})
        for (bool round : {false, true}) {
            SCOPED_TRACE(std::string(round ? "round" : "square") + " pen " + std::to_string(pen));
            const Shape s = round ? Round(-2000000000, 20, 2000000000, INT_MAX, 1000000000,
                                          1000000000, pen, clip)
                                  : Rect(-2000000000, 20, 2000000000, INT_MAX, pen, clip);
            const int below = 20 + (pen - 1) / 2 + 1;
            EXPECT_EQ(s.outline, Box(0, 20 - pen / 2, 100, below));
            EXPECT_EQ(s.interior, Box(0, below, 100, 100));
        }
    // Pens of any width, on square corners: the band is the pen's.
    const Shape wide = Rect(50, 50, 60, 60, INT_MAX, clip);
    EXPECT_EQ(wide.outline, everything);
    EXPECT_TRUE(wide.interior.empty());
    EXPECT_TRUE(Rect(50, 50, 60, 60, INT_MIN, clip) == wide);
}

}  // namespace
