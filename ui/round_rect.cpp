// DrawNoFillRoundRect: a rounded rectangle's outline in a pen of its own,
// drawn with the hollow stock brush so that what lies inside stays as it was.
#include "ui/round_rect.h"

#include "Toolbelt.h"
#include "platform/debug_assert.h"

namespace toolbelt {

namespace {

HGDIOBJ PlatformGetStockObject(int index) { return GetStockObject(index); }

BOOL PlatformRoundRect(HDC dc, int left, int top, int right, int bottom, int ellipse_width,
                       int ellipse_height) {
    return RoundRect(dc, left, top, right, bottom, ellipse_width, ellipse_height);
}

}  // namespace

const RoundRectCalls kPlatformRoundRectCalls = {PlatformGetStockObject, PlatformRoundRect};

void DrawRoundOutline(CDC* dc, int width, COLORREF color, const RECT* rect, int ellipse_width,
                      int ellipse_height, const RoundRectCalls& calls) {
    TOOLBELT_DEBUG_ASSERT(dc != nullptr && rect != nullptr);
    // A pen that cannot be made throws here, before anything is selected.
    CPen pen(PS_SOLID, width, color);
    CPen* previous_pen = dc->SelectObject(&pen);
    // From here on the pen is the DC's: it goes back out on every way out,
    // or its deletion at the end would be refused and it would stay behind.
    struct PenBack {
        CDC* dc;
        CPen* previous;
        bool done;
        ~PenBack() {
            if (!done) dc->SelectObject(previous);
        }
    } pen_back{dc, previous_pen, false};

    // The stock brush is never deleted: the wrapper's destructor deleting it
    // does nothing, on Windows and in the stand-in alike.
    CBrush brush;
    brush.Attach(calls.get_stock_object(NULL_BRUSH));
    CBrush* previous_brush = dc->SelectObject(&brush);

    // As given: an inverted rectangle or corners larger than it are the
    // platform's to draw, and its answer is not a failure of ours.
    calls.round_rect(dc->m_hDC, rect->left, rect->top, rect->right, rect->bottom, ellipse_width,
                     ellipse_height);

    // The brush first, then the pen, each as it was.
    dc->SelectObject(previous_brush);
    pen_back.done = true;
    dc->SelectObject(previous_pen);
}

}  // namespace toolbelt

void DrawNoFillRoundRect(CDC* dc, int width, unsigned long color, tagRECT* rect, int ellipse_width,
                         int ellipse_height) {
    // A COLORREF is 32 bits; unsigned long is wider on 64-bit linux.
    toolbelt::DrawRoundOutline(dc, width, static_cast<COLORREF>(color & 0xFFFFFFFFUL), rect,
                               ellipse_width, ellipse_height, toolbelt::kPlatformRoundRectCalls);
}
