// URLEncode's form encoding of bytes: letters and digits stay, white space
// becomes '+', every other byte an upper-case escape.  Two kernels write
// the same bytes: sixteen at a time with SSE2 where the compiler targets
// it, and a portable one, a word at a time, for every other CPU.  Both are
// here for the tests to run side by side.
#ifndef TOOLBELT_TEXT_FORM_ENCODE_H
#define TOOLBELT_TEXT_FORM_ENCODE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/word.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace toolbelt {
namespace form_encode {

// What form encoding writes for each byte, fixed to the C locale's classes:
// under a host locale such as Latin-1, isalnum() would pass bytes from 0x80
// through raw, which no URL may hold.  Each entry is four bytes, the last
// one its length, so that the encoder stores every entry whole and only
// advances by its length, without a branch on the byte's class.
struct EncodeTable {
    char e[256][4];
    constexpr EncodeTable() : e() {
        const char hex[] = "0123456789ABCDEF";
        for (int c = 0; c < 256; ++c) {
            const bool keep =
                (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            const bool blank = (c >= 0x09 && c <= 0x0D) || c == ' ';
            if (keep || blank) {
                e[c][0] = keep ? static_cast<char>(c) : '+';
                e[c][3] = 1;
            } else {
                e[c][0] = '%';
                e[c][1] = hex[c >> 4];
                e[c][2] = hex[c & 15];
                e[c][3] = 3;
            }
        }
    }
};
inline constexpr EncodeTable kEncode;

// Where an encoder writes: the output, and at most three bytes past its
// end, where the last entry's four-byte store may reach; that is never past
// 3 x n + 1 bytes for a text of n bytes, since the entry of byte i starts
// at 3 x i at the latest.  Room for the exact output and three more bytes,
// or for 3 x n + 1, does for either kernel.

// Writes the encoding of the bytes from p to end at out; gives the end of
// what it wrote.  The text is read a word at a time and the entry's length
// taken from the entry as loaded, which keeps the loop to one table load
// per byte.
inline char* PortableEncode(const unsigned char* p, const unsigned char* end, char* out) noexcept {
    const bool little = word::LittleEndian();
    for (; end - p >= static_cast<std::ptrdiff_t>(word::kBytes); p += word::kBytes) {
        const word::Word w = word::Load(p);
        for (std::size_t k = 0; k < word::kBytes; ++k) {
            const unsigned c =
                static_cast<unsigned>(w >> (8 * (little ? k : word::kBytes - 1 - k))) & 0xFF;
            std::uint32_t entry;
            std::memcpy(&entry, kEncode.e[c], 4);
            std::memcpy(out, &entry, 4);
            out += little ? entry >> 24 : entry & 0xFF;
        }
    }
    for (; p < end; ++p) {
        const char* e = kEncode.e[*p];
        std::memcpy(out, e, 4);
        out += e[3];
    }
    return out;
}

// The length of the encoding of the bytes from p to end: what the entries'
// lengths add up to.  A text whose room at three bytes a byte would be more
// than a string holds is measured so before it is encoded.
inline std::uint64_t PortableEncodedLength(const unsigned char* p,
                                           const unsigned char* end) noexcept {
    std::uint64_t n = 0;
    for (; p < end; ++p) n += static_cast<unsigned char>(kEncode.e[*p][3]);
    return n;
}

#if defined(__SSE2__)

// The same with SSE2.  Each block of sixteen bytes is classed with range
// compares, and written one of three ways:
//  - without an escape (letters, digits, white space as '+'): as one vector;
//  - all escapes: their hex digits made in vectors, sixteen "%XY" entries
//    of four bytes each put together by unpacking, then closed up to the
//    48 bytes of the output and stored;
//  - mixed: entry by entry from the table, sixteen in a row without a
//    branch on the bytes, whose mix of letters and escapes no predictor
//    would learn.  Each store waits only on the add of the one before;
//    tried against it, places from a prefix sum of the lengths cost more
//    in moving them to the integer registers than the adds they save.
inline char* Sse2Encode(const unsigned char* p, const unsigned char* end, char* out) noexcept {
    // A range test is one add and one signed compare: adding 128 - lo
    // takes the range's bytes to the lowest values a signed byte has.
    auto in_range = [](__m128i x, int lo, int count) {
        return _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(128 - lo))),
                              _mm_set1_epi8(static_cast<char>(-128 + count)));
    };
    // Hex digits of the nibbles in x: '0' + n, and 7 more from 10 on.
    auto hex = [](__m128i nibbles) {
        const __m128i digits = _mm_add_epi8(nibbles, _mm_set1_epi8('0'));
        return _mm_add_epi8(digits, _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)),
                                                  _mm_set1_epi8('A' - '9' - 1)));
    };
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i plus = _mm_set1_epi8('+');
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    // In each 64-bit lane of two entries: the first entry's three bytes,
    // and the second's moved down next to them.
    const __m128i first_entry = _mm_set1_epi64x(0x0000000000FFFFFFll);
    const __m128i second_entry = _mm_set1_epi64x(0x0000FFFFFF000000ll);
    // Then the two lanes' six bytes each side by side.
    const __m128i low_six = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i next_six = _mm_set_epi32(0, -1, static_cast<int>(0xFFFF0000u), 0);
    for (; end - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Upper-case letters are lower-case ones with the case bit clear.
        const __m128i keep =
            _mm_or_si128(in_range(x, '0', 10), in_range(_mm_or_si128(x, case_bit), 'a', 26));
        const __m128i blank = _mm_or_si128(in_range(x, 0x09, 5), _mm_cmpeq_epi8(x, space));
        const __m128i stays = _mm_or_si128(keep, blank);
        const int stay_mask = _mm_movemask_epi8(stays);
        if (stay_mask == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_or_si128(_mm_andnot_si128(blank, x), _mm_and_si128(blank, plus)));
            out += 16;
            continue;
        }
        if (stay_mask == 0) {
            const __m128i high = hex(_mm_and_si128(_mm_srli_epi16(x, 4), low_nibble));
            const __m128i low = hex(_mm_and_si128(x, low_nibble));
            // '%' and the high digit, then the low digit (twice: the
            // second copy is the entry's fourth byte, closed over below).
            const __m128i pairs0 = _mm_unpacklo_epi8(percent, high);
            const __m128i pairs1 = _mm_unpackhi_epi8(percent, high);
            const __m128i lows0 = _mm_unpacklo_epi8(low, low);
            const __m128i lows1 = _mm_unpackhi_epi8(low, low);
            const __m128i entries[4] = {
                _mm_unpacklo_epi16(pairs0, lows0), _mm_unpackhi_epi16(pairs0, lows0),
                _mm_unpacklo_epi16(pairs1, lows1), _mm_unpackhi_epi16(pairs1, lows1)};
            __m128i twelve[4];
            for (int q = 0; q < 4; ++q) {
                const __m128i six_and_six =
                    _mm_or_si128(_mm_and_si128(entries[q], first_entry),
                                 _mm_and_si128(_mm_srli_epi64(entries[q], 8), second_entry));
                twelve[q] = _mm_or_si128(_mm_and_si128(six_and_six, low_six),
                                         _mm_and_si128(_mm_srli_si128(six_and_six, 2), next_six));
            }
            // Each store's last four bytes are the next one's first; the
            // last twelve go as eight and four, so that nothing is written
            // past the block's output.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), twelve[0]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), twelve[1]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), twelve[2]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 36), twelve[3]);
            const int last = _mm_cvtsi128_si32(_mm_srli_si128(twelve[3], 8));
            std::memcpy(out + 44, &last, 4);
            out += 48;
            continue;
        }
        // x86 is little-endian: the length is the entry's high byte.
#  pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) {
            std::uint32_t entry;
            std::memcpy(&entry, kEncode.e[p[k]], 4);
            std::memcpy(out, &entry, 4);
            out += entry >> 24;
        }
    }
    for (; p < end; ++p) {
        const char* e = kEncode.e[*p];
        std::memcpy(out, e, 4);
        out += e[3];
    }
    return out;
}

// The same with SSE2: a byte that stays adds one, an escape three.  The
// escapes of each block are counted in byte lanes, which are added up
// before any of them can pass 255.
inline std::uint64_t Sse2EncodedLength(const unsigned char* p, const unsigned char* end) noexcept {
    auto in_range = [](__m128i x, int lo, int count) {
        return _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(128 - lo))),
                              _mm_set1_epi8(static_cast<char>(-128 + count)));
    };
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i space = _mm_set1_epi8(' ');
    const std::uint64_t length = static_cast<std::uint64_t>(end - p);
    std::uint64_t escapes = 0;
    while (end - p >= 16) {
        __m128i counts = _mm_setzero_si128();
        const unsigned char* const stop = end - p >= 16 * 255 ? p + 16 * 255 : end - 15;
        for (; p < stop; p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i stays = _mm_or_si128(
                _mm_or_si128(in_range(x, '0', 10), in_range(_mm_or_si128(x, case_bit), 'a', 26)),
                _mm_or_si128(in_range(x, 0x09, 5), _mm_cmpeq_epi8(x, space)));
            // An escape's lane is all ones once "stays" is turned over: -1.
            counts = _mm_sub_epi8(counts, _mm_andnot_si128(stays, _mm_set1_epi8(-1)));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        escapes += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    std::uint64_t tail = 0;
    for (; p < end; ++p) tail += static_cast<unsigned char>(kEncode.e[*p][3]) - 1;
    return length + 2 * escapes + tail;
}

#endif

// The kernel for this CPU.
inline char* Encode(const unsigned char* p, const unsigned char* end, char* out) noexcept {
#if defined(__SSE2__)
    return Sse2Encode(p, end, out);
#else
    return PortableEncode(p, end, out);
#endif
}

inline std::uint64_t EncodedLength(const unsigned char* p, const unsigned char* end) noexcept {
#if defined(__SSE2__)
    return Sse2EncodedLength(p, end);
#else
    return PortableEncodedLength(p, end);
#endif
}

}  // namespace form_encode
}  // namespace toolbelt

#endif
