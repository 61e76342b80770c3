// The GDI subset's Rectangle and RoundRect geometry on its own, without the
// system to compare with (gdi_agreement_test does that): the rules the
// system's pictures follow, the corner walk's closed forms against the walk
// stepped state by state, the shape of the answer, and coordinates at the
// ends of int.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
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

// A picture of the clip, for the references below: which pixels are set.
class Grid {
public:
    explicit Grid(RasterClip clip)
        : clip_(clip), cells_(static_cast<std::size_t>(clip.width) * clip.height, 0) {}

    // Pixels [x0, x1) of row y, as far as they are in the clip.
    void Paint(long long y, long long x0, long long x1) {
        if (y < 0 || y >= clip_.height) return;
        x0 = std::max(x0, 0LL);
        x1 = std::min(x1, static_cast<long long>(clip_.width));
        for (long long x = x0; x < x1; ++x) cells_[Index(x, y)] = 1;
    }
    void Paint(const std::vector<RasterSpan>& spans) {
        for (const RasterSpan& s : spans) Paint(s.y, s.x0, s.x1);
    }
    bool At(long long x, long long y) const { return cells_[Index(x, y)] != 0; }
    bool operator==(const Grid& other) const { return cells_ == other.cells_; }

    // The first pixel on which two pictures differ, for the failure message.
    std::string FirstDifference(const Grid& other) const {
        for (int y = 0; y < clip_.height; ++y)
            for (int x = 0; x < clip_.width; ++x)
                if (At(x, y) != other.At(x, y))
                    return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                           (At(x, y) ? "set" : "clear") + " here";
        return "none";
    }

private:
    std::size_t Index(long long x, long long y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(clip_.width) +
               static_cast<std::size_t>(x);
    }
    RasterClip clip_;
    std::vector<unsigned char> cells_;
};

// The rows of CreateRoundRectRgn's region of [l, r) x [t, b) with an ew x eh
// corner, from the corner walk's table: row y's columns, or none (x0 >= x1)
// where the system's walk never fills the row.
std::vector<std::pair<long long, long long>> SteppedRegionRows(long long l, long long t,
                                                               long long r, long long b,
                                                               long long ew, long long eh) {
    std::vector<long long> table;
    toolbelt_test::CornerWalk(ew, eh, ew / 2, &table);
    std::vector<std::pair<long long, long long>> rows;
    for (long long y = t; y < b; ++y) {
        long long index = eh / 2;
        if (y < t + eh / 2)
            index = eh - 1 - (y - t);
        else if (y > b - eh + eh / 2)
            index = y - (b - eh);
        const long long inset =
            index == eh / 2 ? 0 : table[static_cast<std::size_t>(index - eh / 2)];
        if (inset < 0)
            rows.push_back({0, 0});
        else
            rows.push_back({l + inset, r - inset});
    }
    return rows;
}

// The system's body for a diagonal step of one pixel from the origin,
// restated from its rule: the pen's width across the step, in two halves
// rounded half up (w/2 and (w+1)/2), the halves changing sides with the
// step's direction; scan-converted on the lines through the pixels' tops,
// a pixel in when its left edge is at or right of a left boundary and left
// of a right one.
class SteppedDiagonal {
public:
    SteppedDiagonal(long long w, int sx, int sy) {
        const double across = static_cast<double>(w) / std::sqrt(2.0);
        const auto half_up = [](double f) { return static_cast<long long>(f + 0.5); };
        long long nx = half_up(across / 2), ny = nx;
        long long wx = half_up((across + 1) / 2), wy = wx;
        if (sx < 0) {
            wy = -wy;
            ny = -ny;
        }
        if (sy < 0) {
            std::swap(nx, wx);
            std::swap(ny, wy);
            wx = -wx;
            nx = -nx;
        }
        const long long pts[4][2] = {{-nx, ny}, {wx, -wy}, {sx + wx, sy - wy}, {sx - nx, sy + ny}};
        for (int k = 0; k < 4; ++k)
            for (int m = 0; m < 2; ++m) pts_[k][m] = pts[k][m];
    }

    // Paints the body started at (x, y).
    void Paint(long long x, long long y, Grid* grid) const {
        long long top = pts_[0][1], bottom = pts_[0][1];
        for (const auto& p : pts_) {
            top = std::min(top, p[1]);
            bottom = std::max(bottom, p[1]);
        }
        for (long long row = top; row < bottom; ++row) {
            std::vector<long long> xs;
            for (int k = 0; k < 4; ++k) {
                const long long* p = pts_[k];
                const long long* q = pts_[(k + 1) % 4];
                if (p[1] == q[1]) continue;
                if (p[1] > q[1]) std::swap(p, q);
                if (row < p[1] || row >= q[1]) continue;
                // The first column at or right of the edge.
                const double at = static_cast<double>(p[0]) + static_cast<double>(row - p[1]) *
                                                                  static_cast<double>(q[0] - p[0]) /
                                                                  static_cast<double>(q[1] - p[1]);
                xs.push_back(static_cast<long long>(std::ceil(at - 1e-9)));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
                grid->Paint(y + row, x + xs[k], x + xs[k + 1]);
        }
    }

private:
    long long pts_[4][2] = {};
};

// RoundRect's outline with a pen w > 1 wide, from the corner walk stepped
// state by state: the system's closed path through the four arcs and the
// straight edges, a join (CreateEllipticRgn of the pen's width) at every
// point of the arcs, and each step's body, the straight edges' included.
// With squares set, a square w across at every point instead of the joins
// and the diagonal bodies: the rule for pens and corners too large for the
// system.
Grid SteppedWideOutline(long long l, long long t, long long r, long long b, long long ew,
                        long long eh, long long w, RasterClip clip, bool squares) {
    Grid grid(clip);
    const long long before = w / 2;
    const long long last = ew - 1 - ew / 2;
    const auto states = toolbelt_test::CornerWalk(ew, eh, last);
    const long long upper0 = t + eh - 1 - eh / 2, lower0 = b - eh + eh / 2;
    const auto join = SteppedRegionRows(-(w / 2), -(w / 2), (w + 1) / 2, (w + 1) / 2, w, w);
    const auto paint_point = [&](long long x, long long y) {
        if (squares) {
            for (long long row = y - before; row < y - before + w; ++row)
                grid.Paint(row, x - before, x - before + w);
            return;
        }
        for (std::size_t k = 0; k < join.size(); ++k)
            grid.Paint(y - before + static_cast<long long>(k), x + join[k].first,
                       x + join[k].second);
    };
    // The body of a step along an axis: the pen's width across it, leaning
    // to the top-left, from the lesser end to before the greater.
    const auto paint_straight = [&](long long x0, long long y0, long long x1, long long y1) {
        if (y0 == y1) {
            for (long long row = y0 - before; row < y0 - before + w; ++row)
                grid.Paint(row, std::min(x0, x1), std::max(x0, x1));
        } else {
            for (long long row = std::min(y0, y1); row < std::max(y0, y1); ++row)
                grid.Paint(row, x0 - before, x0 - before + w);
        }
    };
    for (bool upper : {true, false})
        for (bool right : {true, false}) {
            const auto at = [&](const toolbelt_test::WalkState& st) {
                return std::make_pair(right ? r - 1 - st.i : l + st.i,
                                      upper ? upper0 - st.j : lower0 + st.j);
            };
            const bool outward = upper == right;
            for (std::size_t k = 0; k < states.size(); ++k) {
                const auto p = at(states[k]);
                paint_point(p.first, p.second);
                if (k + 1 == states.size() || squares) continue;
                const auto q = at(states[k + 1]);
                if (p.first == q.first || p.second == q.second) {
                    paint_straight(p.first, p.second, q.first, q.second);
                    continue;
                }
                const auto s = outward ? p : q, e = outward ? q : p;
                SteppedDiagonal(w, static_cast<int>(e.first - s.first),
                                static_cast<int>(e.second - s.second))
                    .Paint(s.first, s.second, &grid);
            }
        }
    const long long top = upper0 - states.back().j, bottom = lower0 + states.back().j;
    paint_straight(l + last, top, r - 1 - last, top);
    paint_straight(l + last, bottom, r - 1 - last, bottom);
    paint_straight(l, upper0, l, lower0);
    paint_straight(r - 1, upper0, r - 1, lower0);
    return grid;
}

struct WideCase {
    int l, t, r, b, ew, eh, pen;
};

// Compares RoundRect's outline and interior with the stepped references.
void ExpectSteppedWide(const WideCase& c, RasterClip clip, bool squares) {
    std::vector<RasterSpan> o, i;
    // A window of 0 draws every wide pen by the square rule; a huge one
    // none of them.
    toolbelt_host::RoundRectSpansWithin(c.l, c.t, c.r, c.b, c.ew, c.eh, c.pen, clip,
                                        squares ? 0 : (1LL << 40), &o, &i);
    ExpectWellFormed(o, clip);
    ExpectWellFormed(i, clip);
    Grid outline(clip), interior(clip);
    outline.Paint(o);
    interior.Paint(i);
    // The references take the corner as RoundRect clamps it.
    const int ew = std::min(c.ew, c.r - c.l), eh = std::min(c.eh, c.b - c.t);
    const Grid want = SteppedWideOutline(c.l, c.t, c.r, c.b, ew, eh, c.pen, clip, squares);
    ASSERT_TRUE(outline == want) << "outline: " << outline.FirstDifference(want);
    Grid want_interior(clip);
    const auto region = SteppedRegionRows(c.l, c.t, c.r, c.b, ew, eh);
    for (std::size_t k = 0; k < region.size(); ++k) {
        const long long y = c.t + static_cast<long long>(k);
        for (long long x = region[k].first; x < region[k].second; ++x)
            if (y >= 0 && y < clip.height && x >= 0 && x < clip.width && !want.At(x, y))
                want_interior.Paint(y, x, x + 1);
    }
    ASSERT_TRUE(interior == want_interior)
        << "interior: " << interior.FirstDifference(want_interior);
}

TEST(GdiRaster, WidePensOnRoundCornersMatchTheWalkSteppedStateByState) {
    // Every corner size up to 24 with every pen up to 17 and some wider, on
    // a rectangle the corner's size and one with straight edges between.
    const int pens[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 20, 25, 31};
    for (int ew = 3; ew <= 24; ++ew)
        for (int eh = 3; eh <= 24; ++eh)
            for (int pen : pens)
                for (int extra : {0, 5}) {
                    SCOPED_TRACE(std::to_string(ew) + "x" + std::to_string(eh) + " pen " +
                                 std::to_string(pen) + " extra " + std::to_string(extra));
                    const int l = 20, t = 20, r = l + ew + extra, b = t + eh + 2 * extra;
                    ExpectSteppedWide({l, t, r, b, ew, eh, pen}, {r + 20, b + 20}, false);
                    if (HasFatalFailure()) return;
                }
    // Larger and thinner corners with pens wider than them, many corner
    // rows within a pen's reach, and clips that cut the band: more rows
    // than the raster takes at a time, and rows far from the shape.
    const WideCase large[] = {
        {70, 70, 220, 110, 150, 40, 40},   {60, 60, 97, 241, 37, 181, 101},
        {130, 130, 133, 330, 3, 200, 256}, {130, 130, 330, 133, 200, 3, 256},
        {40, 30, 290, 300, 128, 128, 9},   {-50, -70, 160, 150, 180, 190, 64},
        {10, 10, 200, 150, 199, 140, 140}, {5, 150, 300, 152, 295, 2, 33},
    };
    for (const WideCase& c : large) {
        SCOPED_TRACE(std::to_string(c.ew) + "x" + std::to_string(c.eh) + " pen " +
                     std::to_string(c.pen));
        ExpectSteppedWide(c, {360, 400}, false);
        ExpectSteppedWide(c, {57, 131}, false);
    }
}

TEST(GdiRaster, PensTooWideForTheSystemPaintASquareAtEveryPoint) {
    // The rule beyond the raster's limit on a row's work, on shapes small
    // enough to check it against the stepped path.
    for (int ew = 3; ew <= 20; ++ew)
        for (int eh : {3, 4, 7, 12, 20})
            for (int pen : {2, 3, 4, 7, 8, 15})
                for (int extra : {0, 5}) {
                    SCOPED_TRACE(std::to_string(ew) + "x" + std::to_string(eh) + " pen " +
                                 std::to_string(pen) + " extra " + std::to_string(extra));
                    const int l = 16, t = 16, r = l + ew + extra, b = t + eh + 2 * extra;
                    ExpectSteppedWide({l, t, r, b, ew, eh, pen}, {r + 16, b + 16}, true);
                    if (HasFatalFailure()) return;
                }
    ExpectSteppedWide({30, 40, 230, 80, 200, 40, 50}, {300, 150}, true);
    ExpectSteppedWide({60, 60, 97, 241, 37, 181, 101}, {90, 300}, true);
}

TEST(GdiRaster, HugePensOnRoundCornersAreDrawnWhereverTheClipIs) {
    const RasterClip clip{100, 100};
    const Pixels everything = Box(0, 0, 100, 100);
    // A pen so wide that the clip lies inside its band: every pixel is the
    // pen's, whichever rule draws it.  The first is a fuzz input whose rows
    // each once looked at every corner row within its pen's reach.
    struct Inside {
        int l, t, r, b, ew, eh, pen;
        RasterClip clip;
    } inside[] = {
        {18437, 2147482113, 2147482234, 28672, 1289, 2147482184, 1000000, {6, 6}},
        {18437, 2147482113, 2147482234, 28672, 1289, 2147482184, INT_MAX, {16, 16}},
        {10, 10, 90, 90, 60, 60, INT_MAX, clip},
        {10, 10, 90, 90, 60, 60, INT_MIN, clip},
        {-2000000000, 50, 2000000000, INT_MAX, 1000000000, 1000000000, 200000, clip},
        {-50000, -50000, 50000, 50000, 90000, 90000, 1 << 20, clip},
        {-3000, -3000, 3000, 3000, 6000, 6000, 70000, clip},
    };
    for (const Inside& c : inside) {
        SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.t) + " pen " +
                     std::to_string(c.pen));
        const Shape s = Round(c.l, c.t, c.r, c.b, c.ew, c.eh, c.pen, c.clip);
        EXPECT_EQ(s.outline, Box(0, 0, c.clip.width, c.clip.height));
        EXPECT_TRUE(s.interior.empty());
    }
    // Far inside a huge shape, beyond the pen's reach: the brush alone.
    const Shape far = Round(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, clip);
    EXPECT_TRUE(far.outline.empty());
    EXPECT_EQ(far.interior, everything);
    // A huge shape's top edge above the clip, its band's top edge through
    // it: rows from there down are the pen's, and the pen's reach ends
    // there whether a row of the clip has few corner rows within it or
    // many (the system's rule and the square one).
    for (int pen : {1 << 12, 1 << 15, 1 << 17, 1 << 22}) {
        SCOPED_TRACE("pen " + std::to_string(pen));
        const int top = pen / 2 + 30;  // the band starts on row 30
        const Shape s =
            Round(-2000000000, top, 2000000000, INT_MAX, 1000000000, 1000000000, pen, clip);
        EXPECT_EQ(s.outline, Box(0, 30, 100, 100));
        EXPECT_TRUE(s.interior.empty());
        // The left edge likewise, on columns.
        const Shape side =
            Round(top, -2000000000, INT_MAX, 2000000000, 1000000000, 1000000000, pen, clip);
        EXPECT_EQ(side.outline, Box(30, 0, 100, 100));
        EXPECT_TRUE(side.interior.empty());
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
