// The GDI subset of afxhost_gdi.h: a process-wide table of handles, the
// objects they name, and the calls over them.
//
// Every call takes the table's one lock for its whole length, drawing
// included: handles are process-wide, a DC's objects may be deleted from
// another thread while it draws, and the DCs' default bitmap is one object
// shared by all of them, as on Windows.  Drawing here is a host's small
// memory bitmaps, where a lock held while painting costs nothing worth a
// finer scheme.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "afxhost_gdi.h"
#include "gdi_canvas.h"
#include "gdi_raster.h"

namespace {

using toolbelt_host::Canvas;
using toolbelt_host::RasterClip;
using toolbelt_host::RasterSpan;

enum class Kind { pen, brush, bitmap, dc };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    // DeleteObject was called while the object was selected: it is freed
    // when the last DC lets it go.
    bool delete_pending = false;
    // DCs the object is selected into (a bitmap: at most one, but for the
    // shared default bitmap, which is stock and never counted).
    int selections = 0;
};

struct Pen : Object {
    Pen() : Object(Kind::pen) {}
    bool null = false;
    int width = 0;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::brush) {}
    bool null = false;
    COLORREF color = 0;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::bitmap) {}
    std::unique_ptr<std::uint32_t[]> pixels;
    Canvas canvas;
};

struct Dc : Object {
    Dc() : Object(Kind::dc) {}
    ~Dc() override {
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ bitmap = nullptr;
    // A DC over a host's Cairo surface draws there, and takes no bitmap.
    cairo_surface_t* surface = nullptr;
    Canvas surface_canvas;
};

// A handle is its slot's index in the low bits and the slot's generation
// above them.  A freed slot's generation moves on, so the handle that named
// its last object names nothing from then on, and generation 0 is never
// given out: small integers, NULL and HGDI_ERROR name nothing either.
constexpr unsigned kIndexBits = 20;
constexpr std::uintptr_t kIndexMask = (std::uintptr_t{1} << kIndexBits) - 1;
constexpr std::uintptr_t kMaxGeneration = (~std::uintptr_t{0} >> kIndexBits) - 1;

// The stock objects' slots are their GetStockObject numbers; the default
// bitmap's is past them.
constexpr int kStockCount = 9;
constexpr int kDefaultBitmapSlot = 20;
constexpr int kFirstFreeSlot = 21;

struct Slot {
    std::unique_ptr<Object> object;
    std::uintptr_t generation = 1;
};

class Table {
public:
    Table() {
        slots_.resize(kFirstFreeSlot);
        const COLORREF brushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i <= BLACK_BRUSH; ++i) {
            auto brush = std::make_unique<Brush>();
            brush->color = brushes[i];
            InstallStock(i, std::move(brush));
        }
        auto hollow = std::make_unique<Brush>();
        hollow->null = true;
        InstallStock(NULL_BRUSH, std::move(hollow));
        const COLORREF pens[] = {RGB(255, 255, 255), RGB(0, 0, 0)};
        for (int i = WHITE_PEN; i <= BLACK_PEN; ++i) {
            auto pen = std::make_unique<Pen>();
            pen->color = pens[i - WHITE_PEN];
            InstallStock(i, std::move(pen));
        }
        auto null_pen = std::make_unique<Pen>();
        null_pen->null = true;
        InstallStock(NULL_PEN, std::move(null_pen));
        // Windows' stock 1 x 1 monochrome bitmap, black.
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->pixels.reset(new std::uint32_t[1]());
        bitmap->canvas.top = reinterpret_cast<std::uint8_t*>(bitmap->pixels.get());
        bitmap->canvas.stride = 4;
        bitmap->canvas.width = bitmap->canvas.height = 1;
        bitmap->canvas.monochrome = true;
        InstallStock(kDefaultBitmapSlot, std::move(bitmap));
    }

    std::mutex mutex;

    HGDIOBJ Stock(int i) const { return HandleOf(i); }
    HGDIOBJ DefaultBitmap() const { return HandleOf(kDefaultBitmapSlot); }

    Object* Find(HGDIOBJ handle) const {
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        const std::uintptr_t index = value & kIndexMask;
        if (index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[index];
        if (slot.object == nullptr || slot.generation != (value >> kIndexBits)) return nullptr;
        return slot.object.get();
    }
    template <typename T>
    T* Find(HGDIOBJ handle, Kind kind) const {
        Object* object = Find(handle);
        return object != nullptr && object->kind == kind ? static_cast<T*>(object) : nullptr;
    }

    // NULL when the table is full (a million objects) or memory is short.
    HGDIOBJ Add(std::unique_ptr<Object> object) {
        std::size_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() > kIndexMask) return nullptr;
            index = slots_.size();
            slots_.emplace_back();
        }
        slots_[index].object = std::move(object);
        ++live_;
        return HandleOf(index);
    }

    void Free(HGDIOBJ handle) {
        const std::size_t index = reinterpret_cast<std::uintptr_t>(handle) & kIndexMask;
        Slot& slot = slots_[index];
        slot.object.reset();
        slot.generation = slot.generation == kMaxGeneration ? 1 : slot.generation + 1;
        free_.push_back(index);
        --live_;
    }

    int live() const { return live_; }

private:
    void InstallStock(int index, std::unique_ptr<Object> object) {
        object->stock = true;
        slots_[index].object = std::move(object);
    }
    HGDIOBJ HandleOf(std::size_t index) const {
        return reinterpret_cast<HGDIOBJ>((slots_[index].generation << kIndexBits) | index);
    }

    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
    int live_ = 0;
};

// Made on first use and never destroyed, so that a host's static objects
// may still free their handles while the process exits.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

// One DC lets go of an object; one deleted while selected goes with its
// last DC.
void Release(Table& table, HGDIOBJ handle) {
    Object* object = table.Find(handle);
    if (object == nullptr || object->stock) return;
    --object->selections;
    if (object->delete_pending && object->selections == 0) table.Free(handle);
}

HGDIOBJ Select(Table& table, HGDIOBJ& slot, HGDIOBJ handle) {
    HGDIOBJ previous = slot;
    if (previous == handle) return previous;
    Object* object = table.Find(handle);
    if (!object->stock) ++object->selections;
    slot = handle;
    Release(table, previous);
    return previous;
}

HDC NewDc(Table& table, cairo_surface_t* surface) {
    auto dc = std::unique_ptr<Dc>(new (std::nothrow) Dc);
    if (dc == nullptr) {
        if (surface != nullptr) cairo_surface_destroy(surface);
        return nullptr;
    }
    dc->pen = table.Stock(BLACK_PEN);
    dc->brush = table.Stock(WHITE_BRUSH);
    dc->bitmap = table.DefaultBitmap();
    dc->surface = surface;
    if (surface != nullptr) {
        dc->surface_canvas.top = cairo_image_surface_get_data(surface);
        dc->surface_canvas.stride = cairo_image_surface_get_stride(surface);
        dc->surface_canvas.width = cairo_image_surface_get_width(surface);
        dc->surface_canvas.height = cairo_image_surface_get_height(surface);
        dc->surface_canvas.high_byte =
            cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 ? 0xFF : 0;
    }
    // A DC the table cannot hold is destroyed, and lets the surface go.
    return static_cast<HDC>(table.Add(std::move(dc)));
}

// What a DC draws into, for the length of one call: the surface is flushed
// before and marked dirty after, so that the host's own Cairo drawing and
// ours see each other's pixels.
class Target {
public:
    Target(Table& table, Dc& dc) : dc_(dc) {
        if (dc.surface != nullptr) {
            // A surface the host has finished keeps its data pointer but
            // not the memory behind it; Cairo says so only when told of a
            // change, here of none at all.
            cairo_surface_mark_dirty_rectangle(dc.surface, 0, 0, 0, 0);
            ok_ = cairo_surface_status(dc.surface) == CAIRO_STATUS_SUCCESS;
            if (!ok_) return;
            cairo_surface_flush(dc.surface);
            canvas_ = dc.surface_canvas;
        } else {
            canvas_ = table.Find<Bitmap>(dc.bitmap, Kind::bitmap)->canvas;
        }
    }
    ~Target() {
        if (ok_ && dc_.surface != nullptr && dirty_) cairo_surface_mark_dirty(dc_.surface);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // False for a host's surface that can no longer be drawn on.
    bool ok() const { return ok_; }
    const Canvas& canvas() const { return canvas_; }
    RasterClip clip() const { return {canvas_.width, canvas_.height}; }
    void Paint(const std::vector<RasterSpan>& spans, COLORREF color) {
        if (spans.empty()) return;
        toolbelt_host::FillSpans(canvas_, spans, color);
        dirty_ = true;
    }

private:
    Dc& dc_;
    Canvas canvas_;
    bool ok_ = true;
    bool dirty_ = false;
};

// The brush's pixels of a figure drawn without a pen: a rectangle loses its
// right column and bottom row, as Windows draws it; rounded corners keep
// the whole figure of a one-pixel pen, as Wine draws them.
void NullPenFigure(int left, int top, int right, int bottom, const int* corners, RasterClip clip,
                   std::vector<RasterSpan>& spans) {
    const std::int64_t l = std::min(left, right), r = std::max(left, right);
    const std::int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    if (corners != nullptr) {
        // Windows draws corners narrower than three pixels square, and
        // corners larger than the rectangle as large as it.
        const std::int64_t w = std::min<std::int64_t>(std::llabs(corners[0]), r - l);
        const std::int64_t h = std::min<std::int64_t>(std::llabs(corners[1]), b - t);
        if (w > 2 && h > 2) {
            toolbelt_host::RoundRectSpans(left, top, right, bottom, corners[0], corners[1], 1, clip,
                                          &spans, &spans);
            return;
        }
    }
    const std::int64_t x0 = std::max<std::int64_t>(l, 0);
    const std::int64_t x1 = std::min<std::int64_t>(r - 1, clip.width);
    const std::int64_t y0 = std::max<std::int64_t>(t, 0);
    const std::int64_t y1 = std::min<std::int64_t>(b - 1, clip.height);
    if (x0 >= x1) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        spans.push_back({static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
    }
}

// Rectangle and RoundRect (corners non-null): the brush's pixels, then the
// pen's over them.
BOOL DrawFigure(HDC hdc, int left, int top, int right, int bottom, const int* corners) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    if (dc == nullptr) return FALSE;
    const Pen* pen = table.Find<Pen>(dc->pen, Kind::pen);
    const Brush* brush = table.Find<Brush>(dc->brush, Kind::brush);
    Target target(table, *dc);
    if (!target.ok()) return FALSE;
    std::vector<RasterSpan> outline, interior;
    std::vector<RasterSpan>* wanted_interior = brush->null ? nullptr : &interior;
    if (pen->null) {
        if (wanted_interior != nullptr) {
            NullPenFigure(left, top, right, bottom, corners, target.clip(), interior);
        }
    } else if (corners != nullptr) {
        toolbelt_host::RoundRectSpans(left, top, right, bottom, corners[0], corners[1], pen->width,
                                      target.clip(), &outline, wanted_interior);
    } else {
        toolbelt_host::RectangleSpans(left, top, right, bottom, pen->width, target.clip(), &outline,
                                      wanted_interior);
    }
    if (!brush->null) target.Paint(interior, brush->color);
    if (!pen->null) target.Paint(outline, pen->color);
    return TRUE;
}

// Windows' bound on a bitmap's side; the pixels must also fit in memory
// that can be asked for without a sanitizer calling the request absurd.
constexpr long long kMaxSide = 0x7FFFFFF;
constexpr long long kMaxBytes = 1LL << 31;

std::unique_ptr<Bitmap> NewBitmap(long long width, long long height, bool bottom_up) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    if (width * height > kMaxBytes / 4) return nullptr;
    auto bitmap = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap);
    if (bitmap == nullptr) return nullptr;
    const std::size_t count = static_cast<std::size_t>(width * height);
    bitmap->pixels.reset(new (std::nothrow) std::uint32_t[count]());
    if (bitmap->pixels == nullptr) return nullptr;
    auto* bytes = reinterpret_cast<std::uint8_t*>(bitmap->pixels.get());
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 4;
    Canvas& canvas = bitmap->canvas;
    canvas.width = static_cast<int>(width);
    canvas.height = static_cast<int>(height);
    canvas.stride = bottom_up ? -row : row;
    canvas.top = bottom_up ? bytes + row * (height - 1) : bytes;
    return bitmap;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (hdc != nullptr && table.Find<Dc>(hdc, Kind::dc) == nullptr) return nullptr;
    return NewDc(table, nullptr);
}

BOOL DeleteDC(HDC hdc) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    if (dc == nullptr) return FALSE;
    const HGDIOBJ selected[] = {dc->pen, dc->brush, dc->bitmap};
    table.Free(hdc);
    for (HGDIOBJ object : selected) Release(table, object);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.Find<Dc>(hdc, Kind::dc) == nullptr) return nullptr;
    // As Windows makes one for a DC holding a 32-bit bitmap: no pixels at
    // all is the default bitmap; a negative width is refused and a negative
    // height counts by its magnitude, as in a DIB's header.
    if (cx == 0 || cy == 0) return static_cast<HBITMAP>(table.DefaultBitmap());
    std::unique_ptr<Bitmap> bitmap = NewBitmap(cx, std::llabs(cy), false);
    if (bitmap == nullptr) return nullptr;
    return static_cast<HBITMAP>(table.Add(std::move(bitmap)));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset) {
    static_cast<void>(hdc);  // only DIB_PAL_COLORS reads it, and 32-bit pixels have no table
    static_cast<void>(offset);
    if (ppvBits != nullptr) *ppvBits = nullptr;
    if (pbmi == nullptr || hSection != nullptr) return nullptr;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biBitCount != 32 || header.biCompression != BI_RGB) {
        return nullptr;
    }
    const long long height = header.biHeight;
    std::unique_ptr<Bitmap> bitmap = NewBitmap(header.biWidth, std::llabs(height), height > 0);
    if (bitmap == nullptr) return nullptr;
    void* bits = bitmap->pixels.get();
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    HGDIOBJ handle = table.Add(std::move(bitmap));
    if (handle != nullptr && ppvBits != nullptr) *ppvBits = bits;
    return static_cast<HBITMAP>(handle);
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Windows gives every null pen as the stock one.
    if (iStyle == PS_NULL) return static_cast<HPEN>(table.Stock(NULL_PEN));
    if (iStyle != PS_SOLID) return nullptr;
    auto pen = std::unique_ptr<Pen>(new (std::nothrow) Pen);
    if (pen == nullptr) return nullptr;
    // A negative width is kept as its magnitude, as Windows keeps it.
    pen->width = cWidth == INT32_MIN ? INT32_MAX : std::abs(cWidth);
    pen->color = color;
    return static_cast<HPEN>(table.Add(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto brush = std::unique_ptr<Brush>(new (std::nothrow) Brush);
    if (brush == nullptr) return nullptr;
    brush->color = color;
    return static_cast<HBRUSH>(table.Add(std::move(brush)));
}

HGDIOBJ GetStockObject(int i) {
    if (i < 0 || i >= kStockCount) return nullptr;
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.Stock(i);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    Object* object = table.Find(h);
    if (dc == nullptr || object == nullptr || object->delete_pending) return nullptr;
    switch (object->kind) {
    case Kind::pen: return Select(table, dc->pen, h);
    case Kind::brush: return Select(table, dc->brush, h);
    case Kind::bitmap:
        if (dc->surface != nullptr) return nullptr;
        if (!object->stock && object->selections > 0 && dc->bitmap != h) return nullptr;
        return Select(table, dc->bitmap, h);
    case Kind::dc: break;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    if (dc == nullptr) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ ho) {
    Table& table = TheTable();
    std::unique_lock<std::mutex> lock(table.mutex);
    Object* object = table.Find(ho);
    if (object == nullptr || object->delete_pending) return FALSE;
    if (object->stock) return TRUE;
    if (object->kind == Kind::dc) {
        // Windows deletes a DC given to DeleteObject.
        lock.unlock();
        return DeleteDC(static_cast<HDC>(ho));
    }
    if (object->selections > 0) {
        object->delete_pending = true;
    } else {
        table.Free(ho);
    }
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Object* object = table.Find(h);
    if (object == nullptr) return 0;
    switch (object->kind) {
    case Kind::pen: return OBJ_PEN;
    case Kind::brush: return OBJ_BRUSH;
    case Kind::bitmap: return OBJ_BITMAP;
    case Kind::dc: return static_cast<const Dc*>(object)->surface != nullptr ? OBJ_DC : OBJ_MEMDC;
    }
    return 0;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    if (dc == nullptr) return CLR_INVALID;
    Target target(table, *dc);
    if (!target.ok() || !target.canvas().Contains(x, y)) return CLR_INVALID;
    return toolbelt_host::ColorOf(target.canvas().Row(y)[x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    if (dc == nullptr) return CLR_INVALID;
    Target target(table, *dc);
    if (!target.ok()) return CLR_INVALID;
    // Outside the bitmap nothing is set, and the answer is still the
    // colour the pixel would have taken, as Windows gives it.
    if (target.canvas().Contains(x, y)) target.Paint({{y, x, x + 1}}, color);
    return toolbelt_host::DrawnColor(target.canvas(), color);
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hDC, Kind::dc);
    const Brush* brush = table.Find<Brush>(hbr, Kind::brush);
    if (dc == nullptr || brush == nullptr || lprc == nullptr) return 0;
    Target target(table, *dc);
    if (!target.ok()) return 0;
    if (brush->null) return 1;
    // An inverted side runs from its first coordinate down to just after
    // its second, as Windows fills it: the first stays inside, the second
    // outside.
    auto range = [](LONG from, LONG to, int size, std::int64_t& begin, std::int64_t& end) {
        begin = from <= to ? from : std::int64_t{to} + 1;
        end = from <= to ? to : std::int64_t{from} + 1;
        begin = std::max<std::int64_t>(begin, 0);
        end = std::min<std::int64_t>(end, size);
    };
    std::int64_t x0, x1, y0, y1;
    range(lprc->left, lprc->right, target.canvas().width, x0, x1);
    range(lprc->top, lprc->bottom, target.canvas().height, y0, y1);
    std::vector<RasterSpan> spans;
    if (x0 < x1) {
        for (std::int64_t y = y0; y < y1; ++y) {
            spans.push_back({static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)});
        }
    }
    target.Paint(spans, brush->color);
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return DrawFigure(hdc, left, top, right, bottom, nullptr);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    const int corners[2] = {width, height};
    return DrawFigure(hdc, left, top, right, bottom, corners);
}

BOOL AfxHostWriteDCBitmapPng(HDC hdc, const char* path) {
    if (path == nullptr) return FALSE;
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Dc* dc = table.Find<Dc>(hdc, Kind::dc);
    if (dc == nullptr) return FALSE;
    cairo_status_t status;
    {
        Target target(table, *dc);
        if (!target.ok()) return FALSE;
        const Canvas& canvas = target.canvas();
        // A copy in Cairo's layout: top-down rows, and the high byte
        // ignored (RGB24), whatever the pixels' own layout.
        cairo_surface_t* copy =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, canvas.width, canvas.height);
        status = cairo_surface_status(copy);
        if (status == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(copy);
            unsigned char* data = cairo_image_surface_get_data(copy);
            const int stride = cairo_image_surface_get_stride(copy);
            for (int y = 0; y < canvas.height; ++y) {
                std::memcpy(data + static_cast<std::ptrdiff_t>(stride) * y, canvas.Row(y),
                            static_cast<std::size_t>(canvas.width) * 4);
            }
            cairo_surface_mark_dirty(copy);
            status = cairo_surface_write_to_png(copy, path);
        }
        cairo_surface_destroy(copy);
    }
    return status == CAIRO_STATUS_SUCCESS ? TRUE : FALSE;
}

HDC AfxHostCreateDCForCairoSurface(cairo_surface_t* surface) {
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return nullptr;
    }
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return nullptr;
    cairo_surface_mark_dirty_rectangle(surface, 0, 0, 0, 0);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_data(surface) == nullptr) {
        return nullptr;
    }
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return NewDc(table, cairo_surface_reference(surface));
}

int AfxHostGdiLiveObjects() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.live();
}
