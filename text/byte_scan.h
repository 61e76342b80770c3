// The library's own byte scans: a text's length to its NUL, the first of
// one byte among n, both in one pass, whether n bytes are all ASCII, and
// that with their copy made on the way.  Sixteen bytes a step with SSE2, a word a step on every
// other CPU, and 32 with AVX2 for the CPUs that have it.  Which of these or the C library's own
// the library calls is the platform's choice (platform/byte_scan.h): some C libraries scan a byte
// at a time, others are faster than anything here.
#ifndef TOOLBELT_TEXT_BYTE_SCAN_H
#define TOOLBELT_TEXT_BYTE_SCAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/avx2.h"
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

// The length of the text at s and, in first, its first byte c before the
// NUL (nullptr if none): the decoders' length and '%' in one pass over a
// text without escapes, where two scans would read it twice.
TOOLBELT_WHOLE_BLOCK_READS inline std::size_t WordLengthAndFirst(const char* s, unsigned char c,
                                                                 const char*& first) noexcept {
    using word::Word;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(s) % word::kBytes;
    const char* p = s - offset;
    using AliasedWord __attribute__((may_alias)) = Word;
    const Word pattern = word::kOnes * c;
    Word w = *reinterpret_cast<const AliasedWord*>(p);
    Word marks = word::ZeroBytes(w) | word::ZeroBytes(w ^ pattern);
    // The marks of the aligned word's bytes ahead of s are dropped (the
    // bytes themselves may be anything, c among them).
    if (offset != 0) {
        const unsigned ahead = 8 * static_cast<unsigned>(offset);
        marks &= word::LittleEndian() ? ~((Word(1) << ahead) - 1) : ~Word(0) >> ahead;
    }
    while (!marks) {
        p += word::kBytes;
        w = *reinterpret_cast<const AliasedWord*>(p);
        marks = word::ZeroBytes(w) | word::ZeroBytes(w ^ pattern);
    }
    const char* hit = p + word::FirstMarked(marks);
    if (*hit == '\0') {
        first = nullptr;
        return static_cast<std::size_t>(hit - s);
    }
    // The rest is a length alone.
    first = hit;
    return static_cast<std::size_t>(hit + 1 - s) + WordTextLength(hit + 1);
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

// The n bytes at src copied to dst while they are checked: true when all
// are ASCII.  False as soon as a byte is not, with what dst holds then
// unspecified.  For a text too long for any cache, whose check and copy
// would each read it from memory.  With kPlusAsBlank every '+' is copied
// as a blank, as URL_Decode gives it.
template <bool kPlusAsBlank = false>
inline bool WordCopyIfAscii(const char* src, std::size_t n, char* dst) noexcept {
    // A piece at a time: checked, then copied while it is still in the
    // cache, so that the text is read from memory once.
    constexpr std::size_t kPiece = std::size_t(16) << 10;
    for (std::size_t i = 0; i < n; i += kPiece) {
        const std::size_t p = n - i < kPiece ? n - i : kPiece;
        if (!WordAllAscii(src + i, p)) return false;
        std::memcpy(dst + i, src + i, p);
        if (kPlusAsBlank)
            for (std::size_t k = i; k < i + p; ++k)
                if (dst[k] == '+') dst[k] = ' ';
    }
    return true;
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

TOOLBELT_WHOLE_BLOCK_READS inline std::size_t Sse2LengthAndFirst(const char* s, unsigned char c,
                                                                 const char*& first) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(c));
    // The unsigned minimum of a byte and its xor with c is 0 exactly where
    // the byte is 0 or c: one compare finds either.
    const auto either = [&](__m128i block) {
        return _mm_min_epu8(block, _mm_xor_si128(block, pattern));
    };
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(s) % 16;
    const char* p = s - offset;
    unsigned marks =
        Sse2Marks(either(_mm_load_si128(reinterpret_cast<const __m128i*>(p))), zero) >> offset;
    const char* hit = nullptr;
    if (marks) {
        hit = s + __builtin_ctz(marks);
    } else {
        p += 16;
        // As in Sse2TextLength: single blocks to a 64-byte boundary, then
        // four at once, none of them reaching into the next page.
        while (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) {
            marks = Sse2Marks(either(_mm_load_si128(reinterpret_cast<const __m128i*>(p))), zero);
            if (marks) break;
            p += 16;
        }
        if (marks) {
            hit = p + __builtin_ctz(marks);
        } else {
            for (;; p += 64) {
                const __m128i a = either(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
                const __m128i b = either(_mm_load_si128(reinterpret_cast<const __m128i*>(p + 16)));
                const __m128i x = either(_mm_load_si128(reinterpret_cast<const __m128i*>(p + 32)));
                const __m128i y = either(_mm_load_si128(reinterpret_cast<const __m128i*>(p + 48)));
                const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(x, y));
                if (!Sse2Marks(least, zero)) continue;
                const std::uint64_t all = Sse2Marks(a, zero) |
                                          (std::uint64_t(Sse2Marks(b, zero)) << 16) |
                                          (std::uint64_t(Sse2Marks(x, zero)) << 32) |
                                          (std::uint64_t(Sse2Marks(y, zero)) << 48);
                hit = p + __builtin_ctzll(all);
                break;
            }
        }
    }
    if (*hit == '\0') {
        first = nullptr;
        return static_cast<std::size_t>(hit - s);
    }
    // The rest is a length alone.
    first = hit;
    return static_cast<std::size_t>(hit + 1 - s) + Sse2TextLength(hit + 1);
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

// The same with SSE2, for a text of megabytes: its copy is stored past the
// caches (streaming stores), so that the destination's lines are not read
// from memory first only to be overwritten, and the copy does not push out
// what the caller keeps in the cache.
template <bool kPlusAsBlank = false>
inline bool Sse2CopyIfAscii(const char* src, std::size_t n, char* dst) noexcept {
    // The bytes up to dst's 16-byte boundary as the portable copy makes
    // them: streaming stores take aligned places only.
    std::size_t i = (16 - reinterpret_cast<std::uintptr_t>(dst) % 16) % 16;
    if (i > n) i = n;
    if (!WordCopyIfAscii<kPlusAsBlank>(src, i, dst)) return false;
    const __m128i plus = _mm_set1_epi8('+');
    const __m128i blank = _mm_set1_epi8(' ');
    // A '+' is made a blank by flipping the bits the two differ in.
    auto copied = [&](__m128i x) {
        return kPlusAsBlank ? _mm_xor_si128(x, _mm_and_si128(_mm_cmpeq_epi8(x, plus),
                                                             _mm_xor_si128(plus, blank)))
                            : x;
    };
    bool ascii = true;
    for (; n - i >= 64; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            ascii = false;
            break;
        }
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), copied(a));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), copied(b));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), copied(c));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), copied(d));
    }
    // The streamed lines are ordered before any store that follows, the
    // caller's own among them.
    _mm_sfence();
    return ascii && WordCopyIfAscii<kPlusAsBlank>(src + i, n - i, dst + i);
}

#  if defined(TOOLBELT_AVX2_KERNELS)

// AVX2, 32 bytes a step, four steps at a time on long texts.  Not chosen
// here: only the platform knows whether the CPU runs them
// (platform/byte_scan.h), so they are compiled for their own target and
// called by name.

TOOLBELT_TARGET_AVX2 inline unsigned Avx2Marks(__m256i block, __m256i pattern) noexcept {
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, pattern)));
}

TOOLBELT_TARGET_AVX2 inline __m256i Avx2LoadAligned(const char* p) noexcept {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// The first marked byte of four blocks of 32 at p, ordered, given that one
// of them has a mark.
TOOLBELT_TARGET_AVX2 inline const char* Avx2FirstOfFour(const char* p, __m256i a, __m256i b,
                                                        __m256i c, __m256i d,
                                                        __m256i pattern) noexcept {
    const std::uint64_t low = Avx2Marks(a, pattern) | (std::uint64_t(Avx2Marks(b, pattern)) << 32);
    if (low) return p + __builtin_ctzll(low);
    const std::uint64_t high = Avx2Marks(c, pattern) | (std::uint64_t(Avx2Marks(d, pattern)) << 32);
    return p + 64 + __builtin_ctzll(high);
}

TOOLBELT_TARGET_AVX2 TOOLBELT_WHOLE_BLOCK_READS inline std::size_t Avx2TextLength(
    const char* s) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(s) % 32;
    const char* p = s - offset;
    unsigned marks = Avx2Marks(Avx2LoadAligned(p), zero) >> offset;
    if (marks) return static_cast<std::size_t>(__builtin_ctz(marks));
    p += 32;
    // As in Sse2TextLength: single blocks up to a 128-byte boundary, then
    // four blocks at once, which never reach into the next page either.
    while (reinterpret_cast<std::uintptr_t>(p) % 128 != 0) {
        marks = Avx2Marks(Avx2LoadAligned(p), zero);
        if (marks) return static_cast<std::size_t>(p - s) + __builtin_ctz(marks);
        p += 32;
    }
    for (;; p += 128) {
        const __m256i a = Avx2LoadAligned(p), b = Avx2LoadAligned(p + 32);
        const __m256i c = Avx2LoadAligned(p + 64), d = Avx2LoadAligned(p + 96);
        const __m256i least = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
        if (Avx2Marks(least, zero))
            return static_cast<std::size_t>(Avx2FirstOfFour(p, a, b, c, d, zero) - s);
    }
}

TOOLBELT_TARGET_AVX2 TOOLBELT_WHOLE_BLOCK_READS inline std::size_t Avx2LengthAndFirst(
    const char* s, unsigned char c, const char*& first) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pattern = _mm256_set1_epi8(static_cast<char>(c));
    // As in Sse2LengthAndFirst: min(byte, byte ^ c) is 0 exactly where the
    // byte is 0 or c.
#    define TOOLBELT_EITHER(block) _mm256_min_epu8((block), _mm256_xor_si256((block), pattern))
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(s) % 32;
    const char* p = s - offset;
    unsigned marks = Avx2Marks(TOOLBELT_EITHER(Avx2LoadAligned(p)), zero) >> offset;
    const char* hit = nullptr;
    if (marks) {
        hit = s + __builtin_ctz(marks);
    } else {
        p += 32;
        while (reinterpret_cast<std::uintptr_t>(p) % 128 != 0) {
            marks = Avx2Marks(TOOLBELT_EITHER(Avx2LoadAligned(p)), zero);
            if (marks) break;
            p += 32;
        }
        if (marks) {
            hit = p + __builtin_ctz(marks);
        } else {
            for (;; p += 128) {
                const __m256i a = TOOLBELT_EITHER(Avx2LoadAligned(p));
                const __m256i b = TOOLBELT_EITHER(Avx2LoadAligned(p + 32));
                const __m256i x = TOOLBELT_EITHER(Avx2LoadAligned(p + 64));
                const __m256i y = TOOLBELT_EITHER(Avx2LoadAligned(p + 96));
                const __m256i least = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(x, y));
                if (!Avx2Marks(least, zero)) continue;
                hit = Avx2FirstOfFour(p, a, b, x, y, zero);
                break;
            }
        }
    }
#    undef TOOLBELT_EITHER
    if (*hit == '\0') {
        first = nullptr;
        return static_cast<std::size_t>(hit - s);
    }
    first = hit;
    return static_cast<std::size_t>(hit + 1 - s) + Avx2TextLength(hit + 1);
}

TOOLBELT_TARGET_AVX2 inline bool Avx2AllAscii(const char* p, std::size_t n) noexcept {
    if (n < 32) return Sse2AllAscii(p, n);
    const char* const end = p + n;
    for (; end - p >= 128; p += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 96));
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))))
            return false;
    }
    for (; end - p >= 32; p += 32)
        if (_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))))
            return false;
    // As in Sse2AllAscii: the last block ends at the end, over bytes read.
    return p == end ||
           !_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(end - 32)));
}

#  endif

inline std::size_t TextLength(const char* s) noexcept { return Sse2TextLength(s); }
inline const char* FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    return Sse2FindByte(p, c, n);
}
inline bool AllAscii(const char* p, std::size_t n) noexcept { return Sse2AllAscii(p, n); }
template <bool kPlusAsBlank = false>
inline bool CopyIfAscii(const char* src, std::size_t n, char* dst) noexcept {
    return Sse2CopyIfAscii<kPlusAsBlank>(src, n, dst);
}
inline std::size_t LengthAndFirst(const char* s, unsigned char c, const char*& first) noexcept {
    return Sse2LengthAndFirst(s, c, first);
}

#else

inline std::size_t TextLength(const char* s) noexcept { return WordTextLength(s); }
inline const char* FindByte(const char* p, unsigned char c, std::size_t n) noexcept {
    return WordFindByte(p, c, n);
}
inline bool AllAscii(const char* p, std::size_t n) noexcept { return WordAllAscii(p, n); }
template <bool kPlusAsBlank = false>
inline bool CopyIfAscii(const char* src, std::size_t n, char* dst) noexcept {
    return WordCopyIfAscii<kPlusAsBlank>(src, n, dst);
}
inline std::size_t LengthAndFirst(const char* s, unsigned char c, const char*& first) noexcept {
    return WordLengthAndFirst(s, c, first);
}

#endif

}  // namespace scan
}  // namespace toolbelt

#endif
