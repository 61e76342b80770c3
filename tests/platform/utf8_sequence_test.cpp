// The two readers of a pair of three-byte UTF-8 forms the direct
// conversions choose between by the CPU's word (platform/utf8_sequence.h):
// the one of 32-bit words must give what the 64-bit one gives, and both
// what the reader of one sequence at a time finds, at every edge of the
// three-byte forms (the overlong ones below E0 A0, the surrogates from
// ED A0, the bytes around each trail byte's range).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/utf8_sequence.h"
#include "support/random.h"

namespace {

using toolbelt::codepage::DecodeSequence;
using toolbelt::codepage::TwoThreeByteForms;
using toolbelt::codepage::TwoThreeByteFormsInWords;

// What one reader gives for the eight bytes at p.
struct Read {
    bool both;
    std::uint32_t cp1, cp2;
};

Read ByWord(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    Read r{};
    r.both = TwoThreeByteForms(w, r.cp1, r.cp2);
    return r;
}

Read ByWords(const unsigned char* p) {
    Read r{};
    r.both = TwoThreeByteFormsInWords(p, r.cp1, r.cp2);
    return r;
}

// Whether the three bytes at p are one well-formed three-byte form, and
// its character.
bool OneThreeByteForm(const unsigned char* p, std::uint32_t& cp) {
    char32_t c;
    std::size_t len;
    const bool ok = DecodeSequence(p, 3, c, len) && len == 3;
    cp = static_cast<std::uint32_t>(c);
    return ok;
}

void ExpectAgree(const unsigned char* p) {
    const Read word = ByWord(p);
    const Read words = ByWords(p);
    std::uint32_t one1 = 0, one2 = 0;
    const bool singly = OneThreeByteForm(p, one1) && OneThreeByteForm(p + 3, one2);
    char hex[40];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X %02X %02X", p[0], p[1], p[2], p[3], p[4],
                  p[5]);
    ASSERT_EQ(words.both, word.both) << hex;
    ASSERT_EQ(word.both, singly) << hex;
    if (word.both) {
        ASSERT_EQ(words.cp1, word.cp1) << hex;
        ASSERT_EQ(words.cp2, word.cp2) << hex;
        ASSERT_EQ(word.cp1, one1) << hex;
        ASSERT_EQ(word.cp2, one2) << hex;
    }
}

TEST(TwoThreeByteForms, BothReadersAtEveryEdgeOfTheForms) {
    const unsigned char leads[] = {0x7F, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0};
    const unsigned char seconds[] = {0x00, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    const unsigned char thirds[] = {0x7F, 0x80, 0xBF, 0xC0};
    unsigned char forms[sizeof leads * sizeof seconds * sizeof thirds][3];
    std::size_t count = 0;
    for (unsigned char a : leads)
        for (unsigned char b : seconds)
            for (unsigned char c : thirds) {
                forms[count][0] = a;
                forms[count][1] = b;
                forms[count][2] = c;
                ++count;
            }
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            // The last two bytes are read but belong to neither form.
            const unsigned char bytes[8] = {forms[i][0], forms[i][1], forms[i][2], forms[j][0],
                                            forms[j][1], forms[j][2], 0xE4,        0xB8};
            ExpectAgree(bytes);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(TwoThreeByteForms, BothReadersOnRandomCjkText) {
    toolbelt_test::Random random(42);
    for (int k = 0; k < 200000; ++k) {
        unsigned char bytes[8];
        for (int form = 0; form < 2; ++form) {
            // Mostly characters of the three-byte range, now and then a
            // byte of any value in any place.
            const std::uint32_t c = 0x800 + random.Below(0x10000 - 0x800);
            bytes[3 * form] = static_cast<unsigned char>(0xE0 | c >> 12);
            bytes[3 * form + 1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
            bytes[3 * form + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        bytes[6] = static_cast<unsigned char>(random.Below(256));
        bytes[7] = static_cast<unsigned char>(random.Below(256));
        if (random.Chance(0.3))
            bytes[random.Below(6)] = static_cast<unsigned char>(random.Below(256));
        ExpectAgree(bytes);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
