// Conversion of UTF-8 where it lies, in its destination's own room
// (text/convert.h, ConvertUtf8InRoom), held against the conversion of the
// same text from a buffer of its own: the pieces it reads, the bytes it
// writes back over them, and the ways it finishes when the room does not
// hold a piece's result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/seam_fake.h"
#include "support/string_out.h"
#include "support/test_support.h"
#include "text/convert.h"

using toolbelt::CodePageCalls;
using toolbelt::Converted;
using toolbelt::Sizing;
using toolbelt_test::Bytes;

namespace {

// A destination with its room in a block of its own, bytes past the room
// and its NUL filled with '#', and how the result was handed over.
class RoomOut : public toolbelt::TextOut {
public:
    static constexpr std::size_t kGuard = 64;

    bool Take(const char* text, std::size_t len) override {
        result.assign(text, len);
        how = "take";
        return true;
    }
    char* Room(std::size_t len) override {
        block.assign(len + 1 + kGuard, '#');
        room_length = len;
        return &block[0];
    }
    void Keep() override {
        result.assign(block.data(), room_length);
        how = "keep";
    }
    bool KeepFirst(char* room, std::size_t len) override {
        EXPECT_EQ(room, block.data());
        result.assign(room, len);
        how = "first";
        return true;
    }
    bool KeepShortened(char* room, std::size_t len) override {
        EXPECT_EQ(room, block.data());
        result.assign(room, len);
        how = "shortened";
        return true;
    }
    bool GuardUntouched() const {
        for (std::size_t i = room_length + 1; i < block.size(); ++i)
            if (block[i] != '#') return false;
        return true;
    }

    std::string block;
    std::size_t room_length = 0;
    std::string result;
    std::string how;
};

using toolbelt_test::StringOut;

// The platform's calls, but never the direct conversion: through UTF-16,
// as on windows.
int ToWide(UINT cp, DWORD flags, const char* text, int bytes, WCHAR* wide, int units) {
    return MultiByteToWideChar(cp, flags, text, bytes, wide, units);
}
int ToNarrow(UINT cp, DWORD flags, const WCHAR* wide, int units, char* text, int bytes) {
    return WideCharToMultiByte(cp, flags, wide, units, text, bytes, nullptr, nullptr);
}
DWORD LastError() { return GetLastError(); }
const CodePageCalls kThroughUtf16 = {ToWide, ToNarrow, LastError, nullptr};

// The platform's direct conversion, but that the call writing its
// short_on-th piece finds the room short (0: none does); every call is
// logged.
struct FakeDirect {
    int short_on = 0;
    bool short_past_8k = false;  // and so does the first call writing a piece past 8 KiB
    int writes = 0;
    toolbelt_test::CallLog log;

    static long long Narrow(UINT from, UINT to, const char* text, std::size_t len, char* out,
                            std::size_t room) {
        auto& self = toolbelt_test::FakeScope<FakeDirect>::Current();
        self.log.Add(std::string(out ? "write " : "size ") + std::to_string(len));
        if (out && ++self.writes == self.short_on) return -2;
        if (out && len > 8192 && self.short_past_8k) {
            self.short_past_8k = false;
            return -2;
        }
        return toolbelt::kPlatformCodePageCalls.narrow_to_narrow(from, to, text, len, out, room);
    }
};
const CodePageCalls kFakeDirect = {ToWide, ToNarrow, LastError, FakeDirect::Narrow};

// The text in out's room of capacity bytes, converted there.
Converted InRoom(const std::string& text, std::size_t capacity, UINT to, Sizing sizing,
                 const CodePageCalls& calls, RoomOut& out) {
    char* room = out.Room(capacity);
    std::memcpy(room, text.data(), text.size());
    room[text.size()] = '\0';
    return toolbelt::ConvertUtf8InRoom(room, text.size(), capacity, to, sizing, out, calls);
}

// What the conversion from a buffer of its own gives, with the same sizing.
Converted Apart(const std::string& text, UINT to, Sizing sizing, const CodePageCalls& calls,
                std::string& result) {
    StringOut out;
    const Converted c =
        sizing == Sizing::kQuery
            ? toolbelt::ConvertCodePage(text.c_str(), text.size(), CP_UTF8, to, out, calls)
            : toolbelt::Utf8ToThreadCodePage(text.c_str(), text.size(), out, calls);
    result = out.result;
    return c;
}

// The text made of unit repeated to at least n bytes, with mark put in at
// each of the places given (counted from the start; negative from the end).
std::string Made(const std::string& unit, std::size_t n, const std::string& mark = "",
                 std::vector<long> at = {}) {
    std::string text;
    while (text.size() < n) text += unit;
    for (long place : at) {
        const std::size_t i = place < 0 ? text.size() - static_cast<std::size_t>(-place)
                                        : static_cast<std::size_t>(place);
        text.insert(i, mark);
    }
    return text;
}

bool Installed(UINT cp) { return MultiByteToWideChar(cp, 0, "a", 1, nullptr, 0) > 0; }

const std::string kChinese = Bytes("E4 B8 AD E6 96 87 2C");  // 中文,
const std::string kLatin = "caf" + Bytes("C3 A9") + " ";
const std::string kEmoji = Bytes("F0 9F 98 80");
const std::string kLone = Bytes("80");
const std::string kCutShort = Bytes("E4 B8");  // a three-byte character without its last byte

struct Text {
    const char* name;
    std::string bytes;
};

// Lengths about the pieces the conversion reads (8 KiB) and the pieces of
// the conversion it stands in for (32 KiB), with malformed sequences where
// the pieces are cut.
std::vector<Text> Texts() {
    return {
        {"empty", ""},
        {"ASCII", Made("field=value&", 20000)},
        {"short Chinese", Made(kChinese, 100)},
        {"Chinese just short of a piece", Made(kChinese, 8190)},
        {"Chinese past a piece", Made(kChinese, 8200)},
        {"Chinese of many pieces", Made(kChinese, 3 * 8192 + 5)},
        {"Chinese past the long pieces", Made(kChinese, 40000)},
        {"Latin", Made(kLatin, 20000)},
        {"ASCII, then Chinese", Made("abc", 9000) + Made(kChinese, 9000)},
        {"four-byte characters", Made(kEmoji + kChinese + "a", 20000)},
        {"a lone continuation byte at the first piece's end",
         Made(kChinese, 20000, kLone, {8190, 8191, 8192})},
        {"characters cut short about the cuts",
         Made(kChinese, 20000, kCutShort, {8189, 8192, 16383, -3})},
        {"malformed along a whole cut", Made(kLone, 20000)},
        {"malformed at the end only", Made(kChinese, 20000) + kLone + kCutShort},
        {"malformed at the start only", kLone + Made(kChinese, 20000)},
        // Its result lags far enough behind for pieces read where they are.
        {"long Chinese", Made(kChinese, 200000)},
        {"long Chinese, malformed late", Made(kChinese, 200000, kLone + kCutShort, {150000, -2})},
    };
}

}  // namespace

TEST(ConvertUtf8InRoom, GivesWhatTheConversionFromABufferOfItsOwnGives) {
    struct Target {
        UINT cp;
        Sizing sizing;
    };
    // The ANSI pages shrink UTF-8 or keep its length; UTF-8 into UTF-8
    // grows where it is malformed, GB18030 where it has letters, and the
    // ISO-2022 page carries a state from one character to the next.
    const Target targets[] = {
        {936, Sizing::kQuery},
        {1252, Sizing::kQuery},
        {932, Sizing::kQuery},
        {949, Sizing::kQuery},
        {CP_UTF8, Sizing::kQuery},
        {54936, Sizing::kQuery},
        {50220, Sizing::kQuery},
        {CP_ACP, Sizing::kQuery},
        {20127, Sizing::kQuery},
        {437, Sizing::kQuery},
        {CP_THREAD_ACP, Sizing::kFourPerUnit},
    };
    const struct {
        const char* name;
        const CodePageCalls* calls;
    } platforms[] = {{"the platform's calls", &toolbelt::kPlatformCodePageCalls},
                     {"through UTF-16", &kThroughUtf16}};
    for (const auto& platform : platforms) {
        for (const Target& target : targets) {
            if (!Installed(target.cp)) continue;
            for (const Text& text : Texts()) {
                SCOPED_TRACE(std::string(platform.name) + ", code page " +
                             std::to_string(target.cp) + ", " + text.name);
                std::string want;
                const Converted apart =
                    Apart(text.bytes, target.cp, target.sizing, *platform.calls, want);
                // The decoders' room: the escaped text, longer than what it
                // decodes to, or just as long.
                for (std::size_t capacity : {text.bytes.size(), 3 * text.bytes.size()}) {
                    RoomOut out;
                    ASSERT_EQ(static_cast<int>(InRoom(text.bytes, capacity, target.cp,
                                                      target.sizing, *platform.calls, out)),
                              static_cast<int>(apart));
                    EXPECT_TRUE(out.result == want)
                        << "sizes " << out.result.size() << " and " << want.size();
                    EXPECT_TRUE(out.GuardUntouched());
                }
            }
        }
    }
}

TEST(ConvertUtf8InRoom, AResultMuchShorterThanItsRoomIsMovedIntoABlockOfItsOwn) {
    // Where the result leaves more than itself and 16 KiB of its room
    // unused, it goes into a block of its own; otherwise it stays where it
    // was written.  A result handed over whole (Take) is a conversion that
    // could not finish in its room.
    struct Case {
        const char* name;
        std::string text;
        std::size_t capacity;
        UINT to;
        const char* how;
    };
    const std::string chinese = Made(kChinese, 30000);  // 936: 5 bytes in 7
    const std::string ascii = Made("a=b&", 30000);
    const Case cases[] = {
        {"Chinese in the room of its length", chinese, chinese.size(), 936, "first"},
        {"Chinese in the room of three times its length", chinese, 3 * chinese.size(), 936,
         "shortened"},
        {"ASCII in the room of its length", ascii, ascii.size(), 936, "first"},
        {"ASCII in the room of three times its length", ascii, 3 * ascii.size(), 936, "shortened"},
        {"a short text in a room of three times its length", Made(kChinese, 2000), 6000, 936,
         "first"},
        {"just less spare than the result", ascii, 2 * ascii.size() - 1, 936, "first"},
        {"malformed UTF-8 into UTF-8", Made(kLone + "a", 30000), 90000, CP_UTF8, "take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomOut out;
        ASSERT_EQ(static_cast<int>(InRoom(c.text, c.capacity, c.to, Sizing::kQuery,
                                          toolbelt::kPlatformCodePageCalls, out)),
                  static_cast<int>(Converted::kDone));
        EXPECT_EQ(out.how, c.how);
    }
}

TEST(ConvertUtf8InRoom, ARoomFoundShortOnAPieceFinishesTheRestApart) {
    // The direct conversion says that a piece does not fit: what was
    // written stays, the rest is converted from a buffer of its own, and
    // the whole is handed over at once.
    if (!toolbelt::kPlatformCodePageCalls.narrow_to_narrow)
        GTEST_SKIP() << "this platform converts every pair through UTF-16";
    // Eight bytes a unit, so that every piece is cut at its full length:
    // 24,680 bytes, three pieces of 8 KiB and 104 bytes.
    const std::string text = Made(Bytes("E4 B8 AD E6 96 87") + "ab", 3 * 8192 + 100);
    std::string want;
    ASSERT_EQ(Apart(text, 936, Sizing::kQuery, toolbelt::kPlatformCodePageCalls, want),
              Converted::kDone);
    struct Case {
        const char* name;
        int short_on;
        const char* how;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no piece is short", 0, "first", {"write 8192", "write 8192", "write 8192", "write 104"}},
        {"the first piece is short", 1, "take", {"write 8192", "size 24680", "write 24680"}},
        {"the third piece is short",
         3,
         "take",
         {"write 8192", "write 8192", "write 8192", "size 8296", "write 8296"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirect fake;
        fake.short_on = c.short_on;
        toolbelt_test::FakeScope<FakeDirect> scope(fake);
        RoomOut out;
        ASSERT_EQ(InRoom(text, text.size(), 936, Sizing::kQuery, kFakeDirect, out),
                  Converted::kDone);
        EXPECT_TRUE(out.result == want) << "sizes " << out.result.size() << " and " << want.size();
        EXPECT_EQ(out.how, c.how);
        EXPECT_EQ(fake.log.Calls(), c.calls) << fake.log.Show();
    }
}

TEST(ConvertUtf8InRoom, ARoomFoundShortOnAPieceReadInPlaceFinishesTheRestApart) {
    // Ideographs without ASCII shrink to two thirds: past 24 KiB the bytes
    // written lag the bytes read by a piece's length, and the pieces after
    // that are read where they are, as long as that lag.  One of those found
    // short leaves the bytes it read as they were, for the rest to be
    // converted from.
    if (!toolbelt::kPlatformCodePageCalls.narrow_to_narrow)
        GTEST_SKIP() << "this platform converts every pair through UTF-16";
    const std::string text = Made(Bytes("E4 B8 AD E6 96 87"), 200000);
    std::string want;
    ASSERT_EQ(Apart(text, 936, Sizing::kQuery, toolbelt::kPlatformCodePageCalls, want),
              Converted::kDone);
    for (bool short_past_8k : {false, true}) {
        SCOPED_TRACE(short_past_8k ? "a long piece found short" : "none found short");
        FakeDirect fake;
        fake.short_past_8k = short_past_8k;
        toolbelt_test::FakeScope<FakeDirect> scope(fake);
        RoomOut out;
        ASSERT_EQ(InRoom(text, text.size(), 936, Sizing::kQuery, kFakeDirect, out),
                  Converted::kDone);
        EXPECT_TRUE(out.result == want) << "sizes " << out.result.size() << " and " << want.size();
        EXPECT_STREQ(out.how.c_str(), short_past_8k ? "take" : "first");
        int long_writes = 0;
        for (const std::string& call : fake.log.Calls())
            long_writes += call.rfind("write ", 0) == 0 && std::stoul(call.substr(6)) > 8192;
        EXPECT_GE(long_writes, 1) << fake.log.Show();
    }
}
