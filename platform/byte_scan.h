// The byte scans the library's text functions call: a text's length to its
// NUL, the first of one byte, both at once, and whether bytes are all ASCII.
// Where the C library's own are fast (glibc picks a vector kernel for the
// CPU at load time) they are kept; msvcrt's scan about thirty times slower
// than a vector loop, so on windows the library's own kernels
// (text/byte_scan.h) take their place: the length scans 32 bytes a step
// where the CPU runs AVX2, as glibc's do, else 16 with SSE2.
#ifndef TOOLBELT_PLATFORM_BYTE_SCAN_H
#define TOOLBELT_PLATFORM_BYTE_SCAN_H

#include <cstddef>
#include <cstring>

#include "platform/cpu_features.h"
#include "text/byte_scan.h"

namespace toolbelt {
namespace platform {

#if defined(_WIN32)

#  if defined(TOOLBELT_AVX2_KERNELS)

inline std::size_t TextLength(const char* s) noexcept {
    return HasAvx2() ? scan::Avx2TextLength(s) : scan::TextLength(s);
}

// One pass instead of the two below: msvcrt gives no scan that beats it.
inline std::size_t LengthAndFirst(const char* s, unsigned char c, const char*& first) noexcept {
    return HasAvx2() ? scan::Avx2LengthAndFirst(s, c, first) : scan::LengthAndFirst(s, c, first);
}

#  else

inline std::size_t TextLength(const char* s) noexcept { return scan::TextLength(s); }

inline std::size_t LengthAndFirst(const char* s, unsigned char c, const char*& first) noexcept {
    return scan::LengthAndFirst(s, c, first);
}

#  endif

// The build's kernel alone, on every CPU: the decoders call this inside
// their loops, where a call to an AVX2 kernel, even one not taken, costs
// their registers more than its wider steps win on the runs they scan.
inline const char* FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    return scan::FindByte(p, c, n);
}

#else

inline std::size_t TextLength(const char* s) noexcept { return std::strlen(s); }

inline const char* FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    return static_cast<const char*>(std::memchr(p, c, n));
}

// glibc's vector scans beat the library's one pass with SSE2 alone: its
// scan to the first c or NUL, and its length scan for the rest after a c.
// A text without c is read once, which a text of megabytes, read from
// memory, needs: a length scan and then a search would read it twice.
inline std::size_t LengthAndFirst(const char* s, unsigned char c, const char*& first) noexcept {
    const char* const hit = strchrnul(s, c);
    if (*hit == '\0') {
        first = nullptr;
        return static_cast<std::size_t>(hit - s);
    }
    first = hit;
    return static_cast<std::size_t>(hit - s) + std::strlen(hit);
}

#endif

// Whether n bytes are all ASCII: no C library has this scan, so the library's
// own serves on every platform.
inline bool AllAscii(const char* p, std::size_t n) noexcept {
#if defined(TOOLBELT_AVX2_KERNELS)
    if (n >= kAvx2From && HasAvx2()) return scan::Avx2AllAscii(p, n);
#endif
    return scan::AllAscii(p, n);
}

// For the decoders, which read their text as unsigned bytes.
inline const unsigned char* FindByte(const unsigned char* p, unsigned char c,
                                     std::size_t n) noexcept {
    return reinterpret_cast<const unsigned char*>(FindByte(reinterpret_cast<const char*>(p), c, n));
}

// The length of the text in the n bytes at p: up to its first NUL, else n.
inline std::size_t TextLengthWithin(const char* p, std::size_t n) noexcept {
    const char* zero = FindByte(p, 0, n);
    return zero ? static_cast<std::size_t>(zero - p) : n;
}

}  // namespace platform
}  // namespace toolbelt

#endif
