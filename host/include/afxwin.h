// The host class library's drawing classes: GDI objects (CGdiObject, CPen,
// CBrush) and the device context (CDC) that Toolbelt draws into, with the
// names and members a host and the library use.
//
// Each class holds one handle of the platform's GDI (on linux the host
// library's own GDI subset, afxhost_gdi.h) and calls that GDI by its Win32
// names, so the same source works over both.
//
// Ownership.  A wrapper that made or attached an object owns it: its
// destructor deletes the object (DeleteObject, DeleteDC), and Detach gives
// it up.  Deleting a stock object (GetStockObject) does nothing, on Windows
// and in the stand-in alike, so a wrapper may hold one.
//
// Temporary wrappers.  FromHandle, and the SelectObject members that give
// the object selected before, answer with a wrapper for a handle that the
// caller did not wrap itself.  When a wrapper made or attached on the
// calling thread owns the handle, that very object is the answer (so the
// previous pen of a DC is the CPen that was selected, when there was one);
// another thread's wrapper never is, since its end is that thread's
// business.  Otherwise the answer is a temporary wrapper, kept in a map of the
// calling thread keyed by the handle and the class asked for: the same
// handle gives the same wrapper again, and a handle value that the system
// reuses for another kind of object gets a wrapper of its own class.  A
// temporary wrapper never deletes its object; it stays valid until the
// thread ends or calls DeleteTempMap, which frees the thread's temporary
// wrappers.  A thread that meets ever new handles (a long-lived loop that
// is shown new objects) calls DeleteTempMap when it holds no temporary
// pointer, as a host's idle time does.  Owning wrappers are not kept in
// that map, so drawing with objects of one's own adds nothing to it.
//
// Failures.  A pen or brush that cannot be made is reported by its
// constructor as the host library reports a failure to allocate
// (std::bad_alloc); the Create members answer FALSE instead.  Every member
// leaves the device context's selection as it found it when it throws.
#ifndef TOOLBELT_HOST_AFXWIN_H
#define TOOLBELT_HOST_AFXWIN_H

#include "afx.h"
#include "afxhost_gdi.h"

// ---------------------------------------------------------------------------
// CGdiObject: one GDI object (pen, brush, bitmap, ...), by handle.
// ---------------------------------------------------------------------------
class AFX_HOST_API CGdiObject {
public:
    CGdiObject() noexcept : m_hObject(nullptr) {}
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Deletes the object held, if any.
    virtual ~CGdiObject();

    HGDIOBJ m_hObject;

    operator HGDIOBJ() const noexcept { return m_hObject; }
    HGDIOBJ GetSafeHandle() const noexcept { return m_hObject; }

    // Takes ownership of object.  FALSE, and nothing changes, for a null
    // handle or when this wrapper already holds one.
    BOOL Attach(HGDIOBJ object);
    // Gives the object up without deleting it; null when none is held.
    HGDIOBJ Detach() noexcept;
    // Deletes the object held and empties the wrapper; FALSE when none is
    // held or the system refuses (an object selected into a DC).
    BOOL DeleteObject();
    // The object's type (OBJ_PEN, OBJ_BRUSH, ...), 0 when none is held.
    UINT GetObjectType() const;
    // Holds the stock object index (deleting it later does nothing).
    BOOL CreateStockObject(int index);

    // The wrapper for object (see Temporary wrappers above): a CPen for a
    // pen, a CBrush for a brush, a CGdiObject otherwise.  Null for null.
    static CGdiObject* FromHandle(HGDIOBJ object);
    // Frees the calling thread's temporary GDI-object wrappers.
    static void DeleteTempMap() noexcept;
};

// ---------------------------------------------------------------------------
// CPen
// ---------------------------------------------------------------------------
class AFX_HOST_API CPen : public CGdiObject {
public:
    CPen() noexcept = default;
    // A pen of the style, width and colour; std::bad_alloc when the system
    // cannot make it.
    CPen(int style, int width, COLORREF color);
    ~CPen() override;

    // FALSE when the system cannot make the pen or one is already held.
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const noexcept { return static_cast<HPEN>(m_hObject); }

    static CPen* FromHandle(HPEN pen);
};

// ---------------------------------------------------------------------------
// CBrush
// ---------------------------------------------------------------------------
class AFX_HOST_API CBrush : public CGdiObject {
public:
    CBrush() noexcept = default;
    // A solid brush of the colour; std::bad_alloc when the system cannot
    // make it.
    explicit CBrush(COLORREF color);
    ~CBrush() override;

    // FALSE when the system cannot make the brush or one is already held.
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const noexcept { return static_cast<HBRUSH>(m_hObject); }

    static CBrush* FromHandle(HBRUSH brush);
};

// ---------------------------------------------------------------------------
// CDC: a device context.  m_hDC is where drawing goes, m_hAttribDC the one
// asked for attributes; Attach makes them the same DC, as most hosts need.
// ---------------------------------------------------------------------------
class AFX_HOST_API CDC {
public:
    CDC() noexcept : m_hDC(nullptr), m_hAttribDC(nullptr) {}
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    // Deletes the DC held, if any (DeleteDC).
    virtual ~CDC();

    HDC m_hDC;
    HDC m_hAttribDC;

    HDC GetSafeHdc() const noexcept { return m_hDC; }

    // Takes ownership of dc, as both m_hDC and m_hAttribDC.  FALSE, and
    // nothing changes, for a null dc or when this object already holds one.
    BOOL Attach(HDC dc);
    // Gives the DC up without deleting it.
    HDC Detach() noexcept;
    // A memory DC compatible with other's (the screen's for null), owned.
    BOOL CreateCompatibleDC(CDC* other);
    // Deletes the DC held; FALSE when none is held.
    BOOL DeleteDC();

    // Select the object into the DC (into m_hAttribDC too when that is
    // another DC) and give the object selected before, as a wrapper (see
    // Temporary wrappers above); null when the selection fails, and then
    // nothing is selected.  A null object selects nothing and gives null.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);

    BOOL RoundRect(int left, int top, int right, int bottom, int ellipse_width, int ellipse_height);
    BOOL RoundRect(const RECT* rect, POINT ellipse);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    void FillRect(const RECT* rect, CBrush* brush);
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const;
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT point, COLORREF color);

    // The wrapper for dc (see Temporary wrappers above); null for null.  A
    // temporary CDC never deletes its DC.
    static CDC* FromHandle(HDC dc);
    // Frees the calling thread's temporary CDC wrappers.
    static void DeleteTempMap() noexcept;

private:
    HGDIOBJ Select(HGDIOBJ object, HGDIOBJ* attrib_previous);
    void Unselect(HGDIOBJ previous, HGDIOBJ attrib_previous) noexcept;
};

#endif
