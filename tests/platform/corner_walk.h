// The walk that traces a quadrant of GDI's corner ellipses (Zingl's
// midpoint ellipse, as the system runs it), stepped one state at a time:
// the slow reference the raster code's closed forms are checked against,
// and what tells which rows of a rounded-rectangle region the system's own
// walk leaves unfilled.
#ifndef TOOLBELT_TESTS_PLATFORM_CORNER_WALK_H
#define TOOLBELT_TESTS_PLATFORM_CORNER_WALK_H

#include <cstddef>
#include <vector>

namespace toolbelt_test {

struct WalkState {
    long long i, j;  // steps taken along x and along y
};

// Every state of the walk for a w x h ellipse (both at least 2), from the
// middle of the side, until it steps past column last.  When it steps along
// y, *rows (if given) gets the new row's column (after an x step taken at
// the same time), indexed by row; rows it never reaches stay -1.
inline std::vector<WalkState> CornerWalk(long long w, long long h, long long last,
                                         std::vector<long long>* rows = nullptr) {
    const __int128 a = w - 1, b = h - 1, odd = (h - 1) % 2;
    __int128 dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + odd);
    __int128 err = dx + dy + a * a * odd;
    std::vector<WalkState> states;
    if (rows) {
        rows->assign(static_cast<std::size_t>(h), -1);
        (*rows)[0] = 0;
    }
    long long i = 0, j = 0;
    while (i <= last) {
        states.push_back({i, j});
        const __int128 e2 = 2 * err;
        if (e2 >= dx) {
            ++i;
            dx += 8 * b * b;
            err += dx;
        }
        if (e2 <= dy) {
            ++j;
            dy += 8 * a * a;
            err += dy;
            if (rows && j < h) (*rows)[static_cast<std::size_t>(j)] = i;
        }
    }
    return states;
}

}  // namespace toolbelt_test

#endif
