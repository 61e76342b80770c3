#include "inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "support/random.h"
#include "support/utf8_append.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <iconv.h>
#endif

namespace bench {
namespace {

// The tests' generator: the same sequence on every machine, so that every
// run measures the same bytes.
using toolbelt_test::AppendUtf8;
using toolbelt_test::Random;

std::string Word(Random& r) {
    std::string w;
    unsigned len = 2 + r.Below(7);
    for (unsigned i = 0; i < len; ++i) w += static_cast<char>('a' + r.Below(26));
    return w;
}

// Ideographs from the block every CJK code page of the benchmarks holds
// (U+4E00 to U+9FA5 are all in GBK).
char32_t Ideograph(Random& r) { return 0x4E00 + r.Below(0x9FA6 - 0x4E00); }

// Form encoding as an HTML form sends it: letters and digits stay, blanks
// become '+', every other byte an upper-case escape.
std::string FormEncode(const std::string& raw) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// How often a phrase of form text holds what its encoding escapes: per
// word, a punctuation mark (3 bytes escaped), a Latin-1 letter (6) or an
// ideograph (9).
struct Density {
    double punct;
    double latin;
    double ideograph;
};

// About 10% of the encoded bytes in escapes, as a form of mostly plain words
// sends.
constexpr Density kForm{0.22, 0.015, 0.015};
// About 25%: punctuation after most words and a non-ASCII letter every few.
constexpr Density kForm25{0.55, 0.065, 0.055};

// A phrase of form text: words and blanks, now and then punctuation, a
// Latin-1 letter or an ideograph.
std::string FormPhrase(Random& r, const Density& d = kForm) {
    static const char punct[] = ",.!?:/@()'-";
    std::string s;
    unsigned words = 1 + r.Below(6);
    for (unsigned i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += Word(r);
        if (r.Chance(d.punct)) s += punct[r.Below(sizeof punct - 1)];
        if (r.Chance(d.latin)) AppendUtf8(s, 0xE9);
        if (r.Chance(d.ideograph)) AppendUtf8(s, Ideograph(r));
    }
    return s;
}

// One unit of each kind; texts are whole units, so no window cuts an escape
// or a character in two.
std::string Unit(const std::string& kind, Random& r) {
    std::string s;
    if (kind == "ascii") {
        s = Word(r) + "=" + Word(r);
        if (r.Chance(0.3)) s += std::to_string(r.Below(100000));
        if (r.Chance(0.2)) s += "-" + Word(r) + "." + Word(r) + "_" + Word(r);
        s += '&';
    } else if (kind == "form") {
        s = Word(r) + "=" + FormEncode(FormPhrase(r)) + "&";
    } else if (kind == "form25") {
        s = Word(r) + "=" + FormEncode(FormPhrase(r, kForm25)) + "&";
    } else if (kind == "formraw") {
        s = FormPhrase(r) + " ";
    } else if (kind == "dense") {
        std::string raw;
        AppendUtf8(raw, Ideograph(r));
        s = FormEncode(raw);
    } else if (kind == "chinese") {
        unsigned pick = r.Below(100);
        if (pick < 85) {
            AppendUtf8(s, Ideograph(r));
        } else if (pick < 90) {
            AppendUtf8(s,
                       r.Chance(0.5) ? 0xFF0C : 0x3002);  // fullwidth comma, ideographic full stop
        } else if (pick < 95) {
            s = std::to_string(r.Below(1000));
        } else {
            s = " " + Word(r) + " ";
        }
    } else if (kind == "latin1") {
        // Letters of the Western European languages, all in code page 1252.
        static const char32_t accented[] = {
            0xE0, 0xE1, 0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEE, 0xEF, 0xF1, 0xF3, 0xF4,
            0xF6, 0xF9, 0xFA, 0xFB, 0xFC, 0xDF, 0xC0, 0xC9, 0xD6, 0xDC, 0xC7, 0xE5, 0xF8, 0xE6};
        unsigned len = 2 + r.Below(8);
        for (unsigned i = 0; i < len; ++i) {
            if (r.Chance(0.15))
                AppendUtf8(s, accented[r.Below(sizeof accented / sizeof accented[0])]);
            else
                s += static_cast<char>('a' + r.Below(26));
        }
        s += r.Chance(0.1) ? ", " : " ";
    } else {
        throw std::invalid_argument("unknown input kind " + kind);
    }
    return s;
}

// A text of exactly size bytes: whole units while they fit, then ASCII
// letters, which every kind may hold.
std::string Generate(const std::string& kind, std::uint64_t seed, std::size_t size) {
    Random r(seed);
    std::string s;
    s.reserve(size + 64);
    for (;;) {
        std::string u = Unit(kind, r);
        if (s.size() + u.size() > size) break;
        s += u;
    }
    while (s.size() < size) s += static_cast<char>('a' + r.Below(26));
    return s;
}

std::uint64_t Seed(const std::string& kind) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : kind) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The kinds held in a code page: the UTF-8 kind they are made from and the
// code page.
struct Encoded {
    const char* kind;
    const char* base;
    const char* iconv_name;
    unsigned code_page;
};
const Encoded kEncoded[] = {{"latin1-1252", "latin1", "CP1252", 1252},
                            {"chinese-936", "chinese", "CP936", 936}};

const Encoded* FindEncoded(const std::string& kind) {
    for (const Encoded& e : kEncoded)
        if (kind == e.kind) return &e;
    return nullptr;
}

// The bytes of a whole number of characters that fit in size: in 936 a byte
// from 0x81 up leads a pair; 1252 has one byte a character.
std::size_t CharacterPrefix(const std::string& s, std::size_t size, unsigned code_page) {
    if (code_page != 936) return std::min(size, s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t step = static_cast<unsigned char>(s[i]) >= 0x81 ? 2 : 1;
        if (i + step > size) break;
        i += step;
    }
    return i;
}

// The UTF-8 text of the base kind, converted whole with iconv, cut to a
// whole number of characters and made up to size with ASCII letters as
// Generate does.  Neither code page takes more bytes than UTF-8 for these
// characters, so twice the size in UTF-8 always gives enough.
#if defined(_WIN32)
// The windows build has no iconv: the platform's calls, refusing as iconv
// does a character the code page lacks rather than writing '?'.
std::string ToCodePage(const std::string& utf8, const Encoded& e) {
    const int n = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size(), L'\0');
    const int w = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, &wide[0], n);
    std::string out(utf8.size(), '\0');
    BOOL lossy = FALSE;
    const int m = w > 0 ? WideCharToMultiByte(e.code_page, WC_NO_BEST_FIT_CHARS, wide.data(), w,
                                              &out[0], n, nullptr, &lossy)
                        : 0;
    if (m <= 0 || lossy)
        throw std::runtime_error(std::string("the platform cannot convert the ") + e.base +
                                 " text to code page " + std::to_string(e.code_page));
    out.resize(static_cast<std::size_t>(m));
    return out;
}
#endif

std::string GenerateEncoded(const Encoded& e, std::uint64_t seed, std::size_t size) {
    const std::string utf8 = Generate(e.base, seed, 2 * size);
#if defined(_WIN32)
    std::string out = ToCodePage(utf8, e);
#else
    iconv_t cd = iconv_open(e.iconv_name, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv has no ") + e.iconv_name);
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* o = &out[0];
    std::size_t out_left = out.size();
    const std::size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    const int err = errno;
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert the ") + e.base + " text to " +
                                 e.iconv_name + ": " + std::strerror(err));
    out.resize(out.size() - out_left);
#endif
    out.resize(CharacterPrefix(out, size, e.code_page));
    Random pad(seed ^ 0xA5A5A5A5u);
    while (out.size() < size) out += static_cast<char>('a' + pad.Below(26));
    return out;
}

std::string GenerateAny(const std::string& kind, std::uint64_t seed, std::size_t size) {
    if (const Encoded* e = FindEncoded(kind)) return GenerateEncoded(*e, seed, size);
    return Generate(kind, seed, size);
}

Input Build(const std::string& kind) {
    // An encoded kind has its base kind's seeds, so that it holds the same
    // text.
    const Encoded* e = FindEncoded(kind);
    const std::uint64_t seed = Seed(e ? e->base : kind);
    if (!e) {
        Random probe(seed);
        Unit(kind, probe);  // an unknown kind fails here, not at its first use
    }
    Input in;
    in.name = kind;
    in.sizes.emplace_back(kind, "64", 64, 1, seed);
    in.sizes.emplace_back(kind, "4K", 4096, 1, seed + 1);
    in.sizes.emplace_back(kind, "1M", std::size_t(1) << 20, 1, seed + 2);
    in.sizes.emplace_back(kind, "64M", kMaxBytes, 1, seed + 3);
    in.sizes.emplace_back(kind, "win4K", kWindowBytes, kWindows, seed + 100);
#if !defined(_WIN32)
    // 1 MiB texts read from memory, as the 64 MiB one is, for setting the
    // two side by side: a single 1 MiB text stays in the cache from call to
    // call.  Left out of the 32-bit windows run, whose address space would
    // not hold them beside the other inputs.
    in.sizes.emplace_back(kind, "win1M", kLargeWindowBytes, kLargeWindows, seed + 200);
#endif
    return in;
}

}  // namespace

Sized::Sized(std::string kind, std::string label, std::size_t bytes, std::size_t count,
             unsigned long long seed)
    : kind_(std::move(kind)), label_(std::move(label)), bytes_(bytes), count_(count), seed_(seed) {}

const std::vector<Text>& Sized::texts() const {
    if (!texts_.empty()) return texts_;
    texts_.reserve(count_);
    if (count_ == 1) {
        // One text: its std::string is its char form too, so that a 64 MiB
        // text is held twice, not three times.
        std::string t = GenerateAny(kind_, seed_, bytes_);
        CStringT cs(t.data(), static_cast<int>(t.size()));
        texts_.push_back(Text{nullptr, t.size(), std::move(cs), std::move(t)});
        texts_.back().p = texts_.back().str.c_str();
        return texts_;
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count_; ++i) texts.push_back(GenerateAny(kind_, seed_ + i, bytes_));
    std::size_t total = 0;
    for (const std::string& t : texts) total += t.size() + 1;
    storage_.resize(total);
    std::size_t at = 0;
    for (const std::string& t : texts) {
        std::memcpy(storage_.data() + at, t.c_str(), t.size() + 1);
        const char* p = storage_.data() + at;
        texts_.push_back(Text{p, t.size(), CStringT(p, static_cast<int>(t.size())), t});
        at += t.size() + 1;
    }
    return texts_;
}

const Input& GetInput(const std::string& name) {
    // Built on first use and kept for the run: the benchmarks hold pointers
    // into them.
    static std::map<std::string, Input> inputs;
    auto it = inputs.find(name);
    if (it == inputs.end()) it = inputs.emplace(name, Build(name)).first;
    return it->second;
}

double EscapedShare(const std::string& text) {
    std::size_t escaped = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%') escaped += 3;
    return text.empty() ? 0.0 : static_cast<double>(escaped) / static_cast<double>(text.size());
}

}  // namespace bench
