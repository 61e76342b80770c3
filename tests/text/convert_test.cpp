// Utf8ToStringT, UTF8Convert and CUrlCode::ConvertUtf8ToANSI.
#include <gtest/gtest.h>

#include <string>

#include "support/host_text.h"
#include "support/test_support.h"
#include "support/url_access.h"
#include "text/convert.h"

using toolbelt_test::Bytes;
using toolbelt_test::Hex;
using toolbelt_test::S;

namespace {

std::string ToThread(const std::string& utf8) {
    std::string copy = utf8;
    return S(Utf8ToStringT(&copy[0]));
}

std::string Convert(const std::string& text, int from, int to) {
    return S(UTF8Convert(CStringT(text.c_str()), from, to));
}

// Where two long texts first differ, with the bytes around it, so that a
// failure does not print a megabyte.
std::string FirstDifference(const std::string& got, const std::string& want) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "equal";
    const std::size_t from = i < 8 ? 0 : i - 8;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at " + std::to_string(i) + ": got " + Hex(got.substr(from, 24)) +
           ", want " + Hex(want.substr(from, 24));
}

// The bytes placed after every count of 'a' from first to last, with four
// 'b' after them, converted from UTF-8 to UTF-8: the 'a' and 'b' stay as
// they are, and between them must stand what the bytes alone give.
void ExpectPiecesJoin(const std::string& bytes, std::size_t first, std::size_t last) {
    const std::string alone = Convert(bytes, 65001, 65001);
    for (std::size_t before = first; before <= last; ++before) {
        SCOPED_TRACE("after " + std::to_string(before) + " bytes");
        const std::string text = std::string(before, 'a') + bytes + "bbbb";
        EXPECT_EQ(
            FirstDifference(Convert(text, 65001, 65001), std::string(before, 'a') + alone + "bbbb"),
            "equal");
    }
}

bool Decodes(unsigned cp) { return MultiByteToWideChar(cp, 0, "a", 1, nullptr, 0) > 0; }

}  // namespace

TEST(Utf8ToStringT, NullEmptyAndAscii) {
    EXPECT_EQ(S(Utf8ToStringT(nullptr)), "");
    EXPECT_EQ(ToThread(""), "");
    EXPECT_EQ(ToThread("abc"), "abc");
}

TEST(Utf8ToStringT, ThreadCodePage936) {
    TOOLBELT_THREAD_CODE_PAGE(scope, 936);
    EXPECT_EQ(Hex(ToThread(Bytes("E4 B8 AD"))), "D6 D0");
    EXPECT_EQ(Hex(ToThread("x" + Bytes("E4 B8 AD E6 96 87") + "y")), "78 D6 D0 CE C4 79");
}

TEST(Utf8ToStringT, ThreadCodePage1252) {
    TOOLBELT_THREAD_CODE_PAGE(scope, 1252);
    EXPECT_EQ(Hex(ToThread(Bytes("C3 A9"))), "E9");
    EXPECT_EQ(ToThread(Bytes("E4 B8 AD")), "?");
}

TEST(Utf8ToStringT, ThreadCodePageUtf8KeepsLongCharacters) {
    // Two three-byte characters need more than two bytes per UTF-16 unit;
    // the scratch room of four per unit holds them whole.
    TOOLBELT_THREAD_CODE_PAGE(scope, 65001);
    const std::string two = Bytes("E4 B8 AD E4 B8 AD");
    EXPECT_EQ(Hex(ToThread(two)), Hex(two));
    const std::string emoji = Bytes("F0 9F 98 80");
    EXPECT_EQ(Hex(ToThread(emoji)), Hex(emoji));
}

TEST(Utf8ToStringT, ThreadCodePageGb18030NeedsFourBytes) {
    TOOLBELT_THREAD_CODE_PAGE(scope, 54936);
    // U+00B8 is a four-byte sequence in GB18030 (U+00E9, inherited from
    // GBK, has the two bytes A8 A6).
    EXPECT_EQ(Hex(ToThread(Bytes("C2 B8 C2 B8"))), "81 30 86 30 81 30 86 30");
}

TEST(Utf8ToStringT, LongTextDoesNotNeedTheStack) {
    TOOLBELT_THREAD_CODE_PAGE(scope, 936);
    std::string text;
    for (int i = 0; i < 400000; ++i) text += Bytes("E4 B8 AD");
    std::string out = ToThread(text);
    ASSERT_EQ(out.size(), 800000u);
    EXPECT_EQ(Hex(out.substr(out.size() - 2)), "D6 D0");
}

TEST(UTF8Convert, LongTextsJoinWhereTheirPiecesAreCut) {
    // A text longer than one piece of the conversion is converted a piece
    // at a time, and each cut falls between characters: a sequence placed
    // across a cut, well-formed or not, converts as it does on its own.
    // Attention: F0 9F tells a cut just after it from a clean one on Wine,
    // whose decoder takes "F0 9F b" at the end of its input as one U+FFFD.
    const std::size_t piece = toolbelt::kPieceLength;
    const char* sequences[] = {
        "C3 A9",
        "E4 B8 AD",
        "F0 9F 98 80",  // two, three and four bytes
        "E4 B8",
        "F0 9F 98",
        "F0 9F",
        "C3",  // cut short
        "80",
        "80 80 80 80 80",
        "BF BF BF BF BF BF",  // continuation bytes alone, more than a character holds
        "C0 AF",
        "E0 80 AF",
        "ED A0 80",
        "F4 90 80 80",
        "F8 88 80 80 80",
        "FF FE",  // malformed
        "E4 B8 AD F0 9F 98 80 C3 A9 E4",
    };
    for (const char* hex : sequences) {
        SCOPED_TRACE(hex);
        ExpectPiecesJoin(Bytes(hex), piece - 6, piece + 1);
    }
}

TEST(UTF8Convert, LongTextsAsciiOrNotAnywhere) {
    // A text of megabytes is copied while it is checked for ASCII: one
    // byte past ASCII anywhere in it, first or last, just inside or outside
    // its first bytes, makes it a conversion after all, whole and exact.
    const std::size_t n = (std::size_t(4) << 20) + 100;
    std::string ascii(n, 'x');
    for (std::size_t i = 0; i < n; i += 61) ascii[i] = static_cast<char>('0' + i % 10);
    const std::size_t none = std::string::npos;
    for (const std::size_t place :
         {none, std::size_t(0), std::size_t(4095), std::size_t(4096), n / 2 + 7, n - 1}) {
        SCOPED_TRACE(place == none ? std::string("ASCII") : "at " + std::to_string(place));
        std::string cp1252 = ascii;
        std::string utf8 = ascii;
        if (place != none) {
            cp1252[place] = '\xE9';
            utf8.replace(place, 1, Bytes("C3 A9"));
        }
        EXPECT_EQ(FirstDifference(Convert(cp1252, 1252, 65001), utf8), "equal");
        EXPECT_EQ(FirstDifference(Convert(utf8, 65001, 1252), cp1252), "equal");
    }
}

TEST(UTF8Convert, LongTextsOfLeadsAlongTheCut) {
    // Malformed text without a character's end near the cut (lead bytes,
    // each announcing a sequence that is not there), for a decoder that
    // follows the standard: one U+FFFD for every lead, wherever the cut.
    if (Convert(Bytes("F0 62"), 65001, 65001) != Bytes("EF BF BD 62"))
        GTEST_SKIP() << "this platform's UTF-8 decoder takes the bytes after a sequence that the "
                        "end of its input "
                        "cuts short (Wine's): how many U+FFFD such text gives is the platform's";
    ExpectPiecesJoin(std::string(80, '\xF0'), toolbelt::kPieceLength - 70,
                     toolbelt::kPieceLength + 1);
}

TEST(UTF8Convert, LongTextsKeepSurrogatePairsWhole) {
    // From a code page other than UTF-8 the text is read whole and its
    // UTF-16 written in pieces; U+1F600 is a surrogate pair there, which a
    // cut must not part.  GB18030 is the stand-ins' code page with such
    // characters, UTF-7 Windows'.
    const struct {
        unsigned cp;
        const char* bytes;
    } sources[] = {{54936, "94 39 FC 36"}, {65000, "2B 32 44 33 65 41 41 2D"}};  // "+2D3eAA-"
    const std::size_t piece = toolbelt::kPieceLength;
    int tried = 0;
    for (const auto& source : sources) {
        if (!Decodes(source.cp)) continue;
        ++tried;
        for (std::size_t before = piece - 2; before <= piece + 1; ++before) {
            SCOPED_TRACE(std::to_string(source.cp) + ", after " + std::to_string(before) +
                         " units");
            const std::string text = std::string(before, 'a') + Bytes(source.bytes) + "b";
            EXPECT_EQ(FirstDifference(Convert(text, static_cast<int>(source.cp), 65001),
                                      std::string(before, 'a') + Bytes("F0 9F 98 80") + "b"),
                      "equal");
        }
    }
    if (tried == 0) GTEST_SKIP() << "this platform converts neither from GB18030 nor from UTF-7";
}

TEST(UTF8Convert, Table) {
    struct {
        const char* name;
        int from, to;
        std::string in;
        std::string out;  // hex
    } cases[] = {
        {"1252 to UTF-8", 1252, 65001, Bytes("E9"), "C3 A9"},
        {"ASCII into the system code page", 65001, 0, "50%", Hex("50%")},
        {"ASCII that looks like a format", 65001, 1252, "%s%d%n", Hex("%s%d%n")},
        {"936 to UTF-8", 936, 65001, Bytes("D6 D0"), "E4 B8 AD"},
        {"UTF-8 to 936", 65001, 936, Bytes("E4 B8 AD"), "D6 D0"},
        {"932 to 936 (HIRAGANA A)", 932, 936, Bytes("82 A0"), "A4 A2"},
        {"empty text", 65001, 936, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(Convert(c.in, c.from, c.to)), c.out);
    }
}

TEST(UTF8Convert, RejectedCodePagesGiveEmptyTextAndKeepTheSource) {
    CStringT source("text");
    EXPECT_EQ(S(UTF8Convert(source, 12345, 65001)), "");
    EXPECT_EQ(S(UTF8Convert(source, 65001, 12345)), "");
    EXPECT_EQ(source, "text");
}

TEST(UTF8Convert, NoBestFit) {
    // Fullwidth solidus and quotation mark: never '/' and '"'.
    EXPECT_EQ(Convert(Bytes("EF BC 8F EF BC 82"), 65001, 1252), "??");
    EXPECT_EQ(Convert(Bytes("EF BC 8F"), 65001, 437), "?");
}

TEST(ConvertUtf8ToANSI, SystemCodePage1252) {
    TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(1252u);
    CStringT out("old");
    HostUrlCode::ConvertUtf8ToANSI(CStringT(Bytes("C3 A9").c_str()), out);
    EXPECT_EQ(Hex(S(out)), "E9");
    HostUrlCode::ConvertUtf8ToANSI(CStringT(Bytes("E4 B8 AD").c_str()), out);
    EXPECT_EQ(S(out), "?");
}

TEST(ConvertUtf8ToANSI, SystemCodePage936FollowsTheSystemNotTheThread) {
    TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(936u);
    TOOLBELT_THREAD_CODE_PAGE(scope, 1252);
    CStringT out;
    HostUrlCode::ConvertUtf8ToANSI(CStringT(Bytes("E4 B8 AD").c_str()), out);
    EXPECT_EQ(Hex(S(out)), "D6 D0");
    EXPECT_EQ(ToThread(Bytes("E4 B8 AD")), "?");
}

TEST(ConvertUtf8ToANSI, InPlace) {
    CStringT s("plain ascii");
    HostUrlCode::ConvertUtf8ToANSI(s, s);
    EXPECT_EQ(s, "plain ascii");
    CStringT empty;
    HostUrlCode::ConvertUtf8ToANSI(empty, s);
    EXPECT_EQ(s, "");
}
