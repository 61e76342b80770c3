// CP_ACP and CP_THREAD_ACP on a system whose text encoding is the C
// locale's codeset: the process's locale environment stands for the system
// code page, the calling thread's C locale for the thread's.
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/posix/codepage.h"

namespace toolbelt::codepage {

namespace {

constexpr UINT kUnsupported = 0xFFFFFFFF;

// "ISO-8859-15" -> "iso885915": codeset names come in many spellings.
void Normalise(const char* name, char* out, std::size_t size) {
    std::size_t o = 0;
    for (; *name && o + 1 < size; ++name) {
        const unsigned char c = static_cast<unsigned char>(*name);
        if (std::isalnum(c)) out[o++] = static_cast<char>(std::tolower(c));
    }
    out[o] = 0;
}

bool StartsWith(const char* s, const char* prefix, const char*& rest) {
    const std::size_t len = std::strlen(prefix);
    if (std::strncmp(s, prefix, len) != 0) return false;
    rest = s + len;
    return true;
}

UINT Number(const char* digits) {
    if (!*digits) return kUnsupported;
    UINT value = 0;
    for (; *digits; ++digits) {
        if (*digits < '0' || *digits > '9' || value > 100000) return kUnsupported;
        value = value * 10 + static_cast<UINT>(*digits - '0');
    }
    return value;
}

UINT Lookup(const char* name) {
    struct Name {
        const char* name;
        UINT code_page;
    };
    static constexpr Name kNames[] = {
        {"utf8", CP_UTF8},    {"ansix341968", CP_ACP}, {"ascii", CP_ACP},   {"usascii", CP_ACP},
        {"gbk", 936},         {"gb2312", 936},         {"euccn", 936},      {"gb18030", 54936},
        {"big5", 950},        {"big5hkscs", 950},      {"euckr", 949},      {"uhc", 949},
        {"sjis", 932},        {"shiftjis", 932},       {"windows31j", 932}, {"mskanji", 932},
        {"johab", 1361},      {"tis620", 874},         {"koi8r", 20866},    {"koi8u", 21866},
        {"iso885913", 28603}, {"iso885915", 28605},
    };
    for (const Name& n : kNames)
        if (std::strcmp(n.name, name) == 0) return n.code_page;
    const char* rest;
    if (StartsWith(name, "iso8859", rest)) {
        const UINT part = Number(rest);
        return part >= 1 && part <= 9 ? 28590 + part : kUnsupported;
    }
    if (StartsWith(name, "windows", rest) || StartsWith(name, "cp", rest) ||
        StartsWith(name, "ibm", rest))
        return Number(rest);
    return kUnsupported;
}

// The codeset named by a locale name: its real one when the locale exists,
// else the part of the name after the dot.
UINT CodePageOfLocale(const char* name) {
    if (!name || !*name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return CP_UTF8;
    UINT cp = kUnsupported;
    if (locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) {
        cp = CodePageOfCodeset(nl_langinfo_l(CODESET, loc));
        freelocale(loc);
    } else if (const char* dot = std::strchr(name, '.')) {
        char codeset[64];
        std::size_t len = std::strcspn(dot + 1, "@");
        if (len >= sizeof codeset) len = sizeof codeset - 1;
        std::memcpy(codeset, dot + 1, len);
        codeset[len] = 0;
        cp = CodePageOfCodeset(codeset);
    }
    // The C locale's ASCII, and codesets without a table here, read as UTF-8:
    // a system code page is always one that converts.
    return cp == CP_ACP || cp == kUnsupported ? CP_UTF8 : cp;
}

const char* LocaleEnvironment() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return nullptr;
}

}  // namespace

UINT CodePageOfCodeset(const char* codeset) {
    if (!codeset) return kUnsupported;
    char name[64];
    Normalise(codeset, name, sizeof name);
    const UINT cp = Lookup(name);
    if (cp == CP_ACP || cp == CP_UTF8) return cp;
    return cp != kUnsupported && FindTable(cp) ? cp : kUnsupported;
}

UINT ProcessCodePage() {
    static const UINT cp = CodePageOfLocale(LocaleEnvironment());
    return cp;
}

namespace {

// The calling thread's last codeset and its code page (0: follow the
// process).  One object, so that a call reaches thread-local storage once.
struct ThreadCache {
    char codeset[64] = "";
    UINT code_page = 0;
};

thread_local ThreadCache t_cache;

// strcmp for the few bytes of a codeset name, without the call.
inline bool SameName(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (!*a) return true;
    return false;
}

}  // namespace

UINT ThreadCodePage() {
    // Every call of Utf8ToStringT comes here, so the codeset's code page is
    // kept per thread and looked up again only when the codeset changes.
    // Comparing the text, not the pointer: a freed locale's storage may be
    // reused by another.
    locale_t loc = uselocale(static_cast<locale_t>(0));
    const char* codeset =
        loc == LC_GLOBAL_LOCALE ? nl_langinfo(CODESET) : nl_langinfo_l(CODESET, loc);
    if (!codeset) return ProcessCodePage();
    ThreadCache& cache = t_cache;
    if (!SameName(codeset, cache.codeset)) {
        const UINT cp = CodePageOfCodeset(codeset);
        // C and POSIX (ASCII), or a codeset without a table here: the
        // thread follows the process.
        cache.code_page = cp == CP_ACP || cp == kUnsupported ? 0 : cp;
        std::strncpy(cache.codeset, codeset, sizeof cache.codeset - 1);
        cache.codeset[sizeof cache.codeset - 1] = 0;
    }
    return cache.code_page ? cache.code_page : ProcessCodePage();
}

}  // namespace toolbelt::codepage
