// URLEncode: the percent-escape rule undoes it, up to the input's first NUL,
// with '+' standing for every white-space byte, and its output stays within
// the characters a URL query may hold unescaped.
#include "support.h"

namespace {

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWhiteSpace(char c) { return (c >= 0x09 && c <= 0x0D) || c == ' '; }

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The argument may hold NULs; only the text before the first is encoded.
    const CStringT input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::string text = fuzz::UpToNul(std::string(reinterpret_cast<const char*>(data), size));
    const CStringT encoded = URLEncode(input);
    const std::string out = fuzz::Str(encoded);
    FUZZ_REQUIRE(fuzz::HasNoInnerNul(encoded), "a NUL inside the encoded text");
    FUZZ_REQUIRE(fuzz::Str(input) == std::string(reinterpret_cast<const char*>(data), size),
                 "the caller's string changed");

    std::size_t expected_length = 0;
    for (char c : text) expected_length += (IsAsciiAlnum(c) || IsWhiteSpace(c)) ? 1 : 3;
    FUZZ_REQUIRE(out.size() == expected_length,
                 "not one character per letter, digit or blank and three per other byte");

    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '%') {
            FUZZ_REQUIRE(
                i + 2 < out.size() && IsUpperHexDigit(out[i + 1]) && IsUpperHexDigit(out[i + 2]),
                "a '%' without two upper-case hex digits");
            i += 2;
        } else {
            FUZZ_REQUIRE(IsAsciiAlnum(out[i]) || out[i] == '+', "a character a query may not hold");
        }
    }

    std::string expected = text;
    for (char& c : expected)
        if (IsWhiteSpace(c)) c = '+';
    const fuzz::CText encoded_text(out);
    FUZZ_REQUIRE(fuzz::PercentRule(encoded_text.c_str()) == expected,
                 "decoding does not give the text back with '+' for white space");
    return 0;
}
