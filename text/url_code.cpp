// CUrlCode: the percent-escape rule, the decoders that start with it, and
// the conversion they end with.
#include <cstdint>
#include <cstring>
#include <new>

#include "Toolbelt.h"
#include "text/convert.h"
#include "text/percent.h"
#include "text/word.h"

CUrlCode::CUrlCode() = default;
CUrlCode::CUrlCode(const CUrlCode&) = default;
CUrlCode::~CUrlCode() = default;
CUrlCode& CUrlCode::operator=(const CUrlCode&) = default;

bool CUrlCode::URL_GBK_Decode(const char* src, char* dst) {
    if (!src) return false;
    toolbelt::DecodePercentEscapes(src, dst);
    return true;
}

namespace {

using toolbelt::DecodeBuffer;

// The decoded text of src and its length up to its first byte 0, which ends
// the text for every reader.  Text without '%' decodes to itself and is
// given as it is, without a copy; otherwise the bytes before the first '%'
// are copied and the rest decoded into buffer.
const char* DecodeText(const char* src, DecodeBuffer& buffer, std::size_t& len) {
    const std::size_t n = std::strlen(src);
    const void* percent = std::memchr(src, '%', n);
    if (!percent) {
        len = n;
        return src;
    }
    const std::size_t before = static_cast<std::size_t>(static_cast<const char*>(percent) - src);
    char* text = buffer.Get(n + 1);
    std::memcpy(text, src, before);
    std::size_t rest;
    toolbelt::DecodePercentEscapes(src + before, n - before, text + before, &rest);
    len = before + rest;
    return text;
}

// The converted text into a CStringT, every '+' made a blank while the text
// is copied into the string, so that the blanks cost no pass of their own.
class PlusAsBlankOut : public toolbelt::TextOut {
public:
    bool Take(const char* text, std::size_t len) override {
        if (len > toolbelt::kMaxStringLength) return false;
        if (!std::memchr(text, '+', len)) {
            result = CStringT(text, static_cast<int>(len));
        } else {
            toolbelt::CopyPlusAsBlank(text, len, result.GetBuffer(static_cast<int>(len)));
            result.ReleaseBuffer(static_cast<int>(len));
        }
        return true;
    }
    char* Room(std::size_t len) override {
        if (len > toolbelt::kMaxStringLength) return nullptr;
        length_ = static_cast<int>(len);
        room_ = result.GetBuffer(length_);
        return room_;
    }
    void Keep() override {
        // Written in place: the blanks take a pass of their own here.
        toolbelt::CopyPlusAsBlank(room_, static_cast<std::size_t>(length_), room_);
        result.ReleaseBuffer(length_);
    }

    CStringT result;

private:
    char* room_ = nullptr;
    int length_ = 0;
};

}  // namespace

bool CUrlCode::URL_UTF8_Decode(const char* src, CStringT& out) {
    if (!src) return false;
    DecodeBuffer buffer;
    std::size_t len;
    const char* text = DecodeText(src, buffer, len);
    // A text too long for a CStringT is a failed conversion here: this
    // decoder has a failure result, and out is left as it was.
    toolbelt::CStringOut converted;
    if (toolbelt::ConvertCodePage(text, len, CP_UTF8, CP_ACP, converted) !=
        toolbelt::Converted::kDone)
        return false;
    out = converted.result;
    return true;
}

bool CUrlCode::URL_Decode(const char* src, CStringT& out) {
    if (!src) {
        out.Empty();
        return true;
    }
    DecodeBuffer buffer;
    std::size_t len;
    const char* text = DecodeText(src, buffer, len);
    // The blanks are made after decoding and conversion, so that an escaped
    // '%2B' becomes a blank as well.  No ANSI code page uses 0x2B inside a
    // multibyte character.  The answer is true whatever happens, so a text
    // too long for a CStringT is refused as the host's string refuses one,
    // with std::bad_alloc.
    PlusAsBlankOut converted;
    const toolbelt::Converted result =
        toolbelt::ConvertCodePage(text, len, CP_UTF8, CP_ACP, converted);
    if (result == toolbelt::Converted::kTooLong) throw std::bad_alloc();
    if (result == toolbelt::Converted::kDone) {
        out = converted.result;
    } else {
        out.Empty();
    }
    return true;
}

bool CUrlCode::URL_IS_UTF8(const char* src) {
    if (!src) return false;
    DecodeBuffer buffer;
    std::size_t len;
    const char* text = DecodeText(src, buffer, len);
    if (len == 0) return false;

    const std::size_t count = toolbelt::word::CountHighBytes(text, len);
    // ASCII alone is not taken for UTF-8.
    if (count == 0) return false;
    // Only three-byte characters balance: a two-byte or four-byte one leaves
    // the byte count short of a multiple of three or the unit count off.
    if (count % 3 != 0) return false;
    // Counted in 64 bits, a piece at a time: a text of any length gets its
    // answer.
    const std::int64_t units = toolbelt::Utf16Length(text, len, MB_ERR_INVALID_CHARS);
    if (units <= 0) return false;
    return len - (2 * count) / 3 == static_cast<std::uint64_t>(units);
}

void CUrlCode::ConvertUtf8ToANSI(const CStringT& in, CStringT& out) {
    // in may be out: convert into a string of its own first.
    const char* text = in.GetString();
    toolbelt::CStringOut converted;
    out = toolbelt::CStringOrThrow(
        toolbelt::ConvertCodePage(text, std::strlen(text), CP_UTF8, CP_ACP, converted), converted);
}
