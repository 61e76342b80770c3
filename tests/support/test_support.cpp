/*
 * Converts between bytes and hex text, and switches the calling thread's locale for an object's
 * lifetime. The constructor either makes the switch and keeps the previous locale for the
 * destructor, or leaves the thread alone and records a reason. Nested objects must therefore end
 * in reverse order, on the thread that made them.
 */
#include "support/test_support.h"

#include <cstdio>
#include <stdexcept>

#include "platform/win32.h"

#if !defined(_WIN32)
#  include <locale.h>
#  include <clocale>
#endif

namespace toolbelt_test {

std::string Bytes(const char* hex) {
    std::string out;
    unsigned value;
    int used;
    // %2x skips blanks and takes at most two digits, so "E4B8" and "E4 B8" both give two bytes; %n
    // adds nothing to the count returned. The loop ends at the first text that is not hex.
    while (std::sscanf(hex, " %2x%n", &value, &used) == 1) {
        out.push_back(static_cast<char>(value));
        hex += used;
    }
    return out;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char cell[4];
    // As a signed char, E4 would widen to FFFFFFE4 and overflow the cell's two digits.
    for (unsigned char c : bytes) {
        std::snprintf(cell, sizeof cell, out.empty() ? "%02X" : " %02X", c);
        out += cell;
    }
    return out;
}

unsigned SystemCodePage() { return GetACP(); }

#if defined(_WIN32)

ScopedThreadCodePage::ScopedThreadCodePage(unsigned code_page) {
    LCID lcid = code_page == 936
                    ? MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT)
                : code_page == 1252
                    ? MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)
                    : 0;
    if (!lcid) {
        reason_ = "no Windows locale has the ANSI code page " + std::to_string(code_page);
        return;
    }
    saved_lcid_ = GetThreadLocale();
    ok_ = SetThreadLocale(lcid) != 0;
    if (!ok_) reason_ = "SetThreadLocale refused";
}

ScopedThreadCodePage::~ScopedThreadCodePage() {
    if (ok_) SetThreadLocale(static_cast<LCID>(saved_lcid_));
}

#else

ScopedThreadCodePage::ScopedThreadCodePage(unsigned code_page) {
    const char* name = code_page == 936     ? TOOLBELT_LOCALE_936
                       : code_page == 1252  ? TOOLBELT_LOCALE_1252
                       : code_page == 65001 ? "C.UTF-8"
                       : code_page == 54936 ? "zh_CN.GB18030"
                                            : nullptr;
    if (!name) {
        reason_ = "no test locale for code page " + std::to_string(code_page);
        return;
    }
    locale_t made = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (!made) {
        reason_ =
            std::string("locale ") + name + " is not generated (the test setup runs localedef)";
        return;
    }
    made_ = made;
    // Affects this thread only. The locale returned may be the global one, so it is put back later
    // but never freed.
    saved_ = uselocale(made);
    ok_ = true;
}

ScopedThreadCodePage::~ScopedThreadCodePage() {
    if (!made_) return;
    // Switching back comes first, since a locale still in use must not be freed.
    uselocale(static_cast<locale_t>(saved_));
    freelocale(static_cast<locale_t>(made_));
}

#endif

}  // namespace toolbelt_test
