// The drawing classes (afxwin.h) over the platform's GDI, called by its
// Win32 names on both platforms, and the maps behind FromHandle.
//
// Two maps stand behind every answer that is a wrapper for a handle:
//   - the owners: every wrapper that made or attached an object, with the
//     thread it did so on, so that the previous object of a selection is
//     the very wrapper that was selected.  Only the calling thread's owners
//     are answered: a stock object may be held by wrappers of many threads
//     at once, each gone when its thread says, and another thread's would
//     be a pointer whose end the caller cannot see.  One lock, process wide,
//     because a wrapper may be destroyed on another thread than its own;
//   - the calling thread's temporary wrappers, keyed by the handle and the
//     class asked for, freed when the thread ends or calls DeleteTempMap.
// Keying the temporaries by class as well as handle is what keeps a reused
// handle value safe: a brush that gets the value of a deleted pen is never
// answered with the pen's CPen.
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "afxwin.h"
#include "thread_temps.h"

namespace {

// The class a temporary wrapper is made of.
enum class Kind { kObject, kPen, kBrush };

template <typename T>
struct Owner {
    T* wrapper;
    std::thread::id thread;
};

struct Owners {
    std::mutex mutex;
    // Several wrappers may hold one handle (stock objects); for equal keys a
    // multimap keeps the order of insertion, and the newest is answered.
    std::multimap<const void*, Owner<CGdiObject>> objects;
    std::multimap<const void*, Owner<CDC>> dcs;
};

// Never destroyed: a wrapper of a host's static object, or a thread's
// temporaries, may still unregister while the process exits.
Owners& TheOwners() {
    static Owners* owners = new Owners;
    return *owners;
}

template <typename T>
void AddOwner(std::multimap<const void*, Owner<T>>& map, const void* handle, T* wrapper) {
    std::lock_guard<std::mutex> lock(TheOwners().mutex);
    map.emplace(handle, Owner<T>{wrapper, std::this_thread::get_id()});
}

template <typename T>
void RemoveOwner(std::multimap<const void*, Owner<T>>& map, const void* handle,
                 T* wrapper) noexcept {
    std::lock_guard<std::mutex> lock(TheOwners().mutex);
    auto range = map.equal_range(handle);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.wrapper == wrapper) {
            map.erase(it);
            return;
        }
    }
}

bool IsOfKind(CGdiObject* wrapper, Kind kind) {
    switch (kind) {
    case Kind::kPen: return dynamic_cast<CPen*>(wrapper) != nullptr;
    case Kind::kBrush: return dynamic_cast<CBrush*>(wrapper) != nullptr;
    case Kind::kObject: break;
    }
    return true;
}

// The calling thread's newest owner of handle that is of the kind, or null.
CGdiObject* FindOwner(HGDIOBJ handle, Kind kind) {
    Owners& owners = TheOwners();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(owners.mutex);
    auto range = owners.objects.equal_range(handle);
    CGdiObject* found = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.thread == self && IsOfKind(it->second.wrapper, kind))
            found = it->second.wrapper;
    }
    return found;
}

CDC* FindOwner(HDC handle) {
    Owners& owners = TheOwners();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(owners.mutex);
    auto range = owners.dcs.equal_range(handle);
    CDC* found = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.thread == self) found = it->second.wrapper;
    }
    return found;
}

}  // namespace

namespace toolbelt_host {

// The calling thread's temporary wrappers.  Each is detached before it is
// freed, so that freeing one never deletes the object it stood for (and a
// handle a host attached to a temporary is unregistered with it).
struct GdiTemps {
    std::map<std::pair<const void*, Kind>, CGdiObject*> objects;
    std::map<const void*, CDC*> dcs;

    ~GdiTemps() {
        FreeObjects();
        FreeDcs();
    }
    void FreeObjects() noexcept {
        for (auto& entry : objects) {
            entry.second->Detach();
            delete entry.second;
        }
        objects.clear();
    }
    void FreeDcs() noexcept {
        for (auto& entry : dcs) {
            entry.second->Detach();
            delete entry.second;
        }
        dcs.clear();
    }
};

void FreeGdiTemps(GdiTemps* temps) noexcept { delete temps; }

}  // namespace toolbelt_host

namespace {

using toolbelt_host::GdiTemps;

// The calling thread's temporary wrappers, made on its first need of one.
GdiTemps& ThreadTempMaps() {
    using namespace toolbelt_host;
    if (GdiTemps* temps = ThreadGdiTemps()) return *temps;
    std::unique_ptr<GdiTemps> temps(new GdiTemps);
    if (!SetThreadGdiTemps(temps.get())) throw std::bad_alloc();
    return *temps.release();
}

CGdiObject* MakeWrapper(Kind kind) {
    switch (kind) {
    case Kind::kPen: return new CPen;
    case Kind::kBrush: return new CBrush;
    case Kind::kObject: break;
    }
    return new CGdiObject;
}

CGdiObject* WrapperFor(HGDIOBJ handle, Kind kind) {
    if (handle == nullptr) return nullptr;
    if (CGdiObject* owner = FindOwner(handle, kind)) return owner;
    auto& map = ThreadTempMaps().objects;
    const auto key = std::make_pair(static_cast<const void*>(handle), kind);
    auto it = map.find(key);
    if (it != map.end()) {
        CGdiObject* wrapper = it->second;
        // A host may have emptied or reused the temporary; it stands for
        // this handle again, unowned.
        if (wrapper->m_hObject != handle) {
            wrapper->Detach();
            wrapper->m_hObject = handle;
        }
        return wrapper;
    }
    std::unique_ptr<CGdiObject> wrapper(MakeWrapper(kind));
    map.emplace(key, wrapper.get());
    // Only once it is in the map: a wrapper dropped on a failed insertion
    // must not delete the object.
    wrapper->m_hObject = handle;
    return wrapper.release();
}

Kind KindOf(HGDIOBJ handle) {
    switch (::GetObjectType(handle)) {
    case OBJ_PEN: return Kind::kPen;
    case OBJ_BRUSH: return Kind::kBrush;
    default: return Kind::kObject;
    }
}

}  // namespace

// --- CGdiObject ---------------------------------------------------------------

CGdiObject::~CGdiObject() {
    if (m_hObject != nullptr) ::DeleteObject(Detach());
}

BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (object == nullptr || m_hObject != nullptr) return FALSE;
    AddOwner(TheOwners().objects, object, this);
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() noexcept {
    HGDIOBJ object = m_hObject;
    if (object != nullptr) {
        RemoveOwner(TheOwners().objects, object, this);
        m_hObject = nullptr;
    }
    return object;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Refused for an object selected into a DC: the wrapper keeps it then.
    if (!::DeleteObject(m_hObject)) return FALSE;
    RemoveOwner(TheOwners().objects, m_hObject, this);
    m_hObject = nullptr;
    return TRUE;
}

UINT CGdiObject::GetObjectType() const {
    return m_hObject != nullptr ? static_cast<UINT>(::GetObjectType(m_hObject)) : 0;
}

BOOL CGdiObject::CreateStockObject(int index) {
    HGDIOBJ object = ::GetStockObject(index);
    return object != nullptr ? Attach(object) : FALSE;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
    return object != nullptr ? WrapperFor(object, KindOf(object)) : nullptr;
}

void CGdiObject::DeleteTempMap() noexcept {
    if (GdiTemps* temps = toolbelt_host::ThreadGdiTemps()) temps->FreeObjects();
}

// --- CPen, CBrush -------------------------------------------------------------

CPen::CPen(int style, int width, COLORREF color) {
    if (!CreatePen(style, width, color)) throw std::bad_alloc();
}

CPen::~CPen() = default;

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    if (m_hObject != nullptr) return FALSE;
    HPEN pen = ::CreatePen(style, width, color);
    if (pen == nullptr) return FALSE;
    try {
        Attach(pen);
    } catch (...) {
        ::DeleteObject(pen);
        throw;
    }
    return TRUE;
}

CPen* CPen::FromHandle(HPEN pen) { return static_cast<CPen*>(WrapperFor(pen, Kind::kPen)); }

CBrush::CBrush(COLORREF color) {
    if (!CreateSolidBrush(color)) throw std::bad_alloc();
}

CBrush::~CBrush() = default;

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    if (m_hObject != nullptr) return FALSE;
    HBRUSH brush = ::CreateSolidBrush(color);
    if (brush == nullptr) return FALSE;
    try {
        Attach(brush);
    } catch (...) {
        ::DeleteObject(brush);
        throw;
    }
    return TRUE;
}

CBrush* CBrush::FromHandle(HBRUSH brush) {
    return static_cast<CBrush*>(WrapperFor(brush, Kind::kBrush));
}

// --- CDC ----------------------------------------------------------------------

CDC::~CDC() {
    if (m_hDC != nullptr) DeleteDC();
}

BOOL CDC::Attach(HDC dc) {
    if (dc == nullptr || m_hDC != nullptr) return FALSE;
    AddOwner(TheOwners().dcs, dc, this);
    m_hDC = dc;
    m_hAttribDC = dc;
    return TRUE;
}

HDC CDC::Detach() noexcept {
    HDC dc = m_hDC;
    if (dc != nullptr) RemoveOwner(TheOwners().dcs, dc, this);
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* other) {
    if (m_hDC != nullptr) return FALSE;
    HDC dc = ::CreateCompatibleDC(other != nullptr ? other->m_hDC : nullptr);
    if (dc == nullptr) return FALSE;
    try {
        Attach(dc);
    } catch (...) {
        ::DeleteDC(dc);
        throw;
    }
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    return ::DeleteDC(Detach());
}

// Selects object into m_hDC and into a separate m_hAttribDC; gives m_hDC's
// previous object (the attribute DC's when there is no m_hDC).
HGDIOBJ CDC::Select(HGDIOBJ object, HGDIOBJ* attrib_previous) {
    HGDIOBJ previous = nullptr;
    *attrib_previous = nullptr;
    if (object == nullptr) return nullptr;
    if (m_hDC != nullptr) previous = ::SelectObject(m_hDC, object);
    if (m_hAttribDC != nullptr && m_hAttribDC != m_hDC)
        *attrib_previous = ::SelectObject(m_hAttribDC, object);
    return m_hDC != nullptr ? previous : *attrib_previous;
}

// Puts back what Select replaced, when making the answer's wrapper failed.
void CDC::Unselect(HGDIOBJ previous, HGDIOBJ attrib_previous) noexcept {
    if (m_hDC != nullptr && previous != nullptr) ::SelectObject(m_hDC, previous);
    if (m_hAttribDC != nullptr && m_hAttribDC != m_hDC && attrib_previous != nullptr)
        ::SelectObject(m_hAttribDC, attrib_previous);
}

CPen* CDC::SelectObject(CPen* pen) {
    HGDIOBJ attrib_previous;
    HGDIOBJ previous = Select(pen != nullptr ? pen->m_hObject : nullptr, &attrib_previous);
    try {
        return CPen::FromHandle(static_cast<HPEN>(previous));
    } catch (...) {
        Unselect(previous, attrib_previous);
        throw;
    }
}

CBrush* CDC::SelectObject(CBrush* brush) {
    HGDIOBJ attrib_previous;
    HGDIOBJ previous = Select(brush != nullptr ? brush->m_hObject : nullptr, &attrib_previous);
    try {
        return CBrush::FromHandle(static_cast<HBRUSH>(previous));
    } catch (...) {
        Unselect(previous, attrib_previous);
        throw;
    }
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    HGDIOBJ attrib_previous;
    HGDIOBJ previous = Select(object != nullptr ? object->m_hObject : nullptr, &attrib_previous);
    try {
        return CGdiObject::FromHandle(previous);
    } catch (...) {
        Unselect(previous, attrib_previous);
        throw;
    }
}

CGdiObject* CDC::SelectStockObject(int index) {
    HGDIOBJ attrib_previous;
    HGDIOBJ previous = Select(::GetStockObject(index), &attrib_previous);
    try {
        return CGdiObject::FromHandle(previous);
    } catch (...) {
        Unselect(previous, attrib_previous);
        throw;
    }
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int ellipse_width,
                    int ellipse_height) {
    return ::RoundRect(m_hDC, left, top, right, bottom, ellipse_width, ellipse_height);
}

BOOL CDC::RoundRect(const RECT* rect, POINT ellipse) {
    return ::RoundRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom, ellipse.x,
                       ellipse.y);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(const RECT* rect) {
    return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
}

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    ::FillRect(m_hDC, rect, brush != nullptr ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

COLORREF CDC::GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }

COLORREF CDC::SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }

COLORREF CDC::SetPixel(POINT point, COLORREF color) {
    return ::SetPixel(m_hDC, point.x, point.y, color);
}

CDC* CDC::FromHandle(HDC dc) {
    if (dc == nullptr) return nullptr;
    if (CDC* owner = FindOwner(dc)) return owner;
    auto& map = ThreadTempMaps().dcs;
    auto it = map.find(dc);
    if (it != map.end()) {
        CDC* wrapper = it->second;
        if (wrapper->m_hDC != dc) {
            wrapper->Detach();
            wrapper->m_hDC = dc;
            wrapper->m_hAttribDC = dc;
        }
        return wrapper;
    }
    std::unique_ptr<CDC> wrapper(new CDC);
    map.emplace(dc, wrapper.get());
    wrapper->m_hDC = dc;
    wrapper->m_hAttribDC = dc;
    return wrapper.release();
}

void CDC::DeleteTempMap() noexcept {
    if (GdiTemps* temps = toolbelt_host::ThreadGdiTemps()) temps->FreeDcs();
}
