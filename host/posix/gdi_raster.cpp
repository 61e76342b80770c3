// Rectangle and RoundRect as the system's GDI rasterises them on memory
// device contexts, row by row.
//
// How the system draws them:
// - The rectangle is normalised; an empty one paints nothing.  Its right
//   and bottom edges are outside: the pen's centre line runs through the
//   pixels l..r-1 and t..b-1.
// - A corner ellipse narrower or lower than three pixels (after clamping to
//   the rectangle and taking magnitudes) makes it a Rectangle.
// - The corner ellipse is traced one quadrant at a time by an incremental
//   midpoint walk (the Zingl ellipse), whose points the other three corners
//   mirror; straight edges join the four arcs.  Tall thin corners end their
//   walk below the top row, so such shapes lose their top and bottom rows.
// - A pen one pixel wide (or 0) paints the points of that closed path.
// - A wider pen paints the union of a disc at every point of the path (the
//   round joins: an elliptic region as wide as the pen) and a body for every
//   segment: an axis-aligned rectangle the pen's width across, leaning one
//   pixel to the top-left for even widths, or for a diagonal step a
//   parallelogram rounded to whole pixels and scan-converted.  That rounding
//   is not symmetric, which is why the system's wide round corners are not
//   mirror images of each other and show holes at some widths.
// - The brush fills the rounded-rectangle region of the same rectangle
//   (built by the same walk) or, for square corners, the rectangle inside the
//   pen's centre line, and never a pixel of the pen.
//
// Nothing here walks a path or a region from its start: every row is found
// directly from the walk's error terms (closed forms, with binary searches
// where they are monotone), so the work is bounded by the rows asked for.
// A row of a wide pen on round corners looks once at each corner row within
// the pen's reach, and not at all at the columns along them; where both the
// pen and the corner are so large that those would be more than
// kExactWindow, far past what the system can draw, a simpler rule draws the
// band in a few steps a row (AddSquareBand).
#include "gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace toolbelt_host {
namespace {

using Int = std::int64_t;
using Wide = __int128;

// Corner ellipses and pens beyond this size are drawn at this size, so that
// the walk's error terms stay exact in 128 bits.  The system itself fails
// long before: it holds every point of the four corners in memory at once.
constexpr Int kLargest = Int{1} << 28;

// A wide pen on round corners is drawn exactly as the system draws it when
// a row of the clip has at most this many corner rows within the pen's
// reach (the pen or the corner smaller than about this); beyond, by the
// square rule of AddSquareBand.
constexpr Int kExactWindow = Int{1} << 16;

// A half-open run of columns.
struct Run {
    Int x0, x1;
};

// The runs of one row, merged.
class Row {
public:
    void Add(Int x0, Int x1) {
        if (x0 < x1) runs_.push_back({x0, x1});
    }
    void Clear() { runs_.clear(); }

    // Sorted, overlapping and touching runs joined.
    const std::vector<Run>& Merged() {
        std::sort(runs_.begin(), runs_.end(),
                  [](const Run& a, const Run& b) { return a.x0 < b.x0; });
        std::size_t out = 0;
        for (const Run& r : runs_) {
            if (out && r.x0 <= runs_[out - 1].x1)
                runs_[out - 1].x1 = std::max(runs_[out - 1].x1, r.x1);
            else
                runs_[out++] = r;
        }
        runs_.resize(out);
        return runs_;
    }

private:
    std::vector<Run> runs_;
};

// One quadrant of the corner ellipse of width w and height h, as the walk
// goes: from the middle of the side (column 0, row 0) towards the top,
// column i counting the steps along x, row j the steps along y.  The walk
// keeps an error term that is a quadratic of (i, j); it steps along x when
// twice the error reaches the x step's own increment, along y when it stays
// within the y step's, both at once where both hold.  Where it is at row j
// is then a closed question: it leaves the row at the first column whose
// error allows a y step, unless the columns whose x step the error already
// allowed on an earlier row carry it further.  last_column is where the
// walk stops (it differs between the outline's points and the region).
class Quadrant {
public:
    Quadrant(Int w, Int h, Int last_column)
        : a_(w - 1), b_(h - 1), odd_(b_ % 2), last_(last_column) {
        rows_ = FindLastRow() + 1;
    }

    Int Rows() const { return rows_; }  // rows 0 .. Rows()-1 hold points
    Int LastColumn() const { return last_; }

    // The columns of row j the walk visits: First(j) .. Last(j).
    Int Last(Int j) const { return std::min(std::max(YStepColumn(j), ColumnsPassed(j)), last_); }
    Int First(Int j) const {
        if (j == 0) return 0;
        const Int before = Last(j - 1);
        return before + (StepsX(before, j - 1) ? 1 : 0);
    }

    // Whether the walk, at column i of row j, steps along x and along y.
    bool StepsX(Int i, Int j) const { return 2 * Error(i, j) >= XIncrement(i); }
    bool StepsY(Int i, Int j) const { return 2 * Error(i, j) <= YIncrement(j); }

private:
    Wide Error(Int i, Int j) const {
        const Wide a2 = Wide{a_} * a_, b2 = Wide{b_} * b_;
        const Wide dx0 = 4 * b2 * (1 - a_), dy0 = 4 * a2 * (1 + odd_);
        return dx0 + dy0 + a2 * odd_ + 4 * b2 * i * (2 - a_ + i) + 4 * a2 * j * (2 + odd_ + j);
    }
    Wide XIncrement(Int i) const { return 4 * Wide{b_} * b_ * (1 - a_ + 2 * i); }
    Wide YIncrement(Int j) const { return 4 * Wide{a_} * a_ * (1 + odd_ + 2 * j); }

    // The first column of row j at which the error allows a y step (it only
    // falls along the row up to the middle of the ellipse), or past the end.
    Int YStepColumn(Int j) const {
        Int lo = 0, hi = std::min((a_ - 1) / 2, last_) + 1;
        if (hi <= 0 || !StepsY(hi - 1, j)) return last_ + 1;
        while (lo < hi) {
            const Int mid = lo + (hi - lo) / 2;
            if (StepsY(mid, j))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // How many leading columns allowed their x step on row j-1 or before.
    Int ColumnsPassed(Int j) const {
        if (j == 0) return 0;
        Int lo = 0, hi = std::min(a_ / 2, last_) + 1;  // the first column that did not
        while (lo < hi) {
            const Int mid = lo + (hi - lo) / 2;
            if (StepsX(mid, j - 1))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // The row on which the walk takes its x step out of the last column.
    Int FindLastRow() const {
        const Int limit = 2 * (b_ + 2);
        // The first row on which the last column allows its x step.
        Int lo = 0, hi = limit;
        while (lo < hi) {
            const Int mid = lo + (hi - lo) / 2;
            if (StepsX(last_, mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        const Int allowed = lo;
        // The first row on which the walk is in the last column.
        lo = 0;
        hi = limit;
        while (lo < hi) {
            const Int mid = lo + (hi - lo) / 2;
            if (std::max(YStepColumn(mid), ColumnsPassed(mid)) >= last_)
                hi = mid;
            else
                lo = mid + 1;
        }
        return std::max(allowed, lo);
    }

    Int a_, b_, odd_, last_;
    Int rows_ = 0;
};

// The region CreateRoundRectRgn makes for [left, right) x [top, bottom)
// (the system's own call takes one more at the right and bottom) with a
// corner ellipse ew x eh, both at least 2 and at most the rectangle.
class RoundRegion {
public:
    RoundRegion(Int left, Int top, Int right, Int bottom, Int ew, Int eh)
        : left_(left), top_(top), right_(right), bottom_(bottom), eh_(eh), walk_(ew, eh, ew / 2) {
        // The rows the walk fills: one for each y step, the last one when the
        // walk's final step out of the last column is a diagonal one (inset
        // past the middle).  The system leaves the others as they come.
        const Int last = walk_.Rows() - 1;
        filled_ = last + (walk_.StepsY(walk_.LastColumn(), last) ? 1 : 0);
    }

    void AddRow(Int y, Row* row) const {
        const Run run = RowRun(y);
        row->Add(run.x0, run.x1);
    }

    // The region's columns on row y, empty (x0 == x1) where it has none.
    Run RowRun(Int y) const {
        if (y < top_ || y >= bottom_) return {0, 0};
        const Int half = eh_ / 2;
        Int index;  // into the system's table of rows, one per row of the ellipse
        if (y < top_ + half)
            index = (eh_ - 1) - (y - top_);
        else if (y <= bottom_ - eh_ + half)
            index = half;
        else
            index = y - (bottom_ - eh_);
        if (index == half) return {left_, right_};
        const Int k = index - half;
        if (k > filled_) return {0, 0};  // a row the system does not fill
        const Int inset = walk_.First(k);
        if (left_ + inset >= right_ - inset) return {0, 0};
        return {left_ + inset, right_ - inset};
    }

private:
    Int left_, top_, right_, bottom_, eh_;
    Quadrant walk_;
    Int filled_ = 0;
};

// A convex quadrilateral as the system's region code scan-converts it
// (alternate filling): on the line through the tops of the pixels of row y,
// a pixel is in when its left edge lies at or right of a left boundary and
// left of a right one.  Horizontal edges take no part.  Rows are found on
// demand, so a pen of any width costs the same.
class Quadrilateral {
public:
    Quadrilateral() = default;
    explicit Quadrilateral(const Int (&pts)[4][2]) {
        for (int k = 0; k < 4; ++k) {
            pts_[k][0] = pts[k][0];
            pts_[k][1] = pts[k][1];
        }
    }

    // The rows it can have any pixel on, [*top, *bottom).
    void Rows(Int* top, Int* bottom) const {
        *top = std::min({pts_[0][1], pts_[1][1], pts_[2][1], pts_[3][1]});
        *bottom = std::max({pts_[0][1], pts_[1][1], pts_[2][1], pts_[3][1]});
    }

    // Row y of the shape moved by (dx, dy).
    void AddRow(Int y, Int dx, Int dy, Row* row) const {
        const Int r = y - dy;
        Int xs[4];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const Int* p = pts_[k];
            const Int* q = pts_[(k + 1) % 4];
            if (p[1] == q[1]) continue;
            if (p[1] > q[1]) std::swap(p, q);
            if (r < p[1] || r >= q[1]) continue;
            // ceil(p.x + (r - p.y) * (q.x - p.x) / (q.y - p.y))
            const Int num = (r - p[1]) * (q[0] - p[0]), den = q[1] - p[1];
            Int step = num / den;
            if (num % den != 0 && num > 0) ++step;
            xs[n++] = p[0] + step;
        }
        for (int k = 1; k < n; ++k)
            for (int m = k; m > 0 && xs[m - 1] > xs[m]; --m) std::swap(xs[m - 1], xs[m]);
        for (int k = 0; k + 1 < n; k += 2) row->Add(xs[k] + dx, xs[k + 1] + dx);
    }

private:
    Int pts_[4][2] = {};
};

// A wide pen: its round join and the body of a diagonal step each way.
class WidePen {
public:
    // The join is CreateEllipticRgn(-(w/2), -(w/2), (w+1)/2 + 1, (w+1)/2 + 1).
    explicit WidePen(Int width)
        : width_(width),
          join_(-(width / 2), -(width / 2), (width + 1) / 2, (width + 1) / 2, width, width) {
        for (int sx = 0; sx < 2; ++sx)
            for (int sy = 0; sy < 2; ++sy) diagonal_[sx][sy] = Diagonal(sx ? 1 : -1, sy ? 1 : -1);
    }

    Int Before() const { return width_ / 2; }  // rows or columns before the centre line

    Int Width() const { return width_; }

    // The join's columns on row dy from its centre (empty outside it).
    Run Join(Int dy) const { return join_.RowRun(dy); }

    // The body of the step from (x, y) to (x + sx, y + sy), on row yr.
    void AddDiagonal(Int x, Int y, int sx, int sy, Int yr, Row* row) const {
        diagonal_[sx > 0][sy > 0].AddRow(yr, x, y, row);
    }
    const Quadrilateral& DiagonalShape(int sx, int sy) const { return diagonal_[sx > 0][sy > 0]; }

private:
    // The system's parallelogram for a diagonal step of one pixel from the
    // origin: the pen's width across the step split into two halves rounded
    // half up, one from w/2 and one from (w+1)/2, which change sides with
    // the step's direction.  Rounding the corners this way is what makes the
    // band uneven.
    Quadrilateral Diagonal(int sx, int sy) const {
        const double len = std::hypot(static_cast<double>(sx), static_cast<double>(sy));
        const double across_x = static_cast<double>(width_) * std::abs(sy) / len;
        const double across_y = static_cast<double>(width_) * std::abs(sx) / len;
        const auto round_up = [](double f) { return static_cast<Int>(f + 0.5); };
        Int narrow_x = round_up(across_x / 2), narrow_y = round_up(across_y / 2);
        Int wide_x = round_up((across_x + 1) / 2), wide_y = round_up((across_y + 1) / 2);
        if (sx < 0) {
            wide_y = -wide_y;
            narrow_y = -narrow_y;
        }
        if (sy < 0) {
            std::swap(narrow_x, wide_x);
            std::swap(narrow_y, wide_y);
            wide_x = -wide_x;
            narrow_x = -narrow_x;
        }
        const Int pts[4][2] = {{-narrow_x, narrow_y},
                               {wide_x, -wide_y},
                               {sx + wide_x, sy - wide_y},
                               {sx - narrow_x, sy + narrow_y}};
        return Quadrilateral(pts);
    }

    Int width_;
    RoundRegion join_;
    Quadrilateral diagonal_[2][2];
};

// Clamps a span to the clip and appends it.
void Emit(int y, const std::vector<Run>& runs, RasterClip clip, std::vector<RasterSpan>* out) {
    for (const Run& r : runs) {
        const Int x0 = std::max<Int>(r.x0, 0), x1 = std::min<Int>(r.x1, clip.width);
        if (x0 < x1) out->push_back({y, static_cast<int>(x0), static_cast<int>(x1)});
    }
}

// Row minus the pen's row.
std::vector<Run> Without(const std::vector<Run>& fill, const std::vector<Run>& pen) {
    std::vector<Run> out;
    for (Run r : fill) {
        for (const Run& p : pen) {
            if (p.x1 <= r.x0 || p.x0 >= r.x1) continue;
            if (p.x0 > r.x0) out.push_back({r.x0, p.x0});
            r.x0 = std::max(r.x0, p.x1);
            if (r.x0 >= r.x1) break;
        }
        if (r.x0 < r.x1) out.push_back(r);
    }
    return out;
}

Int PenWidth(int pen_width) {
    // CreatePen takes the width's magnitude; 0 is the one-pixel pen.
    const Int w = std::llabs(static_cast<long long>(pen_width));
    return std::min<Int>(std::max<Int>(w, 1), kLargest);
}

// The normalised rectangle; false when it is empty.
bool Normalise(int left, int top, int right, int bottom, Int* l, Int* t, Int* r, Int* b) {
    *l = std::min(left, right);
    *r = std::max(left, right);
    *t = std::min(top, bottom);
    *b = std::max(top, bottom);
    return *l != *r && *t != *b;
}

// The rows of the clip a shape can reach, [*first, *end).
bool ClipRows(Int top, Int bottom, Int reach, RasterClip clip, Int* first, Int* end) {
    *first = std::max<Int>(top - reach, 0);
    *end = std::min<Int>(bottom + reach, clip.height);
    return clip.width > 0 && *first < *end;
}

void Rectangle(Int l, Int t, Int r, Int b, Int w, RasterClip clip, std::vector<RasterSpan>* outline,
               std::vector<RasterSpan>* interior) {
    Int first, end;
    if (!ClipRows(t, b, w + 1, clip, &first, &end)) return;
    // The pen's centre line: the corners (r-1, t), (l, t), (l, b-1), (r-1, b-1).
    const Int rr = r - 1, bb = b - 1;
    std::optional<WidePen> wide;
    if (w > 1) wide.emplace(w);
    const WidePen* pen = wide ? &*wide : nullptr;
    Row line, fill;
    for (Int y = first; y < end; ++y) {
        line.Clear();
        fill.Clear();
        if (!pen) {
            // One pixel: the four sides, except that a single pixel is a
            // path of empty segments and paints nothing.
            if (rr != l || bb != t) {
                if (y == t || y == bb)
                    line.Add(l, r);
                else if (y > t && y < bb) {
                    line.Add(l, l + 1);
                    line.Add(rr, r);
                }
            }
            if (y > t && y < bb) fill.Add(l + 1, rr);
        } else {
            const Int before = pen->Before();
            // The sides' bodies, each without its end points.
            if (y >= t - before && y < t - before + w) line.Add(l, rr);
            if (y >= bb - before && y < bb - before + w) line.Add(l, rr);
            if (y >= t && y < bb) {
                line.Add(l - before, l - before + w);
                line.Add(rr - before, rr - before + w);
            }
            // The joins at the corners.
            for (Int cy : {t, bb}) {
                const Run j = pen->Join(y - cy);
                line.Add(l + j.x0, l + j.x1);
                line.Add(rr + j.x0, rr + j.x1);
            }
            if (y >= t && y < bb) fill.Add(l, rr);
        }
        const auto& pen_runs = line.Merged();
        if (outline) Emit(static_cast<int>(y), pen_runs, clip, outline);
        if (interior) Emit(static_cast<int>(y), Without(fill.Merged(), pen_runs), clip, interior);
    }
}

// The four arcs of the corners, mapped from the quadrant's (i, j).
struct Arcs {
    Int l, t, r, b, ew, eh;
    // The rows of the upper arcs count up from the side's middle, the lower
    // ones down.
    Int UpperY(Int j) const { return t + eh - 1 - eh / 2 - j; }
    Int LowerY(Int j) const { return b - eh + eh / 2 + j; }
    Int RightX(Int i) const { return r - 1 - i; }
    Int LeftX(Int i) const { return l + i; }
    Int Y(bool upper, Int j) const { return upper ? UpperY(j) : LowerY(j); }
    Int X(bool right, Int i) const { return right ? RightX(i) : LeftX(i); }
    // The quadrant row on row y, for either half.
    Int RowAt(bool upper, Int y) const { return upper ? UpperY(0) - y : y - LowerY(0); }
};

// The first and last columns of a run of the walk's rows, found once for
// all the clip rows that look at them.
class ArcRows {
public:
    // Rows lo..hi of the walk (none when lo > hi).
    void Fill(const Quadrant& walk, Int lo, Int hi) {
        lo_ = lo;
        first_.clear();
        last_.clear();
        for (Int j = lo; j <= hi; ++j) {
            // The walk enters a row where it left the one before, or one
            // column on when it left with a diagonal step.
            Int first = 0;
            if (j > 0) {
                const Int before = j > lo ? last_.back() : walk.Last(j - 1);
                first = before + (walk.StepsX(before, j - 1) ? 1 : 0);
            }
            first_.push_back(first);
            last_.push_back(walk.Last(j));
        }
    }
    bool Holds(Int j) const { return j >= lo_ && j - lo_ < static_cast<Int>(last_.size()); }
    Int First(Int j) const { return first_[static_cast<std::size_t>(j - lo_)]; }
    Int Last(Int j) const { return last_[static_cast<std::size_t>(j - lo_)]; }

private:
    Int lo_ = 0;
    std::vector<Int> first_, last_;
};

// The join's rows over a range of offsets, found once.
class JoinRows {
public:
    void Fill(const WidePen& pen, Int lo, Int hi) {
        lo_ = lo;
        runs_.clear();
        for (Int d = lo; d <= hi; ++d) runs_.push_back(pen.Join(d));
    }
    Run At(const WidePen& pen, Int d) const {
        if (d >= lo_ && d - lo_ < static_cast<Int>(runs_.size()))
            return runs_[static_cast<std::size_t>(d - lo_)];
        return pen.Join(d);
    }

private:
    Int lo_ = 0;
    std::vector<Run> runs_;
};

// A wide pen's band along the four arcs, exactly as the system builds it
// (a join at every point, a body for every step), row by row with rows
// asked for in increasing order.  A row costs one look at each corner row
// within the pen's reach, however far the corner's columns run, and a few
// diagonal bodies:
// - Every row of the join that has a pixel has its centre column (its
//   rows are [-(w/2) + inset, (w+1)/2 - inset) and the inset is at most
//   w/2), so the joins of two neighbouring points meet on any row both
//   reach, and the joins that reach a row from one arc make one run: from
//   the least left end to the greatest right end of its corner rows'.
// - A step along x paints its rows, which are the join's, between points
//   whose joins cover them wherever the join has that row; a step along y
//   paints one row, the join's middle one at the upper point.  Neither adds
//   a pixel except on a row the join lacks.
// - A diagonal body lies within the joins at its two ends except on a few
//   rows near its far corners, where the rounding of its corners can reach
//   past them.  Those rows are found once for the offsets in use, and only
//   the steps whose body is such a row away are scan-converted.
// The gdi_raster_test sweep checks all this against the path stepped point
// by point.
class WideRoundBand {
public:
    // Rows up to end (exclusive) will be asked for.
    WideRoundBand(const Quadrant& walk, const Arcs& arcs, const WidePen& pen, Int end)
        : walk_(walk), arcs_(arcs), pen_(pen), rows_(walk.Rows()), end_(end) {
        const Int w = pen.Width();
        before_ = pen.Before();
        // Every shape of a point reaches at most this far above and below
        // it: the join and the steps' bodies w/2 before and (w+1)/2 after,
        // a diagonal body's corners less far, a step's other end one row.
        reach_lo_ = -before_ - 3;
        reach_hi_ = w - before_ + 3;
        chunk_ = std::max<Int>(64, reach_hi_ - reach_lo_ + 1);
    }

    // How many quadrant rows a row of the clip looks at, at most.
    static Int RowsPerRow(Int rows, Int w) { return std::min(rows, w + 7); }

    void AddRow(Int y, Row* line) {
        if (!filled_ || y >= chunk_end_) Refill(y);
        for (Half& half : halves_) AddHalf(half, y, line);
    }

private:
    struct Half {
        bool upper;
        bool empty = true;
        ArcRows arc;
        JoinRows join;
        // Per side (right, left): the offsets from a diagonal step's start
        // at which its body can reach past the joins.
        std::vector<Int> loose[2];
    };

    // The quadrant rows within reach of row y on one half (not clamped to
    // the walk's).
    void Window(bool upper, Int y, Int* ja, Int* jb) const {
        const Int j0 = arcs_.RowAt(upper, y);
        // The offset y - Y(j) is j - j0 on the upper half, j0 - j on the lower.
        *ja = upper ? j0 + reach_lo_ : j0 - reach_hi_;
        *jb = upper ? j0 + reach_hi_ : j0 - reach_lo_;
    }

    void Refill(Int y0) {
        filled_ = true;
        const Int y1 = std::min(y0 + chunk_, std::max(end_, y0 + 1));  // rows y0 .. y1-1
        chunk_end_ = y1;
        for (int h = 0; h < 2; ++h) {
            Half& half = halves_[h];
            half.upper = h == 0;
            Int a0, b0, a1, b1;
            Window(half.upper, y0, &a0, &b0);
            Window(half.upper, y1 - 1, &a1, &b1);
            // One row more each way: a step's other end.
            const Int lo = std::max<Int>(std::min(a0, a1) - 1, 0);
            const Int hi = std::min<Int>(std::max(b0, b1) + 1, rows_ - 1);
            half.empty = lo > hi;
            half.loose[0].clear();
            half.loose[1].clear();
            if (half.empty) continue;
            half.arc.Fill(walk_, lo, hi);
            // The offsets y - Y(j) these rows take, within the pen's reach,
            // with two more for a step's other end.
            const Int ylo = std::min(arcs_.Y(half.upper, lo), arcs_.Y(half.upper, hi));
            const Int yhi = std::max(arcs_.Y(half.upper, lo), arcs_.Y(half.upper, hi));
            const Int dlo = std::max(y0 - yhi, reach_lo_) - 2;
            const Int dhi = std::min(y1 - 1 - ylo, reach_hi_) + 2;
            half.join.Fill(pen_, dlo, dhi);
            for (int side = 0; side < 2; ++side) FindLoose(&half, side == 0, dlo, dhi);
        }
    }

    // The direction of a diagonal step on one arc, from the start the
    // system's path gives it: the upper right and lower left arcs run from
    // the side's middle out, the other two back in.
    static bool Outward(bool upper, bool right) { return upper == right; }
    static void Direction(bool upper, bool right, int* sx, int* sy) {
        const int out_x = right ? -1 : 1, out_y = upper ? -1 : 1;  // from row j to row j+1
        *sx = Outward(upper, right) ? out_x : -out_x;
        *sy = Outward(upper, right) ? out_y : -out_y;
    }

    // The offsets r in [dlo, dhi] at which a diagonal body started at the
    // origin has a pixel outside the joins at its two ends.
    void FindLoose(Half* half, bool right, Int dlo, Int dhi) {
        int sx, sy;
        Direction(half->upper, right, &sx, &sy);
        const Quadrilateral& body = pen_.DiagonalShape(sx, sy);
        Int top, bottom;
        body.Rows(&top, &bottom);
        std::vector<Int>& loose = half->loose[right ? 0 : 1];
        for (Int r = std::max(dlo, top); r <= std::min(dhi, bottom); ++r) {
            scratch_.Clear();
            body.AddRow(r, 0, 0, &scratch_);
            const Run a = half->join.At(pen_, r);
            Run b = half->join.At(pen_, r - sy);
            b = {b.x0 + sx, b.x1 + sx};
            const auto inside = [](const Run& run, const Run& in) {
                return in.x0 < in.x1 && run.x0 >= in.x0 && run.x1 <= in.x1;
            };
            const bool joined = a.x0 < a.x1 && b.x0 < b.x1 && a.x0 <= b.x1 && b.x0 <= a.x1;
            const Run both{std::min(a.x0, b.x0), std::max(a.x1, b.x1)};
            for (const Run& run : scratch_.Merged()) {
                if (inside(run, a) || inside(run, b) || (joined && inside(run, both))) continue;
                loose.push_back(r);
                break;
            }
        }
    }

    void AddHalf(const Half& half, Int y, Row* line) const {
        if (half.empty) return;
        Int ja, jb;
        Window(half.upper, y, &ja, &jb);
        ja = std::max<Int>(ja, 0);
        jb = std::min<Int>(jb, rows_ - 1);
        const Int w = pen_.Width();
        Int lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
        for (Int j = ja; j <= jb; ++j) {
            const Int d = y - arcs_.Y(half.upper, j);
            const Int c = half.arc.First(j), e = half.arc.Last(j);
            const Run join = half.join.At(pen_, d);
            for (int side = 0; side < 2; ++side) {
                const bool right = side == 0;
                const Int x0 = right ? arcs_.RightX(e) : arcs_.LeftX(c);
                const Int x1 = right ? arcs_.RightX(c) : arcs_.LeftX(e);  // inclusive
                if (join.x0 < join.x1) {
                    lo[side] = std::min(lo[side], x0 + join.x0);
                    hi[side] = std::max(hi[side], x1 + join.x1);
                } else if (d >= -before_ && d < w - before_) {
                    // The row's steps along x, on a row the join lacks.  (No
                    // pen up to 4000 wide has such a row; this keeps the band
                    // right without depending on it.)
                    line->Add(x0, x1);
                }
            }
        }
        for (int side = 0; side < 2; ++side)
            if (lo[side] < hi[side]) line->Add(lo[side], hi[side]);
        // The diagonal bodies that can reach past the joins on this row.
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 0;
            int sx, sy;
            Direction(half.upper, right, &sx, &sy);
            const bool outward = Outward(half.upper, right);
            for (Int r : half.loose[side]) {
                // The step's start is on row y - r: row j's exit when it
                // runs outward, row j+1's entry when it runs back in.
                const Int start = arcs_.RowAt(half.upper, y - r);
                const Int j = outward ? start : start - 1;
                if (j < 0 || j + 1 >= rows_ || !half.arc.Holds(j) || !half.arc.Holds(j + 1))
                    continue;
                const Int e = half.arc.Last(j), cn = half.arc.First(j + 1);
                if (e == cn) continue;  // a step along y
                const Int px = arcs_.X(right, e), py = arcs_.Y(half.upper, j);
                const Int qx = arcs_.X(right, cn), qy = arcs_.Y(half.upper, j + 1);
                pen_.AddDiagonal(outward ? px : qx, outward ? py : qy, sx, sy, y, line);
            }
        }
    }

    const Quadrant& walk_;
    const Arcs& arcs_;
    const WidePen& pen_;
    Int rows_, end_, before_ = 0, reach_lo_ = 0, reach_hi_ = 0, chunk_ = 0;
    bool filled_ = false;
    Int chunk_end_ = 0;
    Half halves_[2];
    Row scratch_;
};

// For corners and pens both so large that a row would look at more corner
// rows than kExactWindow, the band is drawn by a simpler rule: a square w
// pixels across at every point of the path, placed as the steps' bodies
// are (w/2 before the centre line).  Along an arc, the squares that reach
// a row come from a run of consecutive points, so they make one run from
// the run's outermost columns, found directly.  The system is far from
// drawing such shapes: it holds every point of the corners in memory and
// unions a region as tall as the pen into the band at each one, which at
// the threshold is some 2^17 points each adding 2^16 rows.
void AddSquareBand(const Quadrant& walk, const Arcs& arcs, Int w, Int y, Row* line) {
    const Int before = w / 2, rows = walk.Rows();
    for (bool upper : {true, false}) {
        // The points whose square has row y: y - Y(j) in [-before, w - before).
        const Int j0 = arcs.RowAt(upper, y);
        Int ja = upper ? j0 - before : j0 - (w - before - 1);
        Int jb = upper ? j0 + (w - before - 1) : j0 + before;
        ja = std::max<Int>(ja, 0);
        jb = std::min<Int>(jb, rows - 1);
        if (ja > jb) continue;
        const Int inner = walk.First(ja), outer = walk.Last(jb);
        line->Add(arcs.RightX(outer) - before, arcs.RightX(inner) - before + w);
        line->Add(arcs.LeftX(inner) - before, arcs.LeftX(outer) - before + w);
    }
}

void RoundRect(Int l, Int t, Int r, Int b, Int ew, Int eh, Int w, RasterClip clip, Int exact_window,
               std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior) {
    Int first, end;
    if (!ClipRows(t, b, w + 2, clip, &first, &end)) return;
    const Quadrant walk(ew, eh, ew - 1 - ew / 2);
    const RoundRegion region(l, t, r, b, ew, eh);
    const Arcs arcs{l, t, r, b, ew, eh};
    const Int rows = walk.Rows(), last = walk.LastColumn();
    // The straight edges join the arcs' ends: the top and bottom ones the
    // last rows' last points, the sides the first rows' first points.
    const Int top_y = arcs.UpperY(rows - 1), bottom_y = arcs.LowerY(rows - 1);
    const Int edge_x0 = l + last, edge_x1 = r - 1 - last;  // inclusive
    const Int side_y0 = arcs.UpperY(0), side_y1 = arcs.LowerY(0);

    std::optional<WidePen> wide;
    if (w > 1) wide.emplace(w);
    const WidePen* pen = wide ? &*wide : nullptr;
    const bool exact = pen && WideRoundBand::RowsPerRow(rows, w) <= exact_window;
    std::optional<WideRoundBand> band;
    if (exact) band.emplace(walk, arcs, *pen, end);

    Row line, fill;
    for (Int y = first; y < end; ++y) {
        line.Clear();
        fill.Clear();
        if (!pen) {
            for (bool upper : {true, false}) {
                const Int j = upper ? arcs.UpperY(0) - y : y - arcs.LowerY(0);
                if (j < 0 || j >= rows) continue;
                const Int c = walk.First(j), e = walk.Last(j);
                line.Add(arcs.RightX(e), arcs.RightX(c) + 1);
                line.Add(arcs.LeftX(c), arcs.LeftX(e) + 1);
            }
            if (y == top_y || y == bottom_y) line.Add(edge_x0, edge_x1 + 1);
            if (y >= side_y0 && y <= side_y1) {
                line.Add(l, l + 1);
                line.Add(r - 1, r);
            }
        } else {
            const Int before = pen->Before();
            if (band)
                band->AddRow(y, &line);
            else
                AddSquareBand(walk, arcs, w, y, &line);
            // The straight edges' bodies.
            for (Int ey : {top_y, bottom_y})
                if (y >= ey - before && y < ey - before + w) line.Add(edge_x0, edge_x1);
            if (y >= side_y0 && y < side_y1) {
                line.Add(l - before, l - before + w);
                line.Add(r - 1 - before, r - 1 - before + w);
            }
        }
        region.AddRow(y, &fill);
        const auto& pen_runs = line.Merged();
        if (outline) Emit(static_cast<int>(y), pen_runs, clip, outline);
        if (interior) Emit(static_cast<int>(y), Without(fill.Merged(), pen_runs), clip, interior);
    }
}

}  // namespace

void RoundRectSpansWithin(int left, int top, int right, int bottom, int ellipse_width,
                          int ellipse_height, int pen_width, RasterClip clip,
                          long long exact_window, std::vector<RasterSpan>* outline,
                          std::vector<RasterSpan>* interior) {
    Int l, t, r, b;
    if (!Normalise(left, top, right, bottom, &l, &t, &r, &b)) return;
    const Int ew = std::min({r - l, static_cast<Int>(std::llabs(ellipse_width)), kLargest});
    const Int eh = std::min({b - t, static_cast<Int>(std::llabs(ellipse_height)), kLargest});
    if (ew <= 2 || eh <= 2)
        Rectangle(l, t, r, b, PenWidth(pen_width), clip, outline, interior);
    else
        RoundRect(l, t, r, b, ew, eh, PenWidth(pen_width), clip, exact_window, outline, interior);
}

void RoundRectSpans(int left, int top, int right, int bottom, int ellipse_width, int ellipse_height,
                    int pen_width, RasterClip clip, std::vector<RasterSpan>* outline,
                    std::vector<RasterSpan>* interior) {
    RoundRectSpansWithin(left, top, right, bottom, ellipse_width, ellipse_height, pen_width, clip,
                         kExactWindow, outline, interior);
}

void RectangleSpans(int left, int top, int right, int bottom, int pen_width, RasterClip clip,
                    std::vector<RasterSpan>* outline, std::vector<RasterSpan>* interior) {
    Int l, t, r, b;
    if (!Normalise(left, top, right, bottom, &l, &t, &r, &b)) return;
    Rectangle(l, t, r, b, PenWidth(pen_width), clip, outline, interior);
}

}  // namespace toolbelt_host
