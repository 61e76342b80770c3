// The percent-escape rule, through CUrlCode::URL_GBK_Decode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/url_access.h"

using toolbelt_test::Bytes;
using toolbelt_test::Hex;

namespace {

// Decodes src into a buffer of exactly strlen(src) + 1 bytes guarded by
// canaries on both sides, and gives every byte written up to the NUL.
std::string Decode(const std::string& src) {
    std::vector<char> buffer(src.size() + 1 + 2 * 16, '\x5A');
    char* dst = buffer.data() + 16;
    EXPECT_TRUE(HostUrlCode::URL_GBK_Decode(src.c_str(), dst));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer[i], '\x5A') << "written before the buffer";
        EXPECT_EQ(buffer[buffer.size() - 1 - i], '\x5A') << "written past length + 1";
    }
    // Decoded zero bytes are data; the terminator is the last NUL, since the
    // bytes past it still hold the filler.
    std::size_t end = 0;
    for (std::size_t i = 0; i <= src.size(); ++i)
        if (dst[i] == '\0') end = i;
    return std::string(dst, dst + end);
}

struct Case {
    const char* name;
    std::string input;
    std::string output;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"empty", "", ""},
        {"two escapes", "%41%42", "AB"},
        {"case in either digit", "%e4%B8%aD", Bytes("E4 B8 AD")},
        {"one digit at the end", "%4", Bytes("04")},
        {"non-digit after the first digit is consumed", "%4Gx", Bytes("04") + "x"},
        {"blank after the first digit is consumed", "%4 a", Bytes("04") + "a"},
        {"0x is no prefix", "%0x1", Bytes("00") + "1"},
        {"no digit after %", "%G1", "%G1"},
        {"lone %", "%", "%"},
        {"trailing %", "100%", "100%"},
        {"two %", "%%", "%%"},
        {"second % starts the escape", "%%41", "%A"},
        {"% before a high byte", "%" + Bytes("E4") + "1", "%" + Bytes("E4") + "1"},
        {"plus stays", "+", "+"},
        {"escaped plus", "%2B", "+"},
        {"text without %", "plain text, no escapes", "plain text, no escapes"},
        // Runs copied a word at a time: in place, at the bytes themselves
        // before the first escape, a few bytes behind after one, a word or
        // more behind after several.
        {"long runs around an escape", "a run before it%41a run after it, longer than a word",
         "a run before itAa run after it, longer than a word"},
        {"long run after escapes",
         "%41%42%43%44%45%46%47%48 and a run after them, longer than words",
         "ABCDEFGH and a run after them, longer than words"},
    };
    return cases;
}

}  // namespace

TEST(PercentEscapeRule, Table) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(Decode(c.input)), Hex(c.output));
    }
}

TEST(PercentEscapeRule, InPlace) {
    // URL_GBK_Decode(src, src) gives what a separate buffer does: the
    // output never overtakes the input.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string buffer = c.input;
        ASSERT_TRUE(HostUrlCode::URL_GBK_Decode(buffer.c_str(), &buffer[0]));
        EXPECT_EQ(Hex(buffer.substr(0, c.output.size())), Hex(c.output));
        EXPECT_EQ(buffer.c_str()[c.output.size()], '\0');
    }
}

TEST(PercentEscapeRule, DecodedZeroIsWrittenAndDecodingGoesOn) {
    char dst[8];
    std::memset(dst, 'Z', sizeof dst);
    ASSERT_TRUE(HostUrlCode::URL_GBK_Decode("%00ab", dst));
    EXPECT_EQ(std::string(dst, 4), std::string("\0ab\0", 4));
}

TEST(PercentEscapeRule, NullSourceLeavesTheBufferAlone) {
    char dst[4] = {'x', 'y', 'z', 'w'};
    EXPECT_FALSE(HostUrlCode::URL_GBK_Decode(nullptr, dst));
    EXPECT_EQ(std::string(dst, 4), "xyzw");
}

TEST(PercentEscapeRule, EveryByteAfterPercent) {
    // All 256 bytes in the digit positions: only ASCII hex digits count.
    for (int a = 1; a < 256; ++a) {
        if (a == '%') continue;  // "%%1": the second '%' starts an escape
        std::string in = std::string("%") + static_cast<char>(a) + "1";
        std::string out = Decode(in);
        bool hex = (a >= '0' && a <= '9') || (a >= 'A' && a <= 'F') || (a >= 'a' && a <= 'f');
        if (hex) {
            int v = a <= '9' ? a - '0' : (a | 0x20) - 'a' + 10;
            EXPECT_EQ(out, std::string(1, static_cast<char>(v * 16 + 1))) << a;
        } else {
            EXPECT_EQ(out, in) << a;
        }
    }
}
