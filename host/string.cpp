// CStringT: one pointer to the text of a shared, reference-counted block.
#include "afx.h"
#include "block_cache.h"
#include "large_blocks.h"
#include "string_run.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

struct Block {
    // kStatic marks the shared empty block, which is never freed.
    std::atomic<int> refs;
    int length;
    int capacity;  // characters, the NUL not counted

    char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
};

constexpr int kStatic = -1;

// The longest text a block holds.  Lengths are ints, and a whole block (its
// header, the text and the NUL) stays within INT_MAX bytes, so no size worked
// out from a length can overflow, in an int or in a 32-bit size_t.  Every
// request beyond it is refused with std::bad_alloc, as an allocation that
// cannot be made.
constexpr int kMaxLength = INT_MAX - static_cast<int>(sizeof(Block)) - 1;

struct EmptyBlock {
    Block header;
    char nul;
};
EmptyBlock g_empty = {{kStatic, 0, 0}, '\0'};

Block* BlockOf(const char* text) noexcept {
    return reinterpret_cast<Block*>(const_cast<char*>(text)) - 1;
}

char* EmptyText() noexcept { return g_empty.header.text(); }

// The bytes of a block for capacity characters: the header, the text, the NUL.
std::size_t BlockBytes(int capacity) noexcept {
    return sizeof(Block) + static_cast<std::size_t>(capacity) + 1;
}

// A block for capacity characters and the NUL, with one reference.
Block* Allocate(int capacity) {
    if (capacity < 0 || capacity > kMaxLength) throw std::bad_alloc();
    const std::size_t bytes = BlockBytes(capacity);
    void* raw = toolbelt_host::TakeBlock(bytes);
    if (!raw) throw std::bad_alloc();
    toolbelt_host::AdviseLargeBlock(raw, bytes);
    Block* b = static_cast<Block*>(raw);
    new (&b->refs) std::atomic<int>(1);
    b->length = 0;
    b->capacity = capacity;
    b->text()[0] = '\0';
    return b;
}

void AddRef(char* text) noexcept {
    Block* b = BlockOf(text);
    if (b->refs.load(std::memory_order_relaxed) != kStatic)
        b->refs.fetch_add(1, std::memory_order_relaxed);
}

// The block of text when this was its last reference, for the caller to
// give back; null when it lives on (or is the static empty block).
Block* Unref(const char* text) noexcept {
    // The one static block is told by its address, without a load: dropping
    // an array's unused empty elements then costs a comparison each.
    if (text == EmptyText()) return nullptr;
    Block* b = BlockOf(text);
    // The only reference is the caller's, so no other thread can take one
    // meanwhile: the block goes without the locked decrement, which
    // dropping an array of unshared strings would otherwise pay for each.
    if (b->refs.load(std::memory_order_acquire) == 1 ||
        b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        return b;
    return nullptr;
}

// The bytes of a block that is given back (its header is gone after this).
std::size_t Retire(Block* b) noexcept {
    const std::size_t bytes = BlockBytes(b->capacity);
    b->refs.~atomic();
    return bytes;
}

void Release(char* text) noexcept {
    if (Block* b = Unref(text)) toolbelt_host::GiveBlock(b, Retire(b));
}

// The length of a C string that is to become (part of) a text.
int TextLength(std::size_t length) {
    if (length > static_cast<std::size_t>(kMaxLength)) throw std::bad_alloc();
    return static_cast<int>(length);
}

// length bytes from from to to, which may overlap.  Texts of up to 16 bytes
// (most of what splitting makes) are moved inline: each in two loads and two
// stores that may overlap, all loads first, rather than by a call into the C
// library that costs more than the bytes.
void MoveBytes(char* to, const char* from, std::size_t length) noexcept {
    if (length >= 8 && length <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + length - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + length - 8, &tail, 8);
    } else if (length >= 4 && length < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + length - 4, &tail, 4);
    } else if (length > 0 && length < 4) {
        const char first = from[0], middle = from[length / 2], last = from[length - 1];
        to[0] = first;
        to[length / 2] = middle;
        to[length - 1] = last;
    } else if (length > 16) {
        std::memmove(to, from, length);
    }
}

char* NewText(const char* text, std::size_t length) {
    if (length == 0) return EmptyText();
    Block* b = Allocate(TextLength(length));
    MoveBytes(b->text(), text, length);
    b->text()[length] = '\0';
    b->length = static_cast<int>(length);
    return b->text();
}

// Growth for appends: half as much again, so that appending byte by byte
// stays linear, up to the longest text a block holds.
int GrownCapacity(int current, int needed) {
    int grown = current <= kMaxLength - current / 2 ? current + current / 2 : kMaxLength;
    return grown < needed ? needed : grown;
}

}  // namespace

CStringT::CStringT() noexcept : m_pszData(EmptyText()) {}

CStringT::CStringT(const char* text)
    : m_pszData(text ? NewText(text, std::strlen(text)) : EmptyText()) {}

CStringT::CStringT(const char* text, int length)
    : m_pszData(text && length > 0 ? NewText(text, static_cast<std::size_t>(length))
                                   : EmptyText()) {}

CStringT::CStringT(const CStringT& other) noexcept : m_pszData(other.m_pszData) {
    AddRef(m_pszData);
}

CStringT::CStringT(CStringT&& other) noexcept : m_pszData(other.m_pszData) {
    other.m_pszData = EmptyText();
}

CStringT::~CStringT() { Release(m_pszData); }

CStringT& CStringT::operator=(const char* text) {
    // text may point into this string's own block: copy before releasing.
    char* fresh = text ? NewText(text, std::strlen(text)) : EmptyText();
    Release(m_pszData);
    m_pszData = fresh;
    return *this;
}

CStringT& CStringT::operator=(const CStringT& other) noexcept {
    AddRef(other.m_pszData);
    Release(m_pszData);
    m_pszData = other.m_pszData;
    return *this;
}

CStringT& CStringT::operator=(CStringT&& other) noexcept {
    if (this != &other) {
        Release(m_pszData);
        m_pszData = other.m_pszData;
        other.m_pszData = EmptyText();
    }
    return *this;
}

void CStringT::SetString(const char* text, int length) {
    if (!text || length < 0) length = 0;
    Block* b = BlockOf(m_pszData);
    // The static empty block has no room and is never written.
    if (b->refs.load(std::memory_order_acquire) == 1 && b->capacity >= length) {
        // memmove: text may lie in this block.
        MoveBytes(m_pszData, text, static_cast<std::size_t>(length));
        b->length = length;
        m_pszData[length] = '\0';
        return;
    }
    // Copied before the old block goes: text may lie in it.
    char* fresh = NewText(text, static_cast<std::size_t>(length));
    Release(m_pszData);
    m_pszData = fresh;
}

int CStringT::GetLength() const noexcept { return BlockOf(m_pszData)->length; }

void CStringT::Empty() {
    Release(m_pszData);
    m_pszData = EmptyText();
}

char CStringT::GetAt(int i) const {
    if (i < 0 || i > GetLength()) throw std::out_of_range("CStringT index out of range");
    return m_pszData[i];
}

void CStringT::SetAt(int i, char ch) {
    if (i < 0 || i >= GetLength()) throw std::out_of_range("CStringT index out of range");
    MakeUnique(GetLength());
    m_pszData[i] = ch;
}

CStringT CStringT::Left(int n) const {
    int len = GetLength();
    if (n >= len) return *this;
    return CStringT(m_pszData, n < 0 ? 0 : n);
}

CStringT CStringT::Right(int n) const {
    int len = GetLength();
    if (n >= len) return *this;
    if (n <= 0) return CStringT();
    return CStringT(m_pszData + (len - n), n);
}

CStringT CStringT::Mid(int start, int count) const {
    int len = GetLength();
    if (start < 0) start = 0;
    if (start > len) start = len;
    if (count < 0) count = 0;
    if (count > len - start) count = len - start;
    if (start == 0 && count == len) return *this;
    return CStringT(m_pszData + start, count);
}

CStringT CStringT::Mid(int start) const { return Mid(start, INT_MAX); }

int CStringT::Find(char ch, int start) const noexcept {
    int len = GetLength();
    if (start < 0) start = 0;
    if (start >= len) return -1;
    const void* hit = std::memchr(m_pszData + start, static_cast<unsigned char>(ch),
                                  static_cast<std::size_t>(len - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_pszData) : -1;
}

int CStringT::Find(const char* sub, int start) const noexcept {
    int len = GetLength();
    if (!sub || start < 0 || start > len) return -1;
    const char* hit = std::strstr(m_pszData + start, sub);
    return hit ? static_cast<int>(hit - m_pszData) : -1;
}

int CStringT::ReverseFind(char ch) const noexcept {
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_pszData[i] == ch) return i;
    return -1;
}

int CStringT::Compare(const char* text) const noexcept {
    // strcmp compares as unsigned bytes, which is the order wanted.
    return std::strcmp(m_pszData, text ? text : "");
}

int CStringT::Replace(const char* old_text, const char* new_text) {
    if (!old_text || !*old_text) return 0;
    if (!new_text) new_text = "";
    const std::size_t old_len = std::strlen(old_text);
    const std::size_t new_len = std::strlen(new_text);
    const int len = GetLength();
    const char* const end = m_pszData + len;

    int count = 0;
    for (const char* p = m_pszData; (p = std::strstr(p, old_text)) != nullptr; p += old_len)
        ++count;
    if (count == 0) return 0;

    // The hits do not overlap, so count * old_len <= len; each one changes
    // the length by new_len - old_len.
    std::size_t result_len = static_cast<std::size_t>(len);
    if (new_len >= old_len) {
        const std::size_t growth = new_len - old_len;
        if (growth > static_cast<std::size_t>(kMaxLength - len) / static_cast<std::size_t>(count))
            throw std::bad_alloc();
        result_len += growth * static_cast<std::size_t>(count);
    } else {
        result_len -= (old_len - new_len) * static_cast<std::size_t>(count);
    }
    Block* b = Allocate(static_cast<int>(result_len));
    char* out = b->text();
    const char* p = m_pszData;
    for (const char* hit; (hit = std::strstr(p, old_text)) != nullptr; p = hit + old_len) {
        std::memcpy(out, p, static_cast<std::size_t>(hit - p));
        out += hit - p;
        std::memcpy(out, new_text, new_len);
        out += new_len;
    }
    // The rest, including any bytes after an embedded NUL.
    std::memcpy(out, p, static_cast<std::size_t>(end - p));
    out += end - p;
    *out = '\0';
    b->length = static_cast<int>(out - b->text());
    Release(m_pszData);
    m_pszData = b->text();
    return count;
}

int CStringT::Replace(char old_ch, char new_ch) {
    int len = GetLength();
    int first = Find(old_ch);
    if (first < 0 || old_ch == new_ch) return 0;
    MakeUnique(len);
    int count = 0;
    for (int i = first; i < len; ++i)
        if (m_pszData[i] == old_ch) {
            m_pszData[i] = new_ch;
            ++count;
        }
    return count;
}

void CStringT::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CStringT::FormatV(const char* format, va_list args) {
    if (!format) throw std::invalid_argument("CStringT::Format without a format");
    va_list measure;
    va_copy(measure, args);
    errno = 0;
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        // A result longer than INT_MAX is refused by the C runtime itself,
        // which counts in an int; it is still a text too long to hold.
        if (errno == EOVERFLOW) throw std::bad_alloc();
        throw std::invalid_argument("CStringT::Format: bad format");
    }
    // A fresh block: the arguments may point into this string.
    Block* b = Allocate(needed);
    std::vsnprintf(b->text(), static_cast<std::size_t>(needed) + 1, format, args);
    b->length = needed;
    Release(m_pszData);
    m_pszData = b->text();
}

void CStringT::Append(const char* text, int length) {
    if (length <= 0) return;
    int len = GetLength();
    if (length > kMaxLength - len) throw std::bad_alloc();
    Block* b = BlockOf(m_pszData);
    bool shared = b->refs.load(std::memory_order_acquire) != 1;
    if (shared || b->capacity < len + length) {
        // text may lie in this string's own block: keep it alive until copied.
        Block* fresh = Allocate(GrownCapacity(shared ? len : b->capacity, len + length));
        std::memcpy(fresh->text(), m_pszData, static_cast<std::size_t>(len));
        std::memcpy(fresh->text() + len, text, static_cast<std::size_t>(length));
        fresh->length = len + length;
        fresh->text()[fresh->length] = '\0';
        Release(m_pszData);
        m_pszData = fresh->text();
        return;
    }
    std::memmove(m_pszData + len, text, static_cast<std::size_t>(length));
    b->length = len + length;
    m_pszData[b->length] = '\0';
}

CStringT& CStringT::operator+=(const char* text) {
    if (text) Append(text, TextLength(std::strlen(text)));
    return *this;
}

CStringT& CStringT::operator+=(const CStringT& text) {
    if (GetLength() == 0) return *this = text;
    CStringT keep(text);  // text may be *this
    Append(keep.m_pszData, keep.GetLength());
    return *this;
}

CStringT& CStringT::operator+=(char ch) {
    Append(&ch, 1);
    return *this;
}

void CStringT::MakeUnique(int capacity) {
    Block* b = BlockOf(m_pszData);
    int len = b->length;
    if (capacity < len) capacity = len;
    if (b->refs.load(std::memory_order_acquire) == 1 && b->capacity >= capacity) return;
    Block* fresh = Allocate(capacity);
    std::memcpy(fresh->text(), m_pszData, static_cast<std::size_t>(len) + 1);
    fresh->length = len;
    Release(m_pszData);
    m_pszData = fresh->text();
}

char* CStringT::GetBuffer(int min_length) {
    if (min_length < 0) min_length = 0;
    // Even a request for no room gets a block of its own: the caller may
    // write the NUL.
    if (BlockOf(m_pszData)->refs.load(std::memory_order_relaxed) == kStatic) {
        Block* fresh = Allocate(min_length);
        m_pszData = fresh->text();
        return m_pszData;
    }
    MakeUnique(min_length);
    return m_pszData;
}

char* CStringT::GetBuffer() { return GetBuffer(GetLength()); }

void CStringT::ReleaseBuffer(int new_length) {
    Block* b = BlockOf(m_pszData);
    if (b->refs.load(std::memory_order_relaxed) == kStatic) return;
    if (new_length < 0) {
        const void* nul = std::memchr(m_pszData, 0, static_cast<std::size_t>(b->capacity) + 1);
        new_length =
            nul ? static_cast<int>(static_cast<const char*>(nul) - m_pszData) : b->capacity;
    }
    if (new_length > b->capacity) new_length = b->capacity;
    b->length = new_length;
    m_pszData[new_length] = '\0';
}

char* CStringT::GetBufferSetLength(int length) {
    char* p = GetBuffer(length);
    ReleaseBuffer(length);
    return p;
}

void toolbelt_host::ConstructEmpty(CStringT* first, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) new (&first[i]) CStringT();
}

void toolbelt_host::Destroy(CStringT* first, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        if (Block* b = Unref(first[i].GetString())) toolbelt_host::GiveBlock(b, Retire(b));
}

CStringT operator+(const CStringT& a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
}

CStringT operator+(const CStringT& a, const char* b) {
    CStringT r(a);
    r += b;
    return r;
}

CStringT operator+(const char* a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
}
