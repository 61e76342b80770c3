// The GDI subset that the host library's device-context classes draw with:
// memory device contexts, bitmaps (compatible bitmaps and 32-bit DIB
// sections), solid pens and brushes, stock objects, pixels, FillRect,
// Rectangle and RoundRect.
//
// On Windows these are the system's own, from <windows.h> (afxhost.h
// includes it).  Elsewhere the host library provides them under Win32's
// names, signatures, structure layouts and constant values, so that code
// written against GDI builds unchanged; drawing goes into 32-bit pixels held
// in memory or in a Cairo image surface the host gives (see the AfxHost
// calls at the end).
//
// What the linux side keeps from GDI, as Windows and Wine behave:
// - Handles are process-wide and checked: a null, deleted, foreign or
//   wrong-type handle gives the call's failure value (NULL, FALSE,
//   CLR_INVALID, HGDI_ERROR, as each call below says), never a crash.  A
//   deleted handle's value is not given out again for a long time, so a
//   stale handle is not confused with a new object.
// - DeleteObject on an object still selected into a DC answers TRUE and
//   frees it when it is deselected (or its DC deleted); stock objects are
//   never freed.
// - A bitmap is selected into one DC at a time.
// - Drawing is aliased; right and bottom edges are exclusive.
//
// What it leaves out: pen styles other than PS_SOLID and PS_NULL, hatched
// and pattern brushes, mapping modes, clipping regions, raster operations
// other than copying, fonts, palettes and bitmaps of other depths (the DCs'
// monochrome default bitmap aside, every bitmap here is 32-bit).  All calls
// may be made from any thread; one DC is drawn on by one thread at a time,
// as on Windows.
#ifndef TOOLBELT_HOST_AFXHOST_GDI_H
#define TOOLBELT_HOST_AFXHOST_GDI_H

#include "afxhost.h"

#if !defined(_WIN32)

// 0x00BBGGRR: red in the low byte.
typedef DWORD COLORREF;

#  define RGB(r, g, b) \
    ((COLORREF)(((DWORD)(BYTE)(r)) | (((DWORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#  define GetRValue(rgb) ((BYTE)((rgb)&0xFF))
#  define GetGValue(rgb) ((BYTE)(((rgb) >> 8) & 0xFF))
#  define GetBValue(rgb) ((BYTE)(((rgb) >> 16) & 0xFF))

typedef void* HGDIOBJ;
typedef struct HDC__* HDC;
typedef struct HPEN__* HPEN;
typedef struct HBRUSH__* HBRUSH;
typedef struct HBITMAP__* HBITMAP;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive: rows stored bottom-up; negative: top-down.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

static_assert(sizeof(BITMAPINFOHEADER) == 40, "Windows' BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4 && sizeof(BITMAPINFO) == 44, "Windows' layout");
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8, "Windows' layout");

#  define BI_RGB 0
#  define DIB_RGB_COLORS 0
#  define DIB_PAL_COLORS 1

#  define PS_SOLID 0
#  define PS_DASH 1
#  define PS_DOT 2
#  define PS_DASHDOT 3
#  define PS_DASHDOTDOT 4
#  define PS_NULL 5
#  define PS_INSIDEFRAME 6

// Stock objects.  The fonts and the palette (10 to 17) are not provided:
// GetStockObject answers NULL for them.
#  define WHITE_BRUSH 0
#  define LTGRAY_BRUSH 1
#  define GRAY_BRUSH 2
#  define DKGRAY_BRUSH 3
#  define BLACK_BRUSH 4
#  define NULL_BRUSH 5
#  define HOLLOW_BRUSH NULL_BRUSH
#  define WHITE_PEN 6
#  define BLACK_PEN 7
#  define NULL_PEN 8
#  define OEM_FIXED_FONT 10
#  define ANSI_FIXED_FONT 11
#  define ANSI_VAR_FONT 12
#  define SYSTEM_FONT 13
#  define DEVICE_DEFAULT_FONT 14
#  define DEFAULT_PALETTE 15
#  define SYSTEM_FIXED_FONT 16
#  define DEFAULT_GUI_FONT 17

#  define OBJ_PEN 1
#  define OBJ_BRUSH 2
#  define OBJ_DC 3
#  define OBJ_METADC 4
#  define OBJ_PAL 5
#  define OBJ_FONT 6
#  define OBJ_BITMAP 7
#  define OBJ_REGION 8
#  define OBJ_METAFILE 9
#  define OBJ_MEMDC 10
#  define OBJ_EXTPEN 11
#  define OBJ_ENHMETADC 12
#  define OBJ_ENHMETAFILE 13
#  define OBJ_COLORSPACE 14

#  define CLR_INVALID 0xFFFFFFFF
#  define HGDI_ERROR ((HGDIOBJ)(INT_PTR)-1)

// A memory DC holding the default bitmap, the stock BLACK_PEN and
// WHITE_BRUSH.  The default bitmap is Windows' stock one: 1 x 1,
// monochrome (a colour drawn becomes the nearer of black and white), black
// at first, and one bitmap shared by every DC that holds it.  hdc is NULL or
// any DC (only checked: every DC here is alike); a bad hdc gives NULL.
AFX_HOST_API HDC CreateCompatibleDC(HDC hdc);
// Frees the DC; the objects selected into it stay, and those deleted while
// selected are freed now.  FALSE for a bad handle.
AFX_HOST_API BOOL DeleteDC(HDC hdc);
// A 32-bit bitmap of cx x |cy| pixels, all black, as Windows makes one for
// a DC holding a 32-bit bitmap (on Windows a DC holding the default bitmap
// gives a monochrome one; here every bitmap is 32-bit).  cx or cy 0 gives the
// default bitmap.  NULL for a bad DC, a negative cx, a side above 0x7FFFFFF
// or pixels past 2 GiB.
AFX_HOST_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// A bitmap whose pixels the caller reads and writes through *ppvBits:
// 32-bit BI_RGB only (else NULL), biWidth x |biHeight| pixels, each a DWORD
// 0x00RRGGBB (bytes blue, green, red, 0), rows of 4 x biWidth bytes stored
// bottom-up when biHeight is positive and top-down when it is negative, as
// Windows lays them out; all zero at first.  Drawing writes 0 in the high
// byte, as Windows does, and reading a pixel ignores it.  hdc is not read
// (DIB_RGB_COLORS needs no palette, and 32-bit pixels have none);
// hSection must be NULL (no file mappings here).  ppvBits may be NULL.  On
// failure NULL, and *ppvBits is set to NULL.
AFX_HOST_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                      HANDLE hSection, DWORD offset);
// PS_SOLID of any width (0 and 1 draw alike; a negative width counts by its
// magnitude).  PS_NULL gives the stock NULL_PEN, whatever the width and
// colour, as Windows does.  Other styles give NULL (Windows draws them).
AFX_HOST_API HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
AFX_HOST_API HBRUSH CreateSolidBrush(COLORREF color);
// The brushes and pens above (0 to 8); NULL for the rest.
AFX_HOST_API HGDIOBJ GetStockObject(int i);
// Selects a pen, brush or bitmap into the DC and gives the one it replaces
// (of the same type).  NULL for a bad DC or object, an object deleted while
// selected, a bitmap already selected into another DC (the default bitmap
// excepted), or any bitmap into a DC over a host's surface.
AFX_HOST_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// The DC's selected object of type OBJ_PEN, OBJ_BRUSH or OBJ_BITMAP (a DC
// over a host's surface answers the default bitmap); NULL for a bad DC or
// another type.
AFX_HOST_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Frees a pen, brush or bitmap: at once, or when the last DC it is selected
// into lets it go (until then it still draws and GetObjectType still knows
// it).  A DC is deleted as DeleteDC does.  TRUE for stock objects, which
// stay; FALSE for a bad handle.
AFX_HOST_API BOOL DeleteObject(HGDIOBJ ho);
// OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP, OBJ_MEMDC for a memory DC, OBJ_DC for one
// over a host's surface; 0 for a bad handle.
AFX_HOST_API DWORD GetObjectType(HGDIOBJ h);
// The pixel's colour; CLR_INVALID outside the DC's bitmap or for a bad DC.
AFX_HOST_API COLORREF GetPixel(HDC hdc, int x, int y);
// Sets the pixel and gives the colour it takes.  Outside the bitmap nothing
// is set and the answer is the same colour, as Windows gives it;
// CLR_INVALID for a bad DC.
//
// Colours, here and for pens and brushes: PALETTEINDEX(i) (bit 24 set)
// is entry i of Windows' default palette (black past its 20 entries), every
// other COLORREF its low 24 bits.
AFX_HOST_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// Fills the rectangle with the brush (not the DC's), without a pen: from
// left up to right, top up to bottom, each side's second coordinate
// excluded, so that an inverted side (left > right) fills right + 1 up to
// left + 1, as Windows does.  The hollow brush fills nothing.  Nonzero on
// success, 0 for a bad DC, brush or rectangle pointer.
AFX_HOST_API int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// The rectangle, in either order of its coordinates: its inside with the
// DC's brush, then its outline with the DC's pen, right and bottom edges
// excluded (a one-pixel pen paints columns left and right - 1, rows top and
// bottom - 1).  A pen of width w paints -w/2 .. (w-1)/2 (rounded down)
// across each side.  With the null pen the brush fills up to right - 1 and
// bottom - 1, as Windows does.  An empty rectangle (left == right or
// top == bottom) paints nothing.  TRUE on success, also when nothing is
// painted; FALSE for a bad DC.
AFX_HOST_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Rectangle with corners rounded by an ellipse of width x height, each
// counted by its magnitude and as large as the rectangle at most; corners
// narrower than three pixels are square.
AFX_HOST_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width,
                            int height);

// ---------------------------------------------------------------------------
// The linux host's own calls (no Windows counterpart).
// ---------------------------------------------------------------------------
typedef struct _cairo_surface cairo_surface_t;

// Writes the DC's selected bitmap as a PNG file (8-bit RGB, no alpha: GDI
// pixels carry none).  FALSE for a bad DC or a file that cannot be written.
AFX_HOST_API BOOL AfxHostWriteDCBitmapPng(HDC hdc, const char* path);

// A DC that draws into the host's own Cairo image surface (a GTK drawing
// area's, say) in CAIRO_FORMAT_RGB24 or CAIRO_FORMAT_ARGB32: the stock
// BLACK_PEN and WHITE_BRUSH selected, GetObjectType OBJ_DC, no bitmap can be
// selected into it.  It holds a reference to the surface until DeleteDC;
// each drawing call flushes the surface first and marks it dirty after, so
// the host may draw on it with Cairo between calls.  Drawing leaves the
// alpha byte alone.  NULL for a null or finished surface, another kind or
// another format.
AFX_HOST_API HDC AfxHostCreateDCForCairoSurface(cairo_surface_t* surface);

// The GDI objects alive in the process that are not stock objects: DCs,
// bitmaps, pens and brushes, counting those deleted while selected and not
// yet freed.  For tests that show that drawing leaves nothing behind.
AFX_HOST_API int AfxHostGdiLiveObjects();

#endif

#endif
