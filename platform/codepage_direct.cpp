// Direct conversions between UTF-8 and the table code pages: byte for byte
// what MultiByteToWideChar followed by WideCharToMultiByte give, without the
// text ever held in UTF-16, into a result sized before it is written.
//
// Code page to UTF-8 is counted exactly first: the count reads each byte
// once through the tables, cheaper than converting it.  UTF-8 to a code page
// is written into room for as many bytes as the input has, which no
// character of those code pages exceeds, and the caller keeps what was
// written: a count there would cost a table lookup per character, as much
// as the conversion itself.
//
// Declined (-1), and so left to the path through UTF-16: GB18030, whose
// four-byte codes outgrow both bounds, a code page to another code page,
// UTF-8 to itself, and any table that breaks an assumption below.  Tables
// that decline (Table::declines) also decline each text that meets what
// they hold no answer for, found while it is converted.
#include <cstring>

#include "platform/ascii_run.h"
#include "platform/codepage_table.h"
#include "platform/cpu_features.h"
#include "platform/utf8_sequence.h"

namespace toolbelt::codepage {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the UTF-8 of a character is kept in a word in memory order");

constexpr unsigned kDefaultChar = '?';

bool IsSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

// The UTF-8 of a BMP character that is no surrogate, its bytes in memory
// order, and their number.
inline std::uint32_t Utf8Of(char16_t ch, unsigned& len) {
    const std::uint32_t c = ch;
    if (c < 0x80) {
        len = 1;
        return c;
    }
    if (c < 0x800) {
        len = 2;
        return (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8;
    }
    len = 3;
    return (0xE0 | c >> 12) | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
}

constexpr std::uint32_t kReplacementUtf8 = 0xBDBFEF;  // EF BF BD

// Every codec below takes kWide: the ASCII runs sixteen bytes at a time
// with SSE2 where the build has it, else (and always for the tests of the
// portable path) a word at a time.
#if defined(__SSE2__)
constexpr bool kHasSse2 = true;
#else
constexpr bool kHasSse2 = false;
#endif

constexpr long long kNoRoomLeft = -2;

inline std::size_t CountHigh(const unsigned char* in, std::size_t n) {
#if defined(__SSE2__)
    return CountHighSse2(in, n);
#else
    return CountHighWords(in, n);
#endif
}

template <bool kWide>
inline std::size_t CopyRun(const unsigned char* in, std::size_t n, unsigned char* out,
                           std::size_t room) {
#if defined(__SSE2__)
    if (kWide) return CopyAsciiSse2(in, n, out, room);
#endif
    return CopyAsciiWords(in, n, out, room);
}

// Stores the len bytes of UTF-8 in bytes at out + o: four at once while
// they fit below room (the extra ones are overwritten by what follows).
inline void Put(unsigned char* out, std::size_t o, std::size_t room, std::uint32_t bytes,
                unsigned len) {
    if (o + 4 <= room) {
        std::memcpy(out + o, &bytes, 4);
    } else {
        for (unsigned k = 0; k < len; ++k) out[o + k] = static_cast<unsigned char>(bytes >> 8 * k);
    }
}

// Code page to UTF-8, as TableToUtf16 decodes without flags and
// Utf16ToUtf8 encodes: counting (out null) or writing into room for the
// count.  The table's fields are read into locals first: every byte stored
// may alias them, and the compiler would read them again after each one.

// Single-byte code pages: every byte is a character of its own, so the
// text goes in blocks of sixteen bytes whose place never waits for a table
// lookup: a block of ASCII is copied whole, and in another one the ASCII
// between its other bytes is copied sixteen bytes at a time, each other
// byte's UTF-8 stored whole from the table.  Long on purpose: one loop,
// its counters in registers.
template <bool kWrite, bool kWide>
std::size_t SingleToUtf8(const Table& t, const unsigned char* __restrict in, std::size_t n,
                         unsigned char* __restrict out, std::size_t room) {
    const std::uint32_t* const utf8 = t.utf8;
    const std::uint8_t* const utf8_len = t.utf8_len;
    std::size_t i = 0;
    std::size_t o = 0;
#if defined(__SSE2__)
    if (kWide && t.ascii) {
        // A block's stores reach sixteen bytes past its last character, and
        // its loads sixteen bytes past the block.
        while (i + 32 <= n && (!kWrite || o + 3 * 16 + 16 <= room)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (!mask) {
                if (kWrite) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
                i += 16;
                o += 16;
                continue;
            }
            unsigned pos = 0;
            while (mask) {
                const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
                mask &= mask - 1;
                if (kWrite)
                    _mm_storeu_si128(
                        reinterpret_cast<__m128i*>(out + o),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + pos)));
                o += j - pos;
                const unsigned b = in[i + j];
                if (kWrite) std::memcpy(out + o, &utf8[b], 4);
                o += utf8_len[b];
                pos = j + 1;
            }
            if (kWrite)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + pos)));
            o += 16 - pos;
            i += 16;
        }
    }
#endif
    // The rest, and every byte where SSE2 is not there: a word of ASCII at
    // a time, else one byte.
    while (i < n) {
        const unsigned b = in[i];
        if (b < 0x80 && t.ascii) {
            const std::size_t k =
                CopyAsciiWords(in + i, n - i, kWrite ? out + o : nullptr, room - o);
            i += k;
            o += k;
            while (i < n && in[i] < 0x80) {
                if (kWrite) out[o] = in[i];
                ++i;
                ++o;
            }
            continue;
        }
        const unsigned len = utf8_len[b];
        if (kWrite) Put(out, o, room, utf8[b], len);
        o += len;
        ++i;
    }
    return o;
}

constexpr std::size_t kShort = static_cast<std::size_t>(-1);
// What the codecs answer for a text the table declines.
constexpr std::size_t kDeclined = static_cast<std::size_t>(-2);

// Double-byte code pages.  Where the next character starts hangs on the
// lead byte's pair, so the rare cases (a lead byte without its trail, a
// pair without a character, a byte alone) are branches of their own and the
// common one goes on two bytes without waiting for the lookup.  kBounded:
// writing into a room that may be short, checked before every character
// that might not fit; kShort when one does not.  Long on purpose: one loop,
// its counters in registers.
template <bool kWrite, bool kWide, bool kBounded = false>
std::size_t PairsToUtf8(const Table& t, const unsigned char* __restrict in, std::size_t n,
                        unsigned char* __restrict out, std::size_t room) {
    const char16_t* const pairs = t.pairs;
    const char16_t* const single = t.single;
    const std::uint32_t* const utf8 = t.utf8;
    const std::uint8_t* const utf8_len = t.utf8_len;
    const bool ascii = t.ascii;
    const bool declines = t.declines;
    std::size_t i = 0;
    std::size_t o = 0;
    // Stores len bytes of UTF-8, four at once where they fit.
#define TOOLBELT_PUT(bytes, len)                       \
  if (kWrite) {                                        \
    if (o + 4 <= room) {                               \
      const std::uint32_t word = (bytes);              \
      std::memcpy(out + o, &word, 4);                  \
    } else {                                           \
      if (kBounded && o + (len) > room) return kShort; \
      Put(out, o, room, (bytes), (len));               \
    }                                                  \
  }
    while (i < n) {
        const unsigned b = in[i];
        if (b < 0x80 && ascii) {
            const std::size_t k =
                CopyRun<kWide>(in + i, n - i, kWrite ? out + o : nullptr, room - o);
            i += k;
            o += k;
            while (i < n && in[i] < 0x80) {
                if (kBounded && o >= room) return kShort;
                if (kWrite) out[o] = in[i];
                ++i;
                ++o;
            }
            continue;
        }
        if (__builtin_expect(single[b] != kLead, 0)) {
            // A byte that stands alone, mapped or not.
            if (declines && single[b] == kUnmapped) return kDeclined;
            const unsigned len = utf8_len[b];
            TOOLBELT_PUT(utf8[b], len);
            o += len;
            ++i;
            continue;
        }
        // The decoder reads a NUL after the last byte, which no pair takes.
        const unsigned b2 = i + 1 < n ? in[i + 1] : 0;
        const char16_t ch = pairs[b << 8 | b2];
        if (__builtin_expect(ch >= kLead, 0)) {
            // kLead: b2 cannot follow, so the lead byte alone is malformed
            // and b2 is read again; kUnmapped: a pair without a character.
            if (declines) return kDeclined;
            TOOLBELT_PUT(kReplacementUtf8, 3u);
            o += 3;
            i += ch == kLead ? 1 : 2;
            continue;
        }
        i += 2;
        unsigned len;
        const std::uint32_t bytes = Utf8Of(ch, len);
        TOOLBELT_PUT(bytes, len);
        o += len;
    }
#undef TOOLBELT_PUT
    return o;
}

template <bool kWrite, bool kWide>
std::size_t TableToUtf8In(const Table& t, const unsigned char* in, std::size_t n,
                          unsigned char* out, std::size_t room) {
    return t.pairs ? PairsToUtf8<kWrite, kWide>(t, in, n, out, room)
                   : SingleToUtf8<kWrite, kWide>(t, in, n, out, room);
}

// One UTF-16 unit in the code page, as Utf16ToTable encodes it without a
// caller's default character.  No unit takes more bytes than the UTF-8 it
// comes from (narrow_from_utf8), so the room of one byte per input byte
// always holds it.
inline void Emit(const std::uint16_t* encode, char16_t unit, unsigned char* out, std::size_t& o) {
    unsigned code = encode[unit];
    if (code == kNoCode) code = kDefaultChar;
    if (code < 0x100) {
        out[o++] = static_cast<unsigned char>(code);
        return;
    }
    out[o] = static_cast<unsigned char>(code >> 8);
    out[o + 1] = static_cast<unsigned char>(code);
    o += 2;
}

#if defined(__SSE2__)
// The characters of UTF-8 that start in the sixteen bytes at in, as
// Utf8ToTable converts them, for text that mixes ASCII with two- and
// three-byte forms (Latin letters among ASCII words, ideographs among
// digits and blanks): the ASCII between them goes sixteen bytes at a
// time, stored whole and overwritten from the next character on, so that
// a short word costs one store rather than a trip out of the character
// loop and back.  Answers the bytes of input taken (up to two past the
// block, for a character it starts) and sets wrote; 0 when the first
// byte is one for Utf8ToTable itself (four-byte forms, malformed text,
// surrogates, a code of two bytes in a single-byte table), which it also
// stops at later on.  Reads 48 bytes at most, and writes no more than it
// takes plus sixteen.
template <bool kPairs>
inline std::size_t Utf8BlockToTable(const std::uint16_t* __restrict encode,
                                    const unsigned char* __restrict in,
                                    unsigned char* __restrict out, std::size_t& wrote) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    if (!mask) {
        wrote = 16;
        return 16;
    }
    std::size_t o = 0;
    unsigned pos = 0;
    bool stopped = false;
    do {
        const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
        if (pos)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos)));
        o += j - pos;
        pos = j;
        std::uint32_t w;
        std::memcpy(&w, in + j, 4);
        std::uint32_t cp;
        unsigned len;
        if ((w & 0xC0E0) == 0x80C0 && (w & 0x1E)) {
            cp = (w & 0x1F) << 6 | (w >> 8 & 0x3F);
            len = 2;
        } else if (!kPairs && (w & 0xC0C0F0) == 0x8080E0) {
            cp = (w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w & 0x3F0000) >> 16;
            if (cp < 0x800 || cp - 0xD800 < 0x800) {
                stopped = true;
                break;
            }
            len = 3;
        } else {
            stopped = true;
            break;
        }
        unsigned code = encode[cp];
        if (code == kNoCode) code = kDefaultChar;
        if (kPairs) {
            // In memory order, as in Utf8ToTable.
            const std::uint16_t bytes = static_cast<std::uint16_t>(code);
            std::memcpy(out + o, &bytes, 2);
            o += 1 + (code > 0xFF);
        } else {
            if (code > 0xFF) {
                stopped = true;
                break;
            }
            out[o++] = static_cast<unsigned char>(code);
        }
        pos = j + len;
        mask &= ~0u << pos;
    } while (mask);
    if (!stopped && pos < 16) {
        if (pos)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos)));
        o += 16 - pos;
        pos = 16;
    }
    wrote = o;
    return pos;
}

// Sixteen bytes of ASCII and three-byte forms, as Chinese and Japanese text
// is made of, into a double-byte code page whose codes for those forms are
// all pairs: where one character at a time each one's length decides where
// the next starts, and a branch on it costs more than the character when a
// run of ideographs ends at a place the CPU cannot guess, here the block's
// shape comes from three masks, and the same steps are taken whatever it
// holds.  The five places a form can start at are found from the mask of
// lead bytes, each form's code stored at its place (two bytes for three),
// and the ASCII after it stored sixteen bytes at once, to be overwritten
// from the next form on.  A form cut by the block's end is left to the
// next block.  Answers the bytes taken and sets wrote; 0, with what it
// wrote to be written again, for any other block: other forms, a form
// overlong or a surrogate, a character with a code of one byte or none.
// Reads 40 bytes at most, and writes 34.  Only for tables that have a
// pair for kFirstIdeograph.
constexpr std::uint16_t kFirstIdeograph = 0x4E00;
inline std::size_t IdeographBlockToPairs(const std::uint16_t* __restrict encode_bytes,
                                         const unsigned char* __restrict in,
                                         unsigned char* __restrict out, std::size_t& wrote) {
    wrote = 0;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (!high) {
        wrote = 16;
        return 16;
    }
    const unsigned lead = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0))),
                                         _mm_set1_epi8(static_cast<char>(0xE0)))));
    const unsigned trail = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                                         _mm_set1_epi8(static_cast<char>(0x80)))));
    // Every byte above 0x7F a lead or one of the two trails after one.
    if ((lead | trail) != high || trail != ((lead << 1 | lead << 2) & 0xFFFF)) return 0;
    // E0 before 80-9F is overlong, ED before A0-BF a surrogate.
    const __m128i next = _mm_srli_si128(v, 1);
    const __m128i low_trail =
        _mm_cmpeq_epi8(_mm_max_epu8(next, _mm_set1_epi8(static_cast<char>(0x9F))),
                       _mm_set1_epi8(static_cast<char>(0x9F)));
    const __m128i bad = _mm_or_si128(
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))), low_trail),
        _mm_andnot_si128(low_trail, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)))));
    const unsigned cut = lead & 0xC000;
    const unsigned whole = lead & 0x3FFF;
    if (static_cast<unsigned>(_mm_movemask_epi8(bad)) & whole) return 0;
    const unsigned taken = static_cast<unsigned>(__builtin_ctz(cut | 0x10000));
    // The code point a form would have at each place, eight places at a
    // time in lanes of sixteen bits, from the bytes at p, p + 1 and p + 2.
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2));
    const __m128i low4 = _mm_set1_epi16(0x0F), low6 = _mm_set1_epi16(0x3F);
    const __m128i even = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low4), 12),
                                                   _mm_slli_epi16(_mm_and_si128(b1, low6), 6)),
                                      _mm_and_si128(b2, low6));
    const __m128i odd =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(v, 8), low4), 12),
                                  _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(b1, 8), low6), 6)),
                     _mm_and_si128(_mm_srli_epi16(b2, 8), low6));
    // The places past the last form are 16, 17, ...: their code point is
    // one with a pair in every table that gets here, and what is stored
    // for them lies past the result.
    alignas(16) std::uint16_t cps[24];
    _mm_store_si128(reinterpret_cast<__m128i*>(cps), _mm_unpacklo_epi16(even, odd));
    _mm_store_si128(reinterpret_cast<__m128i*>(cps + 8), _mm_unpackhi_epi16(even, odd));
    _mm_store_si128(reinterpret_cast<__m128i*>(cps + 16), _mm_set1_epi16(kFirstIdeograph));
    unsigned places = whole | 0xFFFF0000u;
    unsigned single = 0;
#  pragma GCC unroll 5
    for (unsigned k = 0; k < 5; ++k) {
        const std::size_t p = static_cast<unsigned>(__builtin_ctz(places));
        places &= places - 1;
        const std::uint16_t code = encode_bytes[cps[p]];
        // A code of one byte lies below 0x100 in memory order too, and
        // kNoCode is the one pair at the top: one past each is at most 0x100.
        single |= static_cast<std::uint16_t>(code + 1) <= 0x100;
        std::memcpy(out + p - k, &code, 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p - k + 2),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 3)));
    }
    if (single) return 0;
    // Each missing form took one place past 15, so the first one left
    // says how many forms there were, each a byte shorter than it came.
    wrote = taken - (21 - static_cast<unsigned>(__builtin_ctz(places)));
    return taken;
}
#endif

// UTF-8 to the code page, as Utf8ToUtf16 decodes without flags and
// Utf16ToTable encodes, into room for one byte per byte of input.
// Long on purpose: one loop, its counters in registers.
// kAvx2: the ASCII runs 32 bytes a step, for the callers that found the CPU
// runs AVX2 (a copy of its own, so that the loop without it keeps its
// registers).
template <bool kPairs, bool kWide, bool kAvx2>
std::size_t Utf8ToTable(const Table& t, const unsigned char* __restrict in, std::size_t n,
                        unsigned char* __restrict out, std::size_t room) {
    // In locals, as in TableToUtf8.
    const std::uint16_t* const encode = t.encode16;
    const std::uint16_t* const encode_bytes = t.encode_bytes;
    const bool ascii = t.ascii;
    const bool declines = t.declines;
#if defined(__SSE2__)
    const bool ideographs =
        kPairs && ascii && static_cast<std::uint16_t>(encode_bytes[kFirstIdeograph] + 1) > 0x100;
    // Blocks of ideographs are tried from a three-byte form on, and then
    // from whatever byte while they are taken: text of other forms (Latin
    // letters among ASCII) goes on as before, without a try per block.
    bool in_ideographs = false;
#endif
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (kPairs && kWide && ideographs && i + 48 <= n && (in_ideographs || in[i] >= 0xE0)) {
            std::size_t wrote;
            const std::size_t took = IdeographBlockToPairs(encode_bytes, in + i, out + o, wrote);
            i += took;
            o += wrote;
            // A block of ASCII alone says nothing of the text.
            in_ideographs = took ? in_ideographs | (took != wrote) : false;
            if (took) continue;
        }
        if (kWide && ascii && i + 48 <= n && (!kPairs || in[i] < 0xE0)) {
            std::size_t wrote;
            const std::size_t took =
                Utf8BlockToTable<kPairs>(kPairs ? encode_bytes : encode, in + i, out + o, wrote);
            i += took;
            o += wrote;
#  if defined(TOOLBELT_AVX2_KERNELS)
            // A block of ASCII is likely the start of a longer run: the rest
            // of it goes 32 bytes a step where the CPU can.
            if (kAvx2 && took == 16 && wrote == 16) {
                const std::size_t k = CopyAsciiAvx2(in + i, n - i, out + o, room - o);
                i += k;
                o += k;
            }
#  endif
            if (took) continue;
        }
#endif
        const unsigned b0 = in[i];
        if (b0 < 0x80) {
            if (!ascii) {
                Emit(encode, static_cast<char16_t>(b0), out, o);
                ++i;
                continue;
            }
            const std::size_t k = CopyRun<kWide>(in + i, n - i, out + o, room - o);
            i += k;
            o += k;
            while (i < n && in[i] < 0x80) out[o++] = in[i++];
            continue;
        }
        if (kPairs && i + 8 <= n) {
            // Both characters from one word of input, and both codes stored
            // whole.  The room holds them: no more bytes are written than
            // read.
            std::uint32_t cp1, cp2;
            if (TwoThreeByteFormsAt(in + i, cp1, cp2)) {
                std::uint16_t code1 = encode_bytes[cp1];
                std::uint16_t code2 = encode_bytes[cp2];
                if (code1 == kNoCode) code1 = kDefaultChar;
                if (code2 == kNoCode) code2 = kDefaultChar;
                std::memcpy(out + o, &code1, 2);
                o += 1 + (code1 > 0xFF);
                std::memcpy(out + o, &code2, 2);
                o += 1 + (code2 > 0xFF);
                i += 6;
                continue;
            }
        }
        char32_t cp = 0;
        std::size_t len = 0;
        if (i + 4 <= n) {
            // The two- and three-byte forms straight from a word of input.
            std::uint32_t v;
            std::memcpy(&v, in + i, 4);
            if ((v & 0xC0C0F0) == 0x8080E0) {
                cp = (v & 0x0F) << 12 | (v & 0x3F00) >> 2 | (v & 0x3F0000) >> 16;
                if (cp >= 0x800 && cp - 0xD800 >= 0x800) len = 3;
            } else if ((v & 0xC0E0) == 0x80C0 && (v & 0x1E)) {
                cp = (v & 0x1F) << 6 | (v >> 8 & 0x3F);
                len = 2;
            }
        }
        if (len == 0 && !DecodeSequence(in + i, n - i, cp, len) && declines) return kDeclined;
        i += len;
        if (cp < 0x10000) {
            if (kPairs && o + 2 <= room) {
                // The code as it lies in memory, two bytes at once; a
                // single-byte code's second byte is overwritten next.
                std::uint16_t code = encode_bytes[cp];
                if (code == kNoCode) code = kDefaultChar;
                std::memcpy(out + o, &code, 2);
                o += 1 + (code > 0xFF);
            } else {
                Emit(encode, static_cast<char16_t>(cp), out, o);
            }
        } else {
            // Beyond the BMP: a surrogate pair, each unit encoded alone.
            if (declines) return kDeclined;
            cp -= 0x10000;
            Emit(encode, static_cast<char16_t>(0xD800 + (cp >> 10)), out, o);
            Emit(encode, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), out, o);
        }
    }
    return o;
}

UINT Resolve(UINT cp) {
    return cp == CP_ACP ? ProcessCodePage() : cp == CP_THREAD_ACP ? ThreadCodePage() : cp;
}

// kAvx2: may take the AVX2 runs, where the CPU runs them.
template <bool kWide, bool kAvx2 = kWide>
long long Narrow(UINT from, UINT to, const char* text, std::size_t n, char* out, std::size_t room) {
    from = Resolve(from);
    to = Resolve(to);
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    if (from == CP_UTF8 && to != CP_UTF8) {
        const Table* t = FindTable(to);
        if (!t || t->gb18030 || !t->narrow_from_utf8) return -1;
        if (!out) return static_cast<long long>(n);
        if (room < n) return -1;
        const bool avx2 = kAvx2 && n >= platform::kAvx2From && platform::HasAvx2();
        const std::size_t m = t->encode_bytes
                                  ? (avx2 ? Utf8ToTable<true, kWide, kAvx2>(*t, in, n, dst, room)
                                          : Utf8ToTable<true, kWide, false>(*t, in, n, dst, room))
                                  : (avx2 ? Utf8ToTable<false, kWide, kAvx2>(*t, in, n, dst, room)
                                          : Utf8ToTable<false, kWide, false>(*t, in, n, dst, room));
        return m == kDeclined ? -1 : static_cast<long long>(m);
    }
    if (to == CP_UTF8 && from != CP_UTF8) {
        const Table* t = FindTable(from);
        if (!t || t->gb18030 || !t->surrogate_free) return -1;
        if (t->bounded_to_utf8) {
            // Counting costs nearly what converting does here: the room is
            // one byte more for each byte above 0x7F, which only malformed
            // text and rare single bytes outgrow.
            if (!out && room == 0) {
                const std::size_t high = kWide ? CountHigh(in, n) : CountHighWords(in, n);
                return static_cast<long long>(n + high);
            }
            if (out) {
                const std::size_t m = PairsToUtf8<true, kWide, true>(*t, in, n, dst, room);
                if (m == kDeclined) return -1;
                return m == kShort ? kNoRoomLeft : static_cast<long long>(m);
            }
        }
        if (!t->pairs && t->ascii && !out && room == 0) {
            // Single-byte code pages that keep ASCII: no other byte has more
            // than three bytes of UTF-8, so the room of two more for each is
            // counted at once and stays within the result and the input (each
            // such byte gives at least two).  Counting exactly would read the
            // table for every one of them.
            const std::size_t high = kWide ? CountHigh(in, n) : CountHighWords(in, n);
            return static_cast<long long>(n + 2 * high);
        }
        const std::size_t m = out ? TableToUtf8In<true, kWide>(*t, in, n, dst, room)
                                  : TableToUtf8In<false, kWide>(*t, in, n, nullptr, 0);
        return m == kDeclined ? -1 : static_cast<long long>(m);
    }
    return -1;
}

}  // namespace

void PrepareDirect(Table& t) {
    bool clean = true;
    for (unsigned b = 0; b < 256; ++b) {
        char16_t ch = t.single[b];
        if (ch == kLead || ch == kUnmapped) ch = 0xFFFD;
        // A byte other than NUL that decodes to NUL would end the
        // composed conversion's result early.
        if (IsSurrogate(ch) || (ch == 0 && b != 0)) clean = false;
        // A single-byte code page's bytes are converted without a branch
        // of their own for the ones a table declines: then none is.
        if (t.declines && !t.pairs && (t.single[b] == kUnmapped || t.single[b] == kLead))
            clean = false;
        unsigned len = 3;
        t.utf8[b] = IsSurrogate(ch) ? kReplacementUtf8 : Utf8Of(ch, len);
        t.utf8_len[b] = static_cast<std::uint8_t>(len);
    }
    if (t.pairs)
        for (unsigned p = 0; p < 65536 && clean; ++p)
            if (IsSurrogate(t.pairs[p]) || t.pairs[p] == 0) clean = false;
    t.surrogate_free = clean;
    // The room of one byte more per byte above 0x7F holds every pair (no
    // pair decodes below U+0080, so none gives less than its high bytes)
    // and every single byte but the ones with three bytes of UTF-8: where
    // more than two bytes are such characters (GBK has the euro sign at
    // 0x80 and a private-use character at 0xFF; Shift-JIS its half-width
    // katakana), the text is counted instead.
    bool bounded = t.pairs && t.ascii && clean;
    for (unsigned p = 0x8000; bounded && p < 65536; ++p) bounded = t.pairs[p] >= 0x80;
    unsigned three = 0;
    for (unsigned b = 0x80; b < 256; ++b)
        if (t.single[b] != kLead && t.single[b] != kUnmapped && t.utf8_len[b] == 3) ++three;
    t.bounded_to_utf8 = bounded && three <= 2;
    // A character other than NUL with the code 0 would end the composed
    // result early too; a character below U+0080 or U+FFFD with two
    // bytes would outgrow the bound of one byte per byte of UTF-8.
    bool narrow = t.encode16 != nullptr;
    for (unsigned c = 1; narrow && c < 65536; ++c) narrow = t.encode16[c] != 0;
    for (unsigned c = 0; narrow && c < 0x80; ++c)
        narrow = t.encode16[c] == kNoCode || t.encode16[c] < 0x100;
    if (narrow) narrow = t.encode16[0xFFFD] == kNoCode || t.encode16[0xFFFD] < 0x100;
    t.narrow_from_utf8 = narrow;
}

long long ConvertNarrow(UINT from, UINT to, const char* text, std::size_t n, char* out,
                        std::size_t room) {
    return Narrow<kHasSse2>(from, to, text, n, out, room);
}

long long ConvertNarrowPortable(UINT from, UINT to, const char* text, std::size_t n, char* out,
                                std::size_t room) {
    return Narrow<false>(from, to, text, n, out, room);
}

long long ConvertNarrowSse2(UINT from, UINT to, const char* text, std::size_t n, char* out,
                            std::size_t room) {
    return Narrow<kHasSse2, false>(from, to, text, n, out, room);
}

}  // namespace toolbelt::codepage
