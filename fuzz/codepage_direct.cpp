// The direct conversions between UTF-8 and the code pages against the path
// through UTF-16 that they stand for: ConvertCodePage with the platform's
// calls (direct where the stand-ins have it) and with the same calls but no
// direct entry must give the same outcome and the same bytes; and the direct
// entry with the word-at-a-time ASCII runs the same as with this build's.
//
// Input: two bytes of choices, then the text (up to its first NUL).
//   [0] the code page (an index into the list below)
//   [1] bit 0: from the code page to UTF-8, else from UTF-8 to it;
//       bit 1: into a destination that keeps a shorter result by copying
//       it (TextOut's default), else in place;
//       bit 2: CP_ACP and CP_THREAD_ACP on the other side instead of 65001
//       (UTF-8 in the locale the runner sets, GBK in its second run).
#include <iterator>
#include <string>

#include "platform/narrow_conversion.h"
#include "platform/posix/codepage.h"
#include "support.h"
#include "text/convert.h"

namespace {

const UINT kCodePages[] = {
    65001, 0,     3,     437,   850,   852,   855,   857,   860,   861,   862,   863,
    864,   865,   866,   869,   874,   932,   936,   949,   950,   1250,  1251,  1252,
    1253,  1254,  1255,  1256,  1257,  1258,  1361,  20127, 20866, 21866, 28591, 28592,
    28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 54936, 42,    1200,
};

// The result as bytes.  In place: Room, then Keep or KeepFirst on the same
// string; by copy: TextOut's own KeepFirst, which hands the bytes to Take.
class StringOut : public toolbelt::TextOut {
public:
    explicit StringOut(bool in_place) : in_place_(in_place) {}
    bool Take(const char* text, std::size_t len) override {
        result.assign(text, len);
        return true;
    }
    char* Room(std::size_t len) override {
        room_ = len;
        result.assign(len, '\x5A');
        return &result[0];
    }
    void Keep() override {}
    bool KeepFirst(char* room, std::size_t len) override {
        FUZZ_REQUIRE(room == result.data() && len < room_, "KeepFirst beyond the room");
        if (!in_place_) return TextOut::KeepFirst(room, len);
        result.resize(len);
        return true;
    }

    std::string result;

private:
    bool in_place_;
    std::size_t room_ = 0;
};

const char* Name(toolbelt::Converted c) {
    switch (c) {
    case toolbelt::Converted::kDone: return "done";
    case toolbelt::Converted::kFailed: return "failed";
    case toolbelt::Converted::kTooLong: return "too long";
    }
    return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const UINT cp = kCodePages[data[0] % std::size(kCodePages)];
    const bool to_utf8 = data[1] & 1;
    const bool in_place = !(data[1] & 2);
    const UINT other = (data[1] & 4) ? ((data[1] & 8) ? CP_THREAD_ACP : CP_ACP) : CP_UTF8;
    const fuzz::CText text(data + 2, size - 2);
    const UINT from = to_utf8 ? cp : other;
    const UINT to = to_utf8 ? other : cp;
    fuzz::SetContext("ConvertCodePage from %u to %u, %zu bytes", from, to, text.length());

    toolbelt::CodePageCalls composed = toolbelt::kPlatformCodePageCalls;
    composed.narrow_to_narrow = nullptr;
    StringOut expected(true);
    const toolbelt::Converted want =
        toolbelt::ConvertCodePage(text.c_str(), text.length(), from, to, expected, composed);
    StringOut direct(in_place);
    const toolbelt::Converted got = toolbelt::ConvertCodePage(
        text.c_str(), text.length(), from, to, direct, toolbelt::kPlatformCodePageCalls);
    if (got != want) {
        std::fprintf(stderr, "through UTF-16: %s, direct: %s\n", Name(want), Name(got));
        FUZZ_REQUIRE(false, "the direct conversion's outcome differs");
    }
    if (want == toolbelt::Converted::kDone)
        FUZZ_REQUIRE(direct.result == expected.result, "the direct conversion's bytes differ");

    // The platform's entry on its own: the first room at most the result
    // plus the input, never less than what is written into it; a room that
    // turns out short is answered with -2, and the exact length then holds
    // the result exactly.  The word-at-a-time ASCII runs of CPUs without
    // SSE2 give the same answers.
    const auto narrow = toolbelt::kPlatformCodePageCalls.narrow_to_narrow;
    const auto portable = toolbelt::codepage::ConvertNarrowPortable;
    const char* in = text.c_str();
    const std::size_t n = text.length();
    if (narrow) {
        long long need = narrow(from, to, in, n, nullptr, 0);
        FUZZ_REQUIRE(portable(from, to, in, n, nullptr, 0) == need,
                     "the portable path asks for another room");
        if (need >= 0) {
            std::unique_ptr<char[]> room(new char[static_cast<std::size_t>(need) + 1]);
            std::unique_ptr<char[]> words(new char[static_cast<std::size_t>(need) + 1]);
            long long m = narrow(from, to, in, n, room.get(), static_cast<std::size_t>(need));
            FUZZ_REQUIRE(
                portable(from, to, in, n, words.get(), static_cast<std::size_t>(need)) == m,
                "the portable path writes another length");
            if (m == toolbelt::platform::kNoRoom) {
                need = narrow(from, to, in, n, nullptr, toolbelt::platform::kExactSize);
                FUZZ_REQUIRE(need >= 0, "no exact length after a short room");
                room.reset(new char[static_cast<std::size_t>(need) + 1]);
                words.reset(new char[static_cast<std::size_t>(need) + 1]);
                m = narrow(from, to, in, n, room.get(), static_cast<std::size_t>(need));
                FUZZ_REQUIRE(m == need, "the exact length is not the result's");
                FUZZ_REQUIRE(
                    portable(from, to, in, n, words.get(), static_cast<std::size_t>(need)) == m,
                    "the portable path writes another length");
            }
            FUZZ_REQUIRE(m >= 0 && m <= need, "written more than the room");
            FUZZ_REQUIRE(static_cast<std::size_t>(need) <= static_cast<std::size_t>(m) + n,
                         "a room larger than the result and the input");
            FUZZ_REQUIRE(std::memcmp(words.get(), room.get(), static_cast<std::size_t>(m)) == 0,
                         "the portable path converts otherwise");
            FUZZ_REQUIRE(
                want != toolbelt::Converted::kDone ||
                    std::string(room.get(), static_cast<std::size_t>(m)) == expected.result,
                "the direct entry's bytes differ from the result");
        }
    }
    return 0;
}
