// The peers the library is measured against, each set up once and used the
// way a careful caller would: converters and handles opened before the
// timing, output buffers allocated once and reused.
#ifndef TOOLBELT_BENCH_PEERS_H
#define TOOLBELT_BENCH_PEERS_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// libcurl's curl_easy_unescape / curl_easy_escape.  Both allocate their
// result, which is part of their cost as callers meet it; freed each call.
std::size_t CurlUnescape(const char* s, std::size_t n, std::string* keep = nullptr);
std::size_t CurlEscape(const char* s, std::size_t n);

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

// UTF-8 to a code page through UTF-16 on ICU: u_strFromUTF8WithSub (lenient,
// U+FFFD for ill-formed input, as the library's conversions are) into a
// UTF-16 buffer, then ucnv_fromUChars with a converter opened once, '?' for
// what the code page lacks.
class IcuPipeline {
public:
    explicit IcuPipeline(unsigned code_page);
    ~IcuPipeline();
    IcuPipeline(const IcuPipeline&) = delete;
    IcuPipeline& operator=(const IcuPipeline&) = delete;
    // The converted bytes, without a NUL; the text is in out().
    std::size_t Run(const char* s, std::size_t n);
    const char* out() const { return narrow_.data(); }

private:
    void* converter_;
    std::vector<char16_t> wide_;
    std::vector<char> narrow_;
};

// The same conversion on glibc's iconv, one descriptor opened once, straight
// from UTF-8 (glibc goes through its internal UCS-4 on the way).  '?' for a
// character the code page lacks, as the library gives.
class IconvPipeline {
public:
    explicit IconvPipeline(unsigned code_page);
    ~IconvPipeline();
    IconvPipeline(const IconvPipeline&) = delete;
    IconvPipeline& operator=(const IconvPipeline&) = delete;
    std::size_t Run(const char* s, std::size_t n);
    const char* out() const { return out_.data(); }

private:
    void* cd_;
    std::vector<char> out_;
};

// ICU's strict UTF-8 check: u_strFromUTF8WithSub with U_SENTINEL, which
// fails on ill-formed input, preflighting only (no output), as a size query
// does.  Gives the UTF-16 length, or -1 when the text is not UTF-8.
long IcuStrictUtf16Length(const char* s, std::size_t n);

}  // namespace bench

#endif
