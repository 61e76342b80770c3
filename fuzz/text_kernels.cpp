// The text kernels of text/ that have a portable and a CPU's own form: both
// forms on the same bytes, and each against what it stands in for.  The
// first byte picks the kernel, the rest is the text.
//  - URL_IS_UTF8's judgement of decoded bytes (text/utf8_shape.h): against
//    the count test it replaces, whose strict UTF-16 length comes from the
//    platform's conversion.
//  - URLEncode's encoding (text/form_encode.h): the two kernels byte for
//    byte, in room of exactly the bound they promise.
//  - The byte scans (text/byte_scan.h): the length to the NUL, the first of
//    a byte the input names, and the ASCII test, each kernel against the
//    plain rule, the bytes in a block of their own.
#include <vector>

#include "support.h"
#include "text/byte_scan.h"
#include "text/convert.h"
#include "text/form_encode.h"
#include "text/utf8_shape.h"
#include "text/word.h"

namespace {

bool CountTestAnswer(const char* text, std::size_t n) {
    if (n == 0) return false;
    const std::size_t count = toolbelt::word::CountHighBytes(text, n);
    if (count == 0 || count % 3 != 0) return false;
    const std::int64_t units = toolbelt::Utf16Length(text, n, MB_ERR_INVALID_CHARS);
    return units > 0 && n - (2 * count) / 3 == static_cast<std::uint64_t>(units);
}

void CheckShape(const std::string& bytes) {
    // Decoded text ends at its first byte 0, and the platform's strict
    // length wants none inside.
    const std::string text = fuzz::UpToNul(bytes);
    const bool expected = CountTestAnswer(text.c_str(), text.size());
    // A block of its own, so that AddressSanitizer sees a read past it.
    const std::vector<char> exact(text.begin(), text.end());
    const char* p = exact.empty() ? "" : exact.data();
    FUZZ_REQUIRE(toolbelt::utf8_shape::PortableOnlyThreeByte(p, exact.size()) == expected,
                 "the portable kernel differs from the count test");
    FUZZ_REQUIRE(toolbelt::utf8_shape::OnlyThreeByte(p, exact.size()) == expected,
                 "the chosen kernel differs from the count test");
}

void CheckEncode(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t room = 3 * text.size() + 1;
    std::vector<char> portable(room), chosen(room);
    char* const portable_end =
        toolbelt::form_encode::PortableEncode(p, p + text.size(), portable.data());
    char* const chosen_end = toolbelt::form_encode::Encode(p, p + text.size(), chosen.data());
    FUZZ_REQUIRE(
        std::string(portable.data(), portable_end) == std::string(chosen.data(), chosen_end),
        "the kernels encode differently");
    std::size_t expected = 0;
    for (unsigned char c : text)
        expected += static_cast<unsigned char>(toolbelt::form_encode::kEncode.e[c][3]);
    FUZZ_REQUIRE(static_cast<std::size_t>(chosen_end - chosen.data()) == expected,
                 "the output is not as long as its entries");
}

void CheckScans(unsigned char wanted, const std::string& text) {
    const std::vector<char> exact(text.begin(), text.end());
    const char* p = exact.empty() ? nullptr : exact.data();
    const std::size_t n = exact.size();
    const char* first = nullptr;
    bool ascii = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (!first && static_cast<unsigned char>(p[i]) == wanted) first = p + i;
        ascii = ascii && static_cast<unsigned char>(p[i]) < 0x80;
    }
    namespace scan = toolbelt::scan;
    if (n != 0) {
        FUZZ_REQUIRE(scan::WordFindByte(p, wanted, n) == first, "the portable find differs");
        FUZZ_REQUIRE(scan::FindByte(p, wanted, n) == first, "the chosen find differs");
    }
    FUZZ_REQUIRE(scan::WordAllAscii(p ? p : "", n) == ascii, "the portable ASCII test differs");
    FUZZ_REQUIRE(scan::AllAscii(p ? p : "", n) == ascii, "the chosen ASCII test differs");
    const std::string terminated = fuzz::UpToNul(text);
    FUZZ_REQUIRE(scan::WordTextLength(terminated.c_str()) == terminated.size(),
                 "the portable length differs");
    FUZZ_REQUIRE(scan::TextLength(terminated.c_str()) == terminated.size(),
                 "the chosen length differs");
    const std::size_t before_nul = terminated.find(static_cast<char>(wanted));
    const char* const first_before_nul =
        wanted != 0 && before_nul != std::string::npos ? terminated.c_str() + before_nul : nullptr;
    const char* portable_first = nullptr;
    FUZZ_REQUIRE(
        scan::WordLengthAndFirst(terminated.c_str(), wanted, portable_first) == terminated.size() &&
            portable_first == first_before_nul,
        "the portable length and first differ");
    const char* chosen_first = nullptr;
    FUZZ_REQUIRE(
        scan::LengthAndFirst(terminated.c_str(), wanted, chosen_first) == terminated.size() &&
            chosen_first == first_before_nul,
        "the chosen length and first differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 2)
        CheckScans(data[0] & 4 ? '%' : 0, text);
    else if (data[0] & 1)
        CheckEncode(text);
    else
        CheckShape(text);
    return 0;
}
