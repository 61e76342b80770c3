// UrlDecode and URLDecode, each against a plain restatement of its own
// decoding rule followed by the conversion both end with (Utf8ToStringT).
#include "support.h"

namespace {

bool g_thread_utf8 = false;

// UrlDecode's rule: only '%' with two hex digits is an escape; everything
// else, '+' included, is copied.
std::string WellFormedEscapes(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%' && i + 2 < text.size() && fuzz::HexDigit(text[i + 1]) >= 0 &&
            fuzz::HexDigit(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(fuzz::HexDigit(text[i + 1]) * 16 + fuzz::HexDigit(text[i + 2])));
            i += 3;
        } else {
            out.push_back(text[i]);
            i += 1;
        }
    }
    return out;
}

// URLDecode's digit rule: every character has a value, hex digit or not.
int AnyDigit(char c) {
    const int u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return (u - 55) & 0xFF;
}

// URLDecode's rule over the whole string: every '%' with two characters after
// it is an escape, the first giving the high four bits; '+' is a blank; a '%'
// too near the end is copied.
std::string AnyEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(
                static_cast<char>(((AnyDigit(text[i + 1]) * 16) & 0xFF) | AnyDigit(text[i + 2])));
            i += 2;
        } else if (text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// What both decoders end with, applied to decoded bytes.
std::string ThreadText(const std::string& bytes) {
    fuzz::CText copy(bytes);
    return fuzz::Str(Utf8ToStringT(copy.data()));
}

void CheckConversion(const std::string& bytes, const std::string& result, const char* who) {
    // bytes are already cut at their first NUL.
    FUZZ_REQUIRE(result.find('\0') == std::string::npos, who);
    FUZZ_REQUIRE(result == ThreadText(bytes), who);
    if (fuzz::IsAsciiText(bytes)) FUZZ_REQUIRE(result == bytes, who);
    if (g_thread_utf8) FUZZ_REQUIRE(result == fuzz::CleanUtf8(bytes), who);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_thread_utf8 = fuzz::AnsiIsUtf8(CP_THREAD_ACP);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // UrlDecode reads a C string: the input up to its first NUL.
    const fuzz::CText src(data, size);
    const std::string url_decoded = fuzz::Str(UrlDecode(src.c_str()));
    CheckConversion(fuzz::UpToNul(WellFormedEscapes(src.str())), url_decoded,
                    "UrlDecode differs from its rule and the conversion");

    // URLDecode reads the whole string, NULs included.
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const std::string form_decoded = URLDecode(whole);
    CheckConversion(fuzz::UpToNul(AnyEscapes(whole)), form_decoded,
                    "URLDecode differs from its rule and the conversion");
    if (whole.find_first_of(std::string("%+\0", 3)) == std::string::npos &&
        fuzz::IsAsciiText(whole))
        FUZZ_REQUIRE(form_decoded == whole, "URLDecode changed ASCII text with nothing to decode");
    return 0;
}
