// URLEncode, UrlDecode and URLDecode.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "Toolbelt.h"
#include "sized_text.h"
#include "support/host_text.h"
#include "support/test_support.h"

using toolbelt_test::Bytes;
using toolbelt_test::Hex;
using toolbelt_test::S;

namespace {

std::string Encode(const std::string& s) {
    return S(URLEncode(CStringT(s.c_str(), static_cast<int>(s.size()))));
}

}  // namespace

TEST(URLEncode, Table) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a b-c", "a+b%2Dc"},
        {"A.b_c~", "A%2Eb%5Fc%7E"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"Hello World!", "Hello+World%21"},
        {"100%", "100%25"},
        {"+", "%2B"},
        {"\t\r\n\v\f ", "++++++"},
        {Bytes("E4 B8 AD"), "%E4%B8%AD"},
        {Bytes("E9"), "%E9"},
        {"", ""},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.in));
        EXPECT_EQ(Encode(c.in), c.out);
    }
}

TEST(URLEncode, EveryByte) {
    for (int b = 1; b < 256; ++b) {
        std::string out = Encode(std::string(1, static_cast<char>(b)));
        bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        bool space = (b >= 0x09 && b <= 0x0D) || b == ' ';
        char expect[4];
        std::snprintf(expect, sizeof expect, "%%%02X", b);
        EXPECT_EQ(out, alnum   ? std::string(1, static_cast<char>(b))
                       : space ? std::string("+")
                               : std::string(expect))
            << b;
    }
}

TEST(URLEncode, IgnoresTheHostLocale) {
    // Under a Latin-1 locale isalnum() accepts letters from 0xC0 on; a URL
    // must still get them escaped.
    const char* set = std::setlocale(LC_ALL, TOOLBELT_LOCALE_1252);
    if (!set) set = std::setlocale(LC_ALL, "en_US.ISO-8859-1");
    if (!set) set = std::setlocale(LC_ALL, ".1252");
    if (!set) GTEST_SKIP() << "no Latin-1 C locale here";
    std::string out = Encode(Bytes("E9 C0"));
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(out, "%E9%C0");
}

TEST(UrlDecode, Table) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%20b", "a b"}, {"a+b", "a+b"}, {"%41%62c", "Abc"}, {"%2F2011", "/2011"},
        {"%4e", "N"},     {"%4E", "N"},   {"50%25", "50%"},   {"100%", "100%"},
        {"%4", "%4"},     {"%4G", "%4G"}, {"%zz", "%zz"},     {"%%41", "%A"},
        {"%2520", "%20"}, {"a%00b", "a"}, {"", ""},           {"%414", "A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(S(UrlDecode(c.in)), c.out);
    }
    EXPECT_EQ(S(UrlDecode(nullptr)), "");
}

TEST(UrlDecode, TextsOnEitherSideOfTheStackBuffer) {
    for (std::size_t n : text_test::kAroundTheStackBuffer) {
        SCOPED_TRACE(n);
        const text_test::SizedText t = text_test::OfLength(n, "%41+b%zz", "A+b%zz");
        EXPECT_EQ(S(UrlDecode(t.text.c_str())), t.decoded);
    }
}

TEST(UrlDecode, ThreadCodePages) {
    {
        TOOLBELT_THREAD_CODE_PAGE(scope, 936);
        EXPECT_EQ(Hex(S(UrlDecode("%e4%b8%ad"))), "D6 D0");
    }
    {
        TOOLBELT_THREAD_CODE_PAGE(scope, 1252);
        EXPECT_EQ(Hex(S(UrlDecode("%C3%A9"))), "E9");
    }
}

TEST(UrlDecode, Utf8ThreadCodePageKeepsChineseWhole) {
    TOOLBELT_THREAD_CODE_PAGE(scope, 65001);
    EXPECT_EQ(Hex(S(UrlDecode("%E4%B8%AD%E4%B8%AD"))), "E4 B8 AD E4 B8 AD");
}

TEST(URLDecode, Table) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a+b%20c", "a b c"},
        {"%4e", "N"},
        {"%4E", "N"},
        {"%4e%4E", "NN"},
        {"%5f", "_"},
        {"%2B", "+"},
        {"%zz", "s"},  // by the digit rule, not an escape
        {"%4G", "P"},
        {"a%00b", "a"},
        {"", ""},
        {std::string("a\0b", 3), "a"},
        // A '%' with fewer than two characters after it stays as it is.
        {"abc%4", "abc%4"},
        {"abc%+", "abc% "},
        {"%", "%"},
        // Runs without '%', '+' or NUL go a word at a time.
        {"a run of letters%41and+more of them", "a run of lettersAand more of them"},
        {std::string("a run of letters\0and more", 25), "a run of letters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.in));
        EXPECT_EQ(URLDecode(c.in), c.out);
    }
}

TEST(URLDecode, TextsOnEitherSideOfTheStackBuffer) {
    // URLDecode decodes every text in its buffer, '%' or not.
    for (std::size_t n : text_test::kAroundTheStackBuffer) {
        SCOPED_TRACE(n);
        const text_test::SizedText t = text_test::OfLength(n, "%41+b%zz", "A bs");
        EXPECT_EQ(URLDecode(t.text), t.decoded);
        EXPECT_EQ(URLDecode(std::string(n, 'x')), std::string(n, 'x'));
    }
}

TEST(URLDecode, DigitRuleIgnoresTheHostLocale) {
    // Only '0' to '9' are decimal digits.  Under a Windows C locale for code
    // page 1252, isdigit() also takes the superscripts 0xB2, 0xB3 and 0xB9;
    // no byte from 0x80 may count as one, in either place of an escape.
    // Windows' own name first: its C runtime may take the UTF-8 name of the
    // test locale too, and with it another code page.
    const char* set = std::setlocale(LC_ALL, ".1252");
    if (!set) set = std::setlocale(LC_ALL, TOOLBELT_LOCALE_1252);
    if (!set) set = std::setlocale(LC_ALL, "en_US.ISO-8859-1");
    if (!set) GTEST_SKIP() << "no Latin-1 C locale here";
    int checked = 0;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        // Any other character is worth b - 55: the low place gives all eight
        // bits of it, the high place its low four.  Only the bytes that come
        // out ASCII are compared, so that no code page is involved.
        const char c = static_cast<char>(b);
        const unsigned low = (b - 55) & 0xFF;
        const unsigned high = (((b - 55) & 0x0F) << 4) | 1;
        if (low < 0x80) {
            ++checked;
            EXPECT_EQ(Hex(URLDecode(std::string("%0") + c)),
                      Hex(std::string(1, static_cast<char>(low))))
                << b;
        }
        if (high < 0x80) {
            ++checked;
            EXPECT_EQ(Hex(URLDecode(std::string("%") + c + "1")),
                      Hex(std::string(1, static_cast<char>(high))))
                << b;
        }
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_GT(checked, 50);
}

TEST(URLCodec, RoundTrip) {
    EXPECT_EQ(S(UrlDecode(Encode("a b").c_str())), "a+b");
    EXPECT_EQ(URLDecode(Encode("a b")), "a b");
    EXPECT_EQ(URLDecode(Encode("x=1&y=2/3?")), "x=1&y=2/3?");
}
