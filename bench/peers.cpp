#include "peers.h"

#include <algorithm>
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

constexpr unsigned kUtf8 = 65001;

std::string IcuName(unsigned cp) { return cp == kUtf8 ? "UTF-8" : "windows-" + std::to_string(cp); }
std::string IconvName(unsigned cp) { return cp == kUtf8 ? "UTF-8" : "CP" + std::to_string(cp); }

UConverter* OpenIcu(unsigned cp) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(IcuName(cp).c_str(), &err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU has no converter " + IcuName(cp));
    ucnv_setSubstChars(cnv, "?", 1, &err);
    ucnv_setFallback(cnv, false);
    return cnv;
}

// Room for any conversion of n bytes between these code pages: three bytes
// of UTF-8 for a byte of a code page is the most (a 1252 letter above 0x7F
// whose UTF-16 is above U+07FF, as the euro sign).
std::size_t Room(std::size_t n) { return 3 * n + 16; }

}  // namespace

std::size_t CurlUnescape(const char* s, std::size_t n, std::string* keep) {
    int out_len = 0;
    char* r = curl_easy_unescape(Curl(), s, static_cast<int>(n), &out_len);
    if (!r) return kRefused;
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

std::size_t CurlEscape(const char* s, std::size_t n, std::string* keep) {
    char* r = curl_easy_escape(Curl(), s, static_cast<int>(n));
    if (!r) return kRefused;
    std::size_t len = std::strlen(r);
    if (keep) keep->assign(r, len);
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

IcuConverter::IcuConverter(unsigned from, unsigned to, Way way)
    : from_(from), to_(to), way_(way), source_(nullptr), target_(nullptr) {
    if (way == kConvertEx || from != kUtf8) source_ = OpenIcu(from);
    if (way == kConvertEx || to != kUtf8) target_ = OpenIcu(to);
}

IcuConverter::~IcuConverter() {
    if (source_) ucnv_close(static_cast<UConverter*>(source_));
    if (target_) ucnv_close(static_cast<UConverter*>(target_));
}

std::size_t IcuConverter::Run(const char* s, std::size_t n) {
    if (out_.size() < Room(n)) out_.resize(Room(n));
    UErrorCode err = U_ZERO_ERROR;
    UConverter* source = static_cast<UConverter*>(source_);
    UConverter* target = static_cast<UConverter*>(target_);
    if (way_ == kConvertEx) {
        char* o = out_.data();
        const char* in = s;
        ucnv_convertEx(target, source, &o, out_.data() + out_.size(), &in, s + n, nullptr, nullptr,
                       nullptr, nullptr, true, true, &err);
        return U_FAILURE(err) ? 0 : static_cast<std::size_t>(o - out_.data());
    }
    // A code page's byte or a UTF-8 sequence gives at most one UTF-16 unit
    // per byte.
    if (wide_.size() < n + 1) wide_.resize(n + 1);
    UChar* wide = reinterpret_cast<UChar*>(wide_.data());
    const int32_t wide_room = static_cast<int32_t>(wide_.size());
    int32_t wide_len = 0;
    if (from_ == kUtf8)
        u_strFromUTF8WithSub(wide, wide_room, &wide_len, s, static_cast<int32_t>(n), 0xFFFD,
                             nullptr, &err);
    else
        wide_len = ucnv_toUChars(source, wide, wide_room, s, static_cast<int32_t>(n), &err);
    if (U_FAILURE(err)) return 0;
    int32_t m = 0;
    const int32_t room = static_cast<int32_t>(out_.size());
    if (to_ == kUtf8)
        u_strToUTF8WithSub(out_.data(), room, &m, wide, wide_len, 0xFFFD, nullptr, &err);
    else
        m = ucnv_fromUChars(target, out_.data(), room, wide, wide_len, &err);
    return U_FAILURE(err) ? 0 : static_cast<std::size_t>(m);
}

IconvConverter::IconvConverter(unsigned from, unsigned to)
    : cd_(nullptr), from_utf8_(from == kUtf8) {
    iconv_t cd = iconv_open(IconvName(to).c_str(), IconvName(from).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv has no " + IconvName(from) + " to " + IconvName(to));
    cd_ = cd;
}

IconvConverter::~IconvConverter() { iconv_close(static_cast<iconv_t>(cd_)); }

std::size_t IconvConverter::Run(const char* s, std::size_t n) {
    if (out_.size() < Room(n)) out_.resize(Room(n));
    iconv_t cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(s);
    char* const end = in + n;
    char* out = out_.data();
    std::size_t out_left = out_.size();
    // After a character the code page lacks, glibc's next call costs time in
    // proportion to the input it is given (Latin text into 936 ran at 2 MB/s
    // at 1 MiB in one call, 12 MB/s in calls of 4 KiB).  So the text goes in
    // one call until the first such character, and from there, when it is
    // UTF-8, in pieces of whole characters small enough that the cost stays
    // that of a short text.
    std::size_t piece = n;
    while (in < end) {
        char* stop = static_cast<std::size_t>(end - in) > piece ? in + piece : end;
        while (stop < end && stop > in && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80)
            --stop;
        std::size_t in_left = static_cast<std::size_t>(stop - in);
        std::size_t room = std::min(out_left, Room(in_left));
        const std::size_t had = room;
        const std::size_t r = iconv(cd, &in, &in_left, &out, &room);
        out_left -= had - room;
        if (r != static_cast<std::size_t>(-1)) continue;
        if ((errno != EILSEQ && errno != EINVAL) || out_left == 0) break;
        // A character the code page lacks, or ill-formed input: '?' and on
        // past the sequence.
        *out++ = '?';
        --out_left;
        do {
            ++in;
        } while (in < end && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        if (from_utf8_) piece = 64;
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
