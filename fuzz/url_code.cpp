// The CUrlCode decoders: URL_Decode, URL_UTF8_Decode, URL_IS_UTF8 and the
// conversion they end with, checked against the percent-escape rule of
// support.h and against one another.
#include "support.h"
#include "support/url_access.h"

namespace {

bool g_system_utf8 = false;

// Strictly valid UTF-8 with at least one non-ASCII character, all of them
// three bytes long: the shape URL_IS_UTF8 answers true for.
bool IsThreeByteUtf8(const std::string& text) {
    const fuzz::Utf8Reading r = fuzz::ReadUtf8(text);
    return r.well_formed && r.has_non_ascii && r.only_three_byte;
}

std::string Blanked(std::string s) {
    for (char& c : s)
        if (c == '+') c = ' ';
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_system_utf8 = fuzz::AnsiIsUtf8(CP_ACP);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::CText src(data, size);
    // Every reader of the decoded bytes stops at the first byte 0.
    const std::string text = fuzz::UpToNul(fuzz::PercentRule(src.c_str()));

    CStringT decoded("not yet written");
    FUZZ_REQUIRE(CUrlCode::URL_Decode(src.c_str(), decoded), "URL_Decode gave false");
    FUZZ_REQUIRE(fuzz::HasNoInnerNul(decoded), "URL_Decode gave a NUL inside its text");

    // The lenient conversion from UTF-8 cannot fail.
    CStringT utf8_decoded("not yet written");
    FUZZ_REQUIRE(HostUrlCode::URL_UTF8_Decode(src.c_str(), utf8_decoded),
                 "URL_UTF8_Decode gave false");
    FUZZ_REQUIRE(fuzz::HasNoInnerNul(utf8_decoded), "URL_UTF8_Decode gave a NUL inside its text");
    FUZZ_REQUIRE(Blanked(fuzz::Str(utf8_decoded)) == fuzz::Str(decoded),
                 "URL_Decode is not URL_UTF8_Decode with blanks for '+'");

    // The conversion stage on its own, through both of its doors and in place.
    const CStringT converted = UTF8Convert(CStringT(text.c_str()), CP_UTF8, CP_ACP);
    FUZZ_REQUIRE(fuzz::Str(converted) == fuzz::Str(utf8_decoded),
                 "URL_UTF8_Decode differs from converting the decoded bytes");
    CStringT to_ansi("not yet written");
    HostUrlCode::ConvertUtf8ToANSI(CStringT(text.c_str()), to_ansi);
    FUZZ_REQUIRE(fuzz::Str(to_ansi) == fuzz::Str(converted),
                 "ConvertUtf8ToANSI differs from UTF8Convert");
    CStringT in_place(text.c_str());
    HostUrlCode::ConvertUtf8ToANSI(in_place, in_place);
    FUZZ_REQUIRE(fuzz::Str(in_place) == fuzz::Str(converted), "ConvertUtf8ToANSI in place differs");

    // ASCII is itself in every ANSI code page.
    if (fuzz::IsAsciiText(text))
        FUZZ_REQUIRE(fuzz::Str(utf8_decoded) == text, "ASCII changed by the conversion");
    if (g_system_utf8)
        FUZZ_REQUIRE(
            fuzz::Str(utf8_decoded) == fuzz::CleanUtf8(text),
            "UTF-8 to a UTF-8 system code page is not the text with U+FFFD for ill-formed bytes");

    const bool expected_shape = IsThreeByteUtf8(text);
    FUZZ_REQUIRE(HostUrlCode::URL_IS_UTF8(src.c_str()) == expected_shape,
                 "URL_IS_UTF8 misjudged the decoded bytes");
    // The same bytes given raw answer alike, when they hold nothing to decode.
    if (text.find('%') == std::string::npos) {
        const fuzz::CText raw(text);
        FUZZ_REQUIRE(HostUrlCode::URL_IS_UTF8(raw.c_str()) == expected_shape,
                     "URL_IS_UTF8 misjudged raw bytes");
    }
    return 0;
}
