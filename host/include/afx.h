// The host class library: the narrow string, the string array and the
// extension-module registration that Toolbelt exchanges with its host.
//
// It carries the names and signatures of the shared class library that
// Windows desktop hosts are written against, for exactly what Toolbelt uses
// and what a host needs to use Toolbelt's results, so that Toolbelt's sources
// would build unchanged against the real thing.  Every member that allocates
// is defined inside this library: host and Toolbelt never free each other's
// blocks.
//
// Allocation failures are reported by throwing std::bad_alloc.
#ifndef TOOLBELT_HOST_AFX_H
#define TOOLBELT_HOST_AFX_H

#include <cstdarg>
#include <cstddef>
#include <new>

#include "afxhost.h"

// ---------------------------------------------------------------------------
// CStringT: a narrow, NUL-terminated string with an explicit length.
//
// Copies share one block until one of them is changed (copy on write); the
// block's reference count is atomic, so copies of one string may be made and
// dropped on several threads at once.  Changing one string object from two
// threads at once is, as for any value type, the caller's business.
//
// Indexes are 0-based byte positions; a search that finds nothing gives -1.
// ---------------------------------------------------------------------------
class AFX_HOST_API CStringT {
public:
    CStringT() noexcept;
    CStringT(const char* text);              // null gives the empty string
    CStringT(const char* text, int length);  // exactly length bytes, NULs included
    CStringT(const CStringT& other) noexcept;
    CStringT(CStringT&& other) noexcept;
    ~CStringT();

    CStringT& operator=(const char* text);
    CStringT& operator=(const CStringT& other) noexcept;
    CStringT& operator=(CStringT&& other) noexcept;

    // The text becomes exactly length bytes from text (NULs included; null
    // or length <= 0 gives the empty text).  text may lie inside this
    // string.  Writes into the string's own block when no other string
    // shares it and it has room, so that refilling a string costs no
    // allocation.
    void SetString(const char* text, int length);

    // The text, NUL-terminated, valid until this string changes.
    operator const char*() const noexcept { return m_pszData; }
    const char* GetString() const noexcept { return m_pszData; }

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty();

    // Character at i, for 0 <= i <= GetLength() (the NUL at GetLength()).
    char GetAt(int i) const;
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char ch);

    // n <= 0 gives the empty text, n at or beyond the length the whole text.
    CStringT Left(int n) const;
    CStringT Right(int n) const;
    // count characters from start, both clamped to the text.
    CStringT Mid(int start, int count) const;
    CStringT Mid(int start) const;

    int Find(char ch, int start = 0) const noexcept;
    int Find(const char* sub, int start = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;

    // Byte by byte, as unsigned bytes, case-sensitive: <0, 0 or >0.
    int Compare(const char* text) const noexcept;

    // Every occurrence of old, scanning left to right without overlap, is
    // replaced by new_text.  Gives the number of replacements; an empty or
    // null old replaces nothing.
    int Replace(const char* old_text, const char* new_text);
    int Replace(char old_ch, char new_ch);

    // The C runtime's formatting rules (C99's, on both platforms); the
    // compiler checks Format's arguments against a literal format.  A
    // result longer than the longest text throws std::bad_alloc, a format
    // the runtime rejects std::invalid_argument.
    void Format(const char* format, ...) AFX_HOST_PRINTF(2, 3);
    void FormatV(const char* format, va_list args) AFX_HOST_PRINTF(2, 0);

    CStringT& operator+=(const char* text);
    CStringT& operator+=(const CStringT& text);
    CStringT& operator+=(char ch);

    // Writable room for at least min_length characters and a NUL; the
    // text so far is kept.  ReleaseBuffer(-1) then takes the length up to the
    // first NUL, ReleaseBuffer(n) makes it n.
    char* GetBuffer(int min_length);
    char* GetBuffer();
    void ReleaseBuffer(int new_length = -1);
    char* GetBufferSetLength(int length);

    friend AFX_HOST_API CStringT operator+(const CStringT& a, const CStringT& b);
    friend AFX_HOST_API CStringT operator+(const CStringT& a, const char* b);
    friend AFX_HOST_API CStringT operator+(const char* a, const CStringT& b);

private:
    void Append(const char* text, int length);
    void MakeUnique(int capacity);

    // Points at the text inside a block owned by this library; the block's
    // header (reference count, length, capacity) stands in front of it, so a
    // string is one pointer wide.
    char* m_pszData;
};

using CStringA = CStringT;
using CString = CStringT;

inline bool operator==(const CStringT& a, const char* b) noexcept { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CStringT& b) noexcept { return b.Compare(a) == 0; }
inline bool operator==(const CStringT& a, const CStringT& b) noexcept { return a.Compare(b) == 0; }
inline bool operator!=(const CStringT& a, const char* b) noexcept { return a.Compare(b) != 0; }
inline bool operator!=(const char* a, const CStringT& b) noexcept { return b.Compare(a) != 0; }
inline bool operator!=(const CStringT& a, const CStringT& b) noexcept { return a.Compare(b) != 0; }
inline bool operator<(const CStringT& a, const CStringT& b) noexcept { return a.Compare(b) < 0; }

// ---------------------------------------------------------------------------
// CStringArray: an ordered, growable array of CStringT.
// ---------------------------------------------------------------------------
class AFX_HOST_API CStringArray {
public:
    CStringArray() noexcept;
    CStringArray(const CStringArray&) = delete;
    CStringArray& operator=(const CStringArray&) = delete;
    ~CStringArray();

    INT_PTR GetSize() const noexcept { return m_nSize; }
    INT_PTR GetCount() const noexcept { return m_nSize; }
    INT_PTR GetUpperBound() const noexcept { return m_nSize - 1; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }

    // new_size elements; new ones are empty.  grow_by is the step the
    // storage grows by (-1: the library's own choice).
    void SetSize(INT_PTR new_size, INT_PTR grow_by = -1);
    void RemoveAll();

    const CStringT& GetAt(INT_PTR i) const;
    CStringT& ElementAt(INT_PTR i);
    void SetAt(INT_PTR i, const char* text);
    void SetAt(INT_PTR i, const CStringT& text);
    // Grows the array to i + 1 elements when i is past its end.
    void SetAtGrow(INT_PTR i, const char* text);
    void SetAtGrow(INT_PTR i, const CStringT& text);
    // Appends text and gives its index.
    INT_PTR Add(const char* text);
    INT_PTR Add(const CStringT& text);

    const CStringT& operator[](INT_PTR i) const { return GetAt(i); }
    CStringT& operator[](INT_PTR i) { return ElementAt(i); }

    // The elements, contiguous in index order, valid until the array's size
    // changes; null for an empty array.
    const CStringT* GetData() const noexcept { return m_pData; }
    CStringT* GetData() noexcept { return m_pData; }

private:
    CStringT* m_pData;
    INT_PTR m_nSize;
    INT_PTR m_nMaxSize;
    INT_PTR m_nGrowBy;
};

// ---------------------------------------------------------------------------
// Extension-module registration.
//
// An extension library fills one AFX_EXTENSION_MODULE record when it is
// attached and makes one CDynLinkLibrary from it, which links itself into
// the host's chain of extension libraries and is owned by that chain from
// then on.
// ---------------------------------------------------------------------------
struct CDynLinkLibrary;

struct AFX_EXTENSION_MODULE {
    int bInitialized;
    HMODULE hModule;
    HMODULE hResource;
    void* pFirstSharedClass;
    void* pFirstSharedFactory;
};

struct AFX_MODULE_STATE {
    // Heads of the run-time class and class-factory lists, and the slots an
    // extension library's early attach hook saves them into.
    void* m_classList;
    void* m_factoryList;
    void* m_pClassInit;
    void* m_pFactoryInit;
    // The chain of registered extension libraries, newest first.
    CDynLinkLibrary* m_libraryList;
};

struct AFX_HOST_API CDynLinkLibrary {
    CDynLinkLibrary(AFX_EXTENSION_MODULE& state, int bSystem = 0);
    virtual ~CDynLinkLibrary();
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

    HMODULE m_hModule;
    HMODULE m_hResource;
    int m_bSystem;
    CDynLinkLibrary* m_pNextDLL;

    // new and delete run inside this library, which owns the object.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
};

AFX_HOST_API AFX_MODULE_STATE* AfxGetModuleState();

// Fills state for hModule.  Gives 0 when the host refuses the module, and the
// extension library's load then fails.
AFX_HOST_API int AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);

// Unlinks and frees the CDynLinkLibrary objects made for state's module (every
// registered one when bAll is nonzero), then empties state.  Does nothing for
// a record that was never initialised.
AFX_HOST_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, int bAll = 0);

// Stand-in only: makes AfxInitExtensionModule refuse every module from now
// on (nonzero) or accept them again (0), so that a host can exercise the
// path where an extension library fails to load.
AFX_HOST_API void AfxHostRefuseExtensionModules(int refuse);

#endif
