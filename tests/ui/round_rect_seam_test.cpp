// DrawNoFillRoundRect's steps, through its seam: the calls it makes itself
// (the stock brush, RoundRect) go to a fake that looks at the real DC as
// each is made, so the test sees what was selected at every step, the
// values handed on, and that each call's pen is gone afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "support/gdi_canvas.h"
#include "support/seam_fake.h"
#include "ui/round_rect.h"

namespace {

using toolbelt_test::Canvas;

struct FakeGdi {
    // The DC the test draws on, and what it held before the call.
    HDC dc = nullptr;
    HGDIOBJ pen_before = nullptr;
    HGDIOBJ brush_before = nullptr;
    bool draw = true;            // hand RoundRect on to the platform
    bool fail_stock = false;     // throw where the stock brush is asked for
    toolbelt_test::CallLog log;  // seen
    std::vector<HGDIOBJ> pens;   // the pen selected at each call

    std::string Selection() const {
        HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
        HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
        std::string text = pen == pen_before               ? "pen before"
                           : GetObjectType(pen) == OBJ_PEN ? "new pen"
                                                           : "no pen";
        text += brush == brush_before                 ? ", brush before"
                : brush == GetStockObject(NULL_BRUSH) ? ", hollow brush"
                                                      : ", other brush";
        return text;
    }
    static HGDIOBJ StockObject(int index) {
        auto& self = toolbelt_test::FakeScope<FakeGdi>::Current();
        self.log.Add("GetStockObject " + std::to_string(index) + " with " + self.Selection());
        self.pens.push_back(GetCurrentObject(self.dc, OBJ_PEN));
        if (self.fail_stock) throw std::bad_alloc();
        return GetStockObject(index);
    }
    static BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
        auto& self = toolbelt_test::FakeScope<FakeGdi>::Current();
        self.log.Add("RoundRect " + std::string(dc == self.dc ? "on the DC " : "elsewhere ") +
                     std::to_string(left) + " " + std::to_string(top) + " " +
                     std::to_string(right) + " " + std::to_string(bottom) + " " +
                     std::to_string(width) + " " + std::to_string(height) + " with " +
                     self.Selection());
        if (self.draw) ::RoundRect(dc, left, top, right, bottom, width, height);
        // Not looked at: a refusal is no failure of the caller's.
        return FALSE;
    }
};

const toolbelt::RoundRectCalls kFake = {FakeGdi::StockObject, FakeGdi::RoundRect};

class RoundRectSeam : public ::testing::Test {
protected:
    RoundRectSeam() : canvas_(40, 30), scope_(fake_) {}
    void SetUp() override {
        ASSERT_TRUE(canvas_.ok());
        fake_.dc = canvas_.dc.m_hDC;
        fake_.pen_before = GetCurrentObject(fake_.dc, OBJ_PEN);
        fake_.brush_before = GetCurrentObject(fake_.dc, OBJ_BRUSH);
    }
    void ExpectPutBack() {
        EXPECT_EQ(GetCurrentObject(fake_.dc, OBJ_PEN), fake_.pen_before);
        EXPECT_EQ(GetCurrentObject(fake_.dc, OBJ_BRUSH), fake_.brush_before);
        EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    }

    Canvas canvas_;
    FakeGdi fake_;
    toolbelt_test::FakeScope<FakeGdi> scope_;
};

// The pen is selected before the hollow brush is asked for, both are in the
// DC while RoundRect runs, both are put back, and the pen is deleted.
TEST_F(RoundRectSeam, StepsInOrder) {
    RECT r = {5, 4, 35, 26};
    toolbelt::DrawRoundOutline(&canvas_.dc, 3, RGB(1, 2, 3), &r, 10, 8, kFake);
    const std::vector<std::string> want = {
        "GetStockObject " + std::to_string(NULL_BRUSH) + " with new pen, brush before",
        "RoundRect on the DC 5 4 35 26 10 8 with new pen, hollow brush"};
    EXPECT_EQ(fake_.log.Calls(), want) << fake_.log.Show();
    ExpectPutBack();
    ASSERT_EQ(fake_.pens.size(), 1u);
    EXPECT_EQ(GetObjectType(fake_.pens[0]), 0u) << "the call's pen is still there";
}

// Everything reaches RoundRect as it was given, however odd, and rect is
// not written to.
TEST_F(RoundRectSeam, ValuesHandedOnUnchanged) {
    fake_.draw = false;
    const struct {
        RECT rect;
        int corner_width, corner_height;
    } cases[] = {
        {{35, 26, 5, 4}, 0, 0},         {{5, 26, 35, 4}, -3, 7},
        {{-10, -20, 10, 20}, 400, 300}, {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MIN},
        {{7, 7, 7, 7}, 1, 1},
    };
    for (const auto& c : cases) {
        RECT r = c.rect;
        toolbelt::DrawRoundOutline(&canvas_.dc, 1, 0, &r, c.corner_width, c.corner_height, kFake);
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        const std::vector<std::string> calls = fake_.log.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(),
                  "RoundRect on the DC " + std::to_string(c.rect.left) + " " +
                      std::to_string(c.rect.top) + " " + std::to_string(c.rect.right) + " " +
                      std::to_string(c.rect.bottom) + " " + std::to_string(c.corner_width) + " " +
                      std::to_string(c.corner_height) + " with new pen, hollow brush");
    }
    EXPECT_EQ(fake_.log.Calls().size(), 2 * (sizeof cases / sizeof cases[0]));
    ExpectPutBack();
}

// A thousand calls: each one's pen is gone when it returns.
TEST_F(RoundRectSeam, RepeatedCallsDeleteEachPen) {
    RECT r = {5, 4, 35, 26};
    for (int i = 0; i < 1000; ++i) {
        toolbelt::DrawRoundOutline(&canvas_.dc, 1 + i % 6, RGB(i, 0, 0), &r, i % 30, 6, kFake);
        ASSERT_EQ(fake_.pens.size(), static_cast<std::size_t>(i + 1));
        ASSERT_EQ(GetObjectType(fake_.pens.back()), 0u) << "call " << i << " left its pen";
        ASSERT_EQ(GetCurrentObject(fake_.dc, OBJ_PEN), fake_.pen_before) << "call " << i;
        ASSERT_EQ(GetCurrentObject(fake_.dc, OBJ_BRUSH), fake_.brush_before) << "call " << i;
    }
    EXPECT_EQ(fake_.log.Calls().size(), 2000u);
}

// A failure once the pen is in the DC (here where the brush is asked for)
// puts the pen back out before it is deleted.
TEST_F(RoundRectSeam, FailureAfterThePenPutsItBack) {
    fake_.fail_stock = true;
    RECT r = {5, 4, 35, 26};
    EXPECT_THROW(toolbelt::DrawRoundOutline(&canvas_.dc, 2, 0, &r, 0, 0, kFake), std::bad_alloc);
    ExpectPutBack();
    ASSERT_EQ(fake_.pens.size(), 1u);
    EXPECT_EQ(GetObjectType(fake_.pens[0]), 0u) << "the call's pen is still there";
    EXPECT_EQ(fake_.log.Calls().size(), 1u) << fake_.log.Show();
}

// A pen that cannot be made stops the call before any step.
TEST_F(RoundRectSeam, NoPenNoStep) {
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
        RECT r = {5, 4, 35, 26};
        try {
            toolbelt::DrawRoundOutline(&canvas_.dc, 1, 0, &r, 0, 0, kFake);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }
    for (HPEN pen : pens) DeleteObject(pen);
    if (!full) GTEST_SKIP() << "this GDI made " << limit << " pens without running out";
    EXPECT_TRUE(threw);
    EXPECT_EQ(fake_.log.Calls().size(), 0u) << fake_.log.Show();
    ExpectPutBack();
}

}  // namespace
