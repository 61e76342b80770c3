// The GDI calls a memory DC is drawn with, as the library and its hosts rely
// on them: Wine's GDI on windows, the host library's stand-in on linux.
// Pixels are read back through the DIB section's own pointer where the
// layout is the point, through GetPixel elsewhere.  Rounded corners' pixels
// are not pinned here: only what holds for any corner (sizes clamped, signs
// ignored, the figure's order of coordinates) is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "concurrency/run_together.h"
#include "platform/win32.h"
#include "support/files.h"
#include "support/test_folder.h"
#include "support/wine.h"

#if !defined(_WIN32)
#  include <cairo.h>
#endif

namespace {

// Wine answers a few failures as success where Windows documents a
// failure; the stand-in follows Windows there.
using toolbelt_test::RunsOnWine;

// A COLORREF keeps red in its low byte, so kBlue is 0x00FF0000, while the same blue in a 32-bit
// DIB word is 0x000000FF. Compare kBlue with what GetPixel returns, not with words read through a
// bits pointer.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
const HGDIOBJ kBogus = reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(0x1234));

// Makes a 32-bit section without a DC or file mapping, so the system allocates the pixel memory
// and stores its address in *bits. The memory belongs to the bitmap: the caller frees both with
// DeleteObject, and the pointer is dead after that. A positive height stores the bottom row first,
// a negative one the top row first.
HBITMAP MakeDib(int width, int height, void** bits) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A memory DC on a white top-down DIB section of width x height, with a
// blue brush selected and the DC's own pen, restored and freed afterwards.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        // The negated height makes the section top-down, so pixel (x, y) is word y * width + x of
        // bits().
        bitmap_ = MakeDib(width, -height, &bits_);
        old_bitmap_ = SelectObject(dc_, bitmap_);
        brush_ = CreateSolidBrush(kBlue);
        old_brush_ = SelectObject(dc_, brush_);
        // No pen is selected here, so there is no SelectObject result to keep. The DC's first pen
        // is asked for instead, and the destructor puts it back.
        old_pen_ = GetCurrentObject(dc_, OBJ_PEN);
        Clear();
    }
    // The DC's first objects go back before anything is deleted, because an object deleted while
    // selected is not freed until its DC lets it go. pen_ is null when UsePen was never called or
    // last chose the stock pen; DeleteObject then just answers FALSE.
    ~Canvas() {
        SelectObject(dc_, old_pen_);
        SelectObject(dc_, old_brush_);
        SelectObject(dc_, old_bitmap_);
        DeleteObject(pen_);
        DeleteObject(brush_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // A non-null old_bitmap_ or old_brush_ shows that the SelectObject call itself worked, not
    // only that the object was created.
    bool ok() const { return dc_ && bitmap_ && bits_ && brush_ && old_bitmap_ && old_brush_; }
    HDC dc() const { return dc_; }
    std::uint32_t* bits() const { return static_cast<std::uint32_t*>(bits_); }

    // Writes the words directly rather than with FillRect, so the canvas is reset without relying
    // on the drawing calls under test. The high byte is left 0, as drawing leaves it.
    void Clear() {
        for (int i = 0; i < width_ * height_; ++i) bits()[i] = 0x00FFFFFF;
    }
    // A solid black pen of this width (or the stock null pen: -1).
    void UsePen(int width) {
        // The new pen is selected before the old one is deleted, so the old one is free of the DC
        // by then. After UsePen(3) and UsePen(-1), the 3-wide pen is deleted and pen_ is null: the
        // stock pen is not the canvas's to free.
        HGDIOBJ pen = width < 0 ? GetStockObject(NULL_PEN) : CreatePen(PS_SOLID, width, 0);
        SelectObject(dc_, pen);
        DeleteObject(pen_);
        pen_ = width < 0 ? nullptr : pen;
    }
    // brush_ stays owned by the canvas while the hollow brush is selected, so calls may switch
    // back and forth in any order without creating or freeing a brush.
    void UseHollowBrush(bool hollow) {
        SelectObject(dc_, hollow ? GetStockObject(NULL_BRUSH) : brush_);
    }

    // '#' black, '.' white, 'o' blue, '?' anything else; rows end in '\n'.
    std::string Art() const {
        // Reads through GetPixel, so the picture is in screen order, top row first, however the
        // bitmap is stored. A colour that is slightly off shows as '?' and fails a comparison
        // instead of passing for its neighbour.
        std::string art;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const COLORREF c = GetPixel(dc_, x, y);
                art += c == 0 ? '#' : c == kWhite ? '.' : c == kBlue ? 'o' : '?';
            }
            art += '\n';
        }
        return art;
    }
    std::string Blank() const { return std::string(static_cast<std::size_t>(height_), '.'); }
    // The picture Art() gives for an untouched canvas; for 2 x 1 it is "..\n". Tests compare with
    // it to show that a call painted nothing.
    std::string WhiteArt() const {
        std::string row(static_cast<std::size_t>(width_), '.');
        std::string art;
        for (int y = 0; y < height_; ++y) art += row + '\n';
        return art;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
    HBRUSH brush_ = nullptr;
    HGDIOBJ pen_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr, old_brush_ = nullptr, old_pen_ = nullptr;
};

// Joins the rows in the form Art() returns, with a '\n' after the last one too, so expected and
// drawn pictures compare as whole strings.
std::string Rows(std::initializer_list<const char*> rows) {
    std::string art;
    for (const char* row : rows) art += std::string(row) + '\n';
    return art;
}

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------

TEST(GdiHandles, BadHandlesGiveEachCallsFailureValue) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HPEN deleted_pen = CreatePen(PS_SOLID, 1, 0);
    HDC deleted_dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(pen && deleted_pen && deleted_dc);
    ASSERT_TRUE(DeleteObject(deleted_pen));
    ASSERT_TRUE(DeleteDC(deleted_dc));
    // A live handle of the wrong type. The pen must outlive the loop for this, and the
    // DeleteObject(pen) expected to succeed at the end shows that DeleteDC on it freed nothing.
    const HDC pen_as_dc = reinterpret_cast<HDC>(pen);
    const HDC bogus_dc = reinterpret_cast<HDC>(kBogus);
    // Four ways to be a bad DC: null, a made-up value, a live object that is no DC, and a DC
    // already deleted. Each call must answer with its own failure value: null for handles,
    // CLR_INVALID for colours, FALSE for the figures and DeleteDC.
    for (HDC bad : {static_cast<HDC>(nullptr), bogus_dc, pen_as_dc, deleted_dc}) {
        SCOPED_TRACE(testing::Message() << "bad DC " << bad);
        EXPECT_EQ(SelectObject(bad, pen), nullptr);
        EXPECT_EQ(GetCurrentObject(bad, OBJ_PEN), nullptr);
        EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
        EXPECT_EQ(SetPixel(bad, 0, 0, 0), CLR_INVALID);
        EXPECT_FALSE(Rectangle(bad, 0, 0, 2, 2));
        EXPECT_FALSE(RoundRect(bad, 0, 0, 4, 4, 3, 3));
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(CreateCompatibleBitmap(bad, 2, 2), nullptr);
        // Null is left out because CreateCompatibleDC accepts it and makes a DC, as the first line
        // of this test does.
        if (bad != nullptr) {
            EXPECT_EQ(CreateCompatibleDC(bad), nullptr);
        }
    }
    for (HGDIOBJ bad : {static_cast<HGDIOBJ>(nullptr), kBogus, static_cast<HGDIOBJ>(deleted_pen)}) {
        SCOPED_TRACE(testing::Message() << "bad object " << bad);
        EXPECT_EQ(SelectObject(dc, bad), nullptr);
        EXPECT_FALSE(DeleteObject(bad));
        EXPECT_EQ(GetObjectType(bad), 0u);
    }
    // A DC is not selected into a DC; nor are types GetCurrentObject has
    // no use for asked for.
    HDC other = CreateCompatibleDC(nullptr);
    // The refused selection must leave the other DC whole, which is why deleting it is still
    // expected to succeed below.
    EXPECT_EQ(SelectObject(dc, other), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_DC), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, 99), nullptr);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteDC(dc));
}

// Each round frees a pen and then creates a brush, which may take the pen's place in the handle
// table. The values of the freed pens must still name nothing: if one matched the new brush,
// GetObjectType would give a type and SelectObject would select it.
TEST(GdiHandles, ADeletedHandleNamesNothingAfterItsSlotIsReused) {
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<HGDIOBJ> deleted;
    for (int round = 0; round < 64; ++round) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(round, 0, 0));
        ASSERT_NE(pen, nullptr);
        // The list grows by one each round, so a new pen is compared with the handles of all the
        // pens freed before it. In round 0 the list is empty and there is nothing to compare.
        for (HGDIOBJ old : deleted) ASSERT_NE(old, static_cast<HGDIOBJ>(pen)) << "round " << round;
        ASSERT_TRUE(DeleteObject(pen));
        deleted.push_back(pen);
        HBRUSH brush = CreateSolidBrush(0);
        ASSERT_NE(brush, nullptr);
        for (HGDIOBJ old : deleted) {
            EXPECT_EQ(GetObjectType(old), 0u);
            EXPECT_EQ(SelectObject(dc, old), nullptr);
        }
        ASSERT_TRUE(DeleteObject(brush));
    }
    EXPECT_TRUE(DeleteDC(dc));
}

// Six threads draw at once, each on a DC, bitmap and pen of its own, so what they share is the
// state behind the handles. The pen colour carries the thread number and the round, which makes a
// pixel drawn with another thread's pen show up as the wrong colour.
TEST(GdiHandles, ConcurrentDrawingOnDcsOfTheirOwn) {
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The strings are checked once, after RunTogether returns.
    std::vector<std::string> failures(6);
    toolbelt_test::RunTogether(6, [&](int t) {
        for (int round = 0; round < 200; ++round) {
            void* bits = nullptr;
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = MakeDib(8, 8, &bits);
            HPEN pen = CreatePen(PS_SOLID, 1 + t % 3, RGB(t, round % 256, 1));
            HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
            HGDIOBJ old_pen = SelectObject(dc, pen);
            // Pixel (1, 4) lies on the rectangle's left column, clear of the corners. Pens 1 to 3
            // wide all cover that column, so one probe serves every thread.
            const bool drawn =
                Rectangle(dc, 1, 1, 7, 7) && GetPixel(dc, 1, 4) == RGB(t, round % 256, 1);
            const bool types = GetObjectType(pen) == OBJ_PEN && GetObjectType(bitmap) == OBJ_BITMAP;
            SelectObject(dc, old_pen);
            SelectObject(dc, old_bitmap);
            // The handles are asked about after they are freed, while other threads go on creating
            // objects. A freed value handed out again at once would have a type here and count as
            // a failure.
            const bool freed = DeleteObject(pen) && DeleteObject(bitmap) && DeleteDC(dc) &&
                               GetObjectType(pen) == 0 && GetObjectType(dc) == 0;
            if (!drawn || !types || !freed) {
                failures[t] = "round " + std::to_string(round);
                return;
            }
        }
    });
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

// ---------------------------------------------------------------------------
// Objects: defaults, stock objects, selection, deletion
// ---------------------------------------------------------------------------

TEST(GdiObjects, MemoryDcStartsWithTheDefaultBitmapBlackPenAndWhiteBrush) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC from_dc = CreateCompatibleDC(dc);
    ASSERT_TRUE(dc && from_dc);
    // A DC made from null and one made from another DC must start in the same state, with the very
    // handles GetStockObject returns and not merely objects that look alike.
    for (HDC each : {dc, from_dc}) {
        EXPECT_EQ(GetObjectType(each), static_cast<DWORD>(OBJ_MEMDC));
        EXPECT_EQ(GetCurrentObject(each, OBJ_PEN), GetStockObject(BLACK_PEN));
        EXPECT_EQ(GetCurrentObject(each, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(GetObjectType(GetCurrentObject(each, OBJ_BITMAP)),
                  static_cast<DWORD>(OBJ_BITMAP));
    }
    // One 1 x 1 default bitmap, shared; no pixels at all gives it too.
    const HGDIOBJ default_bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    EXPECT_EQ(GetCurrentObject(from_dc, OBJ_BITMAP), default_bitmap);
    // One zero side is enough: 0 x 5 does not fail but gives the shared bitmap, so there is
    // nothing new to free.
    EXPECT_EQ(static_cast<HGDIOBJ>(CreateCompatibleBitmap(dc, 0, 5)), default_bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 1), CLR_INVALID);
    // DeleteObject answers TRUE here yet must free nothing: other DCs hold the same bitmap, and
    // the next line still finds its type.
    EXPECT_TRUE(DeleteObject(default_bitmap));
    EXPECT_EQ(GetObjectType(default_bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_TRUE(DeleteDC(from_dc));
    EXPECT_TRUE(DeleteDC(dc));
}

// The bitmap is shared by DCs made separately, so a pixel set through one is read back through the
// other. For greys the cut lies between 127, which becomes black, and 128, which becomes white.
TEST(GdiObjects, TheDefaultBitmapIsMonochromeAndShared) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    // Each colour becomes the nearer of black and white.
    const struct {
        COLORREF color, shown;
    } cases[] = {{RGB(0, 0, 0), 0},
                 {RGB(127, 127, 127), 0},
                 {RGB(128, 128, 128), kWhite},
                 {RGB(200, 200, 200), kWhite},
                 {RGB(255, 0, 0), 0},
                 {RGB(0, 255, 255), kWhite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        // SetPixel answers with the colour that was stored, not the one asked for: grey 200 gives
        // white.
        EXPECT_EQ(SetPixel(dc, 0, 0, c.color), c.shown);
        EXPECT_EQ(GetPixel(dc, 0, 0), c.shown);
        EXPECT_EQ(GetPixel(other, 0, 0), c.shown);
    }
    // The last case leaves the pixel white, and the bitmap outlives both DCs. Black is put back so
    // that a test expecting a fresh DC's pixel to be black passes whichever test runs first.
    SetPixel(dc, 0, 0, 0);
    DeleteDC(other);
    DeleteDC(dc);
}

TEST(GdiObjects, StockObjectsAreNeverFreed) {
    const struct {
        int id;
        DWORD type;
    } stock[] = {{WHITE_BRUSH, OBJ_BRUSH},  {LTGRAY_BRUSH, OBJ_BRUSH}, {GRAY_BRUSH, OBJ_BRUSH},
                 {DKGRAY_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH},  {NULL_BRUSH, OBJ_BRUSH},
                 {WHITE_PEN, OBJ_PEN},      {BLACK_PEN, OBJ_PEN},      {NULL_PEN, OBJ_PEN}};
    Canvas canvas(2, 1);
    ASSERT_TRUE(canvas.ok());
    // Each object is deleted twice, once while unselected and once while selected, and must keep
    // its handle and type both times. Putting the previous object back lets the next one start
    // from the canvas's own pen and brush.
    for (const auto& s : stock) {
        SCOPED_TRACE(s.id);
        HGDIOBJ object = GetStockObject(s.id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(GetObjectType(object), s.type);
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetStockObject(s.id), object);
        EXPECT_EQ(GetObjectType(object), s.type);
        HGDIOBJ previous = SelectObject(canvas.dc(), object);
        EXPECT_NE(previous, nullptr);
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(SelectObject(canvas.dc(), previous), object);
        EXPECT_EQ(GetObjectType(object), s.type);
    }
    EXPECT_EQ(GetStockObject(HOLLOW_BRUSH), GetStockObject(NULL_BRUSH));
    // Every null pen is the stock one, whatever its width and colour.
    EXPECT_EQ(static_cast<HGDIOBJ>(CreatePen(PS_NULL, 5, RGB(1, 2, 3))), GetStockObject(NULL_PEN));
    // The stock colours, drawn.
    const struct {
        int id;
        COLORREF color;
    } colours[] = {{WHITE_BRUSH, kWhite},
                   {LTGRAY_BRUSH, RGB(192, 192, 192)},
                   {GRAY_BRUSH, RGB(128, 128, 128)},
                   {DKGRAY_BRUSH, RGB(64, 64, 64)},
                   {BLACK_BRUSH, 0}};
    // FillRect is given the brush directly, so none is selected. Every fill covers pixel (0, 0)
    // completely, so the canvas needs no clearing between colours.
    for (const auto& c : colours) {
        RECT one = {0, 0, 1, 1};
        EXPECT_NE(FillRect(canvas.dc(), &one, static_cast<HBRUSH>(GetStockObject(c.id))), 0);
        EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), c.color) << c.id;
    }
}

// The DC keeps one current object for each type: selecting a brush hands back the old brush and
// leaves the pen alone. The caller depends on this answer to restore the DC later.
TEST(GdiObjects, SelectObjectGivesThePreviousOfItsType) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 2, kBlue);
    HBRUSH brush = CreateSolidBrush(kBlue);
    void* bits = nullptr;
    HBITMAP bitmap = MakeDib(3, 3, &bits);
    ASSERT_TRUE(dc && pen && brush && bitmap);
    const HGDIOBJ default_bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, bitmap), default_bitmap);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), static_cast<HGDIOBJ>(brush));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), static_cast<HGDIOBJ>(bitmap));
    // Selecting what is selected gives it back.
    EXPECT_EQ(SelectObject(dc, pen), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(SelectObject(dc, bitmap), static_cast<HGDIOBJ>(bitmap));
    // The stock pen, the hollow brush and the default bitmap take the places of the test's own
    // objects, so the deletions below find them unselected and free them at once.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), static_cast<HGDIOBJ>(brush));
    EXPECT_EQ(SelectObject(dc, default_bitmap), static_cast<HGDIOBJ>(bitmap));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, ABitmapIsSelectedIntoOneDcAtATime) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = MakeDib(2, 2, &bits);
    ASSERT_TRUE(first && second && bitmap);
    const HGDIOBJ default_bitmap = GetCurrentObject(second, OBJ_BITMAP);
    ASSERT_NE(SelectObject(first, bitmap), nullptr);
    // The refused selection must change nothing: the second DC keeps its default bitmap, and the
    // first still holds this one.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_EQ(GetCurrentObject(second, OBJ_BITMAP), default_bitmap);
    // Its DC gone, it may be selected elsewhere.
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(SelectObject(second, bitmap), default_bitmap);
    EXPECT_EQ(SelectObject(second, default_bitmap), static_cast<HGDIOBJ>(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(second));
}

// DeleteObject on a selected object answers TRUE and leaves it usable until
// its DC lets it go, by selecting another object or by DeleteDC.
TEST(GdiObjects, DeletedWhileSelectedIsFreedWhenLetGo) {
    // Pen, brush and bitmap each go through both ways of being let go, since selecting another
    // object and deleting the DC are separate paths to the same freeing.
    const struct {
        const char* name;
        UINT type;
        bool by_delete_dc;
    } cases[] = {{"pen, reselected", OBJ_PEN, false},       {"pen, DeleteDC", OBJ_PEN, true},
                 {"brush, reselected", OBJ_BRUSH, false},   {"brush, DeleteDC", OBJ_BRUSH, true},
                 {"bitmap, reselected", OBJ_BITMAP, false}, {"bitmap, DeleteDC", OBJ_BITMAP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HGDIOBJ object = c.type == OBJ_PEN     ? static_cast<HGDIOBJ>(CreatePen(PS_SOLID, 1, kBlue))
                         : c.type == OBJ_BRUSH ? static_cast<HGDIOBJ>(CreateSolidBrush(kBlue))
                                               : static_cast<HGDIOBJ>(MakeDib(4, -4, &bits));
        ASSERT_TRUE(dc && object);
        HGDIOBJ previous = SelectObject(dc, object);
        ASSERT_NE(previous, nullptr);
        // Only marks the object: its type and its place as the DC's current object must both
        // survive, as the next two checks show.
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), c.type);
        EXPECT_EQ(GetCurrentObject(dc, c.type), object);
        if (c.type == OBJ_BITMAP) {
            // Its pixels are still the DC's.
            static_cast<std::uint32_t*>(bits)[5] = 0x00123456;
            // The bitmap is top-down and 4 wide, so word 5 is 1 * 4 + 1, pixel (1, 1). The word
            // holds 0x00RRGGBB, hence red 0x12, green 0x34 and blue 0x56.
            EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x12, 0x34, 0x56));
        } else {
            void* dib_bits = nullptr;
            // The DC's default bitmap is 1 x 1 and monochrome, so a 3 x 3 colour section is
            // selected to show that the deleted pen or brush still draws.
            HBITMAP dib = MakeDib(3, 3, &dib_bits);
            HGDIOBJ old = SelectObject(dc, dib);
            EXPECT_TRUE(Rectangle(dc, 0, 0, 3, 3));
            // On a 3 x 3 rectangle the pen covers the outer ring and the brush only the centre. So
            // (0, 1) shows the blue pen, and (1, 1) the blue brush inside the default black pen.
            EXPECT_EQ(GetPixel(dc, c.type == OBJ_PEN ? 0 : 1, 1), kBlue);
            SelectObject(dc, old);
            DeleteObject(dib);
        }
        if (c.by_delete_dc) {
            EXPECT_TRUE(DeleteDC(dc));
        } else {
            EXPECT_EQ(SelectObject(dc, previous), object);
        }
        // Once let go, the handle names nothing, and a second DeleteObject fails. That is how the
        // test tells a real freeing from the earlier call, which answered TRUE but freed nothing
        // yet.
        EXPECT_EQ(GetObjectType(object), 0u);
        EXPECT_FALSE(DeleteObject(object));
        // In the other cases the DC is already gone, and a second DeleteDC would fail.
        if (!c.by_delete_dc) {
            EXPECT_TRUE(DeleteDC(dc));
        }
    }
}

// DeleteObject given a DC does the work of DeleteDC, so the DeleteDC after it finds no such DC and
// answers FALSE.
TEST(GdiObjects, DeleteObjectDeletesADc) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(DeleteObject(dc));
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiObjects, CompatibleBitmaps) {
    Canvas canvas(2, 2);
    ASSERT_TRUE(canvas.ok());
    // On a DC holding a 32-bit bitmap: a bitmap of its kind, black at first;
    // a negative height counts by its magnitude, as a DIB's does.
    for (int cy : {2, -2}) {
        SCOPED_TRACE(cy);
        HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc(), 3, cy);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
        // The probe is the last pixel of a 3 x 2 bitmap, (2, 1), with the first column and the
        // first row outside it, (3, 1) and (2, 2). Together they pin the size for both signs of
        // the height.
        HDC dc = CreateCompatibleDC(canvas.dc());
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 2, 1), 0u);
        EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID);
        EXPECT_EQ(GetPixel(dc, 2, 2), CLR_INVALID);
        EXPECT_EQ(SetPixel(dc, 2, 1, RGB(10, 20, 30)), RGB(10, 20, 30));
        EXPECT_EQ(GetPixel(dc, 2, 1), RGB(10, 20, 30));
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    // A negative width or a too large size is refused; none at all is the
    // default bitmap.
    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc(), -3, 2), nullptr);
    // 0x8000000 pixels of 4 bytes make a single row of 512 MiB.
    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc(), 0x8000000, 1), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 2, 2), nullptr);
    // The canvas's DC has its own bitmap selected, so a new DC is made just to learn the handle of
    // the default one.
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_EQ(static_cast<HGDIOBJ>(CreateCompatibleBitmap(canvas.dc(), 0, 0)),
              GetCurrentObject(fresh, OBJ_BITMAP));
    DeleteDC(fresh);
}

// ---------------------------------------------------------------------------
// DIB sections
// ---------------------------------------------------------------------------

TEST(GdiDib, RowsRunAsTheHeightsSignSays) {
    // Pixel (1, 0) is in the top row. With height 3 that row is stored last, at (3 - 1) * 4 + 1 =
    // 9; with height -3 it is stored first, at 0 * 4 + 1 = 1.
    const struct {
        int height;
        int index_of_1_0;  // the word (1, 0) is stored at, 4 x 3 pixels
    } cases[] = {{3, 9}, {-3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bitmap = MakeDib(4, c.height, &bits);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_NE(bits, nullptr);
        auto* words = static_cast<std::uint32_t*>(bits);
        // The section must start as all zeros. The check after SetPixel depends on it, since that
        // one expects every word but one still to be 0.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(words[i], 0u) << i;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(SetPixel(dc, 1, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
        // 0x00RRGGBB: the bytes blue, green, red, 0.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(words[i], i == c.index_of_1_0 ? 0x00010203u : 0u) << i;
        // The high byte is not part of the colour.
        words[c.index_of_1_0] = 0xFF112233;
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x11, 0x22, 0x33));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

// The words start with 0xAB on top, so each one tells whether it was drawn: SetPixel, FillRect and
// Rectangle must clear that byte, and pixels they did not touch must keep it.
TEST(GdiDib, DrawingWritesZeroInTheHighByte) {
    void* bits = nullptr;
    HBITMAP bitmap = MakeDib(4, -4, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(bitmap && dc);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto* words = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 16; ++i) words[i] = 0xAB000000;
    SetPixel(dc, 0, 0, RGB(9, 9, 9));
    // Right and bottom are exclusive, so this covers the single pixel (1, 0), word 1.
    RECT rect = {1, 0, 2, 1};
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Rectangle(dc, 0, 2, 4, 4);  // rows 2 and 3 wholly the black pen
    const std::uint32_t expected[16] = {0x00090909, 0x00FFFFFF, 0xAB000000, 0xAB000000,
                                        0xAB000000, 0xAB000000, 0xAB000000, 0xAB000000,
                                        0,          0,          0,          0,
                                        0,          0,          0,          0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(words[i], expected[i]) << i;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GdiDib, RefusedHeadersGiveNullAndNullBits) {
    struct Case {
        const char* name;
        LONG width, height;
        WORD planes, bit_count;
        DWORD size, compression;
        UINT usage;
    };
    // Except for "too large", each row changes one field of an otherwise good 4 x 4 header, so a
    // refusal can only come from that field. The large one needs 0x10000 * 0x10000 * 4 bytes,
    // which is 2^34 and would wrap to 0 in 32-bit arithmetic.
    const Case cases[] = {
        {"width 0", 0, 4, 1, 32, 40, BI_RGB, DIB_RGB_COLORS},
        {"negative width", -4, 4, 1, 32, 40, BI_RGB, DIB_RGB_COLORS},
        {"height 0", 4, 0, 1, 32, 40, BI_RGB, DIB_RGB_COLORS},
        {"two planes", 4, 4, 2, 32, 40, BI_RGB, DIB_RGB_COLORS},
        {"a core header's size", 4, 4, 1, 32, 12, BI_RGB, DIB_RGB_COLORS},
        {"bit fields without masks", 4, 4, 1, 32, 40, 3, DIB_RGB_COLORS},
        {"unknown usage", 4, 4, 1, 32, 40, BI_RGB, 7},
        {"too large", 0x10000, 0x10000, 1, 32, 40, BI_RGB, DIB_RGB_COLORS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = c.size;
        info.bmiHeader.biWidth = c.width;
        info.bmiHeader.biHeight = c.height;
        info.bmiHeader.biPlanes = c.planes;
        info.bmiHeader.biBitCount = c.bit_count;
        info.bmiHeader.biCompression = c.compression;
        // Starts as a non-null value, so finding null afterwards proves that the failing call
        // stored it and did not just leave the pointer alone.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, c.usage, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
}

// A caller may pass null for the bits pointer and still get a bitmap, and with DIB_RGB_COLORS even
// a DC handle that names nothing does not make the call fail.
TEST(GdiDib, BitsPointerAndDcAreOptional) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(bitmap);
    // DIB_RGB_COLORS reads no palette, so the DC is not looked at.
    void* bits = nullptr;
    bitmap =
        CreateDIBSection(reinterpret_cast<HDC>(kBogus), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(bitmap, nullptr);
    EXPECT_NE(bits, nullptr);
    DeleteObject(bitmap);
}

// ---------------------------------------------------------------------------
// Pixels and colours
// ---------------------------------------------------------------------------

TEST(GdiPixels, OutsideTheBitmapNothingIsSet) {
    Canvas canvas(4, 3);
    ASSERT_TRUE(canvas.ok());
    // The points lie just past each side, then at the limits of int. An unchecked x of 4 in row 0
    // would reach word 4, which is pixel (0, 1), so the whole picture is compared at the end to
    // catch a stray write.
    const struct {
        int x, y;
    } outside[] = {{4, 0}, {-1, 0}, {0, 3}, {0, -1}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 1}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(GetPixel(canvas.dc(), p.x, p.y), CLR_INVALID);
        // The answer is the colour the pixel would have taken.
        EXPECT_EQ(SetPixel(canvas.dc(), p.x, p.y, RGB(1, 2, 3)), RGB(1, 2, 3));
    }
    EXPECT_EQ(canvas.Art(), canvas.WhiteArt());
}

TEST(GdiPixels, ColourForms) {
    Canvas canvas(1, 1);
    ASSERT_TRUE(canvas.ok());
    // The high byte says how the rest is read. With bit 24 set the low bits are a palette index,
    // and an index past the palette draws black; the other high bytes listed leave the colour as
    // it stands. SetPixel and a solid brush must agree on every form.
    const struct {
        COLORREF color, drawn;
    } cases[] = {
        {0x00123456, 0x00123456}, {0x02123456, 0x00123456},  // PALETTERGB: the colour itself
        {0x04123456, 0x00123456}, {0x80123456, 0x00123456},
        {0x01000005, 0x00800080},  // PALETTEINDEX(5) of the default palette
        {0x01000019, 0},           // past the default palette's 20 entries
        {0xFF123456, 0},           // bit 24: an index past the palette
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        EXPECT_EQ(SetPixel(canvas.dc(), 0, 0, c.color), c.drawn);
        EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), c.drawn);
        // Back to white, so the colour read after FillRect cannot be the one SetPixel left.
        canvas.bits()[0] = 0x00FFFFFF;
        HBRUSH brush = CreateSolidBrush(c.color);
        RECT one = {0, 0, 1, 1};
        EXPECT_NE(FillRect(canvas.dc(), &one, brush), 0);
        EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), c.drawn);
        DeleteObject(brush);
    }
}

// ---------------------------------------------------------------------------
// FillRect
// ---------------------------------------------------------------------------

TEST(GdiFill, FillRectRightAndBottomExclusive) {
    Canvas canvas(6, 4);
    ASSERT_TRUE(canvas.ok());
    HBRUSH blue = CreateSolidBrush(kBlue);
    // The rectangles are drawn on a 6 x 4 canvas. In {4, 3, 1, 1} both sides are inverted, so
    // columns 2 to 4 and rows 2 to 3 are filled. The last rectangle is 2^32 - 1 wide, more than an
    // int can hold, and must still fill the canvas.
    const struct {
        RECT rect;
        std::string art;
    } cases[] = {
        {{1, 1, 4, 3}, Rows({"......", ".ooo..", ".ooo..", "......"})},
        // An inverted side keeps its first coordinate and leaves its
        // second: (4 .. 1] is columns 2 to 4.
        {{4, 3, 1, 1}, Rows({"......", "......", "..ooo.", "..ooo."})},
        {{1, 3, 4, 1}, Rows({"......", "......", ".ooo..", ".ooo.."})},
        {{4, 1, 1, 3}, Rows({"......", "..ooo.", "..ooo.", "......"})},
        {{2, 2, 2, 4}, Rows({"......", "......", "......", "......"})},
        {{-10, -10, 2, 2}, Rows({"oo....", "oo....", "......", "......"})},
        {{5, 3, 50, 50}, Rows({"......", "......", "......", ".....o"})},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
         Rows({"oooooo", "oooooo", "oooooo", "oooooo"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                        << "," << c.rect.bottom);
        canvas.Clear();
        EXPECT_NE(FillRect(canvas.dc(), &c.rect, blue), 0);
        EXPECT_EQ(canvas.Art(), c.art);
    }
    // The hollow brush paints nothing; the DC's brush is not used.
    canvas.Clear();
    // The DC has a blue brush selected, so a fill that fell back on it would show as 'o' in the
    // picture.
    RECT all = {0, 0, 6, 4};
    EXPECT_NE(FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(canvas.Art(), canvas.WhiteArt());
    DeleteObject(blue);
}

TEST(GdiFill, FillRectFailsOnBadHandles) {
    if (RunsOnWine()) {
        GTEST_SKIP() << "Wine's FillRect answers 1 whatever it is given; the stand-in answers 0 "
                        "for a bad DC or brush, as Windows documents a failure";
    }
    Canvas canvas(2, 2);
    ASSERT_TRUE(canvas.ok());
    RECT all = {0, 0, 2, 2};
    HBRUSH blue = CreateSolidBrush(kBlue);
    EXPECT_EQ(FillRect(nullptr, &all, blue), 0);
    EXPECT_EQ(FillRect(canvas.dc(), &all, static_cast<HBRUSH>(kBogus)), 0);
    // A live handle of the wrong type: a pen is refused as a brush just as the made-up handle is.
    EXPECT_EQ(FillRect(canvas.dc(), &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_PEN))), 0);
    EXPECT_EQ(FillRect(canvas.dc(), nullptr, blue), 0);
    EXPECT_EQ(canvas.Art(), canvas.WhiteArt());
    DeleteObject(blue);
}

// ---------------------------------------------------------------------------
// Rectangle, and RoundRect's cases that hold for any corner
// ---------------------------------------------------------------------------

struct Figure {
    // The sides as passed to Rectangle or RoundRect. Either of a pair may come first, and the
    // larger is exclusive: left 2 and right 8 cover columns 2 to 7.
    int left, top, right, bottom;
    int pen;  // -1: the stock null pen
    bool hollow;
};

// Clears the canvas and sets both pen and brush every time, so each picture depends only on its
// arguments and two calls can be compared directly. Without corners it draws a Rectangle,
// otherwise a RoundRect with corners[0] by corners[1]. The call must answer TRUE even for an empty
// figure that paints nothing.
std::string Draw(Canvas& canvas, const Figure& f, const int* corners = nullptr) {
    canvas.Clear();
    canvas.UsePen(f.pen);
    canvas.UseHollowBrush(f.hollow);
    const BOOL drawn =
        corners != nullptr
            ? RoundRect(canvas.dc(), f.left, f.top, f.right, f.bottom, corners[0], corners[1])
            : Rectangle(canvas.dc(), f.left, f.top, f.right, f.bottom);
    EXPECT_TRUE(drawn);
    return canvas.Art();
}

TEST(GdiFigures, RectangleEdgesAndDegenerateCases) {
    Canvas canvas(10, 8);
    ASSERT_TRUE(canvas.ok());
    // The figure {2, 2, 8, 7}: the pen takes columns 2 and 7 and rows 2 and 6, and the brush fills
    // columns 3 to 6 of rows 3 to 5.
    const std::string outlined = Rows({"..........", "..........", "..######..", "..#oooo#..",
                                       "..#oooo#..", "..#oooo#..", "..######..", ".........."});
    const std::string blank = canvas.WhiteArt();
    // The null pen loses a column and a row, so {2, 2, 8, 7} fills columns 2 to 6 and rows 2 to 5,
    // and 2 x 2 shrinks to one pixel. A 1 x 1 figure paints nothing even with a pen. In the last
    // case the whole outline falls outside the canvas, which leaves only the brush to see.
    const struct {
        const char* name;
        Figure figure;
        std::string art;
    } cases[] = {
        {"columns l and r-1, rows t and b-1", {2, 2, 8, 7, 1, false}, outlined},
        {"pen width 0 as 1", {2, 2, 8, 7, 0, false}, outlined},
        {"inverted", {8, 7, 2, 2, 1, false}, outlined},
        {"inverted across", {2, 7, 8, 2, 1, false}, outlined},
        {"hollow brush",
         {2, 2, 8, 7, 1, true},
         Rows({"..........", "..........", "..######..", "..#....#..", "..#....#..", "..#....#..",
               "..######..", ".........."})},
        // Without a pen the brush stops a column and a row short.
        {"null pen",
         {2, 2, 8, 7, -1, false},
         Rows({"..........", "..........", "..ooooo...", "..ooooo...", "..ooooo...", "..ooooo...",
               "..........", ".........."})},
        {"null pen, inverted",
         {8, 7, 2, 2, -1, false},
         Rows({"..........", "..........", "..ooooo...", "..ooooo...", "..ooooo...", "..ooooo...",
               "..........", ".........."})},
        {"l == r", {3, 3, 3, 7, 1, false}, blank},
        {"t == b", {3, 3, 8, 3, 1, false}, blank},
        {"l == r, wide pen", {3, 3, 3, 7, 3, false}, blank},
        {"1 x 1", {3, 3, 4, 4, 1, false}, blank},
        {"1 x 1, null pen", {3, 3, 4, 4, -1, false}, blank},
        {"2 x 2",
         {3, 3, 5, 5, 1, false},
         Rows({"..........", "..........", "..........", "...##.....", "...##.....", "..........",
               "..........", ".........."})},
        {"2 x 2, null pen",
         {3, 3, 5, 5, -1, false},
         Rows({"..........", "..........", "..........", "...o......", "..........", "..........",
               "..........", ".........."})},
        {"3 x 3",
         {3, 3, 6, 6, 1, false},
         Rows({"..........", "..........", "..........", "...###....", "...#o#....", "...###....",
               "..........", ".........."})},
        {"past every edge",
         {-5, -5, 20, 20, 3, false},
         Rows({"oooooooooo", "oooooooooo", "oooooooooo", "oooooooooo", "oooooooooo", "oooooooooo",
               "oooooooooo", "oooooooooo"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw(canvas, c.figure), c.art);
    }
}

// A pen of width w paints offsets -w/2 .. (w-1)/2 (rounded down) across each
// side's own pixels: column l and r-1, row t and b-1.  Checked along the
// middle row and column, away from the corners, whose shape wide pens round.
TEST(GdiFigures, PenWidthBandAcrossEachSide) {
    constexpr int kSize = 40;
    constexpr int kLeft = 10, kTop = 9, kRight = 30, kBottom = 29;
    Canvas canvas(kSize, kSize);
    ASSERT_TRUE(canvas.ok());
    for (int width = 0; width <= 7; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        // The returned picture is not needed: the figure stays on the canvas, and its pixels are
        // read one by one below.
        Draw(canvas, {kLeft, kTop, kRight, kBottom, width, false});
        const int w = width == 0 ? 1 : width;
        // An even width puts its extra pixel on the left or top. Width 2 gives before 1 and after
        // 0, so the side at column 10 paints columns 9 and 10; width 3 gives 1 and 1, columns 9 to
        // 11.
        const int before = w / 2, after = (w - 1) / 2;
        // Gives the colour at one place along a line across the figure, where first and last are
        // the pixels of its two sides. With width 2 across columns 10 and 29 it expects black at
        // 9, 10, 28 and 29, blue from 11 to 27 and white elsewhere.
        auto expected = [&](int at, int first, int last) -> COLORREF {
            if ((at >= first - before && at <= first + after) ||
                (at >= last - before && at <= last + after)) {
                return 0;  // the pen
            }
            return at > first + after && at < last - before ? kBlue : kWhite;
        };
        const int middle_y = (kTop + kBottom) / 2, middle_x = (kLeft + kRight) / 2;
        for (int x = 0; x < kSize; ++x) {
            EXPECT_EQ(GetPixel(canvas.dc(), x, middle_y), expected(x, kLeft, kRight - 1))
                << "x " << x;
        }
        for (int y = 0; y < kSize; ++y) {
            EXPECT_EQ(GetPixel(canvas.dc(), middle_x, y), expected(y, kTop, kBottom - 1))
                << "y " << y;
        }
    }
}

// Compares RoundRect with Rectangle, or with another RoundRect, instead of with drawn pictures, so
// it holds however the corner pixels come out.
TEST(GdiFigures, RoundRectCasesThatHoldForAnyCorner) {
    Canvas canvas(16, 14);
    ASSERT_TRUE(canvas.ok());
    const std::string blank = canvas.WhiteArt();
    const int round[2] = {3, 3};
    for (int pen : {1, 3, -1}) {
        SCOPED_TRACE(testing::Message() << "pen " << pen);
        for (bool hollow : {false, true}) {
            SCOPED_TRACE(hollow ? "hollow brush" : "blue brush");
            // Nothing for an empty rectangle or one pixel; four for 2 x 2.
            EXPECT_EQ(Draw(canvas, {3, 3, 3, 9, pen, hollow}, round), blank);
            EXPECT_EQ(Draw(canvas, {3, 3, 9, 3, pen, hollow}, round), blank);
            // These smallest figures are checked with the 1-wide and null pens only. At 2 x 2 a
            // corner of 3 has no room to round anything, so the result must equal the plain
            // Rectangle's.
            if (pen != 3) {
                EXPECT_EQ(Draw(canvas, {3, 3, 4, 4, pen, hollow}, round), blank);
                EXPECT_EQ(Draw(canvas, {3, 3, 5, 5, pen, hollow}, round),
                          Draw(canvas, {3, 3, 5, 5, pen, hollow}));
            }
            // Corners of 0 are square; the order of the coordinates does
            // not matter.
            const int square[2] = {0, 0};
            EXPECT_EQ(Draw(canvas, {2, 2, 12, 11, pen, hollow}, square),
                      Draw(canvas, {2, 2, 12, 11, pen, hollow}));
            // The picture for coordinates in order; the three swapped forms after it must match it
            // exactly.
            const std::string normal = Draw(canvas, {2, 2, 12, 11, pen, hollow}, round);
            EXPECT_EQ(Draw(canvas, {12, 11, 2, 2, pen, hollow}, round), normal);
            EXPECT_EQ(Draw(canvas, {2, 11, 12, 2, pen, hollow}, round), normal);
            EXPECT_EQ(Draw(canvas, {12, 2, 2, 11, pen, hollow}, round), normal);
            // A corner counts by its magnitude, and as large as the
            // rectangle at most.
            const struct {
                // The figure {2, 2, 12, 11} is 10 wide and 9 high, so larger corners count as {10,
                // 9}. Each direction is limited by itself: {10, 100} keeps its 10 and only the 100
                // comes down to 9.
                int given[2];
                int same_as[2];
            } corners[] = {{{-3, -3}, {3, 3}},
                           {{-3, 3}, {3, 3}},
                           {{3, -3}, {3, 3}},
                           {{100, 100}, {10, 9}},
                           {{-100, -100}, {10, 9}},
                           {{10, 100}, {10, 9}},
                           {{INT32_MAX, INT32_MAX}, {10, 9}}};
            for (const auto& c : corners) {
                SCOPED_TRACE(testing::Message() << c.given[0] << "," << c.given[1]);
                EXPECT_EQ(Draw(canvas, {2, 2, 12, 11, pen, hollow}, c.given),
                          Draw(canvas, {2, 2, 12, 11, pen, hollow}, c.same_as));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The linux host's own calls
// ---------------------------------------------------------------------------

#if defined(_WIN32)
#  define SKIP_HOST_CALLS() \
    GTEST_SKIP() << "a linux host's call: Windows hosts have their own surfaces and files"
#else
// Expands to a statement that does nothing, so the test bodies run on. The windows form ends the
// test as skipped, and the bodies are also left out by the preprocessor there, because they use
// Cairo and the AfxHost calls.
#  define SKIP_HOST_CALLS() static_cast<void>(0)
#endif

TEST(GdiHost, PngHoldsTheBitmapsPixels) {
    SKIP_HOST_CALLS();
#if !defined(_WIN32)
    toolbelt_test::TestFolder folder;
    ASSERT_TRUE(folder.ok());
    // Both row orders must give the same upright image, so a writer that copied the words in
    // storage order would fail for height 5.
    for (int height : {5, -5}) {
        SCOPED_TRACE(height);
        void* bits = nullptr;
        HBITMAP bitmap = MakeDib(7, height, &bits);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 7, 5};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        Rectangle(dc, 1, 1, 6, 4);
        // Two different colours in opposite corners make the picture lopsided. An image that was
        // flipped, mirrored or had red and blue swapped would not match.
        SetPixel(dc, 6, 0, RGB(10, 200, 30));
        SetPixel(dc, 0, 4, RGB(250, 1, 128));
        const std::string path = toolbelt_test::Native(folder.path() + "dc.png");
        ASSERT_TRUE(AfxHostWriteDCBitmapPng(dc, path.c_str()));
        cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(png), 7);
        ASSERT_EQ(cairo_image_surface_get_height(png), 5);
        const unsigned char* data = cairo_image_surface_get_data(png);
        // Cairo may pad its rows, so each row's start is found with the stride and not taken as 7
        // * 4 bytes.
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                std::uint32_t word;
                std::memcpy(&word, data + stride * y + 4 * x, 4);
                // Cairo's word has red in bits 16 to 23, while a COLORREF has it in the low byte,
                // so the channels are taken apart and put together again. The top byte is not
                // compared.
                const COLORREF shown = RGB((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
                EXPECT_EQ(shown, GetPixel(dc, x, y)) << x << "," << y;
            }
        }
        cairo_surface_destroy(png);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A fresh DC with only its default bitmap serves for the failures: a folder that does not
    // exist, a null path and a null DC must each answer FALSE.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(AfxHostWriteDCBitmapPng(
        dc, toolbelt_test::Native(folder.path() + "missing\\dc.png").c_str()));
    EXPECT_FALSE(AfxHostWriteDCBitmapPng(dc, nullptr));
    EXPECT_FALSE(
        AfxHostWriteDCBitmapPng(nullptr, toolbelt_test::Native(folder.path() + "x.png").c_str()));
    DeleteDC(dc);
#endif
}

TEST(GdiHost, ADcDrawsIntoTheHostsCairoSurface) {
    SKIP_HOST_CALLS();
#if !defined(_WIN32)
    for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
        SCOPED_TRACE(format);
        cairo_surface_t* surface = cairo_image_surface_create(format, 9, 6);
        // The host paints with Cairo first: the DC sees it.
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        HDC dc = AfxHostCreateDCForCairoSurface(surface);
        ASSERT_NE(dc, nullptr);
        // The DC takes a reference of its own, which keeps the surface alive for as long as the DC
        // is. DeleteDC drops it, and the count is back at 1 before the host destroys the surface.
        EXPECT_EQ(cairo_surface_get_reference_count(surface), 2u);
        // A surface's DC is an ordinary OBJ_DC and not an OBJ_MEMDC, in line with its refusal of a
        // bitmap below.
        EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
        EXPECT_EQ(GetPixel(dc, 8, 5), kWhite);
        EXPECT_EQ(GetPixel(dc, 9, 5), CLR_INVALID);
        // No bitmap goes into it.
        void* bits = nullptr;
        HBITMAP bitmap = MakeDib(2, 2, &bits);
        EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
        DeleteObject(bitmap);
        HBRUSH blue = CreateSolidBrush(kBlue);
        HGDIOBJ old = SelectObject(dc, blue);
        EXPECT_TRUE(Rectangle(dc, 1, 1, 8, 5));
        SelectObject(dc, old);
        DeleteObject(blue);
        // Cairo needs a flush before the surface's memory is read directly, or drawing still
        // pending might be missed.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // In RGB24 the top byte has no meaning, so it is masked off. In ARGB32 it is alpha and is
        // compared: drawn pixels must be opaque, 0xFF on top, unlike the 0 that drawing writes in
        // a DIB section.
        auto word = [&](int x, int y) {
            std::uint32_t w;
            std::memcpy(&w, data + stride * y + 4 * x, 4);
            return format == CAIRO_FORMAT_RGB24 ? w & 0x00FFFFFF : w;
        };
        EXPECT_EQ(word(0, 0), format == CAIRO_FORMAT_RGB24 ? 0x00FFFFFFu : 0xFFFFFFFFu);
        // The rectangle covers columns 1 to 7 and rows 1 to 4. So (1, 1) is the default black pen,
        // (2, 2) the brush, and (8, 1), just past the right side, is still the host's white.
        EXPECT_EQ(word(1, 1), format == CAIRO_FORMAT_RGB24 ? 0u : 0xFF000000u);
        EXPECT_EQ(word(2, 2), format == CAIRO_FORMAT_RGB24 ? 0x000000FFu : 0xFF0000FFu);
        EXPECT_EQ(word(8, 1), format == CAIRO_FORMAT_RGB24 ? 0x00FFFFFFu : 0xFFFFFFFFu);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_EQ(cairo_surface_get_reference_count(surface), 1u);
        cairo_surface_destroy(surface);
    }
    EXPECT_EQ(AfxHostCreateDCForCairoSurface(nullptr), nullptr);
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_EQ(AfxHostCreateDCForCairoSurface(a8), nullptr);
    cairo_surface_destroy(a8);
    cairo_surface_t* finished = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_surface_finish(finished);
    EXPECT_EQ(AfxHostCreateDCForCairoSurface(finished), nullptr);
    cairo_surface_destroy(finished);
    // A surface the host finishes while the DC has it is drawn on no more.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    HDC dc = AfxHostCreateDCForCairoSurface(surface);
    ASSERT_NE(dc, nullptr);
    // The DC's reference keeps the surface object alive but cannot stop the host from finishing
    // it. Each drawing call must notice and give its failure value, while DeleteDC still succeeds.
    cairo_surface_finish(surface);
    EXPECT_FALSE(Rectangle(dc, 0, 0, 4, 4));
    EXPECT_FALSE(RoundRect(dc, 0, 0, 4, 4, 3, 3));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
    RECT all = {0, 0, 4, 4};
    EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_TRUE(DeleteDC(dc));
    cairo_surface_destroy(surface);
#endif
}

TEST(GdiHost, RepeatedDrawingLeavesNoObjectBehind) {
    SKIP_HOST_CALLS();
#if !defined(_WIN32)
    // The count at the start is taken as the base, so objects left alive by other tests do not
    // matter.
    const int before = AfxHostGdiLiveObjects();
    for (int round = 0; round < 50; ++round) {
        Canvas canvas(12, 10);
        ASSERT_TRUE(canvas.ok());
        // Draw calls UsePen again with the same width, so each round also covers replacing a
        // selected pen and deleting the one before it.
        canvas.UsePen(round % 4);
        const int corners[2] = {round % 7, round % 5};
        Draw(canvas, {1, 1, 11, 9, round % 4, round % 2 == 0}, corners);
        // Deleted while selected, freed when the DC goes.
        HPEN pen = CreatePen(PS_SOLID, 2, kBlue);
        HGDIOBJ old = SelectObject(canvas.dc(), pen);
        DeleteObject(pen);
        RoundRect(canvas.dc(), 0, 0, 12, 10, 4, 4);
        // The deleted pen is let go here, and the canvas's own pen is selected again, so the
        // canvas's destructor can release everything it made.
        SelectObject(canvas.dc(), old);
        // Stock objects are not counted, deleted or not.
        DeleteObject(GetStockObject(WHITE_BRUSH));
    }
    // Each round's canvas is destroyed at the end of the loop body, so by now all 50 must have
    // given back their DC, bitmap, brush and pens.
    EXPECT_EQ(AfxHostGdiLiveObjects(), before);
    HDC dc = CreateCompatibleDC(nullptr);
    // A new DC counts as exactly one object: the stock pen and brush and the default bitmap it
    // starts with add nothing.
    EXPECT_EQ(AfxHostGdiLiveObjects(), before + 1);
    DeleteDC(dc);
    EXPECT_EQ(AfxHostGdiLiveObjects(), before);
#endif
}

}  // namespace
