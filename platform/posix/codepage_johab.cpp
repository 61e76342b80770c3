// Johab (code page 1361), which ICU has no table for.  It is two
// arrangements put side by side:
//  - Hangul (lead bytes 84-D3): a 16-bit code whose top bit is set and whose
//    three 5-bit fields number the initial consonant, the vowel and the
//    final consonant, so every modern syllable is computed, and a field
//    left at its "fill" value gives the lone conjoining jamo;
//  - symbols and Hanja (lead bytes D9-DE and E0-F9): the rows of KS X 1001
//    two to a lead byte, the first row on trail bytes 31-7E and 91-A0, the
//    second on A1-FE.  KS X 1001 comes from the code page 949 table, whose
//    EUC-KR half it is.  Its row of compatibility jamo is not Johab's:
//    the modern jamo are in the Hangul area already and stay undefined
//    here, and the archaic ones stand for the conjoining jamo they
//    decompose to;
//  - lead byte D8 is the user-defined area, on the private-use characters.
#include <unicode/unorm2.h>

#include "platform/posix/codepage.h"

namespace toolbelt::codepage {

namespace {

// Field value -> index of the jamo, -1 for a value that means nothing, and
// kFill for the value that stands for no jamo.
constexpr int kFill = -2;

int Initial(unsigned v) {
    if (v == 1) return kFill;
    return v >= 2 && v <= 20 ? static_cast<int>(v - 2) : -1;
}

int Medial(unsigned v) {
    // The vowels sit in four runs with gaps between them.
    if (v == 2) return kFill;
    if (v >= 3 && v <= 7) return static_cast<int>(v - 3);
    if (v >= 10 && v <= 15) return static_cast<int>(v - 5);
    if (v >= 18 && v <= 23) return static_cast<int>(v - 7);
    if (v >= 26 && v <= 29) return static_cast<int>(v - 9);
    return -1;
}

int Final(unsigned v) {
    if (v == 1) return kFill;
    if (v >= 2 && v <= 17) return static_cast<int>(v - 1);
    if (v >= 19 && v <= 29) return static_cast<int>(v - 2);
    return -1;
}

char16_t Hangul(unsigned code) {
    const int i = Initial(code >> 10 & 31);
    const int m = Medial(code >> 5 & 31);
    const int f = Final(code & 31);
    if (i == -1 || m == -1 || f == -1) return kUnmapped;
    if (i >= 0 && m >= 0)
        return static_cast<char16_t>(0xAC00 + (i * 21 + m) * 28 + (f == kFill ? 0 : f));
    if (i >= 0 && f == kFill) return static_cast<char16_t>(0x1100 + i);                // choseong
    if (i == kFill && m >= 0 && f == kFill) return static_cast<char16_t>(0x1161 + m);  // jungseong
    if (i == kFill && m == kFill && f >= 1)
        return static_cast<char16_t>(0x11A8 + f - 1);  // jongseong
    return kUnmapped;
}

// Where a trail byte of the symbol and Hanja area puts the code among the
// lead byte's two rows of 94: 0-93 the first row, 94-187 the second; -1 for
// a trail byte outside them.
int PairIndex(unsigned trail) {
    if (trail >= 0x31 && trail <= 0x7E) return static_cast<int>(trail - 0x31);
    if (trail >= 0x91 && trail <= 0xA0) return static_cast<int>(trail - 0x91 + 78);
    if (trail >= 0xA1 && trail <= 0xFE) return static_cast<int>(trail - 0xA1 + 94);
    return -1;
}

// The conjoining jamo that a compatibility jamo decomposes to.
char16_t Conjoining(char16_t compatibility) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&error);
    UChar out[4];
    const int32_t n =
        U_SUCCESS(error) ? unorm2_getRawDecomposition(nfkd, compatibility, out, 4, &error) : 0;
    return U_SUCCESS(error) && n == 1 ? static_cast<char16_t>(out[0]) : kUnmapped;
}

}  // namespace

bool BuildJohabDecode(Table& t) {
    const Table* ksc = FindTable(949);
    if (!ksc || !ksc->pairs) return false;

    for (unsigned b = 0; b < 256; ++b)
        t.single[b] = b < 0x84 ? static_cast<char16_t>(b) : kUnmapped;
    for (unsigned b = 0x84; b <= 0xD3; ++b) t.single[b] = kLead;
    for (unsigned b = 0xD8; b <= 0xDE; ++b) t.single[b] = kLead;
    for (unsigned b = 0xE0; b <= 0xF9; ++b) t.single[b] = kLead;

    t.pairs = new char16_t[65536];
    for (unsigned code = 0; code < 65536; ++code) {
        const unsigned lead = code >> 8;
        const unsigned trail = code & 0xFF;
        char16_t ch = kLead;
        if (lead >= 0x84 && lead <= 0xD3) {
            if ((trail >= 0x41 && trail <= 0x7E) || (trail >= 0x81 && trail <= 0xFE))
                ch = Hangul(code);
        } else if (lead >= 0xD8 && lead <= 0xF9 && lead != 0xDF) {
            const int index = PairIndex(trail);
            if (index < 0) {
                // Not a trail byte here: read again on its own.
            } else if (lead == 0xD8) {
                ch = static_cast<char16_t>(0xE000 + index);
            } else {
                // Symbols from KS X 1001 row 1 on at D9, Hanja from row 42
                // on at E0; EUC-KR puts row r, cell c at A0 + r, A0 + c.
                const unsigned first =
                    lead >= 0xE0 ? 42 + 2 * (lead - 0xE0) : 1 + 2 * (lead - 0xD9);
                const unsigned row = first + static_cast<unsigned>(index) / 94;
                const unsigned cell = static_cast<unsigned>(index) % 94 + 1;
                ch = ksc->pairs[(0xA0 + row) << 8 | (0xA0 + cell)];
                if (ch == kLead) ch = kUnmapped;
                if (row == 4) ch = cell <= 51 ? kUnmapped : Conjoining(ch);
            }
        }
        t.pairs[code] = ch;
    }
    return true;
}

}  // namespace toolbelt::codepage
