// The stand-ins' conversions of a caller's ANSI text for the files they
// write, through MultiByteToWideChar and WideCharToMultiByte, so that every
// file holds a text as the platform itself converts it.
#ifndef TOOLBELT_PLATFORM_POSIX_ANSI_TEXT_H
#define TOOLBELT_PLATFORM_POSIX_ANSI_TEXT_H

#include <string>

#include "platform/win32.h"

namespace toolbelt::posix {

// A text in the ANSI code page, in UTF-16; "" when it does not convert.
std::u16string AnsiToWide(const std::string& text);
// A UTF-16 text in the code page; "" when it does not convert.
std::string WideToCodePage(const std::u16string& text, UINT code_page);
// A text in the ANSI code page, in UTF-8, which every freedesktop file
// holds; what has no character becomes U+FFFD.
std::string AnsiToUtf8(const std::string& text);

}  // namespace toolbelt::posix

#endif
