// CUrlCode: the percent-escape rule, the decoders that start with it, and
// the conversion they end with.
#include <cstdint>
#include <cstring>
#include <new>

#include "Toolbelt.h"
#include "platform/byte_scan.h"
#include "platform/utf8_shape.h"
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
    const char* percent;
    const std::size_t n = toolbelt::platform::LengthAndFirst(src, '%', percent);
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

// The decoded text of src converted from UTF-8 into code page to, into out.
// Text with an escape is decoded straight into out's room, the bytes before
// the first '%' copied, and converted there, so that the call holds one
// block of the text's length and nothing else of that size; text without
// one is converted as it is.
toolbelt::Converted DecodeAndConvert(const char* src, UINT to, toolbelt::TextOut& out) {
    const char* percent;
    const std::size_t n = toolbelt::platform::LengthAndFirst(src, '%', percent);
    if (!percent) return toolbelt::ConvertCodePage(src, n, CP_UTF8, to, out);
    char* const room = out.Room(n);
    if (!room) {
        // Longer than a string holds: the decoded text may be short enough.
        DecodeBuffer buffer;
        std::size_t len;
        const char* text = DecodeText(src, buffer, len);
        return toolbelt::ConvertCodePage(text, len, CP_UTF8, to, out);
    }
    const std::size_t before = static_cast<std::size_t>(percent - src);
    std::memcpy(room, src, before);
    std::size_t rest;
    toolbelt::DecodePercentEscapes(src + before, n - before, room + before, &rest);
    // The decoded text ends at its first byte 0, where every reader stops.
    const std::size_t len = before + rest;
    room[len] = '\0';
    return toolbelt::ConvertUtf8InRoom(room, len, n, to, toolbelt::Sizing::kQuery, out);
}

// The converted text into a CStringT, every '+' made a blank while the text
// is copied into the string, so that the blanks cost no pass of their own.
class PlusAsBlankOut : public toolbelt::TextOut {
public:
    bool Take(const char* text, std::size_t len) override {
        if (len > toolbelt::kMaxStringLength) return false;
        if (!toolbelt::platform::FindByte(text, '+', len)) {
            result = CStringT(text, static_cast<int>(len));
        } else {
            toolbelt::CopyPlusAsBlank(text, len, result.GetBuffer(static_cast<int>(len)));
            result.ReleaseBuffer(static_cast<int>(len));
        }
        return true;
    }
    Ascii TakeIfAscii(const char* text, std::size_t len) override {
        if (len < toolbelt::kCopiedWhileChecked) return TextOut::TakeIfAscii(text, len);
        // Checked, copied and the blanks made in one pass.
        return toolbelt::TakeLongIfAscii(result, text, len, true);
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
    bool KeepFirst(char*, std::size_t len) override {
        // Shorter than the room: kept in place, without a copy.
        length_ = static_cast<int>(len);
        Keep();
        return true;
    }
    bool KeepShortened(char*, std::size_t len) override {
        // Into a string of its own length, the blanks made on the way.
        CStringT shortened;
        const int length = static_cast<int>(len);
        toolbelt::CopyPlusAsBlank(room_, len, shortened.GetBuffer(length));
        shortened.ReleaseBuffer(length);
        result = shortened;
        return true;
    }

    CStringT result;

private:
    char* room_ = nullptr;
    int length_ = 0;
};

}  // namespace

bool CUrlCode::URL_UTF8_Decode(const char* src, CStringT& out) {
    if (!src) return false;
    // A text too long for a CStringT is a failed conversion here: this
    // decoder has a failure result, and out is left as it was.
    toolbelt::CStringOut converted;
    if (DecodeAndConvert(src, CP_ACP, converted) != toolbelt::Converted::kDone) return false;
    out = converted.result;
    return true;
}

bool CUrlCode::URL_Decode(const char* src, CStringT& out) {
    if (!src) {
        out.Empty();
        return true;
    }
    // The blanks are made after decoding and conversion, so that an escaped
    // '%2B' becomes a blank as well.  No ANSI code page uses 0x2B inside a
    // multibyte character.  The answer is true whatever happens, so a text
    // too long for a CStringT is refused as the host's string refuses one,
    // with std::bad_alloc.
    PlusAsBlankOut converted;
    const toolbelt::Converted result = DecodeAndConvert(src, CP_ACP, converted);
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
    // The answer is the count test's: the high bytes a multiple of three,
    // and the strict UTF-16 length the bytes less two thirds of them.  That
    // holds for well-formed UTF-8 of ASCII and three-byte characters, at
    // least one of those, and nothing else (text/utf8_shape.h), which one
    // pass over the bytes tells, without a count or a conversion; ASCII
    // alone is not taken for UTF-8.
    return toolbelt::platform::OnlyThreeByte(text, len);
}

void CUrlCode::ConvertUtf8ToANSI(const CStringT& in, CStringT& out) {
    // in may be out: convert into a string of its own first.
    const char* text = in.GetString();
    toolbelt::CStringOut converted;
    out = toolbelt::CStringOrThrow(
        toolbelt::ConvertCodePage(text, toolbelt::platform::TextLength(text), CP_UTF8, CP_ACP,
                                  converted),
        converted);
}
