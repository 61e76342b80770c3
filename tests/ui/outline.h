// What a square-cornered outline of a solid pen covers, as GDI draws it:
// the pixels of columns left and right - 1 and rows top and bottom - 1 of
// the rectangle, widened across each side by -floor(w/2) .. +floor((w-1)/2)
// for a pen of width w (0 draws as 1).  From width 3 on, the pen's round
// joins take each corner's outermost pixel; what else they take of the
// corner squares is the raster's to decide, and is not pinned here.
#ifndef TOOLBELT_TESTS_UI_OUTLINE_H
#define TOOLBELT_TESTS_UI_OUTLINE_H

#include <algorithm>

#include "afxwin.h"

namespace toolbelt_test {

enum class Coverage { kPainted, kUntouched, kEither };

inline Coverage SquareOutline(RECT r, int pen_width, int x, int y) {
    const int l = std::min(r.left, r.right), right = std::max(r.left, r.right);
    const int t = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    const int w = std::max(1, pen_width);
    const int before = w / 2, after = (w - 1) / 2;
    const int last_x = right - 1, last_y = bottom - 1;
    const bool in_columns = x >= l - before && x <= last_x + after;
    const bool in_rows = y >= t - before && y <= last_y + after;
    const bool near_left = x >= l - before && x <= l + after;
    const bool near_right = x >= last_x - before && x <= last_x + after;
    const bool near_top = y >= t - before && y <= t + after;
    const bool near_bottom = y >= last_y - before && y <= last_y + after;
    const bool painted =
        ((near_left || near_right) && in_rows) || ((near_top || near_bottom) && in_columns);
    if (!painted) return Coverage::kUntouched;
    if (w >= 3 && (near_left || near_right) && (near_top || near_bottom)) {
        const bool outer_x = x == l - before || x == last_x + after;
        const bool outer_y = y == t - before || y == last_y + after;
        return outer_x && outer_y ? Coverage::kUntouched : Coverage::kEither;
    }
    return Coverage::kPainted;
}

}  // namespace toolbelt_test

#endif
