// Which code pages take WC_NO_BEST_FIT_CHARS: a fact about the Win32 API,
// kept once for the library, which passes the flag wherever it is taken
// (text/convert.cpp), and for the linux stand-in, which refuses it where
// Windows does (platform/posix/codepage.cpp).
#ifndef TOOLBELT_PLATFORM_NO_BEST_FIT_H
#define TOOLBELT_PLATFORM_NO_BEST_FIT_H

namespace toolbelt {

// False for the code pages for which Windows refuses every flag
// (ERROR_INVALID_FLAGS): UTF-7, UTF-8, GB18030, the ISO-2022 family, HZ,
// ISCII and the symbol code page 42.  None of them has best-fit mappings to
// switch off.
constexpr bool TakesNoBestFitFlag(unsigned cp) noexcept {
    switch (cp) {
    case 42:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
    case 54936:
    case 65000:
    case 65001: return false;
    default: return !(cp >= 57002 && cp <= 57011);
    }
}

}  // namespace toolbelt

#endif
