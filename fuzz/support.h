// What the fuzz targets share: inputs copied into blocks of exactly their
// size, plain restatements of the rules the library implements (written
// for clarity, never for speed, so that they can be trusted as references),
// and the failure report.
#ifndef TOOLBELT_FUZZ_SUPPORT_H
#define TOOLBELT_FUZZ_SUPPORT_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "platform/win32.h"
#include "support/utf8_append.h"

// A broken invariant aborts, which libFuzzer reports as a crash and saves the
// input for.
#define FUZZ_REQUIRE(condition, what)                                     \
  do {                                                                    \
    if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, #condition, what); \
  } while (0)

namespace fuzz {

// What a target is checking at the moment (a call and its arguments), for the
// report of a broken invariant.
inline char g_context[160];

__attribute__((format(printf, 1, 2))) inline void SetContext(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_context, sizeof g_context, format, args);
    va_end(args);
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const char* what) {
    std::fprintf(stderr, "\n%s:%d: invariant broken: %s\n  (%s)\n", file, line, what, condition);
    if (g_context[0]) std::fprintf(stderr, "  while checking %s\n", g_context);
    std::fflush(stderr);
    std::abort();
}

// The bytes up to the first NUL as a NUL-terminated text in a heap block of
// exactly that size: ASan then reports any read beyond the terminator, which
// a larger block would hide.
class CText {
public:
    CText(const std::uint8_t* data, std::size_t size)
        : length_(strnlen(reinterpret_cast<const char*>(data), size)),
          text_(new char[length_ + 1]) {
        std::memcpy(text_.get(), data, length_);
        text_[length_] = '\0';
    }
    explicit CText(const std::string& s)
        : CText(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()) {}

    const char* c_str() const noexcept { return text_.get(); }
    char* data() noexcept { return text_.get(); }
    std::size_t length() const noexcept { return length_; }
    std::string str() const { return std::string(text_.get(), length_); }

private:
    std::size_t length_;
    std::unique_ptr<char[]> text_;
};

// A CStringT's whole text, NULs included, for exact comparison.
inline std::string Str(const CStringT& s) {
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

// A library string must hold no NUL before its end: every reader of the
// results takes them as C strings.
inline bool HasNoInnerNul(const CStringT& s) {
    return std::strlen(s.GetString()) == static_cast<std::size_t>(s.GetLength());
}

inline std::string UpToNul(const std::string& s) { return s.substr(0, s.find('\0')); }

inline bool IsAsciiText(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The percent-escape rule of CUrlCode: '%' and a hex digit start an escape of
// the next two characters; the byte is the value of the hex digits among
// them, read from the left up to the first non-digit; the character after
// the first digit is consumed unless it is the terminating NUL.  Any other
// '%' stays.  Decoded zero bytes are kept.
inline std::string PercentRule(const char* src) {
    std::string out;
    const std::size_t n = std::strlen(src);
    std::size_t i = 0;
    while (i < n) {
        if (src[i] == '%' && HexDigit(src[i + 1]) >= 0) {
            int value = HexDigit(src[i + 1]);
            // src[i + 1] is a digit, so src[i + 2] is at most the terminator.
            if (HexDigit(src[i + 2]) >= 0) value = value * 16 + HexDigit(src[i + 2]);
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(src[i]);
            i += 1;
        }
    }
    return out;
}

// ---- UTF-8 and UTF-16, by the book ------------------------------------------

constexpr char32_t kReplacement = 0xFFFD;

struct Utf8Reading {
    std::vector<char32_t> chars;  // U+FFFD for each maximal ill-formed subsequence
    bool well_formed = true;
    bool has_non_ascii = false;
    bool only_three_byte = true;  // every non-ASCII character well-formed and 3 bytes long
};

// Reads bytes as UTF-8 by the well-formed byte sequences of the Unicode
// standard (table 3-7): no overlong forms, no surrogates, nothing above
// U+10FFFF.  Each maximal subpart of an ill-formed sequence becomes one
// U+FFFD, Unicode's recommended practice.
inline Utf8Reading ReadUtf8(const std::string& bytes) {
    Utf8Reading r;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            r.chars.push_back(b);
            ++i;
            continue;
        }
        r.has_non_ascii = true;
        int trail = 0;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the first trail byte
        char32_t value = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            trail = 1;
            value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            trail = 2;
            value = b & 0x0F;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            trail = 3;
            value = b & 0x07;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            r.chars.push_back(kReplacement);
            r.well_formed = false;
            r.only_three_byte = false;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < trail; ++k, ++j) {
            const unsigned char lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
            if (j >= n || static_cast<unsigned char>(bytes[j]) < lo ||
                static_cast<unsigned char>(bytes[j]) > hi) {
                ok = false;
                break;
            }
            value = (value << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
        }
        if (ok) {
            r.chars.push_back(value);
            if (trail != 2) r.only_three_byte = false;
        } else {
            r.chars.push_back(kReplacement);
            r.well_formed = false;
            r.only_three_byte = false;
        }
        i = j;
    }
    return r;
}

inline std::u16string ToUtf16(const std::vector<char32_t>& chars) {
    std::u16string out;
    for (char32_t c : chars) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

inline std::string ToUtf8(const std::vector<char32_t>& chars) {
    std::string out;
    for (char32_t c : chars) toolbelt_test::AppendUtf8(out, c);
    return out;
}

// UTF-16 units as characters; a lone surrogate is U+FFFD.
inline std::vector<char32_t> ReadUtf16(const std::u16string& units) {
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            chars.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                            (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            chars.push_back(kReplacement);
        } else {
            chars.push_back(u);
        }
    }
    return chars;
}

// What a lenient UTF-8 to UTF-8 pass through UTF-16 gives: the text with each
// ill-formed subsequence replaced.
inline std::string CleanUtf8(const std::string& bytes) { return ToUtf8(ReadUtf8(bytes).chars); }

// Whether the system's and the calling thread's ANSI code pages are UTF-8,
// found by asking the library itself: U+4E2D comes back as its three UTF-8
// bytes from no other ANSI code page.  Where it is UTF-8, the decoders'
// results can be checked byte for byte against the readers above.
inline bool AnsiIsUtf8(int code_page) {
    const char* const kSample = "\xE4\xB8\xAD";
    return Str(UTF8Convert(CStringT(kSample), 65001, code_page)) == kSample;
}

}  // namespace fuzz

#endif
