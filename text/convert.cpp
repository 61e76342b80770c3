// Code-page conversion through UTF-16, and the exported helpers built on it.
#include "text/convert.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "Toolbelt.h"
#include "text/scratch.h"

namespace toolbelt {

bool IsAscii(const char* text, std::size_t len) noexcept {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 32 <= len; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, text + i, sizeof w);
        high |= w[0] | w[1] | w[2] | w[3];
        if (high & 0x8080808080808080ull) return false;
    }
    for (; i + 8 <= len; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        high |= w;
    }
    for (; i < len; ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

DWORD NoBestFitFlags(UINT cp) noexcept {
    // Windows refuses every flag for these (ERROR_INVALID_FLAGS); none of
    // them has best-fit mappings to switch off.
    switch (cp) {
    case 42:
    case 50220: case 50221: case 50222: case 50225: case 50227: case 50229:
    case 52936: case 54936:
    case 65000: case 65001:
        return 0;
    default:
        return (cp >= 57002 && cp <= 57011) ? 0 : WC_NO_BEST_FIT_CHARS;
    }
}

bool IsAsciiTransparent(UINT cp) noexcept {
    // Code pages whose bytes 0x00 to 0x7F are ASCII in both directions; the
    // platform tests check every one of them against the real tables.  The
    // ANSI code pages (0, 3) always are.  Left out on purpose: 864, which
    // has an Arabic percent sign at 0x25, and 1361, whose 0x5C is the won
    // sign.
    switch (cp) {
    case CP_ACP: case CP_THREAD_ACP: case CP_UTF8:
    case 437: case 850: case 852: case 855: case 857:
    case 860: case 861: case 862: case 863: case 865: case 866: case 869:
    case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
    case 20127: case 20866: case 21866:
    case 28591: case 28592: case 28593: case 28594: case 28595: case 28596: case 28597: case 28598:
    case 28599: case 28603: case 28605:
    case 54936:
        return true;
    default:
        return false;
    }
}

namespace {

// units counts the UTF-16 text with its terminating 0, which the text holds
// nowhere earlier.
int Narrow(UINT cp, DWORD flags, const WCHAR* wide, int units, char* out, int capacity) {
    int m = WideCharToMultiByte(cp, flags, wide, units, out, capacity, nullptr, nullptr);
    if (m == 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        // An ANSI code page that takes no flags (a system set to UTF-8):
        // it has no best-fit mappings either.
        m = WideCharToMultiByte(cp, 0, wide, units, out, capacity, nullptr, nullptr);
    }
    return m;
}

// The two ways the narrow step is sized: by a size query (exact), or by a
// single call into room for four bytes per UTF-16 unit, the most any code
// page needs (GB18030), with an empty result when that call fails.
enum class Sizing { kQuery, kFourPerUnit };

bool Convert(const char* text, std::size_t len, UINT from, UINT to, Sizing sizing, TextSink sink, void* context) {
    if (IsAsciiTransparent(from) && IsAsciiTransparent(to) && IsAscii(text, len)) {
        // The text is its own conversion: handed on without a copy.
        sink(context, text, len);
        return true;
    }
    if (len >= static_cast<std::size_t>(INT_MAX)) return false;

    // UTF-8 never needs more UTF-16 units than it has bytes, so it is
    // converted straight into room for len + 1; other code pages are asked.
    Scratch<WCHAR, 1024> wide_store;
    WCHAR* wide = nullptr;
    int n = 0;
    // The length is passed with the NUL counted, which converts exactly what
    // -1 would without the platform measuring the text again.
    const int with_nul = static_cast<int>(len + 1);
    if (from == CP_UTF8) {
        wide = wide_store.Get(len + 1);
        n = MultiByteToWideChar(from, 0, text, with_nul, wide, with_nul);
    } else {
        n = MultiByteToWideChar(from, 0, text, with_nul, nullptr, 0);
        if (n > 0) {
            wide = wide_store.Get(static_cast<std::size_t>(n) + 1);
            n = MultiByteToWideChar(from, 0, text, with_nul, wide, n);
        }
    }
    if (n <= 0) return false;

    const DWORD flags = NoBestFitFlags(to);
    Scratch<char, 4096> narrow_store;
    int m = 0;
    char* narrow = nullptr;
    const std::size_t room = 4 * static_cast<std::size_t>(n);
    if (room <= static_cast<std::size_t>(INT_MAX)) {
        narrow = narrow_store.Get(room);
        m = Narrow(to, flags, wide, n, narrow, static_cast<int>(room));
    }
    if (m <= 0 && sizing == Sizing::kQuery) {
        // Code pages with longer forms (UTF-7), or texts too long for the
        // four-per-unit room: ask for the size.
        int size = Narrow(to, flags, wide, n, nullptr, 0);
        if (size > 0) {
            narrow = narrow_store.Get(static_cast<std::size_t>(size));
            m = Narrow(to, flags, wide, n, narrow, size);
        }
    }
    if (m <= 0) {
        sink(context, "", 0);
        return true;
    }
    // m counts the NUL; no NUL comes earlier, since the UTF-16 text has none.
    sink(context, narrow, strnlen(narrow, static_cast<std::size_t>(m)));
    return true;
}

void IntoCString(void* context, const char* text, std::size_t len) {
    *static_cast<CStringT*>(context) = CStringT(text, static_cast<int>(len));
}

}  // namespace

bool ConvertCodePage(const char* text, std::size_t len, UINT from, UINT to, CStringT& out) {
    return Convert(text, len, from, to, Sizing::kQuery, IntoCString, &out);
}

bool ConvertCodePage(const char* text, std::size_t len, UINT from, UINT to, TextSink sink, void* context) {
    return Convert(text, len, from, to, Sizing::kQuery, sink, context);
}

CStringT Utf8ToThreadCodePage(const char* text, std::size_t len) {
    CStringT result;
    // A failed conversion leaves the result empty.
    Convert(text, len, CP_UTF8, CP_THREAD_ACP, Sizing::kFourPerUnit, IntoCString, &result);
    return result;
}

void Utf8ToThreadCodePage(const char* text, std::size_t len, TextSink sink, void* context) {
    if (!Convert(text, len, CP_UTF8, CP_THREAD_ACP, Sizing::kFourPerUnit, sink, context)) sink(context, "", 0);
}

}  // namespace toolbelt

using toolbelt::ConvertCodePage;

CStringT Utf8ToStringT(char* text) {
    if (!text) return CStringT();
    return toolbelt::Utf8ToThreadCodePage(text, std::strlen(text));
}

CStringT UTF8Convert(CStringT source, int from, int to) {
    CStringT result;
    const char* text = source.GetString();
    CStringT converted;
    if (ConvertCodePage(text, std::strlen(text), static_cast<UINT>(from), static_cast<UINT>(to), converted))
        result = converted;
    return result;
}

void CUrlCode::ConvertUtf8ToANSI(const CStringT& in, CStringT& out) {
    // in may be out: convert into a temporary first.
    CStringT converted;
    const char* text = in.GetString();
    ConvertCodePage(text, std::strlen(text), CP_UTF8, CP_ACP, converted);
    out = converted;
}
