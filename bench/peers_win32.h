// The peers of the windows build: the platform's own calls, used the way a
// careful caller would, with buffers allocated once and reused.  No field
// library (ICU, iconv, libcurl, Boost.URL) is built for mingw here, and a
// Windows program that has none reaches for these.
#ifndef TOOLBELT_BENCH_PEERS_WIN32_H
#define TOOLBELT_BENCH_PEERS_WIN32_H

#include <cstddef>

namespace bench {

// A peer's length for a text it refuses, as in peers.h.  The platform's
// calls take every benchmark input (their lengths are ints, and the inputs
// far below INT_MAX), so these peers never give it.
constexpr std::size_t kRefused = static_cast<std::size_t>(-1);

// One code page to another through UTF-16: MultiByteToWideChar into a
// reused UTF-16 buffer (lenient: U+FFFD for ill-formed input, as the
// library's conversions are), then WideCharToMultiByte into a reused output
// buffer, with WC_NO_BEST_FIT_CHARS where the target takes it, so that
// what the code page lacks becomes '?' as the library gives.  The
// pipelines share one pair of buffers, sized for the largest input: a run
// uses one at a time, and at 64 MiB a pair each would crowd a 32-bit
// address space.
class Win32Pipeline {
public:
    explicit Win32Pipeline(unsigned to, unsigned from = 65001);
    Win32Pipeline(const Win32Pipeline&) = delete;
    Win32Pipeline& operator=(const Win32Pipeline&) = delete;
    // The converted bytes, without a NUL; the text is in out().
    std::size_t Run(const char* s, std::size_t n);
    const char* out() const;

private:
    unsigned to_;
    unsigned from_;
    unsigned long flags_;
};

// shlwapi's UrlUnescapeA into a buffer of at least n + 1 bytes: every
// well-formed escape decoded, '+' left alone unless plus_as_space turns
// each decoded '+' into a blank afterwards (as a form decoder must, and as
// the linux bench does after libcurl).  s must end with a NUL at s[n].
// Gives the decoded length.
std::size_t Win32Unescape(const char* s, std::size_t n, char* out, bool plus_as_space = false);

// The platform's strict UTF-8 check: MultiByteToWideChar with
// MB_ERR_INVALID_CHARS as a size query (no output).  Gives the UTF-16
// length, or -1 when the text is not UTF-8.
long Win32StrictUtf16Length(const char* s, std::size_t n);

}  // namespace bench

#endif
