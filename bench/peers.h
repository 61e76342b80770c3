// The peers the library is measured against, each set up once and used the
// way a careful caller would: converters and handles opened before the
// timing, output buffers allocated once and reused.
#ifndef TOOLBELT_BENCH_PEERS_H
#define TOOLBELT_BENCH_PEERS_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// What a peer gives for a text it refuses (curl's escape takes no text of
// more than a few megabytes), where it would give its result's length.
constexpr std::size_t kRefused = static_cast<std::size_t>(-1);

// libcurl's curl_easy_unescape / curl_easy_escape.  Both allocate their
// result, which is part of their cost as callers meet it; freed each call.
// kRefused when curl gives no result.
std::size_t CurlUnescape(const char* s, std::size_t n, std::string* keep = nullptr);
std::size_t CurlEscape(const char* s, std::size_t n, std::string* keep = nullptr);

// curl_easy_unescape's result, held for a next stage and freed after it.
class CurlText {
public:
    CurlText(const char* s, std::size_t n);
    ~CurlText();
    CurlText(const CurlText&) = delete;
    CurlText& operator=(const CurlText&) = delete;
    char* data() const { return p_; }
    std::size_t size() const { return n_; }

private:
    char* p_;
    std::size_t n_;
};

// Boost.URL: validate (make_pct_string_view) and decode into a buffer;
// encode letters and digits as they are and blanks as '+' into a buffer.
// The decode gives 0 bytes for text with a malformed escape, which the
// benchmark inputs never hold.
std::size_t BoostDecode(const char* s, std::size_t n, char* out, bool plus_as_space = false);
std::size_t BoostEncode(const char* s, std::size_t n, char* out, std::size_t room);

// A conversion between two code pages (65001 is UTF-8) on ICU, the
// converters opened once, '?' for what the target lacks and U+FFFD for
// ill-formed input, as the library's conversions give.  Two ways, for the
// benchmark to take the faster:
//   kThroughUtf16  into a UTF-16 buffer and out of it, each step ICU's
//                  fastest for its side (u_strFromUTF8WithSub or
//                  ucnv_toUChars; ucnv_fromUChars or u_strToUTF8WithSub)
//   kConvertEx     ucnv_convertEx between the two converters, which pivots
//                  through a small UTF-16 buffer of its own in one call
// The output buffer is the converter's, grown to the longest text it has
// seen and reused.
class IcuConverter {
public:
    enum Way { kThroughUtf16, kConvertEx };
    IcuConverter(unsigned from, unsigned to, Way way);
    ~IcuConverter();
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;
    // The converted bytes, without a NUL; the text is in out().
    std::size_t Run(const char* s, std::size_t n);
    const char* out() const { return out_.data(); }

private:
    unsigned from_, to_;
    Way way_;
    void* source_;  // the from code page's converter; null for UTF-8 through UTF-16
    void* target_;  // the to code page's; null likewise
    std::vector<char16_t> wide_;
    std::vector<char> out_;
};

// The same conversion on glibc's iconv, one descriptor opened once, straight
// from one code page to the other (glibc goes through its internal UCS-4 on
// the way, inside the one call).  '?' for a character the target lacks, as
// the library gives.
class IconvConverter {
public:
    IconvConverter(unsigned from, unsigned to);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;
    std::size_t Run(const char* s, std::size_t n);
    const char* out() const { return out_.data(); }

private:
    void* cd_;
    bool from_utf8_;
    std::vector<char> out_;
};

// ICU's strict UTF-8 check: u_strFromUTF8WithSub with U_SENTINEL, which
// fails on ill-formed input, preflighting only (no output), as a size query
// does.  Gives the UTF-16 length, or -1 when the text is not UTF-8.
long IcuStrictUtf16Length(const char* s, std::size_t n);

}  // namespace bench

#endif
