// The conversions between UTF-8 and the code pages, with the platform's
// calls as the library makes them (on linux the stand-ins convert directly,
// without UTF-16 between) against the same calls without the direct entry:
// the outcome and the bytes must be the same for every code page, at every
// edge of the direct codecs (blocks of ASCII, the last bytes, lone lead
// bytes, malformed UTF-8, surrogates).  A few results are also stated
// outright, so that both sides being wrong alike cannot pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/narrow_conversion.h"
#include "platform/win32.h"
#include "support/random.h"
#include "support/seam_fake.h"
#include "support/string_out.h"
#include "support/test_support.h"
#include "support/utf8_append.h"
#include "support/wine.h"
#include "text/convert.h"

namespace {

using toolbelt::Converted;
using toolbelt_test::Bytes;
using toolbelt_test::Hex;

using toolbelt_test::StringOut;

bool HasDirect() { return toolbelt::kPlatformCodePageCalls.narrow_to_narrow != nullptr; }

// The windows build's tables hold only what the system's calls answered
// unambiguously, and decline the texts they hold no answer for; the
// stand-ins' tables answer every text themselves.
#if defined(_WIN32)
constexpr bool kTablesDecline = true;
#else
constexpr bool kTablesDecline = false;
#endif

#define SKIP_WITHOUT_DIRECT()                                                                  \
  if (!HasDirect())                                                                            \
  GTEST_SKIP() << "this platform converts through UTF-16 only: there is no direct conversion " \
                  "to compare with it"

bool Supported(UINT cp) {
    WCHAR out[2];
    return MultiByteToWideChar(cp, 0, "a", 1, out, 2) == 1;
}

struct Outcome {
    Converted converted;
    std::string bytes;
};

Outcome Convert(const std::string& text, UINT from, UINT to, const toolbelt::CodePageCalls& calls,
                bool in_place = true) {
    StringOut out(in_place);
    const Converted c = toolbelt::ConvertCodePage(text.c_str(), text.size(), from, to, out, calls);
    return {c, c == Converted::kDone ? out.result : std::string()};
}

toolbelt::CodePageCalls Composed() {
    toolbelt::CodePageCalls calls = toolbelt::kPlatformCodePageCalls;
    calls.narrow_to_narrow = nullptr;
    return calls;
}

// The direct result against the composed one, both ways of keeping a
// shorter result.
void ExpectSame(const std::string& text, UINT from, UINT to, const std::string& what) {
    const Outcome want = Convert(text, from, to, Composed());
    for (bool in_place : {true, false}) {
        const Outcome got = Convert(text, from, to, toolbelt::kPlatformCodePageCalls, in_place);
        ASSERT_EQ(got.converted, want.converted) << what << " from " << from << " to " << to;
        // Hex only for the report: the texts run to hundreds of kilobytes.
        if (got.bytes != want.bytes) {
            ASSERT_EQ(Hex(got.bytes), Hex(want.bytes))
                << what << " from " << from << " to " << to << (in_place ? "" : ", by copy");
        }
    }
}

// Every byte alone and every two-byte sequence, as one text each, with
// ASCII between some of them so that the runs start and end everywhere.
std::string EveryPair(unsigned lead_from) {
    std::string s;
    for (unsigned lead = lead_from; lead < 256; ++lead) {
        for (unsigned trail = 1; trail < 256; ++trail) {
            s += static_cast<char>(lead);
            s += static_cast<char>(trail);
            if (trail % 7 == 0) s += "abcdefghijklmnopq";
        }
    }
    return s;
}

// Every BMP character but NUL in UTF-8, surrogates as the (malformed)
// three-byte forms, then every supplementary plane's first and last.
std::string EveryCharacterInUtf8() {
    std::string s;
    for (unsigned c = 1; c < 0x10000; ++c) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        if (c % 97 == 0) s += "0123456789abcdefg";
    }
    s += Bytes("F0 90 80 80 F0 9F 98 80 F3 BF BF BF F4 8F BF BF");
    return s;
}

std::vector<UINT> AllCodePages() {
    std::vector<UINT> pages(std::begin(toolbelt_test::kTableCodePages),
                            std::end(toolbelt_test::kTableCodePages));
    pages.push_back(CP_ACP);
    pages.push_back(CP_THREAD_ACP);
    return pages;
}

TEST(DirectConversion, EveryByteAndPairToUtf8AsThroughUtf16) {
    SKIP_WITHOUT_DIRECT();
    const std::string pairs = EveryPair(1);
    for (UINT cp : AllCodePages()) {
        if (!Supported(cp)) continue;
        ExpectSame(pairs, cp, CP_UTF8, "every pair");
        if (HasFatalFailure()) return;
    }
}

TEST(DirectConversion, EveryCharacterFromUtf8AsThroughUtf16) {
    SKIP_WITHOUT_DIRECT();
    const std::string text = EveryCharacterInUtf8();
    for (UINT cp : AllCodePages()) {
        if (!Supported(cp)) continue;
        ExpectSame(text, CP_UTF8, cp, "every character");
        if (HasFatalFailure()) return;
    }
}

// Four ideographs, the bytes given, and four more.
std::string Ideographs(const char* inner) {
    const std::string four = Bytes("E4 B8 AD E6 96 87 E5 AD 97 E7 AC A6");
    return four + Bytes(inner) + four;
}

// Short texts with one byte of interest at every place of the first blocks
// and at the very end, where the direct codecs change from whole blocks to
// single bytes and from stores of four bytes to exact ones; with 64 bytes
// after it, the blocks themselves take it.
TEST(DirectConversion, EveryPlaceInAndAfterTheBlocks) {
    SKIP_WITHOUT_DIRECT();
    struct Case {
        const char* what;
        UINT from, to;
        std::string inner;
    };
    const Case cases[] = {
        {"a Latin letter", 1252, CP_UTF8, Bytes("E9")},
        {"the euro sign", 1252, CP_UTF8, Bytes("80")},
        {"an undefined byte", 1252, CP_UTF8, Bytes("81")},
        {"a Chinese character", 936, CP_UTF8, Bytes("D6 D0")},
        {"a lead byte alone", 936, CP_UTF8, Bytes("81")},
        {"a lead byte before ASCII it cannot take", 936, CP_UTF8, Bytes("81 20")},
        {"a Shift-JIS lead byte and a trail from the ASCII range", 932, CP_UTF8, Bytes("81 40")},
        {"a two-byte form into Latin", CP_UTF8, 1252, Bytes("C3 A9")},
        {"a three-byte form into GBK", CP_UTF8, 936, Bytes("E4 B8 AD")},
        {"a three-byte form without a code", CP_UTF8, 1252, Bytes("E4 B8 AD")},
        {"a four-byte form", CP_UTF8, 936, Bytes("F0 9F 98 80")},
        {"a truncated three-byte form", CP_UTF8, 936, Bytes("E4 B8")},
        {"an encoded surrogate", CP_UTF8, 936, Bytes("ED A0 80")},
        {"an overlong form", CP_UTF8, 1252, Bytes("C0 AF")},
        {"a byte that starts nothing", CP_UTF8, 949, Bytes("FF")},
        // Several characters in one block of UTF-8, some across its end.
        {"Latin letters in a word", CP_UTF8, 1252, Bytes("C3 A9 61 C3 A0 C3 B6 62 C3 9F")},
        {"Latin letters with two-byte codes", CP_UTF8, 936, Bytes("C3 A9 61 C3 A0 C3 BC 62")},
        {"a Latin letter without a code", CP_UTF8, 1252, Bytes("C3 A9 C4 80 61 C3 A9")},
        {"ideographs among Latin letters", CP_UTF8, 1252, Bytes("C3 A9 E4 B8 AD 61 C3 A9")},
        {"ideographs among Latin letters in GBK", CP_UTF8, 936,
         Bytes("C3 A9 E4 B8 AD E6 96 87 E4 B8 AD 61 C3 A9")},
        {"Latin letters around a four-byte form", CP_UTF8, 1252, Bytes("C3 A9 F0 9F 98 80 C3 A9")},
        {"Latin letters around an encoded surrogate", CP_UTF8, 1252, Bytes("C3 A9 ED A0 80 C3 A9")},
        {"a Latin letter cut short", CP_UTF8, 1252, Bytes("C3 A9 C3 61 C3 A9")},
        // One form unlike its neighbours in a run of ideographs, which the
        // place before it moves through every place of a block.
        {"ideographs around an encoded surrogate", CP_UTF8, 936, Ideographs("ED A0 80")},
        // The overlong form of a Cyrillic letter that GBK has.
        {"ideographs around an overlong form", CP_UTF8, 936, Ideographs("E0 90 90")},
        {"ideographs around a character with a code of one byte", CP_UTF8, 936,
         Ideographs("E2 82 AC")},
        {"ideographs around a character without a code", CP_UTF8, 936, Ideographs("E0 B8 81")},
        {"ideographs around a form cut short", CP_UTF8, 936, Ideographs("E4 B8")},
        {"ideographs around a Latin letter", CP_UTF8, 936, Ideographs("C3 A9")},
        {"ideographs around ASCII", CP_UTF8, 936, Ideographs("61")},
    };
    // Short texts are written into room on the stack, long ones into the
    // room the platform asks for, whose end the last bytes then meet.
    const std::string long_start(300, 'b');
    for (const Case& c : cases) {
        if (!Supported(c.from == CP_UTF8 ? c.to : c.from)) continue;
        for (const std::string& start : {std::string(), long_start}) {
            for (std::size_t before = 0; before <= 80; ++before) {
                for (std::size_t after : {0u, 1u, 2u, 3u, 15u, 16u, 17u, 64u}) {
                    const std::string text =
                        start + std::string(before, 'a') + c.inner + std::string(after, 'z');
                    ExpectSame(text, c.from, c.to, c.what);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// What both ways give, on every platform: the composed path through the
// system's calls under Wine, the direct one on linux.
TEST(DirectConversion, KnownResults) {
    struct Case {
        const char* what;
        UINT from, to;
        std::string text;
        std::string want;  // hex
    };
    const Case cases[] = {
        {"Latin to UTF-8", 1252, CP_UTF8, Bytes("63 61 66 E9"), "63 61 66 C3 A9"},
        {"the euro sign to UTF-8", 1252, CP_UTF8, Bytes("80"), "E2 82 AC"},
        {"GBK to UTF-8", 936, CP_UTF8, Bytes("D6 D0 CE C4"), "E4 B8 AD E6 96 87"},
        {"UTF-8 to Latin", CP_UTF8, 1252, Bytes("63 61 66 C3 A9"), "63 61 66 E9"},
        {"UTF-8 to Latin, a character it lacks", CP_UTF8, 1252, Bytes("E4 B8 AD 21"), "3F 21"},
        {"UTF-8 to GBK", CP_UTF8, 936, Bytes("E4 B8 AD E6 96 87"), "D6 D0 CE C4"},
        {"UTF-8 to GBK, beyond the BMP", CP_UTF8, 936, Bytes("F0 9F 98 80"), "3F 3F"},
        {"UTF-8 to GBK, malformed", CP_UTF8, 936, Bytes("E4 B8 61 C0 AF"), "3F 61 3F 3F"},
        {"no best fit: fullwidth solidus", CP_UTF8, 1252, Bytes("EF BC 8F"), "3F"},
    };
    for (const Case& c : cases) {
        if (!Supported(c.from == CP_UTF8 ? c.to : c.from)) continue;
        for (bool direct : {true, false}) {
            const Outcome got = Convert(c.text, c.from, c.to,
                                        direct ? toolbelt::kPlatformCodePageCalls : Composed());
            EXPECT_EQ(got.converted, Converted::kDone) << c.what;
            EXPECT_EQ(Hex(got.bytes), c.want) << c.what << (direct ? "" : ", through UTF-16");
        }
    }
}

// A lead byte without its trail: U+FFFD for the lead byte alone, and the
// byte after it read again, as the stand-ins decode it.
TEST(DirectConversion, LeadBytesWithoutTheirTrail) {
    if (toolbelt_test::RunsOnWine())
        GTEST_SKIP() << "Wine gives '?' for such a lead byte and takes the byte after it along; "
                        "the contract leaves malformed double-byte text open";
    struct Case {
        const char* what;
        std::string text;
        std::string want;  // hex
    };
    const Case cases[] = {
        {"at the end", Bytes("61 81"), "61 EF BF BD"},
        {"before a byte it cannot take", Bytes("81 20"), "EF BF BD 20"},
    };
    for (const Case& c : cases) {
        for (bool direct : {true, false}) {
            const Outcome got = Convert(c.text, 936, CP_UTF8,
                                        direct ? toolbelt::kPlatformCodePageCalls : Composed());
            EXPECT_EQ(got.converted, Converted::kDone) << c.what;
            EXPECT_EQ(Hex(got.bytes), c.want) << c.what << (direct ? "" : ", through UTF-16");
        }
    }
}

// The result's room, always within the result and the input: from a
// single-byte code page to UTF-8 two bytes more for each byte above 0x7F,
// from a double-byte one one byte more, from UTF-8 the input's length, each
// trimmed to the result; exactly the result for the code pages counted
// first (Shift-JIS); and where the room is short (text that grows more,
// rare and mostly malformed), asked once more, for the exact length.
TEST(DirectConversion, RoomIsTheResultOrWithinTheResultAndTheInput) {
    SKIP_WITHOUT_DIRECT();
    enum class Room { kExact, kTrimmed, kAskedAgain };
    struct Case {
        const char* what;
        UINT from, to;
        std::string text;
        Room room;
        std::string want;  // hex
    };
    std::vector<Case> cases = {
        {"Latin to UTF-8", 1252, CP_UTF8, Bytes("E9 61 E0"), Room::kTrimmed, "C3 A9 61 C3 A0"},
        {"the euro sign, the room's most", 1252, CP_UTF8, Bytes("80 61"), Room::kExact,
         "E2 82 AC 61"},
        {"Shift-JIS, with its half-width katakana, counted", 932, CP_UTF8, Bytes("82 A0 B1 61"),
         Room::kExact, "E3 81 82 EF BD B1 61"},
        {"Chinese to UTF-8", 936, CP_UTF8, Bytes("D6 D0 CE C4 61"), Room::kTrimmed,
         "E4 B8 AD E6 96 87 61"},
        {"euro signs, three bytes each, in GBK", 936, CP_UTF8, Bytes("80 80 80"), Room::kAskedAgain,
         "E2 82 AC E2 82 AC E2 82 AC"},
        {"UTF-8 to GBK", CP_UTF8, 936, Bytes("E4 B8 AD 61"), Room::kTrimmed, "D6 D0 61"},
    };
    // Malformed text and characters beyond the BMP: where the tables
    // decline them, the system converts them
    // (TextTheTablesHoldNoAnswerForGoesThroughUtf16 below).
    if (!kTablesDecline) {
        cases.push_back({"lead bytes before blanks in GBK", 936, CP_UTF8,
                         Bytes("81 20 81 20 D6 D0"), Room::kAskedAgain,
                         "EF BF BD 20 EF BF BD 20 E4 B8 AD"});
        cases.push_back({"UTF-8 to Latin", CP_UTF8, 1252, Bytes("C3 A9 F0 9F 98 80"),
                         Room::kTrimmed, "E9 3F 3F"});
    }
    // Counts the rooms asked for.
    class CountingOut : public StringOut {
    public:
        char* Room(std::size_t len) override {
            rooms.push_back(len);
            return StringOut::Room(len);
        }
        std::vector<std::size_t> rooms;
    };
    // Short texts are converted on the stack instead (the test below): an
    // ASCII tail makes each one long enough to be sized.
    const std::string tail(300, 'a');
    std::string tail_hex;
    for (std::size_t k = 0; k < tail.size(); ++k) tail_hex += " 61";
    for (const Case& c : cases) {
        CountingOut out;
        const std::string text = c.text + tail;
        ASSERT_EQ(toolbelt::ConvertCodePage(text.c_str(), text.size(), c.from, c.to, out),
                  Converted::kDone)
            << c.what;
        EXPECT_EQ(Hex(out.result), c.want + tail_hex) << c.what;
        const std::size_t result = out.result.size();
        switch (c.room) {
        case Room::kExact:
            EXPECT_EQ(out.rooms, std::vector<std::size_t>{result}) << c.what;
            EXPECT_EQ(out.kept_first, 0) << c.what;
            break;
        case Room::kTrimmed:
            ASSERT_EQ(out.rooms.size(), 1u) << c.what;
            EXPECT_GT(out.rooms[0], result) << c.what;
            EXPECT_LE(out.rooms[0], result + text.size()) << c.what;
            EXPECT_EQ(out.kept_first, 1) << c.what;
            break;
        case Room::kAskedAgain:
            ASSERT_EQ(out.rooms.size(), 2u) << c.what;
            EXPECT_LT(out.rooms[0], result) << c.what;
            EXPECT_EQ(out.rooms[1], result) << c.what;
            break;
        }
    }
}

// Texts the windows tables hold no answer for, declined by the direct
// conversion when it writes them, after its room was asked for, and then
// converted by the system through UTF-16; and texts they do answer
// (characters the code page lacks, noncharacters), converted directly.
// On linux the stand-ins convert all of them directly.  Each at the start,
// in the middle and at the end of a text longer than a block, so that the
// decline is met on every path of the codecs.
TEST(DirectConversion, TextTheTablesHoldNoAnswerForGoesThroughUtf16) {
    SKIP_WITHOUT_DIRECT();
    struct Case {
        const char* what;
        UINT from, to;
        std::string inner;
        bool declined;  // by the windows tables
    };
    const Case cases[] = {
        {"a lead byte at the end", 936, CP_UTF8, Bytes("81"), true},
        {"a lead byte before a blank", 936, CP_UTF8, Bytes("81 20"), true},
        {"a lead byte before a trail no code has", 936, CP_UTF8, Bytes("81 7F"), true},
        {"a pair, then a lead byte alone", 936, CP_UTF8, Bytes("D6 D0 81"), true},
        {"a Big5 lead byte before a byte it cannot take", 950, CP_UTF8, Bytes("A4 30"), true},
        {"a Shift-JIS lead byte before a control", 932, CP_UTF8, Bytes("81 0A"), true},
        {"a truncated three-byte form", CP_UTF8, 936, Bytes("E4 B8"), true},
        {"a lone trail byte", CP_UTF8, 936, Bytes("80"), true},
        {"an overlong form", CP_UTF8, 1252, Bytes("C0 AF"), true},
        {"an encoded surrogate", CP_UTF8, 949, Bytes("ED A0 80"), true},
        {"a byte that starts nothing", CP_UTF8, 1252, Bytes("FF"), true},
        {"a four-byte form", CP_UTF8, 936, Bytes("F0 9F 98 80"), true},
        {"a four-byte form into Latin", CP_UTF8, 1252, Bytes("F0 90 80 80"), true},
        {"a character Latin lacks", CP_UTF8, 1252, Bytes("E4 B8 AD"), false},
        {"a character GBK lacks", CP_UTF8, 936, Bytes("E0 A4 85"), false},
        {"a noncharacter", CP_UTF8, 936, Bytes("EF BF BF"), false},
        {"the replacement character", CP_UTF8, 1252, Bytes("EF BF BD"), false},
        {"a Chinese character", 936, CP_UTF8, Bytes("D6 D0"), false},
    };
    const auto narrow = toolbelt::kPlatformCodePageCalls.narrow_to_narrow;
    // Blanks, which no lead byte takes as its trail.
    const std::string ascii(40, ' ');
    const std::string chinese = Bytes("E4 B8 AD E6 96 87 E4 B8 AD E6 96 87");
    for (const Case& c : cases) {
        if (!Supported(c.from == CP_UTF8 ? c.to : c.from)) continue;
        const std::string& around = c.from == CP_UTF8 && c.to == 936 ? chinese : ascii;
        for (const std::string& text :
             {c.inner, c.inner + around, around + c.inner + around, around + c.inner}) {
            ExpectSame(text, c.from, c.to, c.what);
            if (HasFatalFailure()) return;
            const long long room = narrow(c.from, c.to, text.data(), text.size(), nullptr, 0);
            if (room < 0) {
                // Code pages whose room is the exact length count the text
                // first, and may decline it there.
                EXPECT_TRUE(kTablesDecline && c.declined) << c.what;
                continue;
            }
            std::string out(static_cast<std::size_t>(room) + 16, '\0');
            const long long written = narrow(c.from, c.to, text.data(), text.size(), &out[0],
                                             static_cast<std::size_t>(room));
            const long long exact = narrow(c.from, c.to, text.data(), text.size(), nullptr,
                                           toolbelt::platform::kExactSize);
            // Only the count to UTF-8 reads the text; from UTF-8 the room
            // is the exact length's bound.
            const bool counted = c.to == CP_UTF8;
            if (kTablesDecline && c.declined) {
                EXPECT_EQ(written, -1) << c.what;
                EXPECT_TRUE(!counted || exact == -1) << c.what << ", counted";
            } else {
                // Written, or found short (malformed text grows most).
                EXPECT_NE(written, -1) << c.what;
                EXPECT_TRUE(!counted || exact >= 0) << c.what << ", counted";
            }
        }
    }
}

// CP_THREAD_ACP as the system resolves it for the thread's locale, which
// the windows tables resolve themselves (and keep for the last locale
// asked for): each locale's code page, converted directly, as through
// UTF-16.
TEST(DirectConversion, TheThreadsCodePageFollowsItsLocale) {
#if !defined(_WIN32)
    GTEST_SKIP() << "on linux the thread's code page follows its C locale, which the contract "
                    "tests set";
#else
    struct Case {
        LCID locale;
        UINT code_page;
    };
    const Case cases[] = {
        {0x0409, 1252}, {0x0804, 936}, {0x0411, 932}, {0x0419, 1251}, {0x0409, 1252}};
    const std::string utf8 = "caf" + Bytes("C3 A9 20 E4 B8 AD E6 96 87 20 D0 96 20 E3 81 82");
    const std::string narrow_text = Bytes("63 61 66 E9 20 D6 D0 82 A0");
    const auto narrow = toolbelt::kPlatformCodePageCalls.narrow_to_narrow;
    const LCID before = GetThreadLocale();
    for (const Case& c : cases) {
        ASSERT_TRUE(SetThreadLocale(c.locale)) << c.locale;
        EXPECT_GE(narrow(CP_UTF8, CP_THREAD_ACP, utf8.data(), utf8.size(), nullptr, 0), 0);
        ExpectSame(utf8, CP_UTF8, CP_THREAD_ACP, "UTF-8 to the thread's code page");
        ExpectSame(narrow_text, CP_THREAD_ACP, CP_UTF8, "the thread's code page to UTF-8");
        EXPECT_EQ(
            Hex(Convert(utf8, CP_UTF8, CP_THREAD_ACP, toolbelt::kPlatformCodePageCalls).bytes),
            Hex(Convert(utf8, CP_UTF8, c.code_page, Composed()).bytes))
            << c.locale;
    }
    SetThreadLocale(before);
#endif
}

// Short random texts, mostly well formed and now and then not, where the
// exhaustive texts above keep every byte in one place of its context: lead
// bytes after lead bytes, a broken sequence between characters, a text
// that ends anywhere.  Both directions, every code page, against the path
// through UTF-16.
TEST(DirectConversion, RandomTextsAsThroughUtf16) {
    SKIP_WITHOUT_DIRECT();
    toolbelt_test::Random random(0x5EED);
    for (UINT cp : AllCodePages()) {
        if (!Supported(cp)) continue;
        for (int k = 0; k < 400; ++k) {
            // A narrow text: ASCII, any byte, and the bytes of the upper
            // half most of all.
            std::string narrow_text;
            std::string utf8;
            const unsigned len = 1 + random.Below(24);
            for (unsigned i = 0; i < len; ++i) {
                const unsigned kind = random.Below(8);
                narrow_text += static_cast<char>(kind == 0   ? 0x20 + random.Below(0x5F)
                                                 : kind == 1 ? 1 + random.Below(255)
                                                             : 0x80 + random.Below(0x80));
                if (kind == 0) {
                    utf8 += static_cast<char>(0x20 + random.Below(0x5F));
                } else if (kind == 1 && random.Chance(0.3)) {
                    utf8 += static_cast<char>(0x80 + random.Below(0x80));  // broken
                } else {
                    char32_t c = random.Chance(0.05) ? 0x10000 + random.Below(0x100000)
                                                     : 0x80 + random.Below(0x10000 - 0x80);
                    if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;  // no surrogate
                    toolbelt_test::AppendUtf8(utf8, c);
                    if (random.Chance(0.05)) utf8.pop_back();  // cut short
                }
            }
            ExpectSame(narrow_text, cp, CP_UTF8, "random text " + Hex(narrow_text));
            ExpectSame(utf8, CP_UTF8, cp, "random UTF-8 " + Hex(utf8));
            if (HasFatalFailure()) return;
        }
    }
}

// What the direct entry was asked: the room of each call (0 for a size
// query), and whether it is to answer that the room is short.
struct FakeNarrow {
    bool refuse_room = false;
    std::vector<std::size_t> rooms;
    static long long Convert(UINT from, UINT to, const char* text, std::size_t len, char* out,
                             std::size_t room) {
        FakeNarrow& self = toolbelt_test::FakeScope<FakeNarrow>::Current();
        self.rooms.push_back(out ? room : 0);
        if (out && self.refuse_room && self.rooms.size() == 1) return -2;
        return toolbelt::kPlatformCodePageCalls.narrow_to_narrow(from, to, text, len, out, room);
    }
};

// A short text is converted in one call into room for three bytes a byte,
// which every result fits, and taken whole; a platform that answers that
// the room is short after all has the text sized as a long one is.  At
// and past the limit, the room is asked first.
TEST(DirectConversion, ShortTextsInOneCallLongOnesSized) {
    SKIP_WITHOUT_DIRECT();
    toolbelt::CodePageCalls calls = toolbelt::kPlatformCodePageCalls;
    calls.narrow_to_narrow = FakeNarrow::Convert;
    struct Case {
        const char* what;
        UINT from, to;
        std::string text;
        std::size_t repeat;
        bool refuse_room;
        std::vector<std::size_t> rooms;  // of the calls, 0 for a query
    };
    const Case cases[] = {
        {"euro signs in GBK, three bytes each", 936, CP_UTF8, Bytes("80"), 3, false, {9}},
        {"Latin into UTF-8", 1252, CP_UTF8, Bytes("E9 61"), 128, false, {768}},
        {"UTF-8 into GBK", CP_UTF8, 936, Bytes("E4 B8 AD 61"), 64, false, {768}},
        {"refused: sized", CP_UTF8, 936, Bytes("E4 B8 AD"), 2, true, {18, 0, 6}},
        {"one byte past the limit",
         1252,
         CP_UTF8,
         Bytes("61 E9") + std::string(255, 'a'),
         1,
         false,
         {0, 259}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t k = 0; k < c.repeat; ++k) text += c.text;
        FakeNarrow fake;
        fake.refuse_room = c.refuse_room;
        toolbelt_test::FakeScope<FakeNarrow> scope(fake);
        StringOut out;
        ASSERT_EQ(toolbelt::ConvertCodePage(text.c_str(), text.size(), c.from, c.to, out, calls),
                  Converted::kDone)
            << c.what;
        EXPECT_EQ(fake.rooms, c.rooms) << c.what;
        const Outcome want = ::Convert(text, c.from, c.to, Composed());
        EXPECT_EQ(Hex(out.result), Hex(want.bytes)) << c.what;
    }
}

// Pairs the stand-ins leave to the path through UTF-16, which still
// convert (or fail) as before.
TEST(DirectConversion, DeclinedPairsGoThroughUtf16) {
    SKIP_WITHOUT_DIRECT();
    const auto narrow = toolbelt::kPlatformCodePageCalls.narrow_to_narrow;
    const std::string text = Bytes("81 30 81 30 D6 D0");
    for (auto [from, to] : {std::pair<UINT, UINT>{54936, CP_UTF8},
                            {CP_UTF8, 54936},
                            {936, 1252},
                            {CP_UTF8, CP_UTF8},
                            {42, CP_UTF8},
                            {CP_UTF8, 1200}}) {
        EXPECT_EQ(narrow(from, to, text.data(), text.size(), nullptr, 0), -1) << from << " " << to;
        ExpectSame(text, from, to, "declined");
    }
}

}  // namespace
