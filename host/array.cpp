// CStringArray: a block of CStringT objects owned by this library.
#include "afx.h"
#include "block_cache.h"
#include "string_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// The bytes of storage for capacity elements.  The storage, like the
// strings' blocks, comes from the host's per-thread cache of small blocks
// (host/block_cache.cpp): a short array made and dropped often costs no
// malloc.
std::size_t StorageBytes(INT_PTR capacity) noexcept {
    return static_cast<std::size_t>(capacity) * sizeof(CStringT);
}

}  // namespace

CStringArray::CStringArray() noexcept
    : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(-1) {}

CStringArray::~CStringArray() { RemoveAll(); }

void CStringArray::RemoveAll() {
    toolbelt_host::Destroy(m_pData, static_cast<std::size_t>(m_nSize));
    if (m_pData) toolbelt_host::GiveBlock(m_pData, StorageBytes(m_nMaxSize));
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
}

namespace {

// The most elements one block can hold: its size in bytes must be a size_t
// and its last index an INT_PTR (a 32-bit int on windows).
constexpr INT_PTR kMaxElements =
    static_cast<INT_PTR>(std::min<std::uintmax_t>(SIZE_MAX / sizeof(CStringT), INTPTR_MAX));

}  // namespace

void CStringArray::SetSize(INT_PTR new_size, INT_PTR grow_by) {
    if (new_size < 0) throw std::invalid_argument("CStringArray::SetSize: negative size");
    if (new_size > kMaxElements) throw std::bad_alloc();
    if (grow_by >= 0) m_nGrowBy = grow_by;
    if (new_size == 0) {
        RemoveAll();
        return;
    }
    if (new_size > m_nMaxSize) {
        // Grow by the caller's step, or by an eighth of the size (at least 4,
        // at most 1024) as the host class library does.
        INT_PTR step = m_nGrowBy;
        if (step <= 0) {
            step = m_nSize / 8;
            if (step < 4) step = 4;
            if (step > 1024) step = 1024;
        }
        // The step is room for later growth, not part of the request: one
        // that cannot be held is dropped, and so is one that cannot be
        // allocated, rather than failing a size that can.
        INT_PTR capacity = step <= kMaxElements - m_nMaxSize ? m_nMaxSize + step : new_size;
        if (capacity < new_size) capacity = new_size;
        void* raw = toolbelt_host::TakeBlock(StorageBytes(capacity));
        if (!raw && capacity > new_size) {
            capacity = new_size;
            raw = toolbelt_host::TakeBlock(StorageBytes(capacity));
        }
        if (!raw) throw std::bad_alloc();
        // A string is a pointer to its block, and nothing points back at the
        // string: the elements move as their bytes, with no constructor or
        // destructor run.  (Not realloc: for small blocks glibc's realloc
        // passes its own per-thread cache by.)
        if (m_nSize > 0)
            std::memcpy(raw, static_cast<const void*>(m_pData),
                        static_cast<std::size_t>(m_nSize) * sizeof(CStringT));
        if (m_pData) toolbelt_host::GiveBlock(m_pData, StorageBytes(m_nMaxSize));
        m_pData = static_cast<CStringT*>(raw);
        m_nMaxSize = capacity;
    }
    if (new_size > m_nSize)
        toolbelt_host::ConstructEmpty(m_pData + m_nSize,
                                      static_cast<std::size_t>(new_size - m_nSize));
    else
        toolbelt_host::Destroy(m_pData + new_size, static_cast<std::size_t>(m_nSize - new_size));
    m_nSize = new_size;
}

const CStringT& CStringArray::GetAt(INT_PTR i) const {
    if (i < 0 || i >= m_nSize) throw std::out_of_range("CStringArray index out of range");
    return m_pData[i];
}

CStringT& CStringArray::ElementAt(INT_PTR i) {
    if (i < 0 || i >= m_nSize) throw std::out_of_range("CStringArray index out of range");
    return m_pData[i];
}

void CStringArray::SetAt(INT_PTR i, const char* text) { ElementAt(i) = text; }

void CStringArray::SetAt(INT_PTR i, const CStringT& text) { ElementAt(i) = text; }

void CStringArray::SetAtGrow(INT_PTR i, const char* text) { SetAtGrow(i, CStringT(text)); }

void CStringArray::SetAtGrow(INT_PTR i, const CStringT& text) {
    if (i < 0) throw std::out_of_range("CStringArray index out of range");
    // i + 1 elements, which may be more than a block can hold.
    if (i >= kMaxElements) throw std::bad_alloc();
    CStringT value(text);  // text may be an element that growing moves
    if (i >= m_nSize) SetSize(i + 1);
    m_pData[i] = std::move(value);
}

INT_PTR CStringArray::Add(const char* text) {
    INT_PTR index = m_nSize;
    SetAtGrow(index, text);
    return index;
}

INT_PTR CStringArray::Add(const CStringT& text) {
    INT_PTR index = m_nSize;
    SetAtGrow(index, text);
    return index;
}
