// The library's own byte scans: a text's length to its NUL, the first of
// one byte among n, and whether n bytes are all ASCII.  Sixteen bytes a step with SSE2, a word a
// step on every other CPU.  Which of these or the C library's own the library calls is the
// platform's choice (platform/byte_scan.h): some C libraries scan a byte at a time, others are
// faster than anything here.
#ifndef TOOLBELT_TEXT_BYTE_SCAN_H
#define TOOLBELT_TEXT_BYTE_SCAN_H

#include <cstddef>
#include <cstdint>

#include "text/word.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

// The length scans read whole aligned blocks, some bytes before the text and
// past its NUL among them: an aligned block never spans two pages, so no
// read can fault, but it may reach outside the C object that holds the text,
// which AddressSanitizer would report though nothing is wrong.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 8)
#  define TOOLBELT_WHOLE_BLOCK_READS __attribute__((no_sanitize("address")))
#else
#  define TOOLBELT_WHOLE_BLOCK_READS
#endif

namespace toolbelt {
namespace scan {

// Word-at-a-time, for every CPU.

TOOLBELT_WHOLE_BLOCK_READS inline std::size_t WordTextLength(const char* s) noexcept {
    using word::Word;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(s) % word::kBytes;
    const char* p = s - offset;
    // Read in place, not through word::Load: the sanitizer's exemption
    // covers this function's own loads only, not those of a callee.
    using AliasedWord __attribute__((may_alias)) = Word;
    // The aligned word's bytes ahead of s are made non-zero, so that only
    // the text's own can end it.
    Word w = *reinterpret_cast<const AliasedWord*>(p);
    if (offset != 0) {
        const unsigned ahead = 8 * static_cast<unsigned>(offset);
        w |= word::LittleEndian() ? (Word(1) << ahead) - 1 : ~(~Word(0) >> ahead);
    }
    for (;;) {
        const Word zeros = word::ZeroBytes(w);
        if (zeros) return static_cast<std::size_t>(p - s) + word::FirstMarked(zeros);
        p += word::kBytes;
        w = *reinterpret_cast<const AliasedWord*>(p);
    }
}

inline const char* WordFindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    const char* const end = p + n;
    for (; static_cast<std::size_t>(end - p) >= 2 * word::kBytes; p += 2 * word::kBytes) {
        const word::Word a = word::BytesEqual(word::Load(p), c);
        const word::Word b = word::BytesEqual(word::Load(p + word::kBytes), c);
        if (a | b) return a ? p + word::FirstMarked(a) : p + word::kBytes + word::FirstMarked(b);
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) == c) return p;
    return nullptr;
}

inline bool WordAllAscii(const char* p, std::size_t n) noexcept {
    using word::Word;
    constexpr Word kHigh = word::kOnes * 0x80;
    std::size_t i = 0;
    Word high = 0;
    // Four words between tests of the high bits: a text that is not ASCII
    // mostly shows it early, and a plain one pays one test per four loads.
    for (; i + 4 * word::kBytes <= n; i += 4 * word::kBytes) {
        high |= word::Load(p + i) | word::Load(p + i + word::kBytes) |
                word::Load(p + i + 2 * word::kBytes) | word::Load(p + i + 3 * word::kBytes);
        if (high & kHigh) return false;
    }
    for (; i + word::kBytes <= n; i += word::kBytes) high |= word::Load(p + i);
    for (; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
    return (high & kHigh) == 0;
}

#if defined(__SSE2__)

// SSE2, sixteen bytes a step, four steps at a time on long texts.

inline unsigned Sse2Marks(__m128i block, __m128i pattern) noexcept {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
}

TOOLBELT_WHOLE_BLOCK_READS inline std::size_t Sse2TextLength(const char* s) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(s) % 16;
    const char* p = s - offset;
    unsigned marks = Sse2Marks(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero) >> offset;
    if (marks) return static_cast<std::size_t>(__builtin_ctz(marks));
    p += 16;
    // Single blocks up to a 64-byte boundary: from there four blocks are
    // read at once, which then never reach into the next page either.
    while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) {
        marks = Sse2Marks(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero);
        if (marks) return static_cast<std::size_t>(p - s) + __builtin_ctz(marks);
        p += 16;
    }
    for (;; p += 64) {
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 48));
        // The unsigned minimum is 0 where any of the four blocks has a 0.
        const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
        if (!Sse2Marks(least, zero)) continue;
        const unsigned ma = Sse2Marks(a, zero), mb = Sse2Marks(b, zero);
        const unsigned mc = Sse2Marks(c, zero), md = Sse2Marks(d, zero);
        // Ordered in one 64-bit mask, the first zero byte is its lowest bit.
        const std::uint64_t all =
            ma | (std::uint64_t(mb) << 16) | (std::uint64_t(mc) << 32) | (std::uint64_t(md) << 48);
        return static_cast<std::size_t>(p - s) + static_cast<std::size_t>(__builtin_ctzll(all));
    }
}

inline const char* Sse2FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    const char* const end = p + n;
    if (n < 16) {
        for (; p != end; ++p)
            if (static_cast<unsigned char>(*p) == c) return p;
        return nullptr;
    }
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(c));
    for (; end - p >= 64; p += 64) {
        const __m128i a =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pattern);
        const __m128i b =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), pattern);
        const __m128i x =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), pattern);
        const __m128i y =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), pattern);
        if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(x, y)))) continue;
        const std::uint64_t all =
            static_cast<unsigned>(_mm_movemask_epi8(a)) |
            (std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16) |
            (std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(x))) << 32) |
            (std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(y))) << 48);
        return p + __builtin_ctzll(all);
    }
    for (; end - p >= 16; p += 16) {
        const unsigned marks =
            Sse2Marks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pattern);
        if (marks) return p + __builtin_ctz(marks);
    }
    if (p == end) return nullptr;
    // The last block ends at the end, overlapping bytes already read: the
    // first hit in it lies in the unread part, since the read part had none.
    const char* last = end - 16;
    const unsigned marks =
        Sse2Marks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last)), pattern);
    return marks ? last + __builtin_ctz(marks) : nullptr;
}

inline bool Sse2AllAscii(const char* p, std::size_t n) noexcept {
    if (n < 16) return WordAllAscii(p, n);
    const char* const end = p + n;
    for (; end - p >= 64; p += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        // movemask takes each byte's high bit: any set is a byte past ASCII.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) return false;
    }
    for (; end - p >= 16; p += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))) return false;
    // The last block ends at the end, overlapping bytes already read.
    return p == end ||
           !_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)));
}

inline std::size_t TextLength(const char* s) noexcept { return Sse2TextLength(s); }
inline const char* FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    return Sse2FindByte(p, c, n);
}
inline bool AllAscii(const char* p, std::size_t n) noexcept { return Sse2AllAscii(p, n); }

#else

inline std::size_t TextLength(const char* s) noexcept { return WordTextLength(s); }
inline const char* FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    return WordFindByte(p, c, n);
}
inline bool AllAscii(const char* p, std::size_t n) noexcept { return WordAllAscii(p, n); }

#endif

}  // namespace scan
}  // namespace toolbelt

#endif
