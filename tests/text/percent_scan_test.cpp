// The decoders' two scans, held against each other: the vector blocks
// (text/escape_blocks.h) where the CPU has them and the word loops every CPU
// runs must give the same bytes for every text.  The exported decoders'
// suites check the rules themselves; this program makes sure that both
// scans are reached and agree, on texts made to hit the blocks' edges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/escape_blocks.h"
#include "text/percent.h"

using toolbelt::Scan;
using toolbelt_test::Hex;

namespace {

enum class Rule { kPercent, kHex, kForm };

const char* Name(Rule rule) {
    switch (rule) {
    case Rule::kPercent: return "percent rule";
    case Rule::kHex: return "hex rule";
    case Rule::kForm: return "form rule";
    }
    return "";
}

constexpr std::size_t kGuard = 32;
constexpr char kFiller = '\x5A';

// The decoded bytes with their NUL, from a block of exactly size + 1 bytes
// (the most any rule may write) followed by a guard that must stay as it was.
std::string Decode(Rule rule, const std::string& text, Scan scan) {
    std::vector<char> block(text.size() + 1 + kGuard, kFiller);
    char* dst = block.data();
    std::size_t count = 0;
    switch (rule) {
    case Rule::kPercent: {
        // The length up to the first decoded byte 0 comes with the bytes.
        std::size_t text_length = 0;
        count = toolbelt::DecodePercentEscapes(text.c_str(), text.size(), dst, &text_length, scan);
        const std::size_t zero = std::string(dst, count).find('\0');
        EXPECT_EQ(text_length, zero == std::string::npos ? count : zero);
        break;
    }
    case Rule::kHex:
        count = toolbelt::DecodeHexEscapes(text.c_str(), text.size(), dst, scan);
        break;
    case Rule::kForm:
        count = toolbelt::DecodeFormEscapes(text.data(), text.size(), dst, scan);
        break;
    }
    for (std::size_t i = text.size() + 1; i < block.size(); ++i) {
        EXPECT_EQ(block[i], kFiller) << "written " << i - text.size() << " bytes past size + 1";
        if (block[i] != kFiller) break;
    }
    EXPECT_LE(count, text.size());
    return std::string(dst, count + 1);
}

// Texts of the bytes that matter to the rules: '%', hex digits of either
// case, non-digits right after them, '+', byte 0 (which only the form rule
// meets inside a text), high bytes and plain letters.
std::string RandomText(std::mt19937& random, std::size_t length, bool nul) {
    static const char pieces[] = "%%%%%%0123456789abcdefABCDEFGgz+ \x80\xE4\xFF";
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof pieces - 2);
    std::uniform_int_distribution<int> chance(0, 99);
    while (text.size() < length) {
        const int c = chance(random);
        if (c < 30) {
            // A well-formed escape, the blocks' common case.
            static const char hex[] = "0123456789ABCDEFabcdef";
            text += '%';
            text += hex[random() % 22];
            text += hex[random() % 22];
        } else if (c < 50) {
            // A run of plain text, long enough for whole blocks.
            text.append(1 + random() % 40, static_cast<char>('a' + random() % 26));
        } else if (nul && c == 50) {
            text += '\0';
        } else {
            text += pieces[pick(random)];
        }
    }
    text.resize(length);
    if (!nul) {
        for (char& ch : text)
            if (ch == '\0') ch = 'n';
    }
    return text;
}

void ExpectScansAgree(Rule rule, const std::string& text) {
    const std::string best = Decode(rule, text, Scan::kBest);
    const std::string words = Decode(rule, text, Scan::kWords);
    ASSERT_EQ(Hex(best), Hex(words)) << Name(rule) << " of " << Hex(text);
}

class PercentScans : public ::testing::Test {
protected:
    void SetUp() override {
        if (!toolbelt::escape_blocks::kAvailable)
            GTEST_SKIP() << "this CPU has no vector scan: the word loops are the only path";
    }
};

}  // namespace

TEST_F(PercentScans, AgreeOnEdgeCases) {
    // Every case is also tried after 0 to 40 letters, so that each lands at
    // every place of a block: the escapes in a block's last bytes end in the
    // next, and a stop can fall anywhere.  The decoders take the blocks for
    // texts of 128 bytes and more: the letters after each case make it so.
    const std::vector<std::string> cases = {
        "%41%42%43",
        "%E4%B8%AD%E6%96%87%E4%B8%AD%E6%96%87%E4%B8%AD%E6%96%87",
        "%4G%41",
        "%%41%%%",
        "%00%41",
        "x%0Gy%00z",
        "100% sure, %zz and %4",
        "a+b+c%2Bd+%20+",
        std::string("abc\0%41def", 10),
        "%e4%B8%aD%fF%Ff%0a%a0",
        "%4%41",
        "%",
        "%4",
    };
    for (Rule rule : {Rule::kPercent, Rule::kHex, Rule::kForm}) {
        for (const std::string& c : cases) {
            if (rule != Rule::kForm && c.find('\0') != std::string::npos) continue;
            for (std::size_t lead = 0; lead <= 40; ++lead) {
                const std::string text = std::string(lead, 'x') + c + std::string(128, 'y');
                ExpectScansAgree(rule, text);
                ExpectScansAgree(rule, std::string(lead, 'x') + c);
            }
        }
    }
}

TEST_F(PercentScans, AgreeOnRandomTexts) {
    std::mt19937 random(20261224);
    for (Rule rule : {Rule::kPercent, Rule::kHex, Rule::kForm}) {
        for (int round = 0; round < 4000; ++round) {
            const std::size_t length = round < 3000 ? round % 200 : 200 + random() % 5000;
            ExpectScansAgree(rule, RandomText(random, length, rule == Rule::kForm));
            if (HasFatalFailure()) return;
        }
    }
}

// The blocks themselves: where they stop is part of their contract, since
// the decoders take every stop by their own rule.
TEST_F(PercentScans, BlocksStopAtTheFirstIrregularByte) {
    struct Case {
        const char* name;
        bool form;
        std::string text;
        std::size_t stop;  // where the blocks leave in
        std::string written;
    };
    const std::string pad(40, 'p');
    const std::vector<Case> cases = {
        // A block is taken while a block, two digits and a copy are left.
        {"only text and escapes: up to the tail", false, "%41bc%42" + pad, 16,
         "AbcB" + pad.substr(0, 8)},
        {"an escape in a block's last byte", false, std::string(15, 'a') + "%41" + pad, 32,
         std::string(15, 'a') + "A" + pad.substr(0, 14)},
        {"a one-digit escape", false, "ab%4G" + pad, 2, "ab"},
        {"a '%' without digits", true, "%41%%41" + pad, 3, "A"},
        {"an escape of byte 0", false, "xy%41%00" + pad, 5, "xyA"},
        {"a byte 0 of form text", true, std::string("abc\0", 4) + pad, 3, "abc"},
        {"four escapes in one block", false, "%41%42x%43%44" + pad, 32,
         "ABxCD" + pad.substr(0, 19)},
        // A run: the word loops go on from its third escape.
        {"five escapes in one block", false, "%41%42%43%44%45x" + pad, 6, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> out(c.text.size() + 1, kFiller);
        const unsigned char* in = reinterpret_cast<const unsigned char*>(c.text.data());
        const unsigned char* const start = in;
        char* o = out.data();
        toolbelt::escape_blocks::DecodeEscapeBlocks(in, start + c.text.size(), o, c.form);
        EXPECT_EQ(static_cast<std::size_t>(in - start), c.stop);
        EXPECT_EQ(std::string(out.data(), o), c.written);
    }
}

TEST_F(PercentScans, BlocksMakeBlanksOfPlusOnlyWhenAsked) {
    const std::string text = "a+b%2B+c" + std::string(40, '+');
    // Only the form decoder's blocks make blanks.
    for (bool blank : {false, true}) {
        SCOPED_TRACE(blank);
        std::vector<char> out(text.size() + 1);
        const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
        char* o = out.data();
        toolbelt::escape_blocks::DecodeEscapeBlocks(in, in + text.size(), o, blank);
        const std::string written(out.data(), o);
        // An escaped '+' is a '+' under both rules.  One block is taken,
        // its 16 bytes and nothing after them.
        const char plus = blank ? ' ' : '+';
        EXPECT_EQ(written, std::string("a") + plus + "b+" + plus + "c" + std::string(8, plus));
    }
}

// URL_Decode's blanks: both scans, into a block of their own and in place,
// against the plain replacement, at every length around the vector blocks.
TEST(PlusAsBlankScans, AgreeWithReplacingEveryPlus) {
    std::mt19937 random(7);
    for (Scan scan : {Scan::kBest, Scan::kWords}) {
        for (std::size_t length = 0; length <= 100; ++length) {
            std::string text(length, 'a');
            for (char& c : text) c = "++a+ b\x80%"[random() % 8];
            std::string expected = text;
            for (char& c : expected)
                if (c == '+') c = ' ';
            SCOPED_TRACE(Hex(text));
            std::string out(length, '#');
            toolbelt::CopyPlusAsBlank(text.data(), length, &out[0], scan);
            EXPECT_EQ(Hex(out), Hex(expected));
            std::string in_place = text;
            toolbelt::CopyPlusAsBlank(in_place.data(), length, &in_place[0], scan);
            EXPECT_EQ(Hex(in_place), Hex(expected));
        }
    }
}

// The decoder of a NUL-terminated text copies an escape-free head of its own
// and decodes only the rest; it must give what the decoder of the measured
// text gives, into a block of its own (no byte past the NUL written) and in
// place, for heads of every length around the point where the copy starts.
TEST(PercentRule, TerminatedTextDecodesAsTheMeasuredOne) {
    std::mt19937 random(20261225);
    std::vector<std::string> texts;
    for (const char* tail : {"", "%41%42", "%4G%", "%E4%B8%AD rest", "%", "%00%41"})
        for (std::size_t head = 0; head <= 40; ++head)
            texts.push_back(std::string(head, 'h') + tail);
    for (int round = 0; round < 2000; ++round)
        texts.push_back(
            RandomText(random, round < 1500 ? round % 200 : 200 + random() % 3000, false));
    for (const std::string& text : texts) {
        const std::string expected = Decode(Rule::kPercent, text, Scan::kWords);
        std::vector<char> block(text.size() + 1 + kGuard, kFiller);
        const std::size_t count = toolbelt::DecodePercentEscapes(text.c_str(), block.data());
        ASSERT_EQ(Hex(std::string(block.data(), count + 1)), Hex(expected)) << Hex(text);
        for (std::size_t i = text.size() + 1; i < block.size(); ++i)
            ASSERT_EQ(block[i], kFiller) << "written past the NUL, " << Hex(text);
        std::string in_place = text;
        const std::size_t in_place_count =
            toolbelt::DecodePercentEscapes(&in_place[0], &in_place[0]);
        ASSERT_EQ(Hex(std::string(in_place.c_str(), in_place_count + 1)), Hex(expected))
            << "in place, " << Hex(text);
    }
}
