// What the library relies on from MultiByteToWideChar, WideCharToMultiByte,
// lstrlenW and GetACP: counts with and without the NUL, failure values and
// last errors, the flag rules, '?' for what a code page lacks, and round
// trips through every code page the library may be handed.  The same tests
// check the real calls under Wine and our stand-ins on linux.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/win32.h"
#include "support/test_support.h"
#include "support/wine.h"
#include "text/convert.h"

namespace {

using toolbelt_test::Bytes;
using toolbelt_test::Hex;

using Wide = std::basic_string<WCHAR>;

// Each value is narrowed to one UTF-16 unit, so a character past U+FFFF must be given as its
// surrogate pair: {0xD83D, 0xDE00} stands for U+1F600.
Wide W(std::initializer_list<unsigned> units) {
    Wide w;
    for (unsigned u : units) w.push_back(static_cast<WCHAR>(u));
    return w;
}

// Text is compared and reported as hex units, so that a failure shows values the console may be
// unable to print: {0xE9, 0x4E2D} gives "00E9 4E2D". The separator goes before every unit but the
// first. A 16-bit unit needs at most six chars of the cell, with its space and NUL.
std::string Units(const Wide& w) {
    std::string s;
    char cell[8];
    for (WCHAR u : w) {
        std::snprintf(cell, sizeof cell, s.empty() ? "%04X" : " %04X", static_cast<unsigned>(u));
        s += cell;
    }
    return s;
}

// Wine keeps the counts and failure values the library relies on, but is
// more lenient than Windows in a few refusals Windows documents; the
// stand-ins follow Windows there.
using toolbelt_test::RunsOnWine;

// GTEST_SKIP returns from the function it stands in, so this belongs in the body of a test, ahead
// of the checks it guards. The argument is a phrase that continues a sentence beginning with
// "Wine".
#define SKIP_ON_WINE(why) \
  if (RunsOnWine()) GTEST_SKIP() << "Wine " << why << "; the stand-ins do as Windows documents"

// Probes with a conversion that a known code page cannot fail: "a" of explicit length 1 must give
// exactly one unit. An unknown code page returns 0, which the tests take as a reason to skip
// rather than to fail.
bool Supported(UINT cp) {
    WCHAR out[2];
    return MultiByteToWideChar(cp, 0, "a", 1, out, 2) == 1;
}

// Size query, then conversion, of NUL-terminated text: the counts include
// the NUL, and the conversion returns what the query said.
Wide Decode(UINT cp, const std::string& bytes, DWORD flags = 0) {
    // The length -1 makes the call stop at the first NUL, so text passed to this helper must not
    // hold one inside; what follows it would be ignored.
    const int n = MultiByteToWideChar(cp, flags, bytes.c_str(), -1, nullptr, 0);
    // A failed query gives the single unit DEAD, a lone low surrogate that no test in here
    // expects, so the caller's comparison fails and shows it.
    if (n <= 0) return Wide(1, 0xDEAD);
    // The fill is nonzero so that the NUL found at the end below was written by the call and not
    // left from the vector's own zeros.
    std::vector<WCHAR> out(static_cast<std::size_t>(n), 0xAAAA);
    // The buffer is exactly as large as the query said, so a conversion that needs more than it
    // announced fails here. These checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.c_str(), -1, out.data(), n), n);
    EXPECT_EQ(out.back(), 0) << "the conversion writes the NUL";
    return Wide(out.data(), out.size() - 1);
}

// The counterpart of Decode: query, exact buffer, conversion, then the NUL cut off. Both
// default-character pointers are null, as UTF-8 refuses either one. A failed query returns a text
// that matches none of the expected bytes, so the caller's comparison reports it.
std::string Encode(UINT cp, const Wide& text, DWORD flags) {
    const int n = WideCharToMultiByte(cp, flags, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return "<failed>";
    std::vector<char> out(static_cast<std::size_t>(n), '\x55');
    EXPECT_EQ(WideCharToMultiByte(cp, flags, text.c_str(), -1, out.data(), n, nullptr, nullptr), n);
    EXPECT_EQ(out.back(), 0) << "the conversion writes the NUL";
    return std::string(out.data(), out.size() - 1);
}

// A row is checked in both directions, so it may hold only characters whose preferred code in that
// code page is the one given. A character that also has a second code fits only with the bytes the
// encoder chooses.
struct Mapping {
    UINT cp;
    const char* bytes;  // hex
    Wide text;
};

// Built on the first call and then shared by the tests, which only read it.
const std::vector<Mapping>& Mappings() {
    // The rows mix code lengths on purpose. The 932 row has a two-byte code, ASCII, the one-byte
    // B1 and 5C, which must stay a backslash. The fourth UTF-8 row holds edges: F4 8F BF BF is
    // U+10FFFF, the last code point, and ED 9F BF and EE 80 80 are the neighbours of the surrogate
    // range, D7FF and E000.
    static const std::vector<Mapping> mappings = {
        {65001, "61 62 63", W({'a', 'b', 'c'})},
        {65001, "C3 A9 E4 B8 AD", W({0xE9, 0x4E2D})},
        {65001, "F0 9F 98 80", W({0xD83D, 0xDE00})},
        {65001, "F4 8F BF BF EF BF BF ED 9F BF EE 80 80",
         W({0xDBFF, 0xDFFF, 0xFFFF, 0xD7FF, 0xE000})},
        {1252, "E9 80 9F 41", W({0xE9, 0x20AC, 0x178, 'A'})},
        {437, "82 E6 DB", W({0xE9, 0xB5, 0x2588})},
        {866, "80 EF", W({0x410, 0x44F})},
        {874, "A1 DF", W({0xE01, 0xE3F})},
        {932, "82 A0 41 B1 5C", W({0x3042, 'A', 0xFF71, '\\'})},
        {936, "D6 D0 CE C4 80", W({0x4E2D, 0x6587, 0x20AC})},
        {949, "B0 A1 C7 D1", W({0xAC00, 0xD55C})},
        {950, "A4 A4 A4 E5", W({0x4E2D, 0x6587})},
        {1361, "88 61 D3 BD", W({0xAC00, 0xD7A3})},
        {20866, "C1 E1", W({0x430, 0x410})},
        {28591, "E9 FF", W({0xE9, 0xFF})},
        {28605, "A4 BD", W({0x20AC, 0x153})},
    };
    return mappings;
}

// For "C3 A9 E4 B8 AD" the counts are 3 units one way, two characters and the NUL, and 6 bytes the
// other way. The contents are compared through Decode and Encode, which repeat the query and check
// it against the conversion.
TEST(CodePageConversion, SizeQueryAndConversionCountTheNul) {
    for (const Mapping& m : Mappings()) {
        SCOPED_TRACE(testing::Message() << "code page " << m.cp << ": " << m.bytes);
        const std::string bytes = Bytes(m.bytes);
        EXPECT_EQ(MultiByteToWideChar(m.cp, 0, bytes.c_str(), -1, nullptr, 0),
                  static_cast<int>(m.text.size() + 1));
        EXPECT_EQ(Units(Decode(m.cp, bytes)), Units(m.text));
        // The strict flag may only turn bad input into a failure; well-formed bytes must decode to
        // the same text with it.
        EXPECT_EQ(Units(Decode(m.cp, bytes, MB_ERR_INVALID_CHARS)), Units(m.text));

        // The flags depend on the code page because UTF-8 refuses the no-best-fit flag that 1252
        // or 936 take; passing one fixed value would fail for part of the rows.
        const DWORD flags = toolbelt::NoBestFitFlags(m.cp);
        EXPECT_EQ(
            WideCharToMultiByte(m.cp, flags, m.text.c_str(), -1, nullptr, 0, nullptr, nullptr),
            static_cast<int>(bytes.size() + 1));
        EXPECT_EQ(Hex(Encode(m.cp, m.text, flags)), Hex(bytes));
    }
}

TEST(CodePageConversion, ExplicitLengthsCountNoNul) {
    for (const Mapping& m : Mappings()) {
        SCOPED_TRACE(testing::Message() << "code page " << m.cp << ": " << m.bytes);
        // The bytes go on with "tail" instead of ending, so a conversion that reads past the
        // length it was given returns too large a count. The 4 below takes that tail off again.
        const std::string bytes = Bytes(m.bytes) + "tail";
        const int len = static_cast<int>(bytes.size() - 4);
        // Four units more than needed, all filled with a mark. The call is told of the whole room,
        // so a NUL added after the text would fit and would overwrite the first mark, which is
        // checked below.
        std::vector<WCHAR> wide(m.text.size() + 4, 0xAAAA);
        EXPECT_EQ(MultiByteToWideChar(m.cp, 0, bytes.data(), len, nullptr, 0),
                  static_cast<int>(m.text.size()));
        ASSERT_EQ(MultiByteToWideChar(m.cp, 0, bytes.data(), len, wide.data(),
                                      static_cast<int>(wide.size())),
                  static_cast<int>(m.text.size()));
        EXPECT_EQ(Units(Wide(wide.data(), m.text.size())), Units(m.text));
        EXPECT_EQ(wide[m.text.size()], 0xAAAA) << "nothing written past the count";

        const DWORD flags = toolbelt::NoBestFitFlags(m.cp);
        // The same arrangement for bytes: len of them are expected, and the one after must keep
        // its 55.
        std::vector<char> narrow(static_cast<std::size_t>(len) + 4, '\x55');
        const int units = static_cast<int>(m.text.size());
        EXPECT_EQ(
            WideCharToMultiByte(m.cp, flags, m.text.data(), units, nullptr, 0, nullptr, nullptr),
            len);
        ASSERT_EQ(WideCharToMultiByte(m.cp, flags, m.text.data(), units, narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, nullptr),
                  len);
        EXPECT_EQ(Hex(std::string(narrow.data(), static_cast<std::size_t>(len))),
                  Hex(Bytes(m.bytes)));
        EXPECT_EQ(narrow[static_cast<std::size_t>(len)], '\x55')
            << "nothing written past the count";
    }
}

TEST(CodePageConversion, TooSmallBufferFailsWithInsufficientBuffer) {
    for (const Mapping& m : Mappings()) {
        SCOPED_TRACE(testing::Message() << "code page " << m.cp << ": " << m.bytes);
        const std::string bytes = Bytes(m.bytes);
        // The vector has room for the NUL, but the call is told of one unit less. For the 1252
        // row, four characters, it is offered 4 units where 5 are needed, so everything but the
        // NUL would fit and the call must still return 0, not a partial count.
        std::vector<WCHAR> wide(m.text.size() + 1);
        // Cleared first, so that an error left by an earlier call cannot pass for the one expected
        // here. The other tests that read the last error do the same.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(m.cp, 0, bytes.c_str(), -1, wide.data(),
                                      static_cast<int>(m.text.size())),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

        // One byte short: the last character (of up to four bytes) or the
        // NUL does not fit.
        std::vector<char> narrow(bytes.size() + 1);
        SetLastError(0);
        EXPECT_EQ(
            WideCharToMultiByte(m.cp, toolbelt::NoBestFitFlags(m.cp), m.text.c_str(), -1,
                                narrow.data(), static_cast<int>(bytes.size()), nullptr, nullptr),
            0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
    // A double-byte character with room for one byte of it.
    char one[1];
    // The explicit length 1 leaves the NUL out of the count, so what does not fit is the second
    // byte of D6 D0. The call must fail rather than return half a character.
    const WCHAR zhong[] = {0x4E2D};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, zhong, 1, one, 1, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePageConversion, InvalidArgumentsAreAnInvalidParameter) {
    // The calls are plain function pointers, which lambdas convert to only while they capture
    // nothing. The code page is therefore a parameter, and the buffers below are static, since a
    // lambda can use those without a capture.
    struct Case {
        const char* what;
        int (*call)(UINT cp);
    };
    static WCHAR wide[4];
    static char narrow[4];
    static const WCHAR text[] = {'a', 0};
    const Case cases[] = {
        {"to UTF-16, no input",
         [](UINT cp) { return MultiByteToWideChar(cp, 0, nullptr, -1, nullptr, 0); }},
        {"to UTF-16, no bytes",
         [](UINT cp) { return MultiByteToWideChar(cp, 0, "a", 0, wide, 4); }},
        {"to UTF-16, a negative room",
         [](UINT cp) { return MultiByteToWideChar(cp, 0, "a", -1, wide, -1); }},
        {"to UTF-16, room without a buffer",
         [](UINT cp) { return MultiByteToWideChar(cp, 0, "a", -1, nullptr, 4); }},
        {"from UTF-16, no input",
         [](UINT cp) {
             return WideCharToMultiByte(cp, 0, nullptr, -1, nullptr, 0, nullptr, nullptr);
         }},
        {"from UTF-16, no units",
         [](UINT cp) { return WideCharToMultiByte(cp, 0, text, 0, narrow, 4, nullptr, nullptr); }},
        {"from UTF-16, a negative room",
         [](UINT cp) {
             return WideCharToMultiByte(cp, 0, text, -1, narrow, -1, nullptr, nullptr);
         }},
        {"from UTF-16, room without a buffer",
         [](UINT cp) {
             return WideCharToMultiByte(cp, 0, text, -1, nullptr, 4, nullptr, nullptr);
         }},
    };
    // 0 and 3 are CP_ACP and CP_THREAD_ACP, so the argument checks must also hold where the code
    // page first has to be looked up. Each case spoils one thing about the arguments and is run
    // against every one of these.
    for (UINT cp : {65001u, 1252u, 936u, 0u, 3u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code page " << cp << ", " << c.what);
            SetLastError(0);
            EXPECT_EQ(c.call(cp), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
    }
}

// All other arguments are valid and the output is only a size query, so the code page alone can
// cause the error. 65002 lies just past UTF-8's 65001, and 99999 does not fit in 16 bits, so a
// lookup that cut the number down would be noticed.
TEST(CodePageConversion, UnsupportedCodePageIsAnInvalidParameter) {
    const WCHAR text[] = {'a', 0};
    for (UINT cp : {4u, 12345u, 29999u, 65002u, 99999u}) {
        SCOPED_TRACE(testing::Message() << "code page " << cp);
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(cp, 0, "a", -1, nullptr, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, text, -1, nullptr, 0, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

// Ill-formed UTF-8: lone trail bytes, overlongs, encoded surrogates, past
// U+10FFFF, bytes that never occur, and cut-off sequences.
const char* const kMalformedUtf8[] = {
    "80",          "BF",          "C0 80",          "C1 BF",       "E0 80 80",
    "E0 9F BF",    "ED A0 80",    "ED BF BF",       "F0 80 80 80", "F0 8F BF BF",
    "F4 90 80 80", "F5 80 80 80", "F8 88 80 80 80", "FE",          "FF",
    "C3",          "E4 B8",       "F0 9F 98",       "61 E4 B8 62", "E4 B8 AD 80",
};

// One bad sequence must fail the whole call, even between good characters as in "61 E4 B8 62", and
// already in the size query, before there is any output. The cut-off sequences are followed by the
// terminating NUL, which is no trail byte and must not complete them.
TEST(MultiByteToWideChar, StrictFlagRejectsMalformedUtf8) {
    for (const char* hex : kMalformedUtf8) {
        SCOPED_TRACE(hex);
        const std::string bytes = Bytes(hex);
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.c_str(), -1, nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

// The same inputs without the flag. Each must give at least one U+FFFD, and apart from it only
// ASCII or U+4E2D, the good character of the last row. A decoder that let "ED A0 80" through as
// the unit D800 would fail the second check.
TEST(MultiByteToWideChar, LenientUtf8GoesOnWithReplacementCharacters) {
    for (const char* hex : kMalformedUtf8) {
        SCOPED_TRACE(hex);
        const Wide text = Decode(CP_UTF8, Bytes(hex));
        EXPECT_NE(text.find(static_cast<WCHAR>(0xFFFD)), Wide::npos) << Units(text);
        for (WCHAR u : text) EXPECT_TRUE(u < 0x80 || u == 0xFFFD || u == 0x4E2D) << Units(text);
    }
}

TEST(MultiByteToWideChar, OneReplacementPerMaximalIllFormedSubsequence) {
    // Unicode's recommended practice; the library relies only on there being
    // replacement characters, not on how many.
    if (RunsOnWine())
        GTEST_SKIP() << "Wine counts some overlong and surrogate sequences differently";
    struct Case {
        const char* bytes;
        Wide text;
    };
    // A sequence that began well counts once: E4 B8 before 41 gives one U+FFFD, and the 41 is
    // kept. Where the second byte is already impossible, every byte counts: 80 cannot follow E0,
    // so "E0 80 80" gives three, and 90 cannot follow F4, so "F4 90 80 80" gives four. In the last
    // row the quote after C3 must survive and not be swallowed as a trail byte.
    const Case cases[] = {
        {"80 BF", W({0xFFFD, 0xFFFD})},
        {"C0 80", W({0xFFFD, 0xFFFD})},
        {"E0 80 80", W({0xFFFD, 0xFFFD, 0xFFFD})},
        {"ED A0 80", W({0xFFFD, 0xFFFD, 0xFFFD})},
        {"F4 90 80 80", W({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"E4 B8 41", W({0xFFFD, 'A'})},
        {"F0 9F 98 41", W({0xFFFD, 'A'})},
        {"E4 B8 E4 B8 AD", W({0xFFFD, 0x4E2D})},
        {"C3 22", W({0xFFFD, '"'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Units(Decode(CP_UTF8, Bytes(c.bytes))), Units(c.text));
    }
}

// EF BF BD is U+FFFD in UTF-8. A surrogate counts as lone at either end of the text, and a pair in
// the wrong order is two lone ones, hence two replacements. The last row is the control: the right
// order is one character of four bytes.
TEST(WideCharToMultiByte, LoneSurrogatesBecomeTheReplacementCharacterInUtf8) {
    struct Case {
        Wide text;
        const char* bytes;
    };
    const Case cases[] = {
        {W({0xD800}), "EF BF BD"},
        {W({0xDC00, 'a'}), "EF BF BD 61"},
        {W({'a', 0xDBFF}), "61 EF BF BD"},
        {W({0xDE00, 0xD83D}), "EF BF BD EF BF BD"},
        {W({0xD83D, 0xDE00}), "F0 9F 98 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Hex(Encode(CP_UTF8, c.text, 0)), c.bytes);
    }
}

// One call to try: the direction, the code page and flags to pass, and the outcome. Rules are
// given as data so that accepted and refused flags go through the same check.
struct FlagRule {
    const char* what;
    bool wide_to_narrow;
    UINT cp;
    DWORD flags;
    DWORD error;  // 0: the call succeeds
};

// Converts "a" with its NUL, which every code page tried here can represent, so a failure comes
// from the flags. Success is 2 in both directions, one for the letter and one for the NUL. The
// last error is looked at only after a failure, since a successful call need not set it.
void CheckFlagRules(const FlagRule* rules, std::size_t count) {
    const WCHAR text[] = {'a', 0};
    char narrow[8];
    WCHAR wide[8];
    for (std::size_t i = 0; i < count; ++i) {
        const FlagRule& r = rules[i];
        SCOPED_TRACE(r.what);
        SetLastError(0);
        const int n = r.wide_to_narrow ? WideCharToMultiByte(r.cp, r.flags, text, -1, narrow, 8,
                                                             nullptr, nullptr)
                                       : MultiByteToWideChar(r.cp, r.flags, "a", -1, wide, 8);
        if (r.error == 0) {
            EXPECT_EQ(n, 2);
        } else {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(GetLastError(), r.error);
        }
    }
}

TEST(CodePageConversion, FlagsTheLibraryPasses) {
    const FlagRule rules[] = {
        {"UTF-8 takes MB_ERR_INVALID_CHARS", false, CP_UTF8, MB_ERR_INVALID_CHARS, 0},
        {"UTF-8 takes WC_ERR_INVALID_CHARS", true, CP_UTF8, WC_ERR_INVALID_CHARS, 0},
        {"1252 takes the no-best-fit flag", true, 1252, WC_NO_BEST_FIT_CHARS, 0},
        {"932 takes the no-best-fit flag", true, 932, WC_NO_BEST_FIT_CHARS, 0},
        {"936 takes the no-best-fit flag", true, 936, WC_NO_BEST_FIT_CHARS, 0},
        {"1361 takes the no-best-fit flag", true, 1361, WC_NO_BEST_FIT_CHARS, 0},
        {"1252 takes MB_PRECOMPOSED", false, 1252, MB_PRECOMPOSED, 0},
        {"936 takes MB_ERR_INVALID_CHARS", false, 936, MB_ERR_INVALID_CHARS, 0},
        // Whatever code page they stand for.
        {"CP_ACP takes the no-best-fit flag", true, CP_ACP, WC_NO_BEST_FIT_CHARS, 0},
        {"CP_THREAD_ACP takes the no-best-fit flag", true, CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, 0},
    };
    CheckFlagRules(rules, sizeof rules / sizeof rules[0]);
}

// The error must be ERROR_INVALID_FLAGS and not the invalid parameter of an unknown code page,
// because callers tell the two apart: the ASCII test at the end of these tests retries without
// flags on exactly this error.
TEST(CodePageConversion, FlagsACodePageRefuses) {
    SKIP_ON_WINE("8 accepts these flags");
    const FlagRule rules[] = {
        {"UTF-8 refuses the no-best-fit flag", true, CP_UTF8, WC_NO_BEST_FIT_CHARS,
         ERROR_INVALID_FLAGS},
        {"UTF-8 refuses MB_PRECOMPOSED", false, CP_UTF8, MB_PRECOMPOSED, ERROR_INVALID_FLAGS},
        {"1252 refuses WC_ERR_INVALID_CHARS", true, 1252, WC_ERR_INVALID_CHARS,
         ERROR_INVALID_FLAGS},
    };
    CheckFlagRules(rules, sizeof rules / sizeof rules[0]);
}

// The default character and the pointer for its flag are tried one at a time, as either alone must
// be enough for a refusal. The rest of each call would succeed.
TEST(WideCharToMultiByte, Utf8TakesNoDefaultCharacter) {
    SKIP_ON_WINE("8 accepts a default character and its flag for UTF-8");
    const WCHAR text[] = {'a', 0};
    char narrow[8];
    BOOL used = FALSE;
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, 8, "*", nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(WideCharToMultiByte, WithoutBestFitWhatTheCodePageLacksBecomesQuestionMark) {
    struct Case {
        UINT cp;
        Wide text;
        const char* bytes;
        bool used_default;
    };
    // The flag, not the '?', tells whether something was lost: the row with a real '?' gives 3F
    // and must report false. Without the no-best-fit flag U+0100 would become a plain 'A' in 1252.
    // The rows that expect false have real codes for all their characters, such as 81 60 for
    // U+FF5E in 932.
    const Case cases[] = {
        {1252, W({0x4E2D}), "3F", true},
        {1252, W({0xFF0F, 0x2215, 0xFF3C}), "3F 3F 3F", true},  // slash and backslash look-alikes
        {1252, W({0x0100, 0x2033}), "3F 3F", true},
        {1252, W({0x201C, 0xE9, '?'}), "93 E9 3F", false},
        {437, W({0xE9, 0x4E2D}), "82 3F", true},
        {932, W({0xA5, 0x203E}), "3F 3F", true},  // not the yen and overline look-alikes 5C, 7E
        {932, W({0xFF5E, 0x3042}), "81 60 82 A0", false},
        {936, W({0x20A9, 0xAC00}), "3F 3F", true},
        {936, W({0xE9, 0xFF3C}), "A8 A6 A3 DC", false},
        {949, W({0x4E2D, 0x3042}), "F1 E9 AA A2", false},
        {28591, W({0x20AC}), "3F", true},
        {20127, W({0xE9, 0xFF41}), "3F 3F", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.cp << ": " << Units(c.text));
        char out[16];
        // Neither TRUE nor FALSE, so the comparison below passes only if the call stores a value
        // in both outcomes.
        BOOL used = 2;
        const int n =
            WideCharToMultiByte(c.cp, WC_NO_BEST_FIT_CHARS, c.text.data(),
                                static_cast<int>(c.text.size()), out, sizeof out, nullptr, &used);
        // Stops before n becomes a length below; the lengths are explicit, so n counts no NUL.
        ASSERT_GT(n, 0);
        EXPECT_EQ(Hex(std::string(out, static_cast<std::size_t>(n))), c.bytes);
        EXPECT_EQ(used, c.used_default ? TRUE : FALSE);
    }
}

// The replacement takes the place of the missing character only and its neighbours stay, so 'a',
// U+4E2D, 'b' becomes "a*b" and the flag is set.
TEST(WideCharToMultiByte, TheCallersDefaultCharacterIsUsed) {
    const WCHAR text[] = {'a', 0x4E2D, 'b'};
    char out[8];
    BOOL used = FALSE;
    const int n =
        WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text, 3, out, sizeof out, "*", &used);
    // A failed call returns 0 and gives an empty string here, which fails the comparison instead
    // of being read as a length.
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n > 0 ? n : 0)), "a*b");
    EXPECT_TRUE(used);
}

TEST(lstrlenW, CountsUnitsWithoutTheNul) {
    struct Case {
        Wide text;
        int length;
    };
    // Units are counted, not characters: the surrogate pair and U+4E2D are two characters but
    // length 3.
    const Case cases[] = {
        {W({}), 0}, {W({'a'}), 1}, {W({'a', 'b', 'c'}), 3}, {W({0xD83D, 0xDE00, 0x4E2D}), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Units(c.text));
        EXPECT_EQ(lstrlenW(c.text.c_str()), c.length);
    }
    // The count ends at the first NUL even though the array goes on.
    const WCHAR embedded[] = {'a', 0, 'b', 0};
    EXPECT_EQ(lstrlenW(embedded), 1);
}

// Compares the two code pages byte by byte through Decode. Lead bytes on their own are included:
// whatever they decode to, even a failure, has to be the same on both sides. Byte 0 is left out
// because Decode takes it for the end of the text.
TEST(GetACP, IsTheCodePageOfCpAcp) {
    const UINT acp = GetACP();
    ASSERT_TRUE(Supported(acp)) << acp;
    for (unsigned b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Units(Decode(CP_ACP, byte)), Units(Decode(acp, byte))) << "byte " << Hex(byte);
    }
}

TEST(GetACP, FollowsTheLocaleEnvironment) {
    // The .cp936 and .cp1252 runs of this program set LC_ALL (and under
    // Wine LANG as well) to these locales.
    const char* all = std::getenv("LC_ALL");
    const char* lang = std::getenv("LANG");
    // A nonempty LC_ALL wins over LANG, as in POSIX; an empty one counts as unset. With neither,
    // the name is empty.
    const std::string locale = all && *all ? all : lang ? lang : "";
    // 0 marks a locale that is neither of the two test locales, for which no code page can be
    // predicted, and leads to the skip.
    const UINT expected = locale == TOOLBELT_LOCALE_936    ? 936
                          : locale == TOOLBELT_LOCALE_1252 ? 1252
                                                           : 0;
    if (!expected)
        GTEST_SKIP()
            << "this run has no test locale in LC_ALL or LANG (see the .cp936 and .cp1252 runs)";
    EXPECT_EQ(GetACP(), expected) << "locale " << locale;
}

TEST(CpThreadAcp, FollowsTheThreadsLocale) {
    struct Case {
        unsigned cp;
        const char* bytes;
        Wide text;
    };
    // Each text reads differently under the other code page, so a conversion that ignored the
    // thread's setting would show: in 1252, D6 D0 would be the two units 00D6 00D0.
    const Case cases[] = {
        {936, "D6 D0", W({0x4E2D})},
        {1252, "80 E9", W({0x20AC, 0xE9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.cp);
        toolbelt_test::ScopedThreadCodePage scope(c.cp);
        // The skip leaves the whole test, so if the first code page cannot be set the second is
        // not tried.
        if (!scope.ok()) GTEST_SKIP() << scope.reason();
        EXPECT_EQ(Units(Decode(CP_THREAD_ACP, Bytes(c.bytes))), Units(c.text));
        EXPECT_EQ(Hex(Encode(CP_THREAD_ACP, c.text, WC_NO_BEST_FIT_CHARS)), c.bytes);
    }
}

TEST(Gb18030, FourByteCodesAndTheFlagsItTakes) {
    if (!Supported(54936))
        GTEST_SKIP() << "this platform has no code page 54936 (Wine lacks GB18030)";
    struct Case {
        const char* bytes;
        Wide text;
    };
    // Four-byte codes count in order, the last byte from 30 to 39, for characters that have no
    // shorter code. U+0080 is the first, 81 30 81 30. U+00B8 is 56 places on, but six characters
    // between have two-byte codes, so it is number 50, five steps of ten in the third byte: 81 30
    // 86 30. The last row is the first and last code points beyond U+FFFF, U+10000 and U+10FFFF,
    // each a surrogate pair.
    const Case cases[] = {
        {"81 30 81 30", W({0x80})},
        {"81 30 86 30 A8 A6", W({0xB8, 0xE9})},
        {"D6 D0 84 31 A4 39", W({0x4E2D, 0xFFFF})},
        {"90 30 81 30 E3 32 9A 35", W({0xD800, 0xDC00, 0xDBFF, 0xDFFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Units(Decode(54936, Bytes(c.bytes))), Units(c.text));
        EXPECT_EQ(Hex(Encode(54936, c.text, 0)), c.bytes);
    }
    // In its flags 54936 goes with UTF-8 rather than with 936: it refuses no-best-fit and
    // MB_PRECOMPOSED but takes both strict flags. That is why the round trips above encode with
    // flags 0.
    const FlagRule rules[] = {
        {"54936 refuses the no-best-fit flag", true, 54936, WC_NO_BEST_FIT_CHARS,
         ERROR_INVALID_FLAGS},
        {"54936 refuses MB_PRECOMPOSED", false, 54936, MB_PRECOMPOSED, ERROR_INVALID_FLAGS},
        {"54936 takes WC_ERR_INVALID_CHARS", true, 54936, WC_ERR_INVALID_CHARS, 0},
        {"54936 takes MB_ERR_INVALID_CHARS", false, 54936, MB_ERR_INVALID_CHARS, 0},
    };
    CheckFlagRules(rules, sizeof rules / sizeof rules[0]);
}

// ---- every code page ---------------------------------------------------

std::string CodePageName(const testing::TestParamInfo<unsigned>& param) {
    // gtest allows only letters, digits and underscores in these names and wants them unique
    // within a suite, which the number ensures as long as no code page is listed twice.
    return "cp" + std::to_string(param.param);
}

// Carries no state of its own; it only gives each code page a separate test, so that one can be
// skipped or fail without the others.
class CodePageRoundTrip : public testing::TestWithParam<unsigned> {};

TEST_P(CodePageRoundTrip, EveryCharacterComesBack) {
    const UINT cp = GetParam();
    if (!Supported(cp)) GTEST_SKIP() << "this platform has no code page " << cp;
    // Every byte and byte pair that decodes strictly to one character, as
    // one text: it must encode and decode back to itself, although not
    // necessarily to the same bytes (a character may have several codes).
    Wide text;
    // Room for more than one unit, so that input which decodes to several returns a count other
    // than 1 and is passed over instead of failing for lack of room.
    WCHAR out[4];
    for (unsigned b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // (Windows' 20127 decodes 80 to U+0000, which would end the text.)
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, out, 4) == 1 && out[0] != 0)
            text.push_back(out[0]);
    }
    // Tries each lead byte from 80 up with each trail byte, high byte first: 0x82A0 becomes 82 A0.
    // Where the first byte is a character by itself, the pair decodes to two units and is not
    // taken: in 936, 80 41 is the euro sign and 'A'. The four-byte codes of 54936 are not reached
    // here.
    if (toolbelt_test::IsDoubleByte(cp)) {
        for (unsigned code = 0x8000; code < 0x10000; ++code) {
            const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            if (pair[1] == 0) continue;
            if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, pair, 2, out, 4) == 1)
                text.push_back(out[0]);
        }
    }
    // Guards against a loop that gathered next to nothing, which would make the round trip pass
    // without testing much. The 127 bytes from 1 to 7F are enough to get past it.
    ASSERT_GT(text.size(), 120u);
    const std::string bytes = Encode(cp, text, toolbelt::NoBestFitFlags(cp));
    const Wide back = Decode(cp, bytes, MB_ERR_INVALID_CHARS);
    // The loop below indexes both texts by the same i, so unequal lengths have to stop the test
    // here.
    ASSERT_EQ(back.size(), text.size());
    // A character replaced by '?' leaves the length as it was, so each one is compared.
    // ADD_FAILURE does not stop, and one run lists every character that was lost.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (back[i] != text[i])
            ADD_FAILURE() << "U+" << Units(Wide(1, text[i])) << " came back as U+"
                          << Units(Wide(1, back[i]));
}

INSTANTIATE_TEST_SUITE_P(All, CodePageRoundTrip, testing::ValuesIn(toolbelt_test::kTableCodePages),
                         CodePageName);

// The library copies ASCII text unchanged between the code pages it calls
// ASCII-transparent; this holds them to it against the platform's tables.
std::vector<unsigned> AsciiTransparentCodePages() {
    // The list is asked of the library over the whole 16-bit range rather than written down, so a
    // code page it newly calls transparent is tested without a change here. Those the platform
    // lacks are skipped by the test itself.
    std::vector<unsigned> cps;
    for (unsigned cp = 0; cp < 0x10000; ++cp)
        if (toolbelt::IsAsciiTransparent(cp)) cps.push_back(cp);
    return cps;
}

class AsciiTransparent : public testing::TestWithParam<unsigned> {};

TEST_P(AsciiTransparent, BytesBelow80AreAsciiBothWays) {
    const UINT cp = GetParam();
    if (!Supported(cp)) GTEST_SKIP() << "this platform has no code page " << cp;
    std::string ascii;
    Wide units;
    // NUL is part of the range, so the calls below pass the length 0x80; with -1 they would stop
    // at the first byte.
    for (unsigned b = 0; b < 0x80; ++b) {
        ascii.push_back(static_cast<char>(b));
        units.push_back(static_cast<WCHAR>(b));
    }
    WCHAR wide[0x80];
    ASSERT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, ascii.data(), 0x80, wide, 0x80), 0x80);
    EXPECT_EQ(Units(Wide(wide, 0x80)), Units(units));
    // As the library calls it: without best fit where the code page allows.
    char narrow[0x80];
    int n = WideCharToMultiByte(cp, toolbelt::NoBestFitFlags(cp), units.data(), 0x80, narrow, 0x80,
                                nullptr, nullptr);
    // Only a refusal of the flags leads to a second try without them. After any other failure n
    // stays 0 and the check below reports it.
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS)
        n = WideCharToMultiByte(cp, 0, units.data(), 0x80, narrow, 0x80, nullptr, nullptr);
    ASSERT_EQ(n, 0x80);
    EXPECT_EQ(Hex(std::string(narrow, 0x80)), Hex(ascii));
}

INSTANTIATE_TEST_SUITE_P(All, AsciiTransparent, testing::ValuesIn(AsciiTransparentCodePages()),
                         CodePageName);

}  // namespace
