// The shape URL_IS_UTF8 answers true for: well-formed UTF-8 (the Unicode
// standard's table of well-formed byte sequences) whose characters are
// ASCII or three bytes long, at least one of them three bytes long.
//
// That is what its count test comes to.  With a, b2, b3 and b4 characters of
// one to four bytes, the bytes number a + 2 b2 + 3 b3 + 4 b4, the high bytes
// h = 2 b2 + 3 b3 + 4 b4 and the UTF-16 units a + b2 + b3 + 2 b4; the test
// "units == bytes - 2h/3" then holds exactly when b2 = b4 = 0.  So the text
// is judged from its bytes alone, in one pass that stops at the first byte
// that settles the answer, instead of a count of high bytes and a strict
// conversion after it.
//
// Three kernels give the same answer: 32 bytes at a time with AVX2, for the
// CPUs that have it (platform/utf8_shape.h chooses), sixteen with SSE2 where
// the compiler targets it, and a portable one, a word at a time over ASCII,
// for every other CPU.  All are here for the tests to run side by side.
#ifndef TOOLBELT_TEXT_UTF8_SHAPE_H
#define TOOLBELT_TEXT_UTF8_SHAPE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/avx2.h"
#include "text/byte_scan.h"
#include "text/word.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace toolbelt {
namespace utf8_shape {

// The second byte a three-byte lead allows: E0 would be overlong below A0
// and ED an encoded surrogate from A0 on.
inline bool SecondByteFits(unsigned lead, unsigned second) noexcept {
    const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = lead == 0xED ? 0x9F : 0xBF;
    return second >= lo && second <= hi;
}

// The portable kernel.  ASCII goes a word at a time; each other character
// is read whole, since any byte that is neither ASCII nor a three-byte lead
// (a stray continuation byte, a two- or four-byte lead, C0, C1, F5-FF)
// ends the work with false.
inline bool PortableOnlyThreeByte(const char* text, std::size_t n) noexcept {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    bool any = false;
    std::size_t i = 0;
    while (i < n) {
        while (n - i >= word::kBytes && !(word::Load(p + i) & (word::kOnes * 0x80)))
            i += word::kBytes;
        if (i == n) break;
        const unsigned b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xF0) != 0xE0 || n - i < 3) return false;
        if (!SecondByteFits(b, p[i + 1]) || (p[i + 2] & 0xC0) != 0x80) return false;
        any = true;
        i += 3;
    }
    return any;
}

#if defined(__SSE2__)

// No read of a block within one page of this size faults where the page's
// first byte is readable: x86's smallest page.
constexpr std::uintptr_t kPage = 4096;

// The SSE2 kernel.  Each block of sixteen bytes is classed with signed
// compares (as int8, continuation bytes 80-BF are -128..-65 and three-byte
// leads E0-EF are -32..-17), and the block is wrong when
//  - a byte is neither ASCII, nor a continuation byte, nor such a lead;
//  - the continuation bytes are not exactly the two bytes after each lead
//    (which also catches a lead where a continuation byte belongs);
//  - the byte after E0 is below A0, or the byte after ED above 9F.
// The bytes before the block, which the last two rules look back on, come
// from the block before.  The last bytes are read as a block padded with
// zeros, so that a sequence cut short by the end finds a zero where its
// continuation byte should be: loaded whole where the block stays in the
// text's last page (no copy for a short text), else copied.
TOOLBELT_WHOLE_BLOCK_READS inline bool Sse2OnlyThreeByte(const char* text, std::size_t n) noexcept {
    const __m128i cont_limit = _mm_set1_epi8(-64);  // continuation bytes are below
    const __m128i lead_low = _mm_set1_epi8(-33);    // leads are above, and
    const __m128i lead_high = _mm_set1_epi8(-16);   // below this
    const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
    const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
    const __m128i a0 = _mm_set1_epi8(static_cast<char>(0xA0));
    const __m128i x9f = _mm_set1_epi8(static_cast<char>(0x9F));
    const __m128i zero = _mm_setzero_si128();

    __m128i before = zero;        // the block before, its bytes
    __m128i before_leads = zero;  // and its leads
    __m128i leads_seen = zero;

    // False when the block breaks a rule.
    auto block_fits = [&](__m128i bytes) {
        const __m128i cont = _mm_cmplt_epi8(bytes, cont_limit);
        const __m128i leads =
            _mm_and_si128(_mm_cmpgt_epi8(bytes, lead_low), _mm_cmplt_epi8(bytes, lead_high));
        const __m128i high = _mm_cmplt_epi8(bytes, zero);
        // High bytes that are neither continuation bytes nor leads.
        __m128i wrong = _mm_andnot_si128(_mm_or_si128(cont, leads), high);
        const __m128i after_lead =
            _mm_or_si128(_mm_or_si128(_mm_slli_si128(leads, 1), _mm_srli_si128(before_leads, 15)),
                         _mm_or_si128(_mm_slli_si128(leads, 2), _mm_srli_si128(before_leads, 14)));
        wrong = _mm_or_si128(wrong, _mm_xor_si128(cont, after_lead));
        const __m128i previous = _mm_or_si128(_mm_slli_si128(bytes, 1), _mm_srli_si128(before, 15));
        // Unsigned order: min(x, A0) != A0 means x < A0; max(x, 9F) != 9F
        // means x > 9F.
        const __m128i overlong = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, a0), a0),
                                                  _mm_cmpeq_epi8(previous, e0));
        const __m128i surrogate = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, x9f), x9f),
                                                   _mm_cmpeq_epi8(previous, ed));
        wrong = _mm_or_si128(wrong, _mm_or_si128(overlong, surrogate));
        leads_seen = _mm_or_si128(leads_seen, leads);
        before = bytes;
        before_leads = leads;
        return _mm_movemask_epi8(wrong) == 0;
    };

    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // ASCII after a block that ends no sequence open: nothing to check.
        if (_mm_movemask_epi8(bytes) == 0 && (_mm_movemask_epi8(before_leads) & 0xC000) == 0) {
            before = bytes;
            before_leads = zero;
            continue;
        }
        if (!block_fits(bytes)) return false;
    }
    const std::size_t rest = n - i;
    if (rest == 0) {
        // A zero block would only find a sequence the last block left open.
        return (_mm_movemask_epi8(before_leads) & 0xC000) == 0 &&
               _mm_movemask_epi8(leads_seen) != 0;
    }
    __m128i last;
    if (reinterpret_cast<std::uintptr_t>(text + i) % kPage <= kPage - 16) {
        // The block from the rest's first byte lies in its page, readable
        // though past the text: the bytes past the text are made zeros.
        const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        last = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)),
                             _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(rest)), places));
    } else {
        alignas(16) char padded[16] = {};
        std::memcpy(padded, text + i, rest);
        last = _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
    }
    if (!block_fits(last)) return false;
    return _mm_movemask_epi8(leads_seen) != 0;
}

#endif

#if defined(TOOLBELT_AVX2_KERNELS)

// The AVX2 kernel: the SSE2 kernel's rules on blocks of 32 bytes.  A block's
// bytes one and two places back cross the halves of the register, which
// AVX2 shifts on their own: the half below each half (the block before's
// upper half, for the lower one) is put beside it first, and alignr takes
// the bytes from the pair.
TOOLBELT_TARGET_AVX2 __attribute__((always_inline)) inline bool Avx2BlockFits(
    __m256i bytes, __m256i& before, __m256i& before_leads, __m256i& leads_seen) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), bytes);
    const __m256i leads = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(-33)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(-16), bytes));
    const __m256i high = _mm256_cmpgt_epi8(zero, bytes);
    __m256i wrong = _mm256_andnot_si256(_mm256_or_si256(cont, leads), high);
    const __m256i leads_below = _mm256_permute2x128_si256(before_leads, leads, 0x21);
    const __m256i after_lead = _mm256_or_si256(_mm256_alignr_epi8(leads, leads_below, 15),
                                               _mm256_alignr_epi8(leads, leads_below, 14));
    wrong = _mm256_or_si256(wrong, _mm256_xor_si256(cont, after_lead));
    const __m256i previous =
        _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(before, bytes, 0x21), 15);
    const __m256i a0 = _mm256_set1_epi8(static_cast<char>(0xA0));
    const __m256i x9f = _mm256_set1_epi8(static_cast<char>(0x9F));
    const __m256i overlong =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, a0), a0),
                            _mm256_cmpeq_epi8(previous, _mm256_set1_epi8(static_cast<char>(0xE0))));
    const __m256i surrogate =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, x9f), x9f),
                            _mm256_cmpeq_epi8(previous, _mm256_set1_epi8(static_cast<char>(0xED))));
    wrong = _mm256_or_si256(wrong, _mm256_or_si256(overlong, surrogate));
    leads_seen = _mm256_or_si256(leads_seen, leads);
    before = bytes;
    before_leads = leads;
    return _mm256_testz_si256(wrong, wrong) != 0;
}

TOOLBELT_TARGET_AVX2 TOOLBELT_WHOLE_BLOCK_READS inline bool Avx2OnlyThreeByte(
    const char* text, std::size_t n) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    __m256i before = zero;
    __m256i before_leads = zero;
    __m256i leads_seen = zero;
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        if (_mm256_movemask_epi8(bytes) == 0 &&
            (static_cast<unsigned>(_mm256_movemask_epi8(before_leads)) & 0xC0000000u) == 0) {
            before = bytes;
            before_leads = zero;
            continue;
        }
        if (!Avx2BlockFits(bytes, before, before_leads, leads_seen)) return false;
    }
    const std::size_t rest = n - i;
    if (rest == 0) {
        return (static_cast<unsigned>(_mm256_movemask_epi8(before_leads)) & 0xC0000000u) == 0 &&
               !_mm256_testz_si256(leads_seen, leads_seen);
    }
    // The rest as a block padded with zeros, as in the SSE2 kernel.
    __m256i last;
    if (reinterpret_cast<std::uintptr_t>(text + i) % kPage <= kPage - 32) {
        const __m256i places =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        last =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)),
                             _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(rest)), places));
    } else if (n >= 32) {
        // The 32 bytes that end the text, moved down to where the rest
        // begins: stored past rest bytes of zeros and read back from 32.
        alignas(32) char moved[64];
        _mm256_store_si256(reinterpret_cast<__m256i*>(moved + 32), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(moved + rest),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + n - 32)));
        last = _mm256_load_si256(reinterpret_cast<const __m256i*>(moved + 32));
    } else {
        alignas(32) char padded[32] = {};
        std::memcpy(padded, text, n);
        last = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded));
    }
    if (!Avx2BlockFits(last, before, before_leads, leads_seen)) return false;
    return !_mm256_testz_si256(leads_seen, leads_seen);
}

#endif

// The kernel this build targets; the one for this CPU is the platform's
// choice (platform/utf8_shape.h).
inline bool OnlyThreeByte(const char* text, std::size_t n) noexcept {
#if defined(__SSE2__)
    return Sse2OnlyThreeByte(text, n);
#else
    return PortableOnlyThreeByte(text, n);
#endif
}

}  // namespace utf8_shape
}  // namespace toolbelt

#endif
