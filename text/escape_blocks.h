// Percent escapes sixteen bytes at a time, with SSE2: the decoders' common
// case (text and well-formed escapes) in vector code, everything unusual
// left to the word loops of percent.h, which stay the path on every other
// CPU.
#ifndef TOOLBELT_TEXT_ESCAPE_BLOCKS_H
#define TOOLBELT_TEXT_ESCAPE_BLOCKS_H

#include <cstddef>
#include <cstring>

#include "platform/byte_scan.h"
#include "text/percent.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace toolbelt {
namespace escape_blocks {

#if defined(__SSE2__)

constexpr bool kAvailable = true;

// What one block's work may read from its start, at most: its own 16
// bytes, two more that may be digits of its last escape, and an escape's
// three bytes and 16 bytes after them, which a step that finds no escape
// left reads from there.  Blocks are taken while this much is left before
// the end, so nothing is read past the text, not even its NUL.
constexpr std::ptrdiff_t kReach = 16 + 2 + 3 + 16;

inline __m128i Load(const void* p) noexcept {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store(void* p, __m128i v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

inline unsigned Marks(__m128i v, __m128i c) noexcept {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
}

// v with every '+' a blank when plus_as_blank: the two differ in one bit.
inline __m128i PlusAsBlank(__m128i v, bool plus_as_blank) noexcept {
    if (!plus_as_blank) return v;
    return _mm_xor_si128(
        v, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')), _mm_set1_epi8('+' ^ ' ')));
}

// The decoding of one block of 16 bytes at in, whose first skip bytes are
// the digits of an escape that began in the block before, into out, where
// the text from in + skip goes.  Form blocks make every '+' a blank and stop
// at a byte 0.  False, with in and out left at the stop, where the block
// holds something a decoder treats by its own rule; otherwise in and out
// move on to the next block, and skip is that block's.  Always inlined:
// its state must stay in registers, not go through memory from one block
// to the next.
// The block's '%' marks (bit k for in[k]) are given where the caller has
// them already, from the test of a group of four blocks.
template <bool form>
__attribute__((always_inline)) inline bool DecodeBlock(const unsigned char*& in, char*& out,
                                                       unsigned& skip, unsigned marks) noexcept {
    unsigned limit = 16;
    if (form) {
        const unsigned nuls = Marks(Load(in), _mm_setzero_si128());
        if (nuls) {
            limit = static_cast<unsigned>(__builtin_ctz(nuls));
            marks &= (1u << limit) - 1;
        }
    }
    Store(out, PlusAsBlank(Load(in + skip), form));
    // An escape in the last two bytes has digits in the next block; were
    // the '%' there no escape, the block stops at it before this counts.
    // Both bytes cannot start escapes: the first one's digit is no '%'.
    const unsigned next_skip = (marks >> 14) & 3;
    const unsigned next_block = 0x10000u << next_skip;

    // The j-th escape of the block, at p, puts its byte where the text at p
    // would go had the escapes before it taken one byte each, and copies
    // the text after it, up to the next escape and past.  Steps depend on
    // each other only through j, so that steps and blocks overlap.  The
    // first step takes no branch on whether the block has an escape (a
    // branch predictor gets that wrong on form text): with none, it acts
    // as if the next block began with one, which puts its bytes where that
    // block's own copy, or the caller's, writes over them.
    unsigned j = 0;
    auto step = [&]() {
        const unsigned have = marks != 0;
        const unsigned p = static_cast<unsigned>(__builtin_ctz(marks | next_block));
        const unsigned value = kEscapeDigits.Pair(in[p + 1], in[p + 2]);
        // Not two hex digits, or a byte 0: the decoder's own rule.  Tested
        // without a branch on have, which would be the unpredictable one.
        // Bit 8 is set in value for a non-digit and in value - 1 for 0.
        if (__builtin_expect(((value | (value - 1)) & 0x100 & (0u - have)) != 0, 0)) {
            limit = p;
            return false;
        }
        char* const at = out + (p - skip - 2 * j);
        // One store: the 16 bytes from the escape's last digit, that digit
        // replaced by the escape's byte.
        const __m128i tail = PlusAsBlank(Load(in + p + 2), form);
        const int kept = _mm_extract_epi16(tail, 0) & 0xFF00;
        Store(at, _mm_insert_epi16(tail, kept | static_cast<int>(value & 0xFF), 0));
        j += have;
        marks &= marks - 1;
        return true;
    };
    if (step() && marks && step() && marks) {
        const unsigned rest = marks & (marks - 1);
        if (rest & (rest - 1)) {
            // Five escapes or more in one block: a run of escapes, which
            // the word loops take faster, one after the other.
            limit = static_cast<unsigned>(__builtin_ctz(marks));
        } else if (step()) {
            step();
        }
    }
    if (limit < 16) {
        out += limit - skip - 2 * j;
        in += limit;
        skip = 0;
        return false;
    }
    out += 16 + next_skip - skip - 2 * j;
    in += 16;
    skip = next_skip;
    return true;
}

template <bool form>
__attribute__((always_inline)) inline bool DecodeBlock(const unsigned char*& in, char*& out,
                                                       unsigned& skip) noexcept {
    return DecodeBlock<form>(in, out, skip, Marks(Load(in), _mm_set1_epi8('%')));
}

// Decodes from in, a block of 16 bytes at a time, the text and the escapes
// that every decoder reads alike: '%' with two hex digits that make a byte
// other than 0.  Stops at the first '%' that is anything else, which each
// decoder treats by its own rule, at the third escape of a block that
// holds five or more (a run), or where less than kReach bytes are left;
// leaves in there and out past the bytes written.  The form decoder's
// blocks (form true) also make every '+' of the text a blank and stop at a
// byte 0, which ends its text; the others are given text without one.
//
// Whole vectors are stored, past the last byte written but never past the
// place in the output of the input's last byte (decoding never lengthens):
// the output must be a block of its own, as long as the input from in.
template <bool form>
inline void DecodeEscapeBlocksAs(const unsigned char*& in_ref, const unsigned char* end,
                                 char*& out_ref) noexcept {
    const unsigned char* in = in_ref;
    char* out = out_ref;
    unsigned skip = 0;
    unsigned clean = 0;
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i zero = _mm_setzero_si128();
    // Four blocks at a time, after one test for a mark among all 64 bytes:
    // plain text goes by at the speed of a copy, and form text, where
    // nearly every 64 bytes hold an escape, pays one well-predicted branch.
    while (end - in >= 48 + kReach) {
        // Each block's marks, found here for the group's test and handed to
        // the blocks, which would otherwise find them again: a block taken
        // whole moves in on by 16 bytes, whatever its escapes, so each
        // block starts where its marks were found.  After a block whose
        // last escape has its digits in the next one (skip), the blocks
        // find their own.
        unsigned ma, mb, mc, md;
        if (skip == 0) {
            const __m128i a = Load(in), b = Load(in + 16), c = Load(in + 32), d = Load(in + 48);
            ma = Marks(a, percent);
            mb = Marks(b, percent);
            mc = Marks(c, percent);
            md = Marks(d, percent);
            unsigned hits = ma | mb | mc | md;
            if (form) {
                const __m128i low = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
                hits |= Marks(low, zero);
            }
            if (hits == 0) {
                Store(out, PlusAsBlank(a, form));
                Store(out + 16, PlusAsBlank(b, form));
                Store(out + 32, PlusAsBlank(c, form));
                Store(out + 48, PlusAsBlank(d, form));
                in += 64;
                out += 64;
                // Two clean groups in a row: plain text, which the C
                // library's wider vector code copies faster, up to the next
                // '%' (the form blocks have blanks to make on the way).
                if (!form && ++clean == 2) {
                    clean = 0;
                    const void* hit =
                        platform::FindByte(in, '%', static_cast<std::size_t>(end - in));
                    const std::size_t run =
                        hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - in)
                            : static_cast<std::size_t>(end - in);
                    std::memcpy(out, in, run);
                    in += run;
                    out += run;
                }
                continue;
            }
            clean = 0;
        } else {
            ma = Marks(Load(in), percent);
            mb = Marks(Load(in + 16), percent);
            mc = Marks(Load(in + 32), percent);
            md = Marks(Load(in + 48), percent);
        }
        if (!DecodeBlock<form>(in, out, skip, ma) || !DecodeBlock<form>(in, out, skip, mb) ||
            !DecodeBlock<form>(in, out, skip, mc) || !DecodeBlock<form>(in, out, skip, md)) {
            in_ref = in;
            out_ref = out;
            return;
        }
    }
    while (end - in >= kReach) {
        if (!DecodeBlock<form>(in, out, skip)) {
            in_ref = in;
            out_ref = out;
            return;
        }
    }
    in_ref = in + skip;
    out_ref = out;
}

inline void DecodeEscapeBlocks(const unsigned char*& in, const unsigned char* end, char*& out,
                               bool form) noexcept {
    if (form) {
        DecodeEscapeBlocksAs<true>(in, end, out);
    } else {
        DecodeEscapeBlocksAs<false>(in, end, out);
    }
}

// Copies the whole blocks of 16 among the len bytes at text to out (which
// may be text itself), every '+' a blank, and gives how many bytes that is.
inline std::size_t CopyPlusAsBlankBlocks(const char* text, std::size_t len, char* out) noexcept {
    std::size_t i = 0;
    for (; i + 16 <= len; i += 16) Store(out + i, PlusAsBlank(Load(text + i), true));
    return i;
}

#else

constexpr bool kAvailable = false;

inline std::size_t CopyPlusAsBlankBlocks(const char*, std::size_t, char*) noexcept { return 0; }

// Never called where kAvailable is false: the decoders' word loops do all.
inline void DecodeEscapeBlocks(const unsigned char*&, const unsigned char*, char*&, bool) noexcept {
}

#endif

}  // namespace escape_blocks
}  // namespace toolbelt

#endif
