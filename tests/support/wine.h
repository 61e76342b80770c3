// Whether a windows test program runs under Wine rather than Windows: a few
// contract tests hold Windows to what it documents where Wine is known to
// answer otherwise, and skip there with the reason.
#ifndef TOOLBELT_TESTS_SUPPORT_WINE_H
#define TOOLBELT_TESTS_SUPPORT_WINE_H

#include "platform/win32.h"

namespace toolbelt_test {

// Wine's ntdll exports wine_get_version and Windows' does not.  On linux the
// tests run against our stand-ins, never Wine.
inline bool RunsOnWine() {
#if defined(_WIN32)
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

}  // namespace toolbelt_test

#endif
