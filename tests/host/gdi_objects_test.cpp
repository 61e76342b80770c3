// The host library's drawing classes over the platform's GDI (the system's
// on windows, the host library's subset on linux): who deletes which
// object, what SelectObject gives back, and the temporary wrappers behind
// FromHandle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "afxwin.h"
#include "support/gdi_canvas.h"

namespace {

using toolbelt_test::Canvas;

TEST(GdiObject, WrapperDeletesWhatItHolds) {
    HGDIOBJ pen_handle;
    HGDIOBJ brush_handle;
    {
        CPen pen(PS_SOLID, 3, RGB(1, 2, 3));
        CBrush brush(RGB(4, 5, 6));
        pen_handle = pen.GetSafeHandle();
        brush_handle = brush.m_hObject;
        EXPECT_EQ(static_cast<HGDIOBJ>(pen), pen_handle);
        EXPECT_EQ(static_cast<HGDIOBJ>(static_cast<HPEN>(pen)), pen_handle);
        EXPECT_EQ(static_cast<HGDIOBJ>(static_cast<HBRUSH>(brush)), brush_handle);
        EXPECT_EQ(pen.GetObjectType(), static_cast<UINT>(OBJ_PEN));
        EXPECT_EQ(GetObjectType(brush_handle), static_cast<DWORD>(OBJ_BRUSH));
    }
    EXPECT_EQ(GetObjectType(pen_handle), 0u);
    EXPECT_EQ(GetObjectType(brush_handle), 0u);
}

TEST(GdiObject, DetachGivesUpAndAttachTakesOver) {
    HPEN handle = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    ASSERT_NE(handle, nullptr);
    {
        CPen pen;
        EXPECT_EQ(pen.GetSafeHandle(), nullptr);
        EXPECT_EQ(pen.GetObjectType(), 0u);
        EXPECT_FALSE(pen.Attach(nullptr));
        EXPECT_TRUE(pen.Attach(handle));
        // One object at a time: a second is refused and the first kept.
        HPEN other = CreatePen(PS_SOLID, 1, RGB(8, 8, 8));
        EXPECT_FALSE(pen.Attach(other));
        EXPECT_FALSE(pen.CreatePen(PS_SOLID, 2, RGB(7, 7, 7)));
        EXPECT_EQ(pen.GetSafeHandle(), handle);
        DeleteObject(other);
        EXPECT_EQ(pen.Detach(), handle);
        EXPECT_EQ(pen.Detach(), nullptr);
    }
    EXPECT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_PEN)) << "a detached object stays";
    {
        CGdiObject object;
        EXPECT_TRUE(object.Attach(handle));
        EXPECT_TRUE(object.DeleteObject());
        EXPECT_EQ(object.GetSafeHandle(), nullptr);
        EXPECT_FALSE(object.DeleteObject());
    }
    EXPECT_EQ(GetObjectType(handle), 0u);
}

// What the Create members make, seen in what it draws: a 1-pixel outline
// in the pen's colour around the brush's.
TEST(GdiObject, CreateMembers) {
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(10, 20, 30)));
    EXPECT_EQ(pen.GetObjectType(), static_cast<UINT>(OBJ_PEN));
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(40, 50, 60)));
    EXPECT_EQ(brush.GetObjectType(), static_cast<UINT>(OBJ_BRUSH));
    Canvas canvas(6, 6);
    ASSERT_TRUE(canvas.ok());
    canvas.Fill(RGB(1, 1, 1));
    CPen* previous_pen = canvas.dc.SelectObject(&pen);
    CBrush* previous_brush = canvas.dc.SelectObject(&brush);
    canvas.dc.Rectangle(1, 1, 5, 5);
    canvas.dc.SelectObject(previous_brush);
    canvas.dc.SelectObject(previous_pen);
    EXPECT_EQ(canvas.At(0, 0), RGB(1, 1, 1));
    EXPECT_EQ(canvas.At(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(4, 2), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(2, 2), RGB(40, 50, 60));
    EXPECT_EQ(canvas.At(5, 5), RGB(1, 1, 1));
}

// A wrapper may hold a stock object: deleting it at the end does nothing,
// and the stock object goes on working.
TEST(GdiObject, StockObjectOutlivesItsWrappers) {
    const int stock[] = {NULL_BRUSH, WHITE_BRUSH, BLACK_PEN, NULL_PEN};
    for (int index : stock) {
        SCOPED_TRACE(index);
        HGDIOBJ handle = GetStockObject(index);
        ASSERT_NE(handle, nullptr);
        const DWORD type = GetObjectType(handle);
        {
            CGdiObject wrapper;
            ASSERT_TRUE(wrapper.Attach(handle));
        }
        {
            CBrush brush;
            ASSERT_TRUE(brush.CreateStockObject(index));
            EXPECT_TRUE(brush.DeleteObject());
        }
        EXPECT_EQ(GetStockObject(index), handle);
        EXPECT_EQ(GetObjectType(handle), type);
    }
    // Still usable: the white brush paints.
    Canvas canvas(4, 4);
    ASSERT_TRUE(canvas.ok());
    canvas.Fill(RGB(1, 1, 1));
    CBrush white;
    white.Attach(GetStockObject(WHITE_BRUSH));
    RECT all = {0, 0, 4, 4};
    canvas.dc.FillRect(&all, &white);
    EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));
}

TEST(Dc, AttachDetachAndDelete) {
    HDC handle = CreateCompatibleDC(nullptr);
    ASSERT_NE(handle, nullptr);
    {
        CDC dc;
        EXPECT_EQ(dc.GetSafeHdc(), nullptr);
        EXPECT_FALSE(dc.Attach(nullptr));
        ASSERT_TRUE(dc.Attach(handle));
        EXPECT_EQ(dc.m_hDC, handle);
        EXPECT_EQ(dc.m_hAttribDC, handle);
        EXPECT_FALSE(dc.Attach(handle));
        EXPECT_EQ(dc.Detach(), handle);
        EXPECT_EQ(dc.m_hAttribDC, nullptr);
    }
    EXPECT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_MEMDC)) << "a detached DC stays";
    {
        CDC dc;
        dc.Attach(handle);
    }
    EXPECT_EQ(GetObjectType(handle), 0u) << "the owner deletes it";
    CDC made;
    ASSERT_TRUE(made.CreateCompatibleDC(nullptr));
    HDC made_handle = made.GetSafeHdc();
    EXPECT_EQ(GetObjectType(made_handle), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_FALSE(made.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(made.DeleteDC());
    EXPECT_FALSE(made.DeleteDC());
    EXPECT_EQ(GetObjectType(made_handle), 0u);
}

// SelectObject gives the object selected before: the very wrapper when one
// owns it, else the thread's temporary wrapper for the handle, the same one
// each time.
TEST(Dc, SelectObjectGivesThePreviousObject) {
    Canvas canvas(8, 8);
    ASSERT_TRUE(canvas.ok());
    CDC& dc = canvas.dc;
    HGDIOBJ original_pen = GetCurrentObject(dc.m_hDC, OBJ_PEN);
    HGDIOBJ original_brush = GetCurrentObject(dc.m_hDC, OBJ_BRUSH);
    CPen first(PS_SOLID, 1, RGB(255, 0, 0));
    CPen second(PS_SOLID, 1, RGB(0, 255, 0));
    CBrush brush(RGB(0, 0, 255));

    CPen* before = dc.SelectObject(&first);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetSafeHandle(), original_pen);
    EXPECT_EQ(dc.SelectObject(&second), &first);
    EXPECT_EQ(GetCurrentObject(dc.m_hDC, OBJ_PEN), second.GetSafeHandle());
    EXPECT_EQ(dc.SelectObject(before), &second);
    EXPECT_EQ(dc.SelectObject(&first), before) << "one temporary wrapper per handle";
    EXPECT_EQ(dc.SelectObject(before), &first);

    CBrush* brush_before = dc.SelectObject(&brush);
    ASSERT_NE(brush_before, nullptr);
    EXPECT_EQ(brush_before->GetSafeHandle(), original_brush);
    CGdiObject* generic = dc.SelectObject(static_cast<CGdiObject*>(brush_before));
    EXPECT_EQ(generic, &brush);
    CGdiObject* stock_before = dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(stock_before, brush_before);
    EXPECT_EQ(GetCurrentObject(dc.m_hDC, OBJ_BRUSH), GetStockObject(NULL_BRUSH));
    dc.SelectObject(brush_before);

    // Nothing to select selects nothing.
    EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);
    EXPECT_EQ(GetCurrentObject(dc.m_hDC, OBJ_PEN), original_pen);
    EXPECT_EQ(GetCurrentObject(dc.m_hDC, OBJ_BRUSH), original_brush);
}

// The temporary wrapper is of the class of the object: a reused handle
// value never comes back as a wrapper of the wrong class.
TEST(GdiObject, FromHandleByClass) {
    EXPECT_EQ(CGdiObject::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CPen::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CBrush::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    HBRUSH brush = CreateSolidBrush(RGB(2, 2, 2));
    CGdiObject* pen_wrapper = CGdiObject::FromHandle(pen);
    CGdiObject* brush_wrapper = CGdiObject::FromHandle(brush);
    EXPECT_NE(dynamic_cast<CPen*>(pen_wrapper), nullptr);
    EXPECT_NE(dynamic_cast<CBrush*>(brush_wrapper), nullptr);
    EXPECT_EQ(CPen::FromHandle(pen), pen_wrapper);
    EXPECT_EQ(CBrush::FromHandle(brush), brush_wrapper);
    EXPECT_EQ(pen_wrapper->GetSafeHandle(), static_cast<HGDIOBJ>(pen));

    // The pen goes; whatever the system hands out next, with the same
    // value or not, is wrapped by its own class.
    DeleteObject(pen);
    std::vector<HBRUSH> brushes;
    bool reused = false;
    for (int i = 0; i < 64 && !reused; ++i) {
        brushes.push_back(CreateSolidBrush(RGB(3, 3, i)));
        reused = static_cast<HGDIOBJ>(brushes.back()) == static_cast<HGDIOBJ>(pen);
    }
    for (HBRUSH b : brushes) {
        CGdiObject* wrapper = CGdiObject::FromHandle(b);
        EXPECT_NE(dynamic_cast<CBrush*>(wrapper), nullptr);
        EXPECT_EQ(wrapper->GetSafeHandle(), static_cast<HGDIOBJ>(b));
        EXPECT_EQ(CBrush::FromHandle(b), wrapper);
        DeleteObject(b);
    }
    // And asked for by a class, a handle has a wrapper of that class.
    HGDIOBJ value = brushes.front();
    EXPECT_NE(static_cast<CGdiObject*>(CPen::FromHandle(static_cast<HPEN>(value))),
              static_cast<CGdiObject*>(CBrush::FromHandle(static_cast<HBRUSH>(value))));
    DeleteObject(brush);
    CGdiObject::DeleteTempMap();
}

// A temporary wrapper never deletes its object, even when freed.
TEST(GdiObject, DeleteTempMapLeavesTheObjects) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(5, 5, 5));
    CPen* wrapper = CPen::FromHandle(pen);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetSafeHandle(), static_cast<HGDIOBJ>(pen));
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    // Asked again, the handle has a wrapper again.
    EXPECT_EQ(CPen::FromHandle(pen)->GetSafeHandle(), static_cast<HGDIOBJ>(pen));
    // A wrapper that owns the handle is the answer, and the temporary
    // stays out of its way.
    {
        CPen owner;
        owner.Attach(pen);
        EXPECT_EQ(CPen::FromHandle(pen), &owner);
        EXPECT_EQ(CGdiObject::FromHandle(pen), &owner);
    }
    EXPECT_EQ(GetObjectType(pen), 0u);
    CGdiObject::DeleteTempMap();

    HDC dc = CreateCompatibleDC(nullptr);
    CDC* dc_wrapper = CDC::FromHandle(dc);
    ASSERT_NE(dc_wrapper, nullptr);
    EXPECT_EQ(dc_wrapper->m_hDC, dc);
    EXPECT_EQ(dc_wrapper->m_hAttribDC, dc);
    EXPECT_EQ(CDC::FromHandle(dc), dc_wrapper);
    CDC::DeleteTempMap();
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    {
        CDC owner;
        owner.Attach(dc);
        EXPECT_EQ(CDC::FromHandle(dc), &owner);
    }
    EXPECT_EQ(GetObjectType(dc), 0u);
}

// Each thread has its own temporaries, freed when it ends (the sanitizer
// build reports any left), and is answered with its own wrappers only: an
// owner of another thread's (here a stock object's, which any thread may
// hold for a while) is not the answer.
TEST(GdiObject, ConcurrentThreadsHaveTheirOwnTemporaries) {
    CPen owned(PS_SOLID, 1, RGB(6, 6, 6));
    HPEN loose = CreatePen(PS_SOLID, 1, RGB(7, 7, 7));
    CPen* mine = CPen::FromHandle(loose);
    // What each thread saw, decided there: its temporaries are gone once
    // it has ended.
    struct Seen {
        bool mine = true, owned = true, handles = false, same_again = false;
    };
    std::vector<Seen> seen(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            CPen* loose_wrapper = CPen::FromHandle(loose);
            CPen* owned_wrapper = CPen::FromHandle(owned);
            seen[i].mine = loose_wrapper == mine;
            seen[i].owned = owned_wrapper == &owned;
            seen[i].handles = loose_wrapper->GetSafeHandle() == static_cast<HGDIOBJ>(loose) &&
                              owned_wrapper->GetSafeHandle() == owned.GetSafeHandle();
            Canvas canvas(4, 4);
            if (canvas.ok()) {
                CPen* previous = canvas.dc.SelectObject(&owned);
                seen[i].same_again = canvas.dc.SelectObject(previous) == owned_wrapper;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.mine);
        EXPECT_FALSE(s.owned);
        EXPECT_TRUE(s.handles);
        EXPECT_TRUE(s.same_again);
    }
    EXPECT_EQ(CPen::FromHandle(owned), &owned);
    CBrush stock;
    stock.CreateStockObject(NULL_BRUSH);
    bool other_got_ours = true;
    bool other_got_the_handle = false;
    std::thread([&] {
        CGdiObject* wrapper = CGdiObject::FromHandle(stock.GetSafeHandle());
        other_got_ours = wrapper == &stock;
        other_got_the_handle = wrapper->GetSafeHandle() == stock.GetSafeHandle();
    }).join();
    EXPECT_FALSE(other_got_ours);
    EXPECT_TRUE(other_got_the_handle);
    EXPECT_EQ(CGdiObject::FromHandle(stock.GetSafeHandle()), &stock);
    DeleteObject(loose);
    CGdiObject::DeleteTempMap();
}

// Threads end, their temporaries freed, while other threads take small
// blocks and fill them: a thread's end that walked its temporaries after
// their memory had gone back would find another thread's bytes there, and
// free through them.  The temporaries never delete what they stand for.
TEST(GdiObject, ConcurrentThreadEndsFreeTemporariesStillTheirOwn) {
    std::vector<HPEN> pens;
    for (int i = 0; i < 16; ++i) pens.push_back(CreatePen(PS_SOLID, 1, RGB(i, 0, 0)));
    HDC dc = CreateCompatibleDC(nullptr);
    std::atomic<int> wrong{0};
    for (int round = 0; round < 16; ++round) {
        std::atomic<bool> ended{false};
        std::vector<std::thread> churn;
        for (int c = 0; c < 2; ++c)
            churn.emplace_back([&] {
                std::vector<std::unique_ptr<unsigned char[]>> held;
                while (!ended.load()) {
                    for (std::size_t bytes = 8; bytes <= 128; bytes += 8) {
                        held.emplace_back(new unsigned char[bytes]);
                        std::memset(held.back().get(), 0xA5, bytes);
                    }
                    if (held.size() > 4096) held.clear();
                }
            });
        std::vector<std::thread> enders;
        for (int t = 0; t < 8; ++t)
            enders.emplace_back([&] {
                for (HPEN pen : pens)
                    if (CPen::FromHandle(pen)->GetSafeHandle() != static_cast<HGDIOBJ>(pen))
                        ++wrong;
                if (dc != nullptr && CDC::FromHandle(dc)->m_hDC != dc) ++wrong;
            });
        for (std::thread& t : enders) t.join();
        ended = true;
        for (std::thread& t : churn) t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    for (HPEN pen : pens) {
        EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
        DeleteObject(pen);
    }
    if (dc != nullptr) {
        EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
        DeleteDC(dc);
    }
}

// Drawing through the DC: a 1-pixel black pen's rectangle filled with the
// white brush, pixel by pixel, and the pixel calls.
TEST(Dc, DrawsAndReadsPixels) {
    Canvas canvas(10, 8);
    ASSERT_TRUE(canvas.ok());
    CDC& dc = canvas.dc;
    canvas.Fill(RGB(200, 100, 50));
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(200, 100, 50));
    POINT p = {4, 5};
    dc.SetPixel(p, RGB(1, 2, 3));
    EXPECT_EQ(dc.GetPixel(p), RGB(1, 2, 3));

    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
    RECT r = {2, 1, 7, 6};
    EXPECT_TRUE(dc.Rectangle(&r));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 6;
            const bool edge = inside && (x == 2 || x == 6 || y == 1 || y == 5);
            COLORREF want = !inside ? RGB(200, 100, 50) : edge ? RGB(0, 0, 0) : RGB(255, 255, 255);
            if (x == 4 && y == 5) want = edge ? RGB(0, 0, 0) : RGB(1, 2, 3);
            EXPECT_EQ(dc.GetPixel(x, y), want) << x << "," << y;
        }
    }
    CBrush red(RGB(255, 0, 0));
    RECT fill = {0, 0, 2, 2};
    dc.FillRect(&fill, &red);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(3, 2), RGB(255, 255, 255));
    // Square corners: RoundRect with no rounding is the rectangle.
    canvas.Fill(RGB(200, 100, 50));
    EXPECT_TRUE(dc.RoundRect(2, 1, 7, 6, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(7, 6), RGB(200, 100, 50));
    POINT none = {0, 0};
    canvas.Fill(RGB(200, 100, 50));
    EXPECT_TRUE(dc.RoundRect(&r, none));
    EXPECT_EQ(dc.GetPixel(6, 5), RGB(0, 0, 0));
    canvas.Fill(RGB(200, 100, 50));
    EXPECT_TRUE(dc.Rectangle(2, 1, 7, 6));
    EXPECT_EQ(dc.GetPixel(6, 1), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 2), RGB(255, 255, 255));
}

// A pen the system cannot make (its object table is full) is the
// constructor's std::bad_alloc; CreatePen answers FALSE.
TEST(Pen, ConstructorThrowsWhenNoPenCanBeMade) {
    std::vector<HPEN> pens;
    const int limit = 70000;
    while (static_cast<int>(pens.size()) < limit) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        if (pen == nullptr) break;
        pens.push_back(pen);
    }
    const bool full = static_cast<int>(pens.size()) < limit;
    bool threw = false;
    BOOL created = TRUE;
    if (full) {
        try {
            CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        CPen pen;
        created = pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    }
    for (HPEN pen : pens) DeleteObject(pen);
    if (!full) GTEST_SKIP() << "this GDI made " << limit << " pens without running out";
    EXPECT_TRUE(threw);
    EXPECT_FALSE(created);
}

}  // namespace
