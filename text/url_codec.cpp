// The free URL encoder and decoders.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "Toolbelt.h"
#include "text/convert.h"
#include "text/percent.h"
#include "text/scratch.h"

namespace {

// Byte classes for form encoding, fixed to the C locale's: under a host
// locale such as Latin-1, isalnum() would pass bytes from 0x80 through raw,
// which no URL may hold.
enum : unsigned char { kEscape = 0, kKeep = 1, kBlank = 2 };

struct EncodeClasses {
    unsigned char v[256];
    EncodeClasses() : v() {
        for (int c = '0'; c <= '9'; ++c) v[c] = kKeep;
        for (int c = 'A'; c <= 'Z'; ++c) v[c] = kKeep;
        for (int c = 'a'; c <= 'z'; ++c) v[c] = kKeep;
        for (int c = 0x09; c <= 0x0D; ++c) v[c] = kBlank;
        v[' '] = kBlank;
    }
};
const EncodeClasses kClasses;

const char kUpperHex[] = "0123456789ABCDEF";

// The digit rule of URLDecode: any character has a value, hex digit or not,
// so that a malformed escape still makes a byte.
int HexDigitValue(const char& c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) return u - 48;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return (u - 55) & 0xFF;
}

}  // namespace

CStringT URLEncode(CStringT text) {
    CStringT result;
    const int length = text.GetLength();
    // Each byte yields at most three characters; the room is requested once.
    if (length > (INT_MAX - 1) / 3) return result;
    char* out = result.GetBuffer(3 * length + 1);
    if (!out) return result;
    char* const start = out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text.GetString()); *p; ++p) {
        const unsigned char c = *p;  // treat the bytes unsigned
        switch (kClasses.v[c]) {
        case kKeep:
            *out++ = static_cast<char>(c);
            break;
        case kBlank:
            *out++ = '+';
            break;
        default:
            out[0] = '%';
            out[1] = kUpperHex[c >> 4];
            out[2] = kUpperHex[c & 15];
            out += 3;
        }
    }
    *out = '\0';
    result.ReleaseBuffer(static_cast<int>(out - start));
    return result;
}

CStringT UrlDecode(const char* text) {
    if (!text) return CStringT();
    // Decoding "%20" with the other escapes gives what replacing every "%20"
    // first would: the blank it leaves can start no escape.
    const std::size_t n = std::strlen(text);
    toolbelt::Scratch<char, 4096> buffer;
    char* const out = buffer.Get(n + 1);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        int high, low;
        if (text[i] == '%' && i + 2 < n && (high = toolbelt::HexValue(text[i + 1])) >= 0 &&
            (low = toolbelt::HexValue(text[i + 2])) >= 0) {
            out[o++] = static_cast<char>(high * 16 + low);
            i += 3;
        } else {
            out[o++] = text[i++];
        }
    }
    out[o] = '\0';
    // A decoded byte 0 ends the text.
    return toolbelt::Utf8ToThreadCodePage(out, std::strlen(out));
}

std::basic_string<char> URLDecode(const std::basic_string<char>& text) {
    std::basic_string<char> bytes;
    bytes.reserve(text.size());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < size) {
            // The high character gives its low four bits, the low one all
            // eight.
            int high = HexDigitValue(text[i + 1]);
            int low = HexDigitValue(text[i + 2]);
            c = static_cast<char>(((high * 16) & 0xFF) | (low & 0xFF));
            i += 2;
        } else if (c == '+') {
            c = ' ';
        }
        // A '%' with fewer than two characters after it stays as it is.
        bytes.push_back(c);
    }
    // The conversion reads the bytes as NUL-terminated text.
    CStringT converted = toolbelt::Utf8ToThreadCodePage(bytes.c_str(), std::strlen(bytes.c_str()));
    return std::basic_string<char>(converted.GetString(), static_cast<std::size_t>(converted.GetLength()));
}
