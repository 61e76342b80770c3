// The conversion pipeline (text/convert.cpp, built in) with the platform's
// code-page calls stood in for: the ways it copes with a platform that
// refuses a flag or a conversion, which no real code page of the test
// platforms shows on every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/seam_fake.h"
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

// A result as bytes, with whether the destination was given one at all.
class StringOut : public toolbelt::TextOut {
public:
    bool Take(const char* text, std::size_t len) override {
        result.assign(text, len);
        given = true;
        return true;
    }
    char* Room(std::size_t len) override {
        result.assign(len, '\0');
        return &result[0];
    }
    void Keep() override { given = true; }

    std::string result;
    bool given = false;
};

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
    // Two pieces, each sized and written.
    EXPECT_EQ(refused, 4) << fake.log.Show();
}
