#include "inputs.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace bench {
namespace {

// splitmix64: small, fast, and the same sequence on every machine, so that
// every run measures the same bytes.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
    bool Chance(double p) { return (Next() >> 11) * (1.0 / 9007199254740992.0) < p; }

private:
    std::uint64_t state_;
};

void AppendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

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

// A phrase of form text: words and blanks, now and then punctuation, a
// Latin-1 letter or an ideograph.
std::string FormPhrase(Random& r) {
    static const char punct[] = ",.!?:/@()'-";
    std::string s;
    unsigned words = 1 + r.Below(6);
    for (unsigned i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += Word(r);
        if (r.Chance(0.22)) s += punct[r.Below(sizeof punct - 1)];
        if (r.Chance(0.015)) AppendUtf8(s, 0xE9);
        if (r.Chance(0.015)) AppendUtf8(s, Ideograph(r));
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

Sized Make(const std::string& label, const std::vector<std::string>& texts) {
    Sized s;
    s.label = label;
    s.bytes = texts.front().size();
    std::size_t total = 0;
    for (const std::string& t : texts) total += t.size() + 1;
    s.storage.resize(total);
    std::size_t at = 0;
    for (const std::string& t : texts) {
        std::memcpy(s.storage.data() + at, t.c_str(), t.size() + 1);
        at += t.size() + 1;
    }
    at = 0;
    for (const std::string& t : texts) {
        const char* p = s.storage.data() + at;
        s.texts.push_back(Text{p, t.size(), CStringT(p, static_cast<int>(t.size())), t});
        at += t.size() + 1;
    }
    return s;
}

Input Build(const std::string& kind) {
    const std::uint64_t seed = Seed(kind);
    Input in;
    in.name = kind;
    in.sizes.push_back(Make("64", {Generate(kind, seed, 64)}));
    in.sizes.push_back(Make("4K", {Generate(kind, seed + 1, 4096)}));
    in.sizes.push_back(Make("1M", {Generate(kind, seed + 2, kMaxBytes)}));
    std::vector<std::string> windows;
    for (std::size_t i = 0; i < kWindows; ++i)
        windows.push_back(Generate(kind, seed + 100 + i, kWindowBytes));
    in.sizes.push_back(Make("win4K", windows));
    return in;
}

}  // namespace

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
