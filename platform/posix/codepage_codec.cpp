// The codecs of the table code pages: one table lookup per character, ASCII
// runs eight bytes (four UTF-16 units) at a time where the code page keeps
// ASCII as it is.
//
// Each codec is instantiated three ways: counting (the size queries),
// writing with a check of the room before every character, and writing
// unchecked when the room holds the most the whole input can need (the
// library's calls nearly always give that much).
#include <cstring>

#include "platform/debug_assert.h"
#include "platform/posix/codepage.h"

namespace toolbelt::codepage {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

enum class Mode { kCount, kChecked, kUnchecked };

// Eight UTF-16 units and eight bytes, as the compiler's portable vectors.
typedef std::uint16_t Units8 __attribute__((vector_size(16)));
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));

// ---- decoding --------------------------------------------------------------

// One GB18030 four-byte sequence at in[0..n) (in[1] is a digit): its length,
// and its one or two units, or false when it is malformed or unassigned.
bool DecodeFourBytes(const Table& t, const unsigned char* in, std::size_t n, std::size_t& len,
                     char16_t& ch, char16_t& second, std::size_t& units) {
    // Lead, digit, lead-range byte, digit; the longest well-formed start
    // is what a malformed sequence takes.
    if (n < 3 || in[2] < 0x81 || in[2] > 0xFE) {
        len = 2;
        return false;
    }
    if (n < 4 || in[3] < 0x30 || in[3] > 0x39) {
        len = 3;
        return false;
    }
    len = 4;
    const std::size_t index = FourByteIndex(in[0], in[1], in[2], in[3]);
    if (index < kFourByteBmpCodes) {
        ch = t.four[index];
        return ch != 0;
    }
    if (index < kFourByteSupplementary) return false;
    const std::size_t s = index - kFourByteSupplementary;
    if (s >= 0x100000) return false;
    ch = static_cast<char16_t>(0xD800 + (s >> 10));
    second = static_cast<char16_t>(0xDC00 + (s & 0x3FF));
    units = 2;
    return true;
}

// Long on purpose: one loop, no calls, its counters in registers, in every conversion from a table.
template <Mode kMode, bool kStrict>
long Decode(const Table& t, const unsigned char* in, std::size_t n, char16_t* out,
            std::size_t room) {
    constexpr bool kWrite = kMode != Mode::kCount;
    constexpr bool kCheck = kMode == Mode::kChecked;
    // Unchecked writing relies on room for the most the input can give.
    if (kMode == Mode::kUnchecked) TOOLBELT_DEBUG_ASSERT(room >= n);
    const char16_t* const single = t.single;
    const char16_t* const pairs = t.pairs;
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < n) {
        const unsigned b = in[i];
        if (b < 0x80 && t.ascii) {
            while (i + 8 <= n && (!kCheck || o + 8 <= room)) {
                std::uint64_t w;
                std::memcpy(&w, in + i, 8);
                if (w & kHighBits) break;
                if (kWrite)
                    for (int k = 0; k < 8; ++k) out[o + k] = in[i + k];
                i += 8;
                o += 8;
            }
            // The rest of the run, byte by byte.
            while (i < n && in[i] < 0x80) {
                if (kCheck && o >= room) return kNoRoom;
                if (kWrite) out[o] = in[i];
                ++i;
                ++o;
            }
            continue;
        }
        char16_t ch = single[b];
        char16_t second = 0;
        std::size_t units = 1;
        bool bad;
        if (ch != kLead) {
            bad = ch == kUnmapped || (kStrict && t.placeholder[b]);
            i += 1;
        } else {
            const unsigned b2 = i + 1 < n ? in[i + 1] : 0;
            if (t.gb18030 && b2 >= 0x30 && b2 <= 0x39) {
                std::size_t len;
                bad = !DecodeFourBytes(t, in + i, n - i, len, ch, second, units);
                i += len;
            } else {
                ch = pairs[b << 8 | b2];
                if (ch == kLead) {
                    // b2 cannot follow: the lead byte alone is malformed.
                    bad = true;
                    i += 1;
                } else {
                    bad = ch == kUnmapped;
                    i += 2;
                }
            }
        }
        if (bad) {
            if (kStrict) return kInvalid;
            ch = 0xFFFD;
            units = 1;
        }
        if (kCheck && o + units > room) return kNoRoom;
        if (kWrite) {
            out[o] = ch;
            if (units == 2) out[o + 1] = second;
        }
        o += units;
    }
    return static_cast<long>(o);
}

template <Mode kMode>
long DecodeIn(const Table& t, const unsigned char* in, std::size_t n, char16_t* out,
              std::size_t room, bool strict) {
    return strict ? Decode<kMode, true>(t, in, n, out, room)
                  : Decode<kMode, false>(t, in, n, out, room);
}

// ---- encoding --------------------------------------------------------------

// Single- and double-byte code pages: every character's code is in encode16.
template <Mode kMode>
long Encode16(const Table& t, const char16_t* __restrict in, std::size_t n,
              unsigned char* __restrict out, std::size_t room, unsigned default_char,
              bool* used_default) {
    constexpr bool kWrite = kMode != Mode::kCount;
    constexpr bool kCheck = kMode == Mode::kChecked;
    std::size_t o = 0;
    std::size_t i = 0;
    if (kMode == Mode::kUnchecked && !used_default && n > 0) {
        // The codes as they lie in memory, stored two bytes at a time: the
        // second byte of a single-byte code is overwritten by what follows,
        // so the last unit is left to the loop below, which stores no byte
        // past the count.
        const std::uint16_t* const bytes = t.encode_bytes;
        for (; i + 1 < n; ++i) {
            std::uint16_t code = bytes[in[i]];
            if (code == kNoCode) break;
            std::memcpy(out + o, &code, 2);
            o += 1 + (code > 0xFF);
        }
    }
    const std::uint16_t* const encode = t.encode16;
    // One lookup a unit, ASCII included: double-byte text is rarely long
    // runs of ASCII, and texts of ASCII alone the library copies itself.
    for (; i < n; ++i) {
        unsigned code = encode[in[i]];
        if (code < 0x100) {
            if (kCheck && o >= room) return kNoRoom;
            if (kWrite) out[o] = static_cast<unsigned char>(code);
            o += 1;
            continue;
        }
        if (code == kNoCode) {
            if (used_default) *used_default = true;
            code = default_char;
            if (code < 0x100) {
                if (kCheck && o >= room) return kNoRoom;
                if (kWrite) out[o] = static_cast<unsigned char>(code);
                o += 1;
                continue;
            }
        }
        if (kCheck && o + 2 > room) return kNoRoom;
        if (kWrite) {
            out[o] = static_cast<unsigned char>(code >> 8);
            out[o + 1] = static_cast<unsigned char>(code);
        }
        o += 2;
    }
    return static_cast<long>(o);
}

// GB18030: codes of one, two or four bytes, and four-byte codes for the
// characters beyond the BMP.
template <Mode kMode>
long EncodeGb18030(const Table& t, const char16_t* __restrict in, std::size_t n,
                   unsigned char* __restrict out, std::size_t room, unsigned default_char,
                   bool strict, bool* used_default) {
    constexpr bool kWrite = kMode != Mode::kCount;
    constexpr bool kCheck = kMode == Mode::kChecked;
    const std::uint32_t* const encode = t.encode32;
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < n) {
        const char16_t ch = in[i++];
        std::uint32_t code = encode[ch];
        if (ch >= 0xD800 && ch < 0xDC00 && i < n && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
            code = static_cast<std::uint32_t>(0x10000 + kFourByteSupplementary +
                                              ((ch - 0xD800u) << 10 | (in[i] - 0xDC00u)));
            ++i;
        }
        if (code == kNoCode32) {
            // Only lone surrogates have no code.
            if (strict) return kInvalid;
            if (used_default) *used_default = true;
            code = default_char;
        }
        if (code < 0x100) {
            if (kCheck && o >= room) return kNoRoom;
            if (kWrite) out[o] = static_cast<unsigned char>(code);
            o += 1;
        } else if (code < 0x10000) {
            if (kCheck && o + 2 > room) return kNoRoom;
            if (kWrite) {
                out[o] = static_cast<unsigned char>(code >> 8);
                out[o + 1] = static_cast<unsigned char>(code);
            }
            o += 2;
        } else {
            if (kCheck && o + 4 > room) return kNoRoom;
            if (kWrite) {
                const std::size_t r = code - 0x10000;
                out[o] = static_cast<unsigned char>(0x81 + r / 12600);
                out[o + 1] = static_cast<unsigned char>(0x30 + r / 1260 % 10);
                out[o + 2] = static_cast<unsigned char>(0x81 + r / 10 % 126);
                out[o + 3] = static_cast<unsigned char>(0x30 + r % 10);
            }
            o += 4;
        }
    }
    return static_cast<long>(o);
}

// Single-byte code pages: one byte for every unit, so the output keeps step
// with the input and only the room needs checking.
template <Mode kMode>
long EncodeSingle(const Table& t, const char16_t* __restrict in, std::size_t n,
                  unsigned char* __restrict out, std::size_t room, unsigned default_char,
                  bool* used_default) {
    const std::uint16_t* const encode = t.encode16;
    bool used = false;
    if (kMode == Mode::kCount) {
        if (used_default)
            for (std::size_t i = 0; i < n && !used; ++i) used = encode[in[i]] == kNoCode;
        if (used) *used_default = true;
        return static_cast<long>(n);
    }
    const std::size_t end = kMode == Mode::kChecked && room < n ? room : n;
    std::size_t i = 0;
    if (t.identity_runs) {
        // Eight units at a time while they are all characters the code page
        // keeps at their own number (ASCII, and for the Latin-1 pages A0-FF).
        const std::uint16_t high = t.latin_high ? 0xA0 : 0x100;
        for (; i + 8 <= end; i += 8) {
            Units8 v;
            std::memcpy(&v, in + i, sizeof v);
            const Units8 keep = (v < 0x80) | ((v >= high) & (v < 0x100));
            std::uint64_t lanes[2];
            std::memcpy(lanes, &keep, sizeof lanes);
            if ((lanes[0] & lanes[1]) != ~std::uint64_t(0)) break;
            const Bytes8 bytes = __builtin_convertvector(v, Bytes8);
            std::memcpy(out + i, &bytes, sizeof bytes);
        }
    }
    for (; i < end; ++i) {
        unsigned code = encode[in[i]];
        if (code == kNoCode) {
            used = true;
            code = default_char;
        }
        out[i] = static_cast<unsigned char>(code);
    }
    if (used && used_default) *used_default = true;
    return end < n ? kNoRoom : static_cast<long>(n);
}

template <Mode kMode>
long Encode(const Table& t, const char16_t* in, std::size_t n, unsigned char* out, std::size_t room,
            unsigned default_char, bool strict, bool* used_default) {
    // Unchecked writing relies on room for the most the input can need.
    if (kMode == Mode::kUnchecked) TOOLBELT_DEBUG_ASSERT(room / (t.gb18030 ? 4 : 2) >= n);
    if (t.encode32)
        return EncodeGb18030<kMode>(t, in, n, out, room, default_char, strict, used_default);
    if (!t.pairs) return EncodeSingle<kMode>(t, in, n, out, room, default_char, used_default);
    // Every unit has a code or the default in the other code pages: strict
    // (WC_ERR_INVALID_CHARS) is refused for them before this.
    return Encode16<kMode>(t, in, n, out, room, default_char, used_default);
}

}  // namespace

long TableToUtf16(const Table& t, const unsigned char* in, std::size_t n, char16_t* out,
                  std::size_t room, bool strict) {
    if (!out) {
        // Single-byte code pages give one unit per byte.
        if (!t.pairs && !strict) return static_cast<long>(n);
        return DecodeIn<Mode::kCount>(t, in, n, nullptr, 0, strict);
    }
    // No code takes fewer bytes than it gives units.
    if (room >= n) return DecodeIn<Mode::kUnchecked>(t, in, n, out, room, strict);
    return DecodeIn<Mode::kChecked>(t, in, n, out, room, strict);
}

long Utf16ToTable(const Table& t, const char16_t* in, std::size_t n, unsigned char* out,
                  std::size_t room, unsigned default_char, bool strict, bool* used_default) {
    if (!out) return Encode<Mode::kCount>(t, in, n, nullptr, 0, default_char, strict, used_default);
    // At most two bytes a unit, the default character included; GB18030
    // has four-byte codes for single units.
    if (n * (t.gb18030 ? 4 : 2) <= room)
        return Encode<Mode::kUnchecked>(t, in, n, out, room, default_char, strict, used_default);
    return Encode<Mode::kChecked>(t, in, n, out, room, default_char, strict, used_default);
}

}  // namespace toolbelt::codepage
