// DrawNoFillRoundRect through the library, as a host calls it, on a memory
// DC of the platform's GDI: what it draws, what it leaves alone, and what
// the DC holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "Toolbelt.h"
#include "support/gdi_canvas.h"
#include "ui/outline.h"

namespace {

using toolbelt_test::Canvas;
using toolbelt_test::ColorText;
using toolbelt_test::Coverage;

const COLORREF kInk = RGB(0x12, 0x34, 0x56);

// A pattern canvas of its own with a pen and brush of the test's selected,
// so that what the call must put back is not just the DC's defaults.
class RoundRectTest : public ::testing::Test {
protected:
    RoundRectTest()
        : canvas_(64, 48), own_pen_(PS_SOLID, 1, RGB(9, 9, 9)), own_brush_(RGB(8, 8, 8)) {}
    void SetUp() override {
        ASSERT_TRUE(canvas_.ok());
        canvas_.FillPattern();
        previous_pen_ = canvas_.dc.SelectObject(&own_pen_);
        previous_brush_ = canvas_.dc.SelectObject(&own_brush_);
    }
    void TearDown() override {
        canvas_.dc.SelectObject(previous_brush_);
        canvas_.dc.SelectObject(previous_pen_);
    }
    void ExpectSelectionKept() {
        EXPECT_EQ(GetCurrentObject(canvas_.dc.m_hDC, OBJ_PEN), own_pen_.GetSafeHandle());
        EXPECT_EQ(GetCurrentObject(canvas_.dc.m_hDC, OBJ_BRUSH), own_brush_.GetSafeHandle());
    }
    // Every pixel against the square outline of the pen's width around r.
    void ExpectSquareOutline(RECT r, int pen_width) {
        int wrong = 0;
        for (int y = 0; y < canvas_.height(); ++y) {
            for (int x = 0; x < canvas_.width(); ++x) {
                const COLORREF got = canvas_.At(x, y);
                const Coverage want = toolbelt_test::SquareOutline(r, pen_width, x, y);
                const bool ok = want == Coverage::kPainted ? got == kInk
                                : want == Coverage::kUntouched
                                    ? got == Canvas::Pattern(x, y)
                                    : got == kInk || got == Canvas::Pattern(x, y);
                if (!ok && ++wrong <= 8) {
                    ADD_FAILURE() << "pen " << pen_width << ", pixel " << x << "," << y << " is "
                                  << ColorText(got) << ", expected "
                                  << (want == Coverage::kPainted ? "the ink" : "the pattern");
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    Canvas canvas_;
    CPen own_pen_;
    CBrush own_brush_;
    CPen* previous_pen_ = nullptr;
    CBrush* previous_brush_ = nullptr;
};

TEST_F(RoundRectTest, SquareCornersPixelByPixel) {
    for (int width : {0, 1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(width);
        canvas_.FillPattern();
        RECT r = {15, 12, 45, 38};
        DrawNoFillRoundRect(&canvas_.dc, width, kInk, &r, 0, 0);
        ExpectSquareOutline(r, width);
        ExpectSelectionKept();
    }
}

// Inverted, the rectangle is handed on as it is (rect is not written to),
// and GDI draws it as the rectangle it spans.
TEST_F(RoundRectTest, InvertedRectangleAsItIs) {
    const RECT cases[] = {{45, 38, 15, 12}, {45, 12, 15, 38}, {15, 38, 45, 12}};
    for (const RECT& inverted : cases) {
        SCOPED_TRACE(::testing::Message() << inverted.left << "," << inverted.top << ","
                                          << inverted.right << "," << inverted.bottom);
        canvas_.FillPattern();
        RECT r = inverted;
        DrawNoFillRoundRect(&canvas_.dc, 1, kInk, &r, 0, 0);
        EXPECT_EQ(std::memcmp(&r, &inverted, sizeof r), 0) << "rect changed";
        ExpectSquareOutline(r, 1);
        ExpectSelectionKept();
    }
}

// Round corners, and corners larger than the rectangle: what is drawn is in
// the ink and inside the pen's reach of the rectangle, the middle of each
// side is outline, and the inside keeps its pattern.
TEST_F(RoundRectTest, RoundCornersLeaveInsideAndOutside) {
    struct Case {
        int pen, corner_width, corner_height;
    } cases[] = {{1, 10, 10}, {1, 20, 6}, {3, 12, 12}, {1, 200, 200}, {4, 500, 30}};
    const RECT r = {15, 12, 45, 38};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pen " << c.pen << ", corners " << c.corner_width
                                          << "x" << c.corner_height);
        canvas_.FillPattern();
        RECT given = r;
        DrawNoFillRoundRect(&canvas_.dc, c.pen, kInk, &given, c.corner_width, c.corner_height);
        const int before = c.pen / 2, after = (c.pen - 1) / 2;
        int changed = 0;
        for (int y = 0; y < canvas_.height(); ++y) {
            for (int x = 0; x < canvas_.width(); ++x) {
                const COLORREF got = canvas_.At(x, y);
                if (got == Canvas::Pattern(x, y)) continue;
                ++changed;
                EXPECT_EQ(got, kInk) << x << "," << y;
                EXPECT_TRUE(x >= r.left - before && x <= r.right - 1 + after &&
                            y >= r.top - before && y <= r.bottom - 1 + after)
                    << x << "," << y << " is outside the pen's reach";
            }
        }
        EXPECT_GT(changed, 0);
        const int mid_x = (r.left + r.right) / 2, mid_y = (r.top + r.bottom) / 2;
        EXPECT_EQ(canvas_.At(mid_x, r.top), kInk);
        EXPECT_EQ(canvas_.At(mid_x, r.bottom - 1), kInk);
        EXPECT_EQ(canvas_.At(r.left, mid_y), kInk);
        EXPECT_EQ(canvas_.At(r.right - 1, mid_y), kInk);
        // The hollow brush: the inside keeps its pattern, away from the
        // pen and from the corner quadrants (corners count at most as large
        // as the rectangle).
        const int margin = after + 2;
        const int half_w = std::min(c.corner_width, static_cast<int>(r.right - r.left)) / 2;
        const int half_h = std::min(c.corner_height, static_cast<int>(r.bottom - r.top)) / 2;
        for (int y = r.top + margin; y <= r.bottom - 1 - margin; ++y) {
            for (int x = r.left + margin; x <= r.right - 1 - margin; ++x) {
                const bool corner_x = x < r.left + half_w || x > r.right - 1 - half_w;
                const bool corner_y = y < r.top + half_h || y > r.bottom - 1 - half_h;
                if (corner_x && corner_y) continue;
                ASSERT_EQ(canvas_.At(x, y), Canvas::Pattern(x, y)) << x << "," << y;
            }
        }
        ExpectSelectionKept();
    }
}

// A pen of width 0 is drawn as one of width 1, corners and all.
TEST_F(RoundRectTest, WidthZeroIsWidthOne) {
    for (int corner : {0, 7, 16}) {
        SCOPED_TRACE(corner);
        Canvas one(64, 48);
        ASSERT_TRUE(one.ok());
        one.FillPattern();
        canvas_.FillPattern();
        RECT r = {10, 9, 50, 40};
        DrawNoFillRoundRect(&one.dc, 1, kInk, &r, corner, corner);
        DrawNoFillRoundRect(&canvas_.dc, 0, kInk, &r, corner, corner);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(canvas_.At(x, y), one.At(x, y)) << x << "," << y;
    }
}

// Only a COLORREF's 32 bits are read from the unsigned long.
TEST_F(RoundRectTest, ColourIsTheLow32Bits) {
    if (sizeof(unsigned long) <= 4) GTEST_SKIP() << "unsigned long is a COLORREF's 32 bits here";
    RECT r = {15, 12, 45, 38};
    const unsigned long wide = (static_cast<unsigned long>(0xA5A5A5A5u) << 16 << 16) | kInk;
    DrawNoFillRoundRect(&canvas_.dc, 2, wide, &r, 0, 0);
    ExpectSquareOutline(r, 2);
}

// A thousand calls leave no GDI object behind.
TEST_F(RoundRectTest, RepeatedCallsLeaveNoObject) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "Windows counts a process's GDI objects with GetGuiResources, which Wine answers 0 "
           "to; round_rect_seam_test sees each call's pen deleted instead";
#else
    const int live = AfxHostGdiLiveObjects();
    RECT r = {15, 12, 45, 38};
    for (int i = 0; i < 1000; ++i) DrawNoFillRoundRect(&canvas_.dc, 1 + i % 9, kInk, &r, i % 40, 8);
    EXPECT_EQ(AfxHostGdiLiveObjects(), live);
    ExpectSelectionKept();
#endif
}

// The DC's own defaults are put back too, when no wrapper of the host's
// holds them.
TEST(RoundRect, DefaultSelectionPutBack) {
    Canvas canvas(20, 20);
    ASSERT_TRUE(canvas.ok());
    HGDIOBJ pen = GetCurrentObject(canvas.dc.m_hDC, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(canvas.dc.m_hDC, OBJ_BRUSH);
    RECT r = {2, 2, 18, 18};
    DrawNoFillRoundRect(&canvas.dc, 5, kInk, &r, 6, 6);
    EXPECT_EQ(GetCurrentObject(canvas.dc.m_hDC, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(canvas.dc.m_hDC, OBJ_BRUSH), brush);
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    // A temporary CDC over a DC the host made with the plain calls.
    HDC plain = CreateCompatibleDC(nullptr);
    ASSERT_NE(plain, nullptr);
    HGDIOBJ plain_pen = GetCurrentObject(plain, OBJ_PEN);
    DrawNoFillRoundRect(CDC::FromHandle(plain), 1, kInk, &r, 0, 0);
    EXPECT_EQ(GetCurrentObject(plain, OBJ_PEN), plain_pen);
    CDC::DeleteTempMap();
    EXPECT_TRUE(DeleteDC(plain));
}

// Threads of their own draw and end: the previous pen and brush come back
// as the thread's temporary wrappers, which must go with the thread.
TEST(RoundRect, ConcurrentThreadsDrawAndEnd) {
    std::vector<std::thread> threads;
    std::vector<int> drawn(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&drawn, t] {
            Canvas canvas(20, 20);
            if (!canvas.ok()) return;
            RECT r = {2, 2, 18, 18};
            DrawNoFillRoundRect(&canvas.dc, 1 + t, kInk, &r, 6, 6);
            drawn[static_cast<std::size_t>(t)] = canvas.At(2, 10) == kInk;
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_TRUE(drawn[static_cast<std::size_t>(t)]) << "thread " << t;
}

// A pen the system cannot make (its object table full): the constructor's
// std::bad_alloc reaches the caller, nothing selected and nothing drawn.
TEST_F(RoundRectTest, PenThatCannotBeMade) {
    std::vector<HPEN> pens;
    const int limit = 70000;
    while (static_cast<int>(pens.size()) < limit) {
        HPEN pen = CreatePen(PS_SOLID, 1, 0);
        if (pen == nullptr) break;
        pens.push_back(pen);
    }
    const bool full = static_cast<int>(pens.size()) < limit;
    bool threw = false;
    if (full) {
        RECT r = {15, 12, 45, 38};
        try {
            DrawNoFillRoundRect(&canvas_.dc, 1, kInk, &r, 0, 0);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }
    for (HPEN pen : pens) DeleteObject(pen);
    if (!full) GTEST_SKIP() << "this GDI made " << limit << " pens without running out";
    EXPECT_TRUE(threw);
    ExpectSelectionKept();
    for (int y = 0; y < canvas_.height(); ++y)
        for (int x = 0; x < canvas_.width(); ++x)
            ASSERT_EQ(canvas_.At(x, y), Canvas::Pattern(x, y)) << x << "," << y;
}

// A null dc or rect is the caller's fault, stopped in the Debug builds.
TEST(RoundRectDeathTest, NullDcOrRectStopsDebugBuilds) {
#if defined(NDEBUG)
    GTEST_SKIP() << "the precondition is checked in the Debug builds only";
#else
    Canvas canvas(8, 8);
    ASSERT_TRUE(canvas.ok());
    RECT r = {1, 1, 6, 6};
    EXPECT_DEATH(DrawNoFillRoundRect(nullptr, 1, 0, &r, 0, 0), "broken precondition");
    EXPECT_DEATH(DrawNoFillRoundRect(&canvas.dc, 1, 0, nullptr, 0, 0), "broken precondition");
#endif
}

}  // namespace
