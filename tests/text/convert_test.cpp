// Utf8ToStringT, UTF8Convert and CUrlCode::ConvertUtf8ToANSI.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "url_access.h"

using toolbelt_test::Bytes;
using toolbelt_test::Hex;

namespace {

std::string S(const CStringT& s) { return std::string(s.GetString(), s.GetLength()); }

std::string ToThread(const std::string& utf8) {
    std::string copy = utf8;
    return S(Utf8ToStringT(&copy[0]));
}

std::string Convert(const std::string& text, int from, int to) { return S(UTF8Convert(CStringT(text.c_str()), from, to)); }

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

TEST(UTF8Convert, Table) {
    EXPECT_EQ(Hex(Convert(Bytes("E9"), 1252, 65001)), "C3 A9");
    EXPECT_EQ(Convert("50%", 65001, 0), "50%");
    EXPECT_EQ(Convert("%s%d%n", 65001, 1252), "%s%d%n");
    EXPECT_EQ(Hex(Convert(Bytes("D6 D0"), 936, 65001)), "E4 B8 AD");
    EXPECT_EQ(Hex(Convert(Bytes("E4 B8 AD"), 65001, 936)), "D6 D0");
    EXPECT_EQ(Hex(Convert(Bytes("82 A0"), 932, 936)), "A4 A2");  // HIRAGANA A
    EXPECT_EQ(Convert("", 65001, 936), "");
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
