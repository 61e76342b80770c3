// URL_IS_UTF8's judgement of the decoded bytes (text/utf8_shape.h), both
// kernels, against the count test it replaces: the high bytes a multiple of
// three and the platform's strict UTF-16 length equal to the bytes less two
// thirds of them.  On windows the strict length is MultiByteToWideChar's
// own, so these tests also say whether the platform's idea of well-formed
// UTF-8 is the standard's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/utf8_shape.h"
#include "support/guarded_page.h"
#include "support/random.h"
#include "support/test_support.h"
#include "text/convert.h"
#include "text/utf8_shape.h"
#include "text/word.h"

using toolbelt_test::Bytes;
using toolbelt_test::GuardedPage;
using toolbelt_test::Hex;

namespace {

// The answer as the count test gives it, through the platform's strict call.
bool CountTestAnswer(const std::string& text) {
    if (text.empty()) return false;
    const std::size_t count = toolbelt::word::CountHighBytes(text.data(), text.size());
    if (count == 0 || count % 3 != 0) return false;
    const std::int64_t units =
        toolbelt::Utf16Length(text.c_str(), text.size(), MB_ERR_INVALID_CHARS);
    return units > 0 && text.size() - (2 * count) / 3 == static_cast<std::uint64_t>(units);
}

struct Kernel {
    const char* name;
    bool (*judge)(const char*, std::size_t);
};

std::vector<Kernel> Kernels() {
    std::vector<Kernel> kernels = {{"portable", toolbelt::utf8_shape::PortableOnlyThreeByte}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", toolbelt::utf8_shape::Sse2OnlyThreeByte});
#endif
#if defined(TOOLBELT_AVX2_KERNELS)
    if (toolbelt::platform::HasAvx2())
        kernels.push_back({"avx2", toolbelt::utf8_shape::Avx2OnlyThreeByte});
#endif
    kernels.push_back({"chosen", toolbelt::utf8_shape::OnlyThreeByte});
    kernels.push_back({"platform", toolbelt::platform::OnlyThreeByte});
    return kernels;
}

// The AVX2 kernel runs in the list above only on a CPU that has it: that it
// was left out is said, not passed over.
TEST(Utf8Shape, Avx2KernelRunsOnThisCpu) {
#if defined(TOOLBELT_AVX2_KERNELS)
    if (!toolbelt::platform::HasAvx2()) GTEST_SKIP() << "this CPU or its system runs no AVX2";
    bool listed = false;
    for (const Kernel& k : Kernels()) listed = listed || std::string(k.name) == "avx2";
    EXPECT_TRUE(listed);
#else
    GTEST_SKIP() << "this build has no AVX2 kernels (not an x86 target)";
#endif
}

// Every kernel and the count test agree on text, and give expected.
void ExpectAnswer(const std::string& text, bool expected) {
    SCOPED_TRACE(Hex(text.size() <= 96 ? text : text.substr(0, 96) + "..."));
    EXPECT_EQ(CountTestAnswer(text), expected) << "the count test";
    for (const Kernel& k : Kernels())
        EXPECT_EQ(k.judge(text.data(), text.size()), expected) << k.name;
}

struct Case {
    const char* hex;
    bool answer;
};

// Single characters and short texts of each kind the standard's table
// separates, on both sides of each of its bounds.
const Case kCases[] = {
    {"", false},
    {"61", false},  // ASCII alone
    {"E4 B8 AD", true},
    {"E0 A0 80", true},   // the first three-byte character, U+0800
    {"E0 9F BF", false},  // overlong
    {"E0 80 80", false},
    {"E1 80 80", true},
    {"EC BF BF", true},
    {"ED 80 80", true},
    {"ED 9F BF", true},   // U+D7FF
    {"ED A0 80", false},  // surrogates
    {"ED BF BF", false},
    {"EE 80 80", true},  // U+E000
    {"EF BF BF", true},  // the noncharacter U+FFFF is well-formed
    {"EF BF BE", true},  // and U+FFFE
    {"EF B7 90", true},  // and U+FDD0
    {"EF BB BF", true},  // a byte-order mark
    {"C2 80", false},    // a two-byte character
    {"DF BF", false},
    {"C0 80", false},
    {"C1 BF", false},
    {"F0 90 80 80", false},  // a four-byte character
    {"F4 8F BF BF", false},
    {"F4 90 80 80", false},
    {"F5 80 80 80", false},
    {"F8 88 80 80 80", false},
    {"FC 84 80 80 80 80", false},
    {"FE", false},
    {"FF", false},
    {"80", false},
    {"BF", false},
    {"E4", false},  // cut short
    {"E4 B8", false},
    {"E4 B8 61", false},
    {"E4 61 AD", false},
    {"E4 B8 AD 80", false},  // one continuation byte too many
    {"E4 B8 AD E4", false},
    {"E4 E4 B8 AD", false},
    {"61 E4 B8 AD 62", true},
    {"E4 B8 AD C3 A9", false},  // mixed widths
    // Three two-byte characters: six high bytes, two thirds of them four,
    // and the units one short of what the count test wants.
    {"C3 A9 C3 A9 C3 A9", false},
    {"E4 B8 AD F0 9F 98 80 C3 A9", false},
};

TEST(Utf8Shape, Table) {
    for (const Case& c : kCases) ExpectAnswer(Bytes(c.hex), c.answer);
}

// Each case at every offset of a block and across the end of one: after
// ASCII, after three-byte characters, and with either after it.
TEST(Utf8Shape, TableAtEveryOffset) {
    const std::string ideograph = Bytes("E4 B8 AD");
    for (const Case& c : kCases) {
        const std::string bytes = Bytes(c.hex);
        if (bytes.empty()) continue;
        // Past the second block of the widest kernel.
        for (std::size_t before = 0; before < 72; ++before) {
            const std::string ascii(before, 'a');
            // After ASCII the case alone decides; after an ideograph ASCII
            // alone no longer gives false.
            const bool alone = c.answer || toolbelt::IsAscii(bytes.data(), bytes.size());
            ExpectAnswer(ascii + bytes, c.answer);
            ExpectAnswer(ascii + bytes + std::string(before % 19, 'z'), c.answer);
            ExpectAnswer(ideograph + ascii + bytes, alone);
            ExpectAnswer(ascii + bytes + ideograph, alone);
        }
    }
}

// Every lead byte with every second byte, and each third byte that matters,
// after an ideograph, so that only the last character decides.
TEST(Utf8Shape, EveryTwoBytePrefix) {
    const std::string ideograph = Bytes("E4 B8 AD");
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned second = 1; second <= 0xFF; ++second) {
            for (unsigned third : {0x80u, 0xBFu, 0xC0u, 0x41u}) {
                std::string text = ideograph;
                text += static_cast<char>(lead);
                text += static_cast<char>(second);
                text += static_cast<char>(third);
                const bool expected = (lead & 0xF0) == 0xE0 &&
                                      toolbelt::utf8_shape::SecondByteFits(lead, second) &&
                                      (third & 0xC0) == 0x80;
                if (CountTestAnswer(text) != expected)
                    ADD_FAILURE() << Hex(text) << ": the count test, expected " << expected;
                for (const Kernel& k : Kernels())
                    if (k.judge(text.data(), text.size()) != expected)
                        ADD_FAILURE() << Hex(text) << ": " << k.name << ", expected " << expected;
            }
        }
    }
}

using toolbelt_test::Random;

// Generated texts, mostly ASCII and ideographs, each now and then with one
// piece that is out of shape: both kernels and the platform's strict call
// must agree on all of them, whatever the answer.
TEST(Utf8Shape, GeneratedTexts) {
    const char* const pieces[] = {
        "61",
        "20 62 63",
        "E4 B8 AD",
        "E9 BE 98",
        "EF BF BD",
        "ED 9F BF",
        "E0 A0 80",
        "EF BF BF",
        "C3 A9",
        "F0 9F 98 80",
        "ED A0 80",
        "E0 9F BF",
        "80",
        "E4 B8",
        "FF",
        "C0 AF",
        "F4 90 80 80",
        "E4 B8 AD BF",
        "30 31 32 33 34 35",
        "E4 E4 B8 AD",
    };
    constexpr unsigned kCommon = 8;  // the first pieces, all in shape
    Random r(0x5eed);
    int trues = 0;
    for (int t = 0; t < 3000; ++t) {
        std::string text;
        const unsigned length = 1 + r.Below(t % 10 == 0 ? 600 : 60);
        const bool spoil = r.Below(2) == 0;
        const unsigned at = r.Below(length);
        for (unsigned k = 0; k < length; ++k) {
            const unsigned pick = spoil && k == at ? kCommon + r.Below(12) : r.Below(kCommon);
            text += Bytes(pieces[pick]);
        }
        const bool counted = CountTestAnswer(text);
        trues += counted;
        for (const Kernel& k : Kernels())
            if (k.judge(text.data(), text.size()) != counted)
                ADD_FAILURE() << k.name << " says " << !counted << " of " << Hex(text);
    }
    // Neither answer may be missing from the texts, or the test proves little.
    EXPECT_GT(trues, 300);
    EXPECT_LT(trues, 2700);
}

// The kernels read no byte past the text: each text ends at the end of its
// own block, so that AddressSanitizer sees any overread.
TEST(Utf8Shape, ReadsNothingPastTheText) {
    for (std::size_t n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        std::string pattern;
        while (pattern.size() < n) pattern += Bytes("E4 B8 AD");
        pattern.resize(n);
        std::vector<char> exact(pattern.begin(), pattern.end());
        const char* p = exact.empty() ? "" : exact.data();
        for (const Kernel& k : Kernels()) EXPECT_EQ(k.judge(p, n), n > 0 && n % 3 == 0) << k.name;
    }
}

// The last bytes are read as a block padded with zeros, from the text itself
// where that block stays in its page: what lies past the text must not
// count.  Texts cut short and texts whole, followed by the bytes that would
// complete or spoil them, at every length and at every place of the tail
// in a page, up to its last byte, past which any read faults.
TEST(Utf8Shape, BytesPastTheTextDoNotCountAndThePageEndIsNotPassed) {
    GuardedPage page;
    if (!page.Ready()) GTEST_SKIP() << "the system gave no page with a guard page after it";
    const std::string ideograph = Bytes("E4 B8 AD");
    for (std::size_t n = 0; n <= 100; ++n) {
        std::string text;
        while (text.size() < n) text += ideograph;
        text.resize(n);
        // Whole ideographs are true; a cut one is false, and stays false
        // though the bytes after it complete it.
        const bool expected = n > 0 && n % 3 == 0;
        for (const std::string& after : {Bytes("E4 B8 AD E4 B8 AD"), Bytes("80 80 80"),
                                         Bytes("B8 AD 41"), Bytes("AD 41 41")}) {
            // From the page's end back to where the text's tail has a whole
            // block of the widest kernel after it.
            for (std::size_t gap = 0; gap <= 40; ++gap) {
                char* p = page.End() - gap - n;
                std::memcpy(p, text.data(), n);
                std::memcpy(p + n, after.data(), std::min(gap, after.size()));
                for (const Kernel& k : Kernels())
                    ASSERT_EQ(k.judge(p, n), expected)
                        << k.name << ", length " << n << ", " << gap << " bytes to the page end, "
                        << Hex(after) << " after";
            }
        }
    }
}

}  // namespace
