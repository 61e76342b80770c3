#include "peers.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <curl/curl.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf.h>

#include <boost/url/encode.hpp>
#include <boost/url/grammar/alnum_chars.hpp>
#include <boost/url/grammar/string_token.hpp>
#include <boost/url/pct_string_view.hpp>

#include "inputs.h"

namespace bench {
namespace {

CURL* Curl() {
    // One handle for the run; curl's codecs do not use it beyond its
    // presence, but it is what their signatures ask for.
    static CURL* handle = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return curl_easy_init();
    }();
    return handle;
}

// A string token that decodes into the caller's buffer.
struct IntoBuffer : boost::urls::string_token::arg {
    using result_type = std::size_t;
    char* dest;
    std::size_t n = 0;
    explicit IntoBuffer(char* d) : dest(d) {}
    char* prepare(std::size_t size) override {
        n = size;
        return dest;
    }
    result_type result() noexcept { return n; }
};

std::string IcuName(unsigned cp) { return "windows-" + std::to_string(cp); }
std::string IconvName(unsigned cp) { return "CP" + std::to_string(cp); }

}  // namespace

std::size_t CurlUnescape(const char* s, std::size_t n, std::string* keep) {
    int out_len = 0;
    char* r = curl_easy_unescape(Curl(), s, static_cast<int>(n), &out_len);
    if (!r) return 0;
    if (keep) keep->assign(r, static_cast<std::size_t>(out_len));
    curl_free(r);
    return static_cast<std::size_t>(out_len);
}

CurlText::CurlText(const char* s, std::size_t n) : p_(nullptr), n_(0) {
    int out_len = 0;
    p_ = curl_easy_unescape(Curl(), s, static_cast<int>(n), &out_len);
    if (p_) n_ = static_cast<std::size_t>(out_len);
}

CurlText::~CurlText() { curl_free(p_); }

std::size_t CurlEscape(const char* s, std::size_t n) {
    char* r = curl_easy_escape(Curl(), s, static_cast<int>(n));
    if (!r) return 0;
    std::size_t len = std::strlen(r);
    curl_free(r);
    return len;
}

std::size_t BoostDecode(const char* s, std::size_t n, char* out, bool plus_as_space) {
    auto view = boost::urls::make_pct_string_view(boost::urls::string_view(s, n));
    if (!view) return 0;
    boost::urls::encoding_opts opt;
    opt.space_as_plus = plus_as_space;
    return view->decode(opt, IntoBuffer(out));
}

std::size_t BoostEncode(const char* s, std::size_t n, char* out, std::size_t room) {
    boost::urls::encoding_opts opt;
    opt.space_as_plus = true;
    return boost::urls::encode(out, room, boost::urls::string_view(s, n),
                               boost::urls::grammar::alnum_chars, opt);
}

IcuPipeline::IcuPipeline(unsigned code_page)
    : converter_(nullptr), wide_(kMaxBytes + 1), narrow_(4 * kMaxBytes + 1) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(IcuName(code_page).c_str(), &err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU has no converter " + IcuName(code_page));
    ucnv_setSubstChars(cnv, "?", 1, &err);
    ucnv_setFallback(cnv, false);
    converter_ = cnv;
}

IcuPipeline::~IcuPipeline() { ucnv_close(static_cast<UConverter*>(converter_)); }

std::size_t IcuPipeline::Run(const char* s, std::size_t n) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t wide_len = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide_.data()), static_cast<int32_t>(wide_.size()),
                         &wide_len, s, static_cast<int32_t>(n), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) return 0;
    int32_t m = ucnv_fromUChars(static_cast<UConverter*>(converter_), narrow_.data(),
                                static_cast<int32_t>(narrow_.size()),
                                reinterpret_cast<UChar*>(wide_.data()), wide_len, &err);
    return U_FAILURE(err) ? 0 : static_cast<std::size_t>(m);
}

IconvPipeline::IconvPipeline(unsigned code_page) : cd_(nullptr), out_(4 * kMaxBytes + 1) {
    iconv_t cd = iconv_open(IconvName(code_page).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv has no " + IconvName(code_page));
    cd_ = cd;
}

IconvPipeline::~IconvPipeline() { iconv_close(static_cast<iconv_t>(cd_)); }

std::size_t IconvPipeline::Run(const char* s, std::size_t n) {
    iconv_t cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(s);
    std::size_t in_left = n;
    char* out = out_.data();
    std::size_t out_left = out_.size();
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        // A character the code page lacks, or ill-formed input: '?' and on
        // past the sequence.
        if (out_left == 0) break;
        *out++ = '?';
        --out_left;
        do {
            ++in;
            --in_left;
        } while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
    return static_cast<std::size_t>(out - out_.data());
}

long IcuStrictUtf16Length(const char* s, std::size_t n) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8WithSub(nullptr, 0, &len, s, static_cast<int32_t>(n), U_SENTINEL, nullptr, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(err)) return len;
    return -1;
}

}  // namespace bench
