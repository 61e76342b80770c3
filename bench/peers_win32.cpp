#include "peers_win32.h"

#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "inputs.h"
#include "platform/no_best_fit.h"

namespace bench {
namespace {

struct Buffers {
    // UTF-16 takes at most a unit a byte; UTF-8 at most three bytes a byte
    // of a code page's text, and a code page's text no more bytes than the
    // UTF-8 it is made from.
    std::vector<wchar_t> wide = std::vector<wchar_t>(kMaxBytes + 1);
    std::vector<char> narrow = std::vector<char>(3 * kMaxBytes + 1);
};

Buffers& Shared() {
    static Buffers buffers;
    return buffers;
}

}  // namespace

Win32Pipeline::Win32Pipeline(unsigned to, unsigned from)
    : to_(to), from_(from), flags_(toolbelt::TakesNoBestFitFlag(to) ? WC_NO_BEST_FIT_CHARS : 0) {
    CPINFO info;
    if (!GetCPInfo(to, &info) || !GetCPInfo(from, &info))
        throw std::runtime_error("the platform lacks a code page of the pipeline");
}

std::size_t Win32Pipeline::Run(const char* s, std::size_t n) {
    if (n == 0) return 0;
    // The calls take int lengths; the inputs are far below INT_MAX.
    Buffers& b = Shared();
    int wide_len = MultiByteToWideChar(from_, 0, s, static_cast<int>(n), b.wide.data(),
                                       static_cast<int>(b.wide.size()));
    if (wide_len <= 0) return 0;
    int m = WideCharToMultiByte(to_, flags_, b.wide.data(), wide_len, b.narrow.data(),
                                static_cast<int>(b.narrow.size()), nullptr, nullptr);
    return m > 0 ? static_cast<std::size_t>(m) : 0;
}

const char* Win32Pipeline::out() const { return Shared().narrow.data(); }

std::size_t Win32Unescape(const char* s, std::size_t n, char* out, bool plus_as_space) {
    // The size in is the room, NUL included; out, the decoded length.
    DWORD len = static_cast<DWORD>(n + 1);
    if (FAILED(UrlUnescapeA(const_cast<char*>(s), out, &len, 0))) return 0;
    if (plus_as_space) std::replace(out, out + len, '+', ' ');
    return len;
}

long Win32StrictUtf16Length(const char* s, std::size_t n) {
    if (n == 0) return 0;
    int len =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, static_cast<int>(n), nullptr, 0);
    return len > 0 ? len : -1;
}

}  // namespace bench
