// One UTF-8 sequence read by the standard's table of well-formed byte
// sequences (its table 3-7): shared by the UTF-8 codec and the direct
// conversions between UTF-8 and the table code pages, which must find the
// same characters and the same maximal ill-formed subsequences.
#ifndef TOOLBELT_PLATFORM_UTF8_SEQUENCE_H
#define TOOLBELT_PLATFORM_UTF8_SEQUENCE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace toolbelt::codepage {

inline bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one non-ASCII sequence at in[0..n): its code point (U+FFFD when
// malformed) and its length.  Gives false when malformed.
inline bool DecodeSequence(const unsigned char* in, std::size_t n, char32_t& cp, std::size_t& len) {
    const unsigned b0 = in[0];
    cp = 0xFFFD;
    len = 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (n < 2 || !IsTrail(in[1])) return false;
        cp = (b0 & 0x1F) << 6 | (in[1] & 0x3F);
        len = 2;
        return true;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // E0 would be overlong below A0; ED would be a surrogate from A0.
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        if (n < 2 || in[1] < lo || in[1] > hi) return false;
        len = 2;
        if (n < 3 || !IsTrail(in[2])) return false;
        cp = (b0 & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F);
        len = 3;
        return true;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // F0 would be overlong below 90; F4 past U+10FFFF from 90.
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (n < 2 || in[1] < lo || in[1] > hi) return false;
        len = 2;
        if (n < 3 || !IsTrail(in[2])) return false;
        len = 3;
        if (n < 4 || !IsTrail(in[3])) return false;
        cp = (b0 & 0x07) << 18 | (in[1] & 0x3F) << 12 | (in[2] & 0x3F) << 6 | (in[3] & 0x3F);
        len = 4;
        return true;
    }
    // A trail byte without a lead, C0, C1 (only ever overlong) or F5-FF.
    return false;
}

// Two three-byte forms in a row at the start of w, eight bytes of input
// loaded on a little-endian CPU, as CJK text has them: both code points at
// once, the first from bits 0-23, the second from bits 24-47.  False when
// the six bytes are not two such forms, or when either is overlong or a
// surrogate: the caller then reads them one at a time.
inline bool TwoThreeByteForms(std::uint64_t w, std::uint32_t& cp1, std::uint32_t& cp2) {
    if ((w & 0xC0C0F0C0C0F0ull) != 0x8080E08080E0ull) return false;
    const std::uint64_t both = (w & 0x00000F00000Full) << 12 | (w & 0x003F00003F00ull) >> 2 |
                               (w & 0x3F00003F0000ull) >> 16;
    cp1 = static_cast<std::uint32_t>(both & 0xFFFF);
    cp2 = static_cast<std::uint32_t>(both >> 24 & 0xFFFF);
    return !((cp1 < 0x800) | (cp1 - 0xD800 < 0x800) | (cp2 < 0x800) | (cp2 - 0xD800 < 0x800));
}

// The same from the eight bytes at p, read as two words of 32 bits (the
// second from p + 3): where registers are 32 bits wide, the 64-bit masks and
// shifts above take pairs of registers, more than a 32-bit CPU has to spare
// in the conversion loops.  Gives what TwoThreeByteForms gives.
inline bool TwoThreeByteFormsInWords(const unsigned char* p, std::uint32_t& cp1,
                                     std::uint32_t& cp2) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 3, 4);
    if (((a & 0xC0C0F0) ^ 0x8080E0) | ((b & 0xC0C0F0) ^ 0x8080E0)) return false;
    cp1 = (a & 0x0F) << 12 | (a & 0x3F00) >> 2 | (a & 0x3F0000) >> 16;
    cp2 = (b & 0x0F) << 12 | (b & 0x3F00) >> 2 | (b & 0x3F0000) >> 16;
    return !((cp1 < 0x800) | (cp1 - 0xD800 < 0x800) | (cp2 < 0x800) | (cp2 - 0xD800 < 0x800));
}

// Two three-byte forms at p (eight bytes readable), the way that suits the
// CPU's word.
inline bool TwoThreeByteFormsAt(const unsigned char* p, std::uint32_t& cp1, std::uint32_t& cp2) {
    if constexpr (sizeof(void*) < 8) {
        return TwoThreeByteFormsInWords(p, cp1, cp2);
    } else {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return TwoThreeByteForms(w, cp1, cp2);
    }
}

}  // namespace toolbelt::codepage

#endif
