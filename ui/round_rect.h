// Inside DrawNoFillRoundRect: the GDI calls it makes on its own, taken
// through a table so that tests can see the DC's state at each of them.  The
// pen, the brush's wrapper and the selections go through the host library's
// classes (afxwin.h).
#ifndef TOOLBELT_UI_ROUND_RECT_H
#define TOOLBELT_UI_ROUND_RECT_H

#include "afxwin.h"
#include "platform/win32.h"

namespace toolbelt {

// The contracts of GetStockObject (the stock object of the index, never to
// be deleted) and RoundRect (draws the outline with the DC's pen and fills
// it with its brush; nonzero on success).
struct RoundRectCalls {
    HGDIOBJ (*get_stock_object)(int index);
    BOOL (*round_rect)(HDC dc, int left, int top, int right, int bottom, int width, int height);
};

// The platform's own calls.
extern const RoundRectCalls kPlatformRoundRectCalls;

// DrawNoFillRoundRect with the given calls.
void DrawRoundOutline(CDC* dc, int width, COLORREF color, const RECT* rect, int ellipse_width,
                      int ellipse_height, const RoundRectCalls& calls);

}  // namespace toolbelt

#endif
