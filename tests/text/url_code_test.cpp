// The CUrlCode decoders and the class itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "sized_text.h"
#include "support/host_text.h"
#include "support/test_support.h"
#include "support/url_access.h"
#include "text/convert.h"
#include "text/stack_or_heap_buffer.h"

using toolbelt_test::Bytes;
using toolbelt_test::Hex;
using toolbelt_test::S;

namespace {

std::string Decode(const char* src) {
    CStringT out("previous");
    EXPECT_TRUE(CUrlCode::URL_Decode(src, out));
    return std::string(out.GetString(), out.GetLength());
}

std::string Utf8Decode(const char* src) {
    CStringT out("previous");
    EXPECT_TRUE(HostUrlCode::URL_UTF8_Decode(src, out));
    return std::string(out.GetString(), out.GetLength());
}

}  // namespace

TEST(CUrlCodeClass, SpecialMembersAndVirtualDestructor) {
    static_assert(std::has_virtual_destructor<CUrlCode>::value, "hosts delete through the base");
    CUrlCode a;
    CUrlCode b(a);
    EXPECT_EQ(&(b = a), &b);
    CUrlCode* derived = new HostUrlCode;
    delete derived;
}

TEST(URL_Decode, AsciiTable) {
    struct {
        const char* in;
        const char* decoded;  // URL_Decode
        const char* utf8;     // URL_UTF8_Decode
    } cases[] = {
        {"a+b%20c", "a b c", "a+b c"},
        {"%2B", " ", "+"},
        {"", "", ""},
        {"100%", "100%", "100%"},
        {"%zz+1", "%zz 1", "%zz+1"},
        {"a%00b", "a", "a"},
        {"50%25", "50%", "50%"},
        // The blanks are made a word at a time after the first '+'.
        {"a+b+c+d+e+f+g+h+i%2Bj", "a b c d e f g h i j", "a+b+c+d+e+f+g+h+i+j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Decode(c.in), c.decoded);
        EXPECT_EQ(Utf8Decode(c.in), c.utf8);
    }
}

TEST(URL_Decode, TextsOnEitherSideOfTheStackBuffer) {
    for (std::size_t n : text_test::kAroundTheStackBuffer) {
        SCOPED_TRACE(n);
        const text_test::SizedText t = text_test::OfLength(n, "%41+b%2B", "A+b+");
        std::string blanked = t.decoded;
        for (char& c : blanked)
            if (c == '+') c = ' ';
        EXPECT_EQ(Utf8Decode(t.text.c_str()), t.decoded);
        EXPECT_EQ(Decode(t.text.c_str()), blanked);
    }
}

TEST(URL_Decode, NullSource) {
    // Attention: a null text decodes to nothing rather than crashing.
    EXPECT_EQ(Decode(nullptr), "");
    CStringT out("kept");
    EXPECT_FALSE(HostUrlCode::URL_UTF8_Decode(nullptr, out));
    EXPECT_EQ(out, "kept");
}

TEST(URL_Decode, ChineseUnderSystemCodePage936) {
    TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(936u);
    EXPECT_EQ(Hex(Decode("%E4%B8%AD")), "D6 D0");
    EXPECT_EQ(Hex(Utf8Decode("%E4%B8%AD")), "D6 D0");
    EXPECT_EQ(Hex(Decode("%e4%b8%ad+%E6%96%87")), "D6 D0 20 CE C4");
}

TEST(URL_Decode, UnmappableUnderSystemCodePage1252) {
    TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(1252u);
    EXPECT_EQ(Decode("%E4%B8%AD"), "?");
    EXPECT_EQ(Utf8Decode("%E4%B8%AD"), "?");
    EXPECT_EQ(Hex(Decode("caf%C3%A9")), Hex("caf" + Bytes("E9")));
}

TEST(URL_Decode, NoBestFitLookAlikes) {
    // Fullwidth quote, solidus and reverse solidus must not turn into the
    // ASCII characters that change a path or a command line.
    TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(1252u);
    EXPECT_EQ(Decode("a%EF%BC%82b%EF%BC%8Fc%EF%BC%BCd"), "a?b?c?d");
}

TEST(URL_UTF8_Decode, MalformedUtf8IsConvertedLeniently) {
    // Each ill-formed sequence becomes U+FFFD, given in the system code
    // page as the conversion gives it (itself in UTF-8, '?' where the code
    // page lacks it); the text around it stays.
    const std::string replacement =
        S(UTF8Convert(CStringT(Bytes("EF BF BD").c_str()), CP_UTF8, CP_ACP));
    struct {
        const char* in;
        std::string decoded;
    } cases[] = {
        {"%FF", replacement},
        {"a%FFb", "a" + replacement + "b"},
        {"%C3a", replacement + "a"},
        {"x%E4%B8", "x" + replacement},
        {"%E4%B8%AD%80",
         S(UTF8Convert(CStringT(Bytes("E4 B8 AD").c_str()), CP_UTF8, CP_ACP)) + replacement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Hex(Utf8Decode(c.in)), Hex(c.decoded));
    }
}

TEST(URL_IS_UTF8, Table) {
    struct {
        std::string in;
        bool answer;
    } cases[] = {
        {"", false},
        {"abc", false},
        {"a+b%20", false},
        {"%E4%B8%AD", true},
        {"a%E4%B8%ADb", true},
        {"%e4%b8%ad%E6%96%87", true},
        {"%C3%A9", false},
        {"%C3%A9%C3%A9%C3%A9", false},
        {"%F0%9F%98%80", false},
        {"%D6%D0", false},
        {"%E4%B8", false},
        {"%00%E4%B8%AD", false},
        {"%ED%A0%80", false},        // an encoded surrogate is not UTF-8
        {"%E0%80%80", false},        // overlong
        {"%E4%B8%AD%C3%A9", false},  // mixed widths
        // Raw bytes give the same answers as their escapes.
        {Bytes("61 E4 B8 AD 62"), true},
        {Bytes("C3 A9"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.in));
        EXPECT_EQ(HostUrlCode::URL_IS_UTF8(c.in.c_str()), c.answer);
    }
    EXPECT_FALSE(HostUrlCode::URL_IS_UTF8(nullptr));
}

TEST(URL_IS_UTF8, EscapedTextsOnEitherSideOfTheStackBuffer) {
    for (std::size_t n : text_test::kAroundTheStackBuffer) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(HostUrlCode::URL_IS_UTF8(text_test::OfLength(n, "%E4%B8%AD", "").text.c_str()));
        // The same length, with one two-byte character at the end.
        EXPECT_FALSE(HostUrlCode::URL_IS_UTF8(
            (text_test::OfLength(n - 6, "%E4%B8%AD", "").text + "%C3%A9").c_str()));
    }
}

TEST(URL_IS_UTF8, AnyLength) {
    // Raw texts of any length, past the first piece of a long text among
    // them, where a character stands across the cut (a piece's length is
    // no multiple of three).
    const std::string zhong = Bytes("E4 B8 AD");
    const std::size_t piece = toolbelt::kPieceLength / 3;
    for (std::size_t chars :
         {std::size_t(5000), std::size_t(100000), piece, piece + 1, piece + 2, 2 * piece + 1}) {
        std::string text;
        for (std::size_t i = 0; i < chars; ++i) text += zhong;
        SCOPED_TRACE(text.size());
        EXPECT_TRUE(HostUrlCode::URL_IS_UTF8(text.c_str()));
        EXPECT_FALSE(HostUrlCode::URL_IS_UTF8((text + Bytes("C3 A9")).c_str()));
        EXPECT_FALSE(HostUrlCode::URL_IS_UTF8((text + Bytes("E4 B8")).c_str()));
    }
}

TEST(URL_Decode, ConcurrentCallsWithTheirOwnStrings) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                CStringT out;
                CUrlCode::URL_Decode("a+b%20c%2B", out);
                if (out != "a b c ") ++failures[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(URL_Decode, LongTextsOneAfterAnotherDecodeOnTheirOwn) {
    // The decoded bytes of a long text go to a scratch block, which may be
    // one a call before let go with its bytes in it: a shorter text after a
    // longer one, or one of nearly the same length, must show none of them.
    // Each text repeats "a" "b" "%4X" "+" with its own letter X, so its
    // decoding is known; the table's lengths cross the bounds of the kept
    // block (a quarter of a megabyte, up to twice the request).
    const std::size_t kRepeats[] = {40000, 200000, 120000, 190000, 60000, 600000, 310000, 200001};
    char letter = 'A';
    for (std::size_t repeats : kRepeats) {
        SCOPED_TRACE(repeats);
        letter = letter == 'F' ? 'A' : static_cast<char>(letter + 1);
        const char digit = static_cast<char>('1' + (letter - 'A'));
        const std::string unit = std::string("ab%4") + digit + "+";
        std::string text, decoded, utf8;
        for (std::size_t i = 0; i < repeats; ++i) {
            text += unit;
            decoded += std::string("ab") + letter + " ";
            utf8 += std::string("ab") + letter + "+";
        }
        EXPECT_EQ(Decode(text.c_str()), decoded);
        EXPECT_EQ(Utf8Decode(text.c_str()), utf8);
        // Three-byte characters only, the last at the very end of the
        // decoded bytes; then one cut short there, which the bytes of a
        // longer text decoded before must not complete.
        EXPECT_TRUE(HostUrlCode::URL_IS_UTF8((text + "%E4%B8%AD").c_str()));
        EXPECT_FALSE(HostUrlCode::URL_IS_UTF8((text + "%E4%B8%AD%E4%B8").c_str()));
    }
}

TEST(URL_Decode, LongTextsWithoutEscapesAsciiOrNotAnywhere) {
    // A text of megabytes without '%' is copied while it is checked for
    // ASCII, its '+' made blanks on the way: one character past ASCII
    // anywhere in it makes it a conversion after all, whole and exact.
    const std::size_t n = (std::size_t(4) << 20) + 100;
    std::string ascii(n, 'x');
    for (std::size_t i = 0; i < n; i += 7) ascii[i] = '+';
    std::string blanks = ascii;
    for (char& c : blanks)
        if (c == '+') c = ' ';
    const std::string e_acute = Decode(Bytes("C3 A9").c_str());
    const std::size_t none = std::string::npos;
    for (const std::size_t place : {none, std::size_t(0), std::size_t(4096), n / 2 + 3, n - 2}) {
        SCOPED_TRACE(place == none ? std::string("ASCII") : "at " + std::to_string(place));
        std::string text = ascii;
        std::string decoded = blanks;
        if (place != none) {
            text.replace(place, 2, Bytes("C3 A9"));
            decoded.replace(place, 2, e_acute);
        }
        EXPECT_TRUE(Decode(text.c_str()) == decoded);
    }
}

TEST(StackOrHeapBuffer, RoomOnTheStackThenBlocksOfTheirOwn) {
    // Two buffers alive at once never share a block, whatever the scratch
    // blocks keep; room asked for again within what a buffer has keeps its
    // block.
    toolbelt::StackOrHeapBuffer<char, 64> a, b;
    char* small = a.Get(64);
    EXPECT_EQ(a.Get(10), small);
    const std::size_t kSizes[] = {65, 300 << 10, 1 << 20, 600 << 10, (1 << 20) + 1, 3 << 20};
    for (std::size_t n : kSizes) {
        SCOPED_TRACE(n);
        char* p = a.Get(n);
        std::memset(p, 'a', n);
        char* q = b.Get(n);
        EXPECT_NE(p, q);
        std::memset(q, 'b', n);
        EXPECT_EQ(p[0], 'a');
        EXPECT_EQ(p[n - 1], 'a');
        EXPECT_EQ(a.Get(n / 2), p);
    }
}

namespace {

// The text escaped the way a form escapes it: letters, digits and '+' as
// they are, every other byte as %XX.
std::string Escaped(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : text) {
        const bool plain =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '+';
        if (plain) {
            out += static_cast<char>(b);
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string Repeat(const std::string& unit, std::size_t n) {
    std::string text;
    while (text.size() < n) text += unit;
    return text;
}

std::string PlusAsBlank(std::string text) {
    for (char& c : text)
        if (c == '+') c = ' ';
    return text;
}

}  // namespace

TEST(Decoders, LongTextsGiveTheConversionOfWhatTheyDecodeTo) {
    // The decoders convert where they decode, a piece at a time; each must
    // give what converting the whole decoded text gives, malformed UTF-8
    // and the cuts between pieces included, whatever the length.
    const std::string chinese = Bytes("E4 B8 AD E6 96 87");
    const struct {
        const char* name;
        std::string decoded;
    } texts[] = {
        {"escaped ideographs", Repeat(chinese, 100000)},
        {"form text", Repeat("name+" + chinese + "=value&a+b+c" + Bytes("C3 A9") + ",", 100000)},
        {"ASCII escaped", Repeat("a.b-c/", 50000)},
        {"a lone continuation byte now and then", Repeat(chinese + Bytes("80") + "ab", 60000)},
        {"characters cut short", Repeat("x" + Bytes("E4 B8") + chinese, 60000)},
        {"four-byte characters", Repeat(Bytes("F0 9F 98 80") + "+z", 40000)},
        {"short", chinese + Bytes("80") + "a+b"},
    };
    for (unsigned cp : {936u, 1252u, 65001u}) {
        TOOLBELT_THREAD_CODE_PAGE(scope, cp);
        for (const auto& t : texts) {
            SCOPED_TRACE(std::to_string(cp) + ", " + t.name);
            const std::string in = Escaped(t.decoded);
            const std::string thread = S(Utf8ToStringT(const_cast<char*>(t.decoded.c_str())));
            const std::string system = S(UTF8Convert(
                CStringT(t.decoded.c_str(), static_cast<int>(t.decoded.size())), CP_UTF8, CP_ACP));
            EXPECT_TRUE(S(UrlDecode(in.c_str())) == thread);
            const std::string form =
                S(Utf8ToStringT(const_cast<char*>(PlusAsBlank(t.decoded).c_str())));
            EXPECT_TRUE(URLDecode(in) == form);
            EXPECT_TRUE(Utf8Decode(in.c_str()) == system);
            EXPECT_TRUE(Decode(in.c_str()) == PlusAsBlank(system));
        }
    }
}
