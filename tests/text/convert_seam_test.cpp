// The conversion pipeline (text/convert.cpp, built in) with the platform's
// code-page calls stood in for: the ways it copes with a platform that
// refuses a flag or a conversion, which no real code page of the test
// platforms shows on every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/seam_fake.h"
#include "support/string_out.h"
#include "support/test_support.h"
#include "text/convert.h"

using toolbelt::CodePageCalls;
using toolbelt::Converted;
using toolbelt_test::Bytes;
using toolbelt_test::Hex;

namespace {

// The platform's own conversions, but for the refusals a test asks for;
// every call is logged.
struct FakeCodePages {
    // Answers.
    bool refuses_flags = false;  // WideCharToMultiByte with any flag: ERROR_INVALID_FLAGS
    int fails_into_room =
        -1;  // WideCharToMultiByte into exactly this much room: ERROR_INSUFFICIENT_BUFFER
    DWORD size_query_error =
        0;  // WideCharToMultiByte's size query fails with this error (0: it does not)
    bool writes_what_fits = false;  // into room too short: as much as fits, and its length
    // Seen.
    toolbelt_test::CallLog log;
    DWORD last_error = 0;

    int Fail(DWORD error) {
        last_error = error;
        return 0;
    }

    static int ToWide(UINT cp, DWORD flags, const char* text, int bytes, WCHAR* wide, int units) {
        auto& self = toolbelt_test::FakeScope<FakeCodePages>::Current();
        self.log.Add("to wide " + std::to_string(cp) +
                     (wide ? " room " + std::to_string(units) : " size"));
        const int n = MultiByteToWideChar(cp, flags, text, bytes, wide, units);
        return n > 0 ? n : self.Fail(GetLastError());
    }

    static int ToNarrow(UINT cp, DWORD flags, const WCHAR* wide, int units, char* text, int bytes) {
        auto& self = toolbelt_test::FakeScope<FakeCodePages>::Current();
        char flag_text[16];
        std::snprintf(flag_text, sizeof flag_text, "%lX", static_cast<unsigned long>(flags));
        self.log.Add("to narrow " + std::to_string(cp) + " flags " + flag_text +
                     (text ? " room " + std::to_string(bytes) : " size"));
        if (self.refuses_flags && flags != 0) return self.Fail(ERROR_INVALID_FLAGS);
        if (text && bytes == self.fails_into_room) return self.Fail(ERROR_INSUFFICIENT_BUFFER);
        if (!text && self.size_query_error != 0) return self.Fail(self.size_query_error);
        if (text && self.writes_what_fits) {
            const int need =
                WideCharToMultiByte(cp, flags, wide, units, nullptr, 0, nullptr, nullptr);
            if (need > bytes) {
                std::string all(static_cast<std::size_t>(need), '\0');
                WideCharToMultiByte(cp, flags, wide, units, &all[0], need, nullptr, nullptr);
                all.copy(text, static_cast<std::size_t>(bytes));
                return bytes;
            }
        }
        const int m = WideCharToMultiByte(cp, flags, wide, units, text, bytes, nullptr, nullptr);
        return m > 0 ? m : self.Fail(GetLastError());
    }

    static DWORD LastError() {
        return toolbelt_test::FakeScope<FakeCodePages>::Current().last_error;
    }
};

// Through UTF-16 always, with no direct conversion, as on windows.
const CodePageCalls kFake = {FakeCodePages::ToWide, FakeCodePages::ToNarrow,
                             FakeCodePages::LastError, nullptr};

using toolbelt_test::StringOut;

const char* Name(Converted c) {
    switch (c) {
    case Converted::kDone: return "done";
    case Converted::kFailed: return "failed";
    case Converted::kTooLong: return "too long";
    }
    return "?";
}

// "café" in UTF-8: five bytes, five UTF-16 units with the NUL, so the
// one-call conversion first tries room for 4 x 5 bytes.
const std::string kCafe = "caf" + Bytes("C3 A9");

}  // namespace

TEST(ConvertCodePage, AfterAFailedCallIntoFourBytesPerUnit) {
    enum class Call { kConvertCodePage, kUtf8ToThreadCodePage };
    struct Case {
        const char* name;
        Call call;
        DWORD size_query_error;  // 0: the size query answers
        Converted outcome;
        std::string result;  // hex
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the size query gives the room, and the second call fits",
         Call::kConvertCodePage,
         0,
         Converted::kDone,
         "63 61 66 E9",
         {"to wide 65001 room 6", "to narrow 1252 flags 400 room 20",
          "to narrow 1252 flags 400 size", "to narrow 1252 flags 400 room 5"}},
        {"a size past an int is too long",
         Call::kConvertCodePage,
         ERROR_INSUFFICIENT_BUFFER,
         Converted::kTooLong,
         "",
         {"to wide 65001 room 6", "to narrow 1252 flags 400 room 20",
          "to narrow 1252 flags 400 size"}},
        {"a size query that fails otherwise gives empty text",
         Call::kConvertCodePage,
         ERROR_NO_UNICODE_TRANSLATION,
         Converted::kDone,
         "",
         {"to wide 65001 room 6", "to narrow 1252 flags 400 room 20",
          "to narrow 1252 flags 400 size"}},
        // Attention: the conversion into the thread's code page trusts the
        // four bytes per unit and asks for no size.
        {"into the thread's code page, empty text without a size query",
         Call::kUtf8ToThreadCodePage,
         0,
         Converted::kDone,
         "",
         {"to wide 65001 room 6", "to narrow 3 flags 400 room 20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCodePages fake;
        fake.fails_into_room = 20;
        fake.size_query_error = c.size_query_error;
        toolbelt_test::FakeScope<FakeCodePages> scope(fake);
        StringOut out;
        const Converted outcome =
            c.call == Call::kConvertCodePage
                ? toolbelt::ConvertCodePage(kCafe.c_str(), kCafe.size(), CP_UTF8, 1252, out, kFake)
                : toolbelt::Utf8ToThreadCodePage(kCafe.c_str(), kCafe.size(), out, kFake);
        EXPECT_STREQ(Name(outcome), Name(c.outcome));
        EXPECT_EQ(Hex(out.result), c.result);
        EXPECT_EQ(out.given, c.outcome == Converted::kDone);
        EXPECT_EQ(fake.log.Show(), toolbelt_test::CallLog::Show(c.calls));
    }
}

TEST(ConvertCodePage, ACodePageThatRefusesTheFlagIsAskedAgainWithout) {
    // A system set to UTF-8 refuses WC_NO_BEST_FIT_CHARS through CP_ACP on
    // Windows; such a code page has no best-fit mappings to switch off.
    FakeCodePages fake;
    fake.refuses_flags = true;
    toolbelt_test::FakeScope<FakeCodePages> scope(fake);
    StringOut out;
    EXPECT_STREQ(
        Name(toolbelt::ConvertCodePage(kCafe.c_str(), kCafe.size(), CP_UTF8, 1252, out, kFake)),
        Name(Converted::kDone));
    EXPECT_EQ(Hex(out.result), "63 61 66 E9");
    EXPECT_EQ(fake.log.Show(), toolbelt_test::CallLog::Show({"to wide 65001 room 6",
                                                             "to narrow 1252 flags 400 room 20",
                                                             "to narrow 1252 flags 0 room 20"}));
}

TEST(ConvertCodePage, ACodePageThatRefusesTheFlagIsAskedAgainWithoutForEveryPiece) {
    // A text longer than one piece is sized, then written, a piece at a
    // time: each of those calls is refused once and made again.
    FakeCodePages fake;
    fake.refuses_flags = true;
    toolbelt_test::FakeScope<FakeCodePages> scope(fake);
    std::string text;
    while (text.size() <= toolbelt::kPieceLength) text += kCafe;
    std::string expected;
    while (expected.size() * 5 < text.size() * 4) expected += "caf\xE9";
    StringOut out;
    EXPECT_STREQ(
        Name(toolbelt::ConvertCodePage(text.c_str(), text.size(), CP_UTF8, 1252, out, kFake)),
        Name(Converted::kDone));
    EXPECT_TRUE(out.result == expected)
        << "sizes " << out.result.size() << " and " << expected.size();
    const std::vector<std::string> calls = fake.log.Calls();
    int refused = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].rfind("to narrow 1252 flags 400", 0) != 0) continue;
        ++refused;
        ASSERT_LT(i + 1, calls.size());
        // The same call, without the flag.
        std::string again = calls[i];
        again.replace(again.find("flags 400"), 9, "flags 0");
        EXPECT_EQ(calls[i + 1], again);
    }
    // Two pieces, each written straight into room for the UTF-8's length.
    EXPECT_EQ(refused, 2) << fake.log.Show();
}

namespace {

// What the platform makes of the whole text in one call each way, the
// result a conversion in pieces must give.
std::string WholeConversion(const std::string& text, UINT from, UINT to) {
    const int n =
        MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<std::size_t>(n) + 1);
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    const DWORD flags = toolbelt::NoBestFitFlags(to);
    const int m = WideCharToMultiByte(to, flags, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(to, flags, wide.data(), n, &narrow[0], m, nullptr, nullptr);
    return narrow;
}

// The text made of unit repeated to just past n bytes.
std::string Repeated(const std::string& unit, std::size_t n) {
    std::string text;
    while (text.size() <= n) text += unit;
    return text;
}

bool StartsWith(const std::string& call, const char* prefix) { return call.rfind(prefix, 0) == 0; }

// Converts text with fake standing in for the platform, and checks that the
// result is the one of a single call each way; fake.log then holds the
// calls it took.
void ExpectOneCallsResult(FakeCodePages& fake, const std::string& text, UINT from, UINT to) {
    toolbelt_test::FakeScope<FakeCodePages> scope(fake);
    StringOut out;
    ASSERT_STREQ(Name(toolbelt::ConvertCodePage(text.c_str(), text.size(), from, to, out, kFake)),
                 Name(Converted::kDone));
    const std::string want = WholeConversion(text, from, to);
    EXPECT_TRUE(out.result == want) << "sizes " << out.result.size() << " and " << want.size();
}

}  // namespace

TEST(ConvertCodePage, LongUtf8IsWrittenWithOneCallEachWayPerPiece) {
    // Into a code page that never writes more bytes than the UTF-8 has,
    // each piece is made UTF-16 once and written once, with no size query.
    struct Case {
        const char* name;
        std::string unit;  // repeated past three pieces
        UINT to;
    };
    const Case cases[] = {
        {"Latin into 1252", kCafe + " ", 1252},
        {"Chinese into 936", Bytes("E4 B8 AD E6 96 87 2C"), 936},
        {"Chinese without ASCII into 950", Bytes("E4 B8 AD E6 96 87"), 950},
        {"characters 936 lacks become default characters", Bytes("F0 9F 98 80 C3 A9 61"), 936},
        {"ASCII and Korean into 949", Bytes("ED 95 9C 41 42"), 949},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (MultiByteToWideChar(c.to, 0, "a", 1, nullptr, 0) <= 0)
            GTEST_SKIP() << "code page " << c.to << " is not installed";
        const std::string text = Repeated(c.unit, 3 * toolbelt::kPieceLength);
        FakeCodePages fake;
        ExpectOneCallsResult(fake, text, CP_UTF8, c.to);
        const std::vector<std::string> calls = fake.log.Calls();
        int wide = 0, narrow = 0;
        for (const std::string& call : calls) {
            EXPECT_FALSE(call.find(" size") != std::string::npos) << call;
            wide += StartsWith(call, "to wide 65001 room ");
            narrow += StartsWith(call, ("to narrow " + std::to_string(c.to)).c_str());
        }
        // Four pieces: three of 32 KiB at most and what is left.
        EXPECT_EQ(wide, 4) << fake.log.Show();
        EXPECT_EQ(narrow, 4) << fake.log.Show();
    }
}

TEST(ConvertCodePage, LongUtf8WhoseResultOutgrowsItIsSizedAfterAll) {
    // Where the room for the UTF-8's length turns out short, the text is
    // converted again the sized way, with the same result as one call.
    struct Case {
        const char* name;
        std::string unit;
        UINT to;
        bool refuses_room;      // the platform finds the room for the UTF-8's length short
        bool writes_what_fits;  // and into room too short, writes what fits
        bool tries_room;        // whether the room for the UTF-8's length is tried at all
        std::string tail;       // once, at the end
    };
    const Case cases[] = {
        // A lone continuation byte becomes U+FFFD, three bytes of UTF-8.
        {"malformed UTF-8 into UTF-8", Bytes("61 80"), CP_UTF8, false, false, true, ""},
        {"malformed UTF-8 into UTF-8, the platform writing what fits", Bytes("61 80"), CP_UTF8,
         false, true, true, ""},
        // Only the last piece outgrows the room.
        {"malformed UTF-8 at the end, the platform writing what fits", "a", CP_UTF8, false, true,
         true, Bytes("80 80 80 80")},
        {"a platform that finds the room short", kCafe, 1252, true, false, true, ""},
        // Latin letters are four bytes each in GB18030.
        {"GB18030 is always sized", kCafe, 54936, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (MultiByteToWideChar(c.to, 0, "a", 1, nullptr, 0) <= 0)
            GTEST_SKIP() << "code page " << c.to << " is not installed";
        const std::string text = Repeated(c.unit, 2 * toolbelt::kPieceLength) + c.tail;
        FakeCodePages fake;
        // The room holds a byte more than the UTF-8 has.
        if (c.refuses_room) fake.fails_into_room = static_cast<int>(text.size() + 1);
        fake.writes_what_fits = c.writes_what_fits;
        ExpectOneCallsResult(fake, text, CP_UTF8, c.to);
        const std::vector<std::string> calls = fake.log.Calls();
        ASSERT_GE(calls.size(), 2u);
        // The first narrow call: into room when it is tried, else a size.
        EXPECT_EQ(calls[1].find(" room ") != std::string::npos, c.tries_room) << fake.log.Show();
        int sizes = 0;
        for (const std::string& call : calls)
            sizes += StartsWith(call, "to narrow") && call.find(" size") != std::string::npos;
        EXPECT_EQ(sizes, 3) << fake.log.Show();
    }
}

TEST(ConvertCodePage, LongCodePageTextIntoUtf8JoinsWhereItsPiecesAreCut) {
    // Text of a single-byte or ANSI double-byte code page is cut after an
    // ASCII byte, or, in a piece with none, where its characters counted
    // from the piece's start end; each piece is made UTF-16 once, and
    // nothing is sized by the platform.  Every case is the same as one call
    // over the whole text.
    struct Case {
        const char* name;
        UINT from;
        std::string head;  // once, at the start
        std::string unit;  // repeated past three pieces
        std::string tail;  // once, at the end
    };
    const Case cases[] = {
        {"Latin in 1252", 1252, "", "caf" + Bytes("E9 20 80 81"), ""},
        {"Cyrillic in 1251, no ASCII at all", 1251, "", Bytes("C0 E1 E2"), ""},
        {"Chinese in 936 with punctuation", 936, "", Bytes("D6 D0 CE C4 2C"), ""},
        {"Chinese in 936, no ASCII at all", 936, "", Bytes("D6 D0 CE C4"), ""},
        {"936 after a single high byte", 936, Bytes("80"), Bytes("D6 D0 CE C4"), ""},
        {"936 after three single high bytes", 936, Bytes("80 FF 80"), Bytes("D6 D0"), ""},
        {"936 ending in a lone lead byte", 936, "", Bytes("D6 D0"), Bytes("D6")},
        {"936 with one ASCII byte near the start", 936, "a" + Bytes("D6"), Bytes("D0 CE"), ""},
        {"932 with half-width katakana", 932, "", Bytes("B1 88 9F 82 A0 DF"), ""},
        {"932 pairs after one katakana", 932, Bytes("B1"), Bytes("88 9F"), Bytes("88")},
        {"932 pairs with ASCII second bytes", 932, "", Bytes("81 40 83 5C"), ""},
        {"Korean in 949 with a blank", 949, "", Bytes("C7 D1 B1 DB 20"), ""},
        {"Korean in 949, no byte below 0x80", 949, "", Bytes("C7 D1 B1 DB"), ""},
        {"Chinese in 950, no ASCII at all", 950, "", Bytes("A4 A4 A4 E5"), ""},
        {"950 pairs whose second byte it lacks", 950, "", Bytes("A4 81 A4 A4"), ""},
        {"mostly ASCII in 936", 936, "", "abcdefgh" + Bytes("D6 D0"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (MultiByteToWideChar(c.from, 0, "a", 1, nullptr, 0) <= 0)
            GTEST_SKIP() << "code page " << c.from << " is not installed";
        const std::string text = c.head + Repeated(c.unit, 3 * toolbelt::kPieceLength) + c.tail;
        FakeCodePages fake;
        ExpectOneCallsResult(fake, text, c.from, CP_UTF8);
        int wide = 0, narrow = 0;
        for (const std::string& call : fake.log.Calls()) {
            EXPECT_FALSE(call.find(" size") != std::string::npos) << call;
            wide += StartsWith(call, "to wide ");
            narrow += StartsWith(call, "to narrow 65001 ");
        }
        // Four pieces of 32 KiB at most, and one more where a piece ends
        // early; a piece past what the UTF-16 held whole takes is tried
        // there, then made once more to be sized and once to be written.
        EXPECT_LE(wide, 7) << fake.log.Show();
        EXPECT_LE(narrow, 6) << fake.log.Show();
        EXPECT_GE(wide, 4) << fake.log.Show();
    }
}

TEST(ConvertCodePage, LongCodePageTextIntoUtf8WhoseCallFailsIsConvertedTheGeneralWay) {
    // A platform that finds the room short: the text is converted again
    // through its whole UTF-16, sized by the platform, with the same result.
    const std::string text = Repeated("caf" + Bytes("E9"), 2 * toolbelt::kPieceLength);
    FakeCodePages fake;
    // The room for three bytes a high byte: the length and twice the count,
    // and a byte to tell a room filled to its end.
    fake.fails_into_room = static_cast<int>(text.size() + 2 * (text.size() / 4) + 1);
    ExpectOneCallsResult(fake, text, 1252, CP_UTF8);
    const std::vector<std::string> calls = fake.log.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "to narrow 65001 flags 0 room " + std::to_string(fake.fails_into_room));
    EXPECT_EQ(calls[2], "to wide 1252 size") << fake.log.Show();
}

namespace {

// A direct conversion that gives its room, then declines the text at the
// step a test names: the conversion must then go through UTF-16 as if it
// had been declined from the start, into a destination that already gave
// room once.
struct FakeDirect {
    enum class Declines { kWriting, kCountingAfterShortRoom, kWritingIntoTheExactRoom };
    Declines declines = Declines::kWriting;
    toolbelt_test::CallLog log;

    static long long Narrow(UINT from, UINT to, const char*, std::size_t len, char* out,
                            std::size_t room) {
        auto& self = toolbelt_test::FakeScope<FakeDirect>::Current();
        const std::string what = std::to_string(from) + " to " + std::to_string(to) + " " +
                                 (out         ? "into " + std::to_string(room)
                                  : room == 0 ? "room"
                                              : "exact size");
        self.log.Add("direct " + what);
        if (!out && room == 0) return static_cast<long long>(len);
        if (!out) {
            return self.declines == Declines::kCountingAfterShortRoom
                       ? -1
                       : static_cast<long long>(len + 1);
        }
        // What a declining codec leaves behind, which no result may show.
        for (std::size_t k = 0; k < room; ++k) out[k] = '#';
        if (self.declines == Declines::kWritingIntoTheExactRoom && room > len) return -1;
        if (self.declines == Declines::kWriting) return -1;
        return -2;
    }
};

}  // namespace

TEST(ConvertCodePage, ATextTheDirectConversionDeclinesWhileWritingGoesThroughUtf16) {
    // A short text is written first into room on the stack for three bytes
    // a byte, without asking; a text past 256 bytes is sized first.
    const std::string long_text = [] {
        std::string t;
        while (t.size() <= 256) t += kCafe;
        return t;
    }();
    const std::string n = std::to_string(long_text.size());
    const std::string n1 = std::to_string(long_text.size() + 1);
    struct Case {
        const char* name;
        FakeDirect::Declines declines;
        const std::string& text;
        std::vector<std::string> direct_calls;
    };
    const Case cases[] = {
        {"declined while writing",
         FakeDirect::Declines::kWriting,
         long_text,
         {"direct 65001 to 1252 room", "direct 65001 to 1252 into " + n}},
        {"declined while counting, after the room turned out short",
         FakeDirect::Declines::kCountingAfterShortRoom,
         long_text,
         {"direct 65001 to 1252 room", "direct 65001 to 1252 into " + n,
          "direct 65001 to 1252 exact size"}},
        {"declined while writing into the exact room",
         FakeDirect::Declines::kWritingIntoTheExactRoom,
         long_text,
         {"direct 65001 to 1252 room", "direct 65001 to 1252 into " + n,
          "direct 65001 to 1252 exact size", "direct 65001 to 1252 into " + n1}},
        {"a short text declined while writing into the stack",
         FakeDirect::Declines::kWriting,
         kCafe,
         {"direct 65001 to 1252 into 15"}},
        {"a short text declined while counting, after the stack turned out short",
         FakeDirect::Declines::kCountingAfterShortRoom,
         kCafe,
         {"direct 65001 to 1252 into 15", "direct 65001 to 1252 room",
          "direct 65001 to 1252 into 5", "direct 65001 to 1252 exact size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string want;
        for (std::size_t k = 0; k < c.text.size(); k += kCafe.size())
            want += (want.empty() ? "" : " ") + std::string("63 61 66 E9");
        for (bool host_string : {false, true}) {
            FakeCodePages through;
            FakeDirect direct;
            direct.declines = c.declines;
            toolbelt_test::FakeScope<FakeCodePages> scope(through);
            toolbelt_test::FakeScope<FakeDirect> direct_scope(direct);
            CodePageCalls calls = kFake;
            calls.narrow_to_narrow = FakeDirect::Narrow;
            std::string result;
            Converted outcome;
            if (host_string) {
                // The library's own destination, a host string whose buffer
                // was already taken once.
                toolbelt::CStringOut out;
                outcome = toolbelt::ConvertCodePage(c.text.c_str(), c.text.size(), CP_UTF8, 1252,
                                                    out, calls);
                result.assign(out.result.GetString(),
                              static_cast<std::size_t>(out.result.GetLength()));
            } else {
                StringOut out;
                outcome = toolbelt::ConvertCodePage(c.text.c_str(), c.text.size(), CP_UTF8, 1252,
                                                    out, calls);
                EXPECT_TRUE(out.given);
                result = out.result;
            }
            EXPECT_STREQ(Name(outcome), Name(Converted::kDone));
            EXPECT_EQ(Hex(result), want);
            EXPECT_EQ(direct.log.Show(), toolbelt_test::CallLog::Show(c.direct_calls));
            // Then the way through UTF-16, as without a direct conversion.
            const std::vector<std::string> after = through.log.Calls();
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after[0], "to wide 65001 room " + std::to_string(c.text.size() + 1))
                << through.log.Show();
        }
    }
}
