// CUrlCode: the percent-escape rule and the decoders that start with it.
#include <cstring>

#include "Toolbelt.h"
#include "text/convert.h"
#include "text/percent.h"
#include "text/scratch.h"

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

// Decoding never lengthens the text, so strlen(src) + 1 bytes hold the
// decoded bytes and their NUL; short texts are decoded on the stack.
using DecodeBuffer = toolbelt::Scratch<char, 4096>;

// Decodes src into buffer and gives the length of the decoded text up to its
// first byte 0, which ends the text for every reader.
std::size_t DecodeText(const char* src, DecodeBuffer& buffer, char*& text) {
    const std::size_t n = std::strlen(src);
    text = buffer.Get(n + 1);
    std::size_t len;
    toolbelt::DecodePercentEscapes(src, n, text, &len);
    return len;
}

}  // namespace

bool CUrlCode::URL_UTF8_Decode(const char* src, CStringT& out) {
    if (!src) return false;
    DecodeBuffer buffer;
    char* text;
    std::size_t len = DecodeText(src, buffer, text);
    CStringT converted;
    if (!toolbelt::ConvertCodePage(text, len, CP_UTF8, CP_ACP, converted)) return false;
    out = converted;
    return true;
}

bool CUrlCode::URL_Decode(const char* src, CStringT& out) {
    if (!src) {
        out.Empty();
        return true;
    }
    DecodeBuffer buffer;
    char* text;
    std::size_t len = DecodeText(src, buffer, text);
    CStringT converted;
    toolbelt::ConvertCodePage(text, len, CP_UTF8, CP_ACP, converted);
    // After decoding and conversion, so that an escaped '%2B' becomes a blank
    // as well.  No ANSI code page uses 0x2B inside a multibyte character.
    converted.Replace('+', ' ');
    out = converted;
    return true;
}

bool CUrlCode::URL_IS_UTF8(const char* src) {
    if (!src) return false;
    // Up to 4095 decoded bytes stay on the stack; longer texts get a heap
    // buffer of their own size.
    DecodeBuffer buffer;
    char* text;
    const std::size_t len = DecodeText(src, buffer, text);
    if (len == 0) return false;

    std::size_t count = 0;
    for (std::size_t i = 0; i < len; ++i) count += static_cast<unsigned char>(text[i]) >> 7;
    // ASCII alone is not taken for UTF-8.
    if (count == 0) return false;
    // Only three-byte characters balance: a two-byte or four-byte one leaves
    // the byte count short of a multiple of three or the unit count off.
    if (count % 3 != 0) return false;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (units <= 0) return false;
    return len - (2 * count) / 3 == static_cast<std::size_t>(units) - 1;
}
