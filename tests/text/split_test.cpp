// Split: the pieces of a text between its separators, in the caller's array.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "support/host_text.h"
#include "support/sanitizers.h"
#include "support/test_support.h"

#if !defined(_WIN32)
#  include <sys/resource.h>
#endif

using toolbelt_test::Bytes;
using toolbelt_test::Hex;
using toolbelt_test::S;

namespace {

using Pieces = std::vector<std::string>;

CStringT Host(const std::string& s) { return CStringT(s.data(), static_cast<int>(s.size())); }

Pieces Elements(const CStringArray& a) {
    Pieces pieces;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) pieces.push_back(S(a[i]));
    return pieces;
}

std::string Show(const Pieces& pieces) {
    std::string out = std::to_string(pieces.size()) + ":";
    for (const std::string& p : pieces) out += " [" + Hex(p) + "]";
    return out;
}

// Splits text into an array that held other elements before, and checks that
// the result is the array's size.
Pieces SplitText(const std::string& text, char separator) {
    CStringArray a;
    a.Add("held before");
    a.Add("");
    const int n = Split(Host(text), a, separator);
    EXPECT_EQ(n, a.GetSize());
    return Elements(a);
}

// The rule written out plainly: every separator ends a piece, and the end of
// the text ends one more unless the text is empty or ends in a separator.
Pieces Model(const std::string& text, char separator) {
    Pieces pieces;
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!text.empty() && text.back() != separator) pieces.push_back(piece);
    return pieces;
}

}  // namespace

TEST(Split, CommaTable) {
    const struct {
        const char* input;
        Pieces pieces;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},  // Attention: a separator at the end starts no empty piece
        {"a,,", {"a", ""}},
        {",", {""}},
        {",,", {"", ""}},
        {"abc", {"abc"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Show(SplitText(c.input, ',')), Show(c.pieces));
    }
}

TEST(Split, ReplacesWhatTheArrayHeld) {
    CStringArray a;
    for (const char* old : {"x", "y", "z", "w"}) a.Add(old);
    EXPECT_EQ(Split("p,q", a, ','), 2);
    EXPECT_EQ(Show(Elements(a)), Show({"p", "q"}));
    EXPECT_EQ(Split("", a, ','), 0);
    EXPECT_EQ(a.GetSize(), 0);
    // The emptied array takes pieces again.
    EXPECT_EQ(Split("only", a, ','), 1);
    EXPECT_EQ(Show(Elements(a)), Show({"only"}));
}

TEST(Split, MatchIsCaseSensitive) {
    EXPECT_EQ(Show(SplitText("aAa", 'A')), Show({"a", "a"}));
    EXPECT_EQ(Show(SplitText("aAa", 'a')), Show({"", "A"}));
}

// The input is one of the array's own elements, which the call replaces:
// the pieces are those of the text as it was.
class SplitOwnElement : public ::testing::Test {
protected:
    CStringArray a;
};

TEST_F(SplitOwnElement, TheOnlyElement) {
    a.Add("a,b,c");
    EXPECT_EQ(Split(a[0], a, ','), 3);
    EXPECT_EQ(Show(Elements(a)), Show({"a", "b", "c"}));
}

TEST_F(SplitOwnElement, AnElementAfterTheFirst) {
    for (const char* e : {"first", "x,,y,z", "third", "fourth", "fifth"}) a.Add(e);
    EXPECT_EQ(Split(a[1], a, ','), 4);
    EXPECT_EQ(Show(Elements(a)), Show({"x", "", "y", "z"}));
}

TEST_F(SplitOwnElement, MorePiecesThanElements) {
    // The array grows past its old storage while the text is still read.
    a.Add("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    a.Add("second");
    EXPECT_EQ(Split(a[0], a, ','), 20);
    EXPECT_EQ(S(a[0]), "1");
    EXPECT_EQ(S(a[19]), "20");
}

TEST_F(SplitOwnElement, WithoutASeparator) {
    a.Add("whole");
    a.Add("other");
    EXPECT_EQ(Split(a[0], a, ','), 1);
    EXPECT_EQ(Show(Elements(a)), Show({"whole"}));
}

TEST_F(SplitOwnElement, ACopySharingAnElementsBlock) {
    // Not an element itself, so read where it is: the element's piece must
    // go into a block of its own, not over the text they share.
    a.Add("a,b,c");
    a.Add("second");
    const CStringT copy(a[0]);
    EXPECT_EQ(Split(copy, a, ','), 3);
    EXPECT_EQ(Show(Elements(a)), Show({"a", "b", "c"}));
    EXPECT_EQ(S(copy), "a,b,c");
}

TEST(Split, SeparatorThatIsATrailByteOfTheCodePage) {
    // 0x95 0x5C and 0x81 0x7C are each one character of code page 936 (a
    // lead byte and a trail byte), yet the second byte is '\' or '|': the
    // match is by bytes, as CStringT::Find's, and cuts the character.
    const struct {
        std::string character;
        char separator;
    } cases[] = {{Bytes("95 5C"), '\\'}, {Bytes("81 7C"), '|'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.character));
        const CStringT utf8 = UTF8Convert(Host(c.character), 936, 65001);
        ASSERT_EQ(utf8.GetLength(), 3) << "not one character of 936: " << Hex(S(utf8));
        const std::string text = "a" + c.character + "b";
        EXPECT_EQ(Host(text).Find(c.separator), 2);
        EXPECT_EQ(Show(SplitText(text, c.separator)), Show({"a" + c.character.substr(0, 1), "b"}));
    }
}

TEST(Split, SeparatorWithTheHighBitSet) {
    EXPECT_EQ(Show(SplitText(Bytes("78 A1 79 A1 A1 7A"), '\xA1')), Show({"x", "y", "", "z"}));
    // 0xA1 and its sign-extended or 7-bit neighbours are other bytes.
    EXPECT_EQ(Show(SplitText(Bytes("21 A1 E1 FF"), '\x21')), Show({"", Bytes("A1 E1 FF")}));
}

TEST(Split, NulSeparatorCutsAtNulsInsideTheText) {
    EXPECT_EQ(Show(SplitText(std::string("a\0b\0\0c", 6), '\0')), Show({"a", "b", "", "c"}));
    EXPECT_EQ(Show(SplitText(std::string("a\0", 2), '\0')), Show({"a"}));
    // The terminator is no separator.
    EXPECT_EQ(Show(SplitText("abc", '\0')), Show({"abc"}));
    // Other separators keep the NULs in the pieces.
    EXPECT_EQ(Show(SplitText(std::string("a\0b,c", 5), ',')), Show({std::string("a\0b", 3), "c"}));
}

TEST(Split, EverySeparatorByte) {
    // Every byte value as the separator, in a text holding every byte, the
    // separator also at the start, twice in a row and at the end: six
    // separators, six pieces.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (int b = 0; b < 256; ++b) {
        const char sep = static_cast<char>(b);
        const std::string text = sep + all + sep + sep + all + sep;
        SCOPED_TRACE(b);
        const Pieces got = SplitText(text, sep);
        EXPECT_EQ(got.size(), 6u);
        EXPECT_EQ(Show(got), Show(Model(text, sep)));
    }
}

TEST(Split, PiecesOfEveryLengthAroundWords) {
    // Separators at every offset of texts up to several words long, and
    // pieces long enough for the long-piece search, against the rule.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = next() % (round < 1000 ? 80 : 1500);
        const unsigned every = 1 + next() % (round % 3 == 0 ? 4 : 300);
        std::string text(length, 'x');
        for (char& c : text)
            if (next() % every == 0) c = ';';
        SCOPED_TRACE(text);
        ASSERT_EQ(Show(SplitText(text, ';')), Show(Model(text, ';')));
    }
}

TEST(Split, LongPieces) {
    const std::string piece(200, 'p');
    std::string text;
    for (int i = 0; i < 50; ++i) text += piece + std::to_string(i) + ",";
    const Pieces got = SplitText(text, ',');
    ASSERT_EQ(got.size(), 50u);
    EXPECT_EQ(got[0], piece + "0");
    EXPECT_EQ(got[49], piece + "49");
}

TEST(Split, InputIsLeftAlone) {
    const CStringT input("a,b");
    const CStringT copy(input);
    CStringArray a;
    Split(input, a, ',');
    EXPECT_EQ(S(input), "a,b");
    // A piece made from the input shares nothing with it.
    a[0] += "z";
    EXPECT_EQ(S(input), "a,b");
    EXPECT_EQ(S(copy), "a,b");
}

namespace {

using toolbelt_test::kSanitized;

#if !defined(_WIN32)
// Caps the address space a little above what the process holds, so that the
// pieces of a long text (each a block of its own) run out of it part of the
// way through, and splits it.  Gives 0 when that threw std::bad_alloc and
// left the array empty; for a child process, whose cap dies with it.
int SplitUnderCappedMemory() {
    CStringArray a;
    a.Add("held before");
    std::string text;
    for (int i = 0; i < (1 << 23); ++i) text += "p,";
    const CStringT input = Host(text);
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) return 4;
    std::fclose(statm);
    const rlim_t cap = static_cast<rlim_t>(pages) * 4096 + (rlim_t(64) << 20);
    const rlimit limit = {cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 5;
    try {
        Split(input, a, ',');
    } catch (const std::bad_alloc&) {
        return a.GetSize() == 0 ? 0 : 3;
    }
    return 2;  // the allocations did not fail
}
#endif

}  // namespace

TEST(Split, FailedAllocationLeavesTheArrayEmpty) {
#if defined(_WIN32)
    GTEST_SKIP() << "a Windows process cannot cap its own address space to make an allocation fail";
#else
    if (kSanitized)
        GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no address space to cap";
    EXPECT_EXIT(std::_Exit(SplitUnderCappedMemory()), ::testing::ExitedWithCode(0), "");
#endif
}
