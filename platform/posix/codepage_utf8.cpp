// UTF-8 <-> UTF-16, our own codec.  ASCII runs go eight bytes (four UTF-16
// units) at a time; the rest follows the well-formed byte sequences of the
// Unicode standard (its table 3-7), so that overlongs, encoded surrogates and
// code points past U+10FFFF are malformed, each maximal ill-formed
// subsequence giving one U+FFFD.
#include <cstring>

#include "platform/debug_assert.h"
#include "platform/posix/codepage.h"
#include "platform/utf8_sequence.h"

namespace toolbelt::codepage {

namespace {

// Words of input are read little-endian: the first byte is the low one.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the word-at-a-time paths read little-endian words");

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kNonAsciiUnits = 0xFF80FF80FF80FF80ull;

// Counting (the size queries), writing with a check of the room before
// every character, or writing unchecked when the room holds the most the
// whole input can need.
enum class Mode { kCount, kChecked, kUnchecked };

// Long on purpose: one loop, no calls, its counters in registers, in every conversion from UTF-8.
template <Mode kMode>
long Decode(const unsigned char* __restrict in, std::size_t n, char16_t* __restrict out,
            std::size_t room, bool strict) {
    constexpr bool kWrite = kMode != Mode::kCount;
    constexpr bool kCheck = kMode == Mode::kChecked;
    // Unchecked writing relies on room for the most the input can give.
    if (kMode == Mode::kUnchecked) TOOLBELT_DEBUG_ASSERT(room >= n);
    std::size_t i = 0;
    std::size_t o = 0;
    for (;;) {
        // The well-formed common forms straight from a word of input while
        // eight bytes remain; anything else (four-byte forms, malformed
        // input, the last bytes) takes one step below, and then the loop
        // goes on.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            const std::uint64_t high = w & kHighBits;
            const std::uint32_t v = static_cast<std::uint32_t>(w);
            if (!(v & 0x80)) {
                // The ASCII bytes before the first other one, all eight if
                // there is none.
                const unsigned k = high ? static_cast<unsigned>(__builtin_ctzll(high)) / 8 : 8;
                if (kCheck && o + k > room) return kNoRoom;
                if (kWrite)
                    for (unsigned j = 0; j < k; ++j) out[o + j] = in[i + j];
                i += k;
                o += k;
                continue;
            }
            std::uint32_t cp1, cp2;
            if (TwoThreeByteForms(w, cp1, cp2)) {
                if (kCheck && o + 2 > room) return kNoRoom;
                if (kWrite) {
                    out[o] = static_cast<char16_t>(cp1);
                    out[o + 1] = static_cast<char16_t>(cp2);
                }
                i += 6;
                o += 2;
                continue;
            }
            if ((v & 0xC0C0F0) == 0x8080E0) {
                // 1110xxxx 10xxxxxx 10xxxxxx, neither overlong nor a
                // surrogate.
                const std::uint32_t cp =
                    (v & 0x0F) << 12 | (v & 0x3F00) >> 2 | (v & 0x3F0000) >> 16;
                if (cp < 0x800 || cp - 0xD800 < 0x800) break;
                if (kCheck && o >= room) return kNoRoom;
                if (kWrite) out[o] = static_cast<char16_t>(cp);
                i += 3;
                ++o;
                continue;
            }
            if ((v & 0xC0E0) == 0x80C0 && (v & 0x1E)) {
                // 110xxxxx 10xxxxxx, not overlong (C0, C1).
                if (kCheck && o >= room) return kNoRoom;
                if (kWrite) out[o] = static_cast<char16_t>((v & 0x1F) << 6 | (v >> 8 & 0x3F));
                i += 2;
                ++o;
                continue;
            }
            break;
        }
        if (i >= n) break;
        const unsigned b0 = in[i];
        if (b0 < 0x80) {
            if (kCheck && o >= room) return kNoRoom;
            if (kWrite) out[o] = static_cast<char16_t>(b0);
            ++i;
            ++o;
            continue;
        }
        char32_t cp;
        std::size_t len;
        if (!DecodeSequence(in + i, n - i, cp, len) && strict) return kInvalid;
        i += len;
        if (cp < 0x10000) {
            if (kCheck && o >= room) return kNoRoom;
            if (kWrite) out[o] = static_cast<char16_t>(cp);
            ++o;
        } else {
            if (kCheck && o + 2 > room) return kNoRoom;
            if (kWrite) {
                cp -= 0x10000;
                out[o] = static_cast<char16_t>(0xD800 + (cp >> 10));
                out[o + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
            o += 2;
        }
    }
    return static_cast<long>(o);
}

// Long on purpose: one loop, no calls, its counters in registers, in every conversion to UTF-8.
template <Mode kMode>
long Encode(const char16_t* in, std::size_t n, unsigned char* out, std::size_t room, bool strict) {
    constexpr bool kWrite = kMode != Mode::kCount;
    constexpr bool kCheck = kMode == Mode::kChecked;
    // Unchecked writing relies on room for the most the input can need.
    if (kMode == Mode::kUnchecked) TOOLBELT_DEBUG_ASSERT(room / 3 >= n);
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < n) {
        char32_t u = in[i];
        if (u < 0x80) {
            while (i + 4 <= n && (!kCheck || o + 4 <= room)) {
                std::uint64_t w;
                std::memcpy(&w, in + i, 8);
                if (w & kNonAsciiUnits) break;
                if (kWrite)
                    for (int k = 0; k < 4; ++k) out[o + k] = static_cast<unsigned char>(in[i + k]);
                i += 4;
                o += 4;
            }
            while (i < n && in[i] < 0x80) {
                if (kCheck && o >= room) return kNoRoom;
                if (kWrite) out[o] = static_cast<unsigned char>(in[i]);
                ++i;
                ++o;
            }
            continue;
        }
        std::size_t len;
        if (u < 0x800) {
            len = 2;
        } else if (u < 0xD800 || u > 0xDFFF) {
            len = 3;
        } else if (u < 0xDC00 && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
            len = 4;
        } else {
            // A lone surrogate has no UTF-8 form.
            if (strict) return kInvalid;
            u = 0xFFFD;
            len = 3;
        }
        ++i;
        if (kCheck && o + len > room) return kNoRoom;
        if (kWrite) {
            unsigned char* p = out + o;
            switch (len) {
            case 2:
                p[0] = static_cast<unsigned char>(0xC0 | u >> 6);
                p[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                break;
            case 3:
                p[0] = static_cast<unsigned char>(0xE0 | u >> 12);
                p[1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
                p[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                break;
            default:
                p[0] = static_cast<unsigned char>(0xF0 | u >> 18);
                p[1] = static_cast<unsigned char>(0x80 | (u >> 12 & 0x3F));
                p[2] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
                p[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
                break;
            }
        }
        o += len;
    }
    return static_cast<long>(o);
}

}  // namespace

long Utf8ToUtf16(const unsigned char* in, std::size_t n, char16_t* out, std::size_t room,
                 bool strict) {
    if (!out) return Decode<Mode::kCount>(in, n, nullptr, 0, strict);
    // Never more units than bytes.
    if (room >= n) return Decode<Mode::kUnchecked>(in, n, out, room, strict);
    return Decode<Mode::kChecked>(in, n, out, room, strict);
}

long Utf16ToUtf8(const char16_t* in, std::size_t n, unsigned char* out, std::size_t room,
                 bool strict) {
    if (!out) return Encode<Mode::kCount>(in, n, nullptr, 0, strict);
    // Never more than three bytes a unit (a pair of units takes four).
    if (n * 3 <= room) return Encode<Mode::kUnchecked>(in, n, out, room, strict);
    return Encode<Mode::kChecked>(in, n, out, room, strict);
}

}  // namespace toolbelt::codepage
