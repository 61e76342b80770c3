// The free URL encoder and decoders.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "Toolbelt.h"
#include "platform/byte_scan.h"
#include "platform/scratch_block.h"
#include "text/convert.h"
#include "text/form_encode.h"
#include "text/percent.h"
#include "text/word.h"

namespace {

// URLDecode's result, written straight into its string.
class StringOut : public toolbelt::TextOut {
public:
    explicit StringOut(std::basic_string<char>& result) : result_(result) {}
    bool Take(const char* text, std::size_t len) override {
        if (len > result_.max_size()) return false;
        result_.assign(text, len);
        return true;
    }
    char* Room(std::size_t len) override {
        if (len > result_.max_size()) return nullptr;
        if (len >= toolbelt::platform::kLargeBlockBytes) {
            // The string's block, before it is first written: huge pages
            // for a text of megabytes, as the host library's strings have.
            result_.reserve(len);
            toolbelt::platform::AdviseLargeBlock(&result_[0], len + 1);
        }
        result_.resize(len);
        return &result_[0];
    }
    void Keep() override {}
    bool KeepFirst(char*, std::size_t len) override {
        // Shorter than the room: kept in place, without a copy.
        result_.resize(len);
        return true;
    }
    bool KeepShortened(char*, std::size_t len) override {
        result_.resize(len);
        result_.shrink_to_fit();
        return true;
    }

private:
    std::basic_string<char>& result_;
};

// What a conversion into URLDecode's string becomes: empty when it failed,
// and std::bad_alloc, as from the string itself, when it was too long.
void FinishString(toolbelt::Converted converted, std::basic_string<char>& result) {
    switch (converted) {
    case toolbelt::Converted::kDone: break;
    case toolbelt::Converted::kFailed: result.clear(); break;
    case toolbelt::Converted::kTooLong: throw std::bad_alloc();
    }
}

}  // namespace

CStringT URLEncode(CStringT text) {
    CStringT result;
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(text.GetString());  // treat the bytes unsigned
    // Up to the first NUL, as the argument is read as a C string.
    const std::size_t length = toolbelt::platform::TextLength(text.GetString());
    const unsigned char* const end = p + length;
    // Each byte yields at most three characters; the room is requested once.
    // Every entry is stored with its four bytes: the room is 3 x length + 2
    // with the NUL, and the byte at index i starts at most at 3 x i.
    std::uint64_t room = 3 * static_cast<std::uint64_t>(length) + 1;
    if (room > toolbelt::kMaxStringLength) {
        // More than a CStringT holds, at three per byte; the text itself
        // may need less (letters stay letters), so it is measured.  The
        // last entry's four-byte store reaches at most three bytes past the
        // text, the NUL's place among them.
        const std::uint64_t exact = toolbelt::form_encode::EncodedLength(p, end);
        if (exact > toolbelt::kMaxStringLength) throw std::bad_alloc();
        room = exact + 2;
    }
    char* const start = result.GetBuffer(static_cast<int>(room));
    char* const out = toolbelt::form_encode::Encode(p, end, start);
    *out = '\0';
    result.ReleaseBuffer(static_cast<int>(out - start));
    return result;
}

CStringT UrlDecode(const char* text) {
    if (!text) return CStringT();
    // Decoding "%20" with the other escapes gives what replacing every "%20"
    // first would: the blank it leaves can start no escape.
    const char* percent;
    const std::size_t n = toolbelt::platform::LengthAndFirst(text, '%', percent);
    // Text without '%' decodes to itself.
    if (!percent) return toolbelt::Utf8ToThreadCodePage(text, n);
    // Decoding never lengthens the text: it is decoded straight into the
    // result's room and converted there.
    toolbelt::CStringOut out;
    if (char* const room = out.Room(n)) {
        const std::size_t decoded = toolbelt::DecodeHexEscapes(text, n, room);
        return toolbelt::CStringOrThrow(
            toolbelt::ConvertUtf8InRoom(room, decoded, n, CP_THREAD_ACP,
                                        toolbelt::Sizing::kFourPerUnit, out),
            out);
    }
    // Longer than a string holds: the decoded text may be short enough.
    toolbelt::DecodeBuffer buffer;
    char* const dst = buffer.Get(n + 1);
    const std::size_t decoded = toolbelt::DecodeHexEscapes(text, n, dst);
    return toolbelt::Utf8ToThreadCodePage(dst, decoded);
}

std::basic_string<char> URLDecode(const std::basic_string<char>& text) {
    // Decoded straight into the result, one byte longer than the text, for
    // the decoder's NUL, and converted there.
    std::basic_string<char> result;
    StringOut out(result);
    char* const room = out.Room(text.size() + 1);
    if (!room) throw std::bad_alloc();
    const std::size_t decoded = toolbelt::DecodeFormEscapes(text.data(), text.size(), room);
    FinishString(toolbelt::ConvertUtf8InRoom(room, decoded, text.size() + 1, CP_THREAD_ACP,
                                             toolbelt::Sizing::kFourPerUnit, out),
                 result);
    return result;
}
