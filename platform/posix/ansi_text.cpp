// ANSI text for the stand-ins' files, converted by the code-page calls.
#include "platform/posix/ansi_text.h"

namespace toolbelt::posix {

// Both conversions call the platform twice, first without output to get the length, then to fill a
// string of exactly that size; AnsiToUtf8 chains them through UTF-16.
std::u16string AnsiToWide(const std::string& text) {
    // The call fails on a length of 0, so empty text returns early.
    if (text.empty()) return std::u16string();
    const int count =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) return std::u16string();
    std::u16string wide(static_cast<std::size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
    return wide;
}

std::string WideToCodePage(const std::u16string& text, UINT code_page) {
    if (text.empty()) return std::string();
    // The default-character arguments stay null because UTF-8 refuses them; the count is in bytes,
    // so U+20AC alone gives 3 there.
    const int count = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), &narrow[0], count,
                        nullptr, nullptr);
    return narrow;
}

std::string AnsiToUtf8(const std::string& text) {
    // A failed first step gives empty text, which the second passes on as empty.
    return WideToCodePage(AnsiToWide(text), CP_UTF8);
}

}  // namespace toolbelt::posix
