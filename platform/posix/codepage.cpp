// The code-page conversion services: MultiByteToWideChar,
// WideCharToMultiByte, lstrlenW and GetACP with Windows' contract (counts,
// failure values and last errors), on our own UTF-8 codec and on flat tables
// made from ICU's data (codepage_tables.cpp).
//
// Deliberately left out: best-fit mappings (a character without a round-trip
// code always becomes the default character, whatever the flags say), the
// composition flags (MB_COMPOSITE, MB_USEGLYPHCHARS, WC_COMPOSITECHECK and
// its companions fail with ERROR_INVALID_FLAGS), CP_OEMCP, CP_MACCP, UTF-7
// and the ISO-2022 family (unsupported code pages).
#include <climits>
#include <cstring>

#include "platform/debug_assert.h"
#include "platform/no_best_fit.h"
#include "platform/posix/codepage.h"

using toolbelt::codepage::kInvalid;
using toolbelt::codepage::kNoRoom;
using toolbelt::codepage::Table;

namespace {

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// A codec's answer as the Win32 result.
int Finish(long count) {
    if (count == kInvalid) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (count == kNoRoom) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Inputs are at most INT_MAX units, but a code page may need up to four
    // bytes per unit: a count no int can carry cannot be converted either.
    if (count > INT_MAX) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(count);
}

// The code page a conversion works in, as both conversions find it.
struct Target {
    UINT cp;             // an explicit number: CP_ACP and CP_THREAD_ACP resolved
    bool implicit;       // named as CP_ACP or CP_THREAD_ACP
    const Table* table;  // null for UTF-8
};

// What both conversions start with: their arguments checked as Windows
// checks them (an input, a length other than 0, an output count that is not
// negative and an output exactly when that count is not 0, the output
// somewhere else than the input), then the code page resolved and its table
// found.  False, with the last error set, when the call ends here.
bool Start(UINT code_page, const void* in, int in_count, const void* out, int out_count,
           Target& target) {
    if (!in || in_count == 0 || out_count < 0 || (!out && out_count != 0) || (out && in == out)) {
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    target.implicit = code_page == CP_ACP || code_page == CP_THREAD_ACP;
    target.cp = code_page == CP_ACP          ? toolbelt::codepage::ProcessCodePage()
                : code_page == CP_THREAD_ACP ? toolbelt::codepage::ThreadCodePage()
                                             : code_page;
    target.table = nullptr;
    if (target.cp == CP_UTF8) return true;
    // The tables are numbered by explicit code pages alone.
    TOOLBELT_DEBUG_ASSERT(target.cp != CP_ACP && target.cp != CP_THREAD_ACP);
    target.table = toolbelt::codepage::FindTable(target.cp);
    if (!target.table) {
        Fail(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    Target target;
    if (!Start(CodePage, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar, target)) return 0;
    const UINT cp = target.cp;
    const Table* const table = target.table;
    // UTF-8 and GB18030 named explicitly take MB_ERR_INVALID_CHARS alone;
    // the others also MB_PRECOMPOSED, which changes nothing here since no
    // table decodes to combining sequences.
    const DWORD allowed = (!target.implicit && (cp == CP_UTF8 || cp == 54936))
                              ? MB_ERR_INVALID_CHARS
                              : (MB_ERR_INVALID_CHARS | MB_PRECOMPOSED);
    if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;

    // Any negative length means NUL-terminated, the NUL included.
    const std::size_t n =
        cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const std::size_t room = static_cast<std::size_t>(cchWideChar);
    const long count =
        table ? toolbelt::codepage::TableToUtf16(*table, in, n, lpWideCharStr, room, strict)
              : toolbelt::codepage::Utf8ToUtf16(in, n, lpWideCharStr, room, strict);
    return Finish(count);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    Target target;
    if (!Start(CodePage, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte, target)) return 0;
    const UINT cp = target.cp;
    const Table* const table = target.table;
    // WC_NO_BEST_FIT_CHARS is refused where Windows refuses it, but accepted
    // through CP_ACP and CP_THREAD_ACP whatever they stand for, so that a
    // caller need not know the code page behind them.  WC_ERR_INVALID_CHARS
    // belongs to UTF-8 and GB18030.
    DWORD allowed = 0;
    if (cp == CP_UTF8 || cp == 54936) allowed |= WC_ERR_INVALID_CHARS;
    if (target.implicit || toolbelt::TakesNoBestFitFlag(cp)) allowed |= WC_NO_BEST_FIT_CHARS;
    if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
    const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;

    const std::size_t n = cchWideChar < 0 ? static_cast<std::size_t>(lstrlenW(lpWideCharStr)) + 1
                                          : static_cast<std::size_t>(cchWideChar);
    auto* out = reinterpret_cast<unsigned char*>(lpMultiByteStr);
    const std::size_t room = static_cast<std::size_t>(cbMultiByte);

    if (!table) {
        // UTF-8 has a code for every character: no default to give or use.
        if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
        return Finish(toolbelt::codepage::Utf16ToUtf8(lpWideCharStr, n, out, room, strict));
    }

    // The default character: the caller's (a lead and a trail byte in a
    // double-byte code page, if it has two), else the code page's '?'.
    unsigned default_char = '?';
    if (lpDefaultChar) {
        const auto* d = reinterpret_cast<const unsigned char*>(lpDefaultChar);
        default_char = d[0];
        if (table->pairs && d[0] != 0 && d[1] != 0 &&
            table->single[d[0]] == toolbelt::codepage::kLead)
            default_char = static_cast<unsigned>(d[0]) << 8 | d[1];
    }
    bool used = false;
    const long count =
        toolbelt::codepage::Utf16ToTable(*table, lpWideCharStr, n, out, room, default_char, strict,
                                         lpUsedDefaultChar ? &used : nullptr);
    if (lpUsedDefaultChar && count >= 0) *lpUsedDefaultChar = used ? TRUE : FALSE;
    return Finish(count);
}

int lstrlenW(LPCWSTR lpString) {
    if (!lpString) return 0;
    const WCHAR* p = lpString;
    while (*p) ++p;
    return static_cast<int>(p - lpString);
}

UINT GetACP() { return toolbelt::codepage::ProcessCodePage(); }
