// The text functions against the best peers of the field, side by side in
// one run, on the same generated inputs.
//
// Names are Function/implementation/input/size, so that bench/report.py can
// line them up: the implementation is "ours", a peer ("curl", "boost",
// "icu", "iconv", "curl+icu", "boost+icu") or "memcpy" (copying the same
// bytes, the bound).  An input is a text kind of inputs.h, followed for a
// conversion by '@' and the code page it converts to.  Bytes per second are
// input bytes.
//
// The run needs the locales zh_CN.GBK and en_US.CP1252 (scripts/setup makes
// them): the process runs under zh_CN.GBK, so that the system ANSI code page
// is 936, and the conversions into the thread's code page switch the
// benchmark's thread to the locale of the code page they convert to.
#include <benchmark/benchmark.h>

#include <locale.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "inputs.h"
#include "peers.h"
#include "support/url_access.h"

namespace {

constexpr int kUtf8 = 65001;
const char* const kLocale936 = "zh_CN.GBK";
const char* const kLocale1252 = "en_US.CP1252";
locale_t g_locale936;
locale_t g_locale1252;

locale_t LocaleFor(unsigned cp) { return cp == 1252 ? g_locale1252 : g_locale936; }

// Output room for every implementation: the most any of them writes is three
// bytes per input byte (encoding), four for a conversion's narrow text.
char* Out() {
    static std::vector<char> out(4 * bench::kMaxBytes + 64);
    return out.data();
}

// The calling thread's C locale for the scope, which CP_THREAD_ACP follows.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t l) : saved_(l ? uselocale(l) : nullptr) {}
    ~ThreadLocale() {
        if (saved_) uselocale(saved_);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t saved_;
};

const char* const kSizes[] = {"64", "4K", "1M", "win4K"};

// Registers f for every size of the input kind; f takes a bench::Text.
template <class F>
void Add(const std::string& function, const std::string& impl, const std::string& kind,
         const std::string& label, F f, locale_t locale = nullptr) {
    const bench::Input& input = bench::GetInput(kind);
    for (const bench::Sized& sized : input.sizes) {
        const std::string name = function + "/" + impl + "/" + label + "/" + sized.label();
        const bench::Sized* s = &sized;
        benchmark::RegisterBenchmark(name.c_str(), [s, f, locale](benchmark::State& state) {
            ThreadLocale scope(locale);
            const std::vector<bench::Text>& texts = s->texts();
            const std::size_t mask = texts.size() - 1;  // a power of two
            std::size_t w = 0;
            for (auto _ : state) {
                f(texts[w]);
                w = (w + 1) & mask;
            }
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                    static_cast<int64_t>(s->bytes()));
        });
    }
}

void AddMemcpy(const std::string& kind) {
    Add("memcpy", "memcpy", kind, kind, [](const bench::Text& t) {
        std::memcpy(Out(), t.p, t.n);
        benchmark::ClobberMemory();
    });
}

void Keep(const CStringT& s) { benchmark::DoNotOptimize(s.GetString()); }

// ---- the percent-escape rule and the encoder ---------------------------------

void RegisterCodec() {
    for (const char* kind : {"ascii", "form", "dense"}) {
        Add("URL_GBK_Decode", "ours", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(HostUrlCode::URL_GBK_Decode(t.p, Out()));
            benchmark::ClobberMemory();
        });
        Add("URL_GBK_Decode", "curl", kind, kind,
            [](const bench::Text& t) { benchmark::DoNotOptimize(bench::CurlUnescape(t.p, t.n)); });
        Add("URL_GBK_Decode", "boost", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(bench::BoostDecode(t.p, t.n, Out()));
            benchmark::ClobberMemory();
        });
    }
    for (const char* kind : {"ascii", "formraw", "chinese"}) {
        Add("URLEncode", "ours", kind, kind, [](const bench::Text& t) { Keep(URLEncode(t.cs)); });
        Add("URLEncode", "curl", kind, kind,
            [](const bench::Text& t) { benchmark::DoNotOptimize(bench::CurlEscape(t.p, t.n)); });
        Add("URLEncode", "boost", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(bench::BoostEncode(t.p, t.n, Out(), 3 * t.n + 1));
            benchmark::ClobberMemory();
        });
    }
}

// ---- conversions -------------------------------------------------------------

struct Conversion {
    const char* kind;
    unsigned cp;
};

// The ICU and iconv pipelines for one code page, opened once for the run.
bench::IcuPipeline& Icu(unsigned cp) {
    static bench::IcuPipeline icu936(936), icu1252(1252);
    return cp == 1252 ? icu1252 : icu936;
}
bench::IconvPipeline& Iconv(unsigned cp) {
    static bench::IconvPipeline iconv936(936), iconv1252(1252);
    return cp == 1252 ? iconv1252 : iconv936;
}

void AddConversionPeers(const std::string& function, const Conversion& c,
                        const std::string& label) {
    const unsigned cp = c.cp;
    Add(function, "icu", c.kind, label,
        [cp](const bench::Text& t) { benchmark::DoNotOptimize(Icu(cp).Run(t.p, t.n)); });
    Add(function, "iconv", c.kind, label,
        [cp](const bench::Text& t) { benchmark::DoNotOptimize(Iconv(cp).Run(t.p, t.n)); });
}

std::string Label(const char* kind, unsigned cp) {
    return std::string(kind) + "@" + std::to_string(cp);
}

void RegisterConversions() {
    // Into the thread's code page: 936 for Chinese and ASCII text, 1252 for
    // Latin-1 text.
    for (Conversion c :
         {Conversion{"chinese", 936}, Conversion{"ascii", 936}, Conversion{"latin1", 1252}}) {
        const std::string label = Label(c.kind, c.cp);
        Add(
            "Utf8ToStringT", "ours", c.kind, label,
            [](const bench::Text& t) { Keep(Utf8ToStringT(const_cast<char*>(t.p))); },
            LocaleFor(c.cp));
        AddConversionPeers("Utf8ToStringT", c, label);

        const int to = static_cast<int>(c.cp);
        Add("UTF8Convert", "ours", c.kind, label,
            [to](const bench::Text& t) { Keep(UTF8Convert(t.cs, kUtf8, to)); });
        AddConversionPeers("UTF8Convert", c, label);
    }
    // Into the system's code page, which this process has as 936.
    for (Conversion c : {Conversion{"chinese", 936}, Conversion{"ascii", 936}}) {
        const std::string label = Label(c.kind, c.cp);
        Add("ConvertUtf8ToANSI", "ours", c.kind, label, [](const bench::Text& t) {
            CStringT out;
            HostUrlCode::ConvertUtf8ToANSI(t.cs, out);
            Keep(out);
        });
        AddConversionPeers("ConvertUtf8ToANSI", c, label);
    }
}

// ---- the full decoders -------------------------------------------------------

// Decoding and then the ICU pipeline into 936; plus_as_space makes '+' a
// blank as URLDecode and URL_Decode do (curl has no such option: a pass
// over its output does it).
void AddDecoderPeers(const std::string& function, const char* kind, const std::string& label,
                     bool plus_as_space) {
    Add(function, "curl+icu", kind, label, [plus_as_space](const bench::Text& t) {
        bench::CurlText decoded(t.p, t.n);
        if (plus_as_space) std::replace(decoded.data(), decoded.data() + decoded.size(), '+', ' ');
        benchmark::DoNotOptimize(Icu(936).Run(decoded.data(), decoded.size()));
    });
    Add(function, "boost+icu", kind, label, [plus_as_space](const bench::Text& t) {
        char* bytes = Out() + 2 * bench::kMaxBytes;  // the pipeline has buffers of its own
        std::size_t n = bench::BoostDecode(t.p, t.n, bytes, plus_as_space);
        benchmark::DoNotOptimize(Icu(936).Run(bytes, n));
    });
}

void RegisterDecoders() {
    for (const char* kind : {"ascii", "form", "dense"}) {
        const std::string label = Label(kind, 936);
        Add(
            "UrlDecode", "ours", kind, label, [](const bench::Text& t) { Keep(UrlDecode(t.p)); },
            g_locale936);
        AddDecoderPeers("UrlDecode", kind, label, false);
        Add(
            "URLDecode", "ours", kind, label,
            [](const bench::Text& t) { benchmark::DoNotOptimize(URLDecode(t.str).data()); },
            g_locale936);
        AddDecoderPeers("URLDecode", kind, label, true);
        Add("URL_Decode", "ours", kind, label, [](const bench::Text& t) {
            CStringT out;
            CUrlCode::URL_Decode(t.p, out);
            Keep(out);
        });
        AddDecoderPeers("URL_Decode", kind, label, true);
    }
}

// ---- the UTF-8 test ----------------------------------------------------------

void RegisterUtf8Test() {
    // Raw text: the escape rule copies it, and the peer is ICU's strict check
    // alone.
    for (const char* kind : {"chinese", "ascii"}) {
        Add("URL_IS_UTF8", "ours", kind, kind,
            [](const bench::Text& t) { benchmark::DoNotOptimize(HostUrlCode::URL_IS_UTF8(t.p)); });
        Add("URL_IS_UTF8", "icu", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(bench::IcuStrictUtf16Length(t.p, t.n));
        });
    }
    // Escaped text: the peers decode first.
    Add("URL_IS_UTF8", "ours", "dense", "dense",
        [](const bench::Text& t) { benchmark::DoNotOptimize(HostUrlCode::URL_IS_UTF8(t.p)); });
    Add("URL_IS_UTF8", "curl+icu", "dense", "dense", [](const bench::Text& t) {
        bench::CurlText decoded(t.p, t.n);
        benchmark::DoNotOptimize(bench::IcuStrictUtf16Length(decoded.data(), decoded.size()));
    });
    Add("URL_IS_UTF8", "boost+icu", "dense", "dense", [](const bench::Text& t) {
        std::size_t n = bench::BoostDecode(t.p, t.n, Out());
        benchmark::DoNotOptimize(bench::IcuStrictUtf16Length(Out(), n));
    });
}

// ---- checks ------------------------------------------------------------------

// Before anything is timed: the peers must compute what ours computes on
// these inputs, or the comparison means nothing.  Differences are reported,
// not fatal.
int g_mismatches = 0;

void Expect(bool same, const std::string& what) {
    if (!same) {
        ++g_mismatches;
        std::fprintf(stderr, "check: %s differs from ours\n", what.c_str());
    }
}

std::string Str(const char* p, std::size_t n) { return std::string(p, n); }

void Check() {
    for (const char* kind : {"ascii", "form", "dense"}) {
        for (const bench::Sized& s : bench::GetInput(kind).sizes) {
            const bench::Text& t = s.texts()[s.texts().size() / 2];
            const std::string where = std::string(kind) + "/" + s.label();
            std::vector<char> ours(t.n + 1);
            HostUrlCode::URL_GBK_Decode(t.p, ours.data());
            const std::string mine(ours.data());
            std::string curl;
            bench::CurlUnescape(t.p, t.n, &curl);
            Expect(curl == mine, "curl unescape of " + where);
            std::size_t n = bench::BoostDecode(t.p, t.n, Out());
            Expect(Str(Out(), n) == mine, "Boost.URL decode of " + where);

            std::string plus = mine;
            std::replace(plus.begin(), plus.end(), '+', ' ');
            n = Icu(936).Run(plus.data(), plus.size());
            CStringT decoded;
            CUrlCode::URL_Decode(t.p, decoded);
            Expect(Str(Icu(936).out(), n) == decoded.GetString(),
                   "curl+ICU decode of " + where + " (URL_Decode)");
        }
    }
    for (Conversion c :
         {Conversion{"chinese", 936}, Conversion{"ascii", 936}, Conversion{"latin1", 1252}}) {
        for (const bench::Sized& s : bench::GetInput(c.kind).sizes) {
            const bench::Text& t = s.texts().front();
            const std::string where = Label(c.kind, c.cp) + "/" + s.label();
            CStringT mine = UTF8Convert(t.cs, kUtf8, static_cast<int>(c.cp));
            std::size_t n = Icu(c.cp).Run(t.p, t.n);
            Expect(Str(Icu(c.cp).out(), n) == mine.GetString(), "ICU conversion of " + where);
            n = Iconv(c.cp).Run(t.p, t.n);
            Expect(Str(Iconv(c.cp).out(), n) == mine.GetString(), "iconv conversion of " + where);
            ThreadLocale scope(LocaleFor(c.cp));
            Expect(Utf8ToStringT(const_cast<char*>(t.p)) == mine,
                   "Utf8ToStringT of " + where + " vs UTF8Convert");
        }
    }
    for (const char* kind : {"chinese", "ascii", "dense"}) {
        const bench::Text& t = bench::GetInput(kind).sizes[1].texts().front();
        std::string raw;
        bench::CurlUnescape(t.p, t.n, &raw);
        const bool icu = bench::IcuStrictUtf16Length(raw.data(), raw.size()) >= 0;
        const bool mine = HostUrlCode::URL_IS_UTF8(t.p);
        // ICU accepts ASCII as UTF-8; ours wants a three-byte character.
        Expect(mine == (icu && std::string(kind) != "ascii"),
               std::string("URL_IS_UTF8 of ") + kind + "/4K");
    }
}

bool SetUpLocales() {
    // The system ANSI code page is read from the environment once, on first
    // use: it must be set before anything converts.
    setenv("LC_ALL", kLocale936, 1);
    g_locale936 = newlocale(LC_ALL_MASK, kLocale936, static_cast<locale_t>(0));
    g_locale1252 = newlocale(LC_ALL_MASK, kLocale1252, static_cast<locale_t>(0));
    if (!g_locale936 || !g_locale1252) {
        std::fprintf(stderr,
                     "text_bench: the locales %s and %s are needed (scripts/setup makes them;\n"
                     "  by hand: localedef -i zh_CN -f GBK zh_CN.GBK && localedef -i en_US -f "
                     "CP1252 en_US.CP1252)\n",
                     kLocale936, kLocale1252);
        return false;
    }
    CStringT out;
    HostUrlCode::ConvertUtf8ToANSI(CStringT("\xE4\xB8\xAD"), out);
    if (out != "\xD6\xD0") {
        std::fprintf(stderr, "text_bench: the system ANSI code page is not 936 under LC_ALL=%s\n",
                     kLocale936);
        return false;
    }
    ThreadLocale scope(g_locale1252);
    if (Utf8ToStringT(const_cast<char*>("\xC3\xA9")) != "\xE9") {
        std::fprintf(stderr, "text_bench: the thread's ANSI code page is not 1252 under %s\n",
                     kLocale1252);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!SetUpLocales()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    for (const char* kind : {"ascii", "form", "form25", "dense", "formraw", "chinese", "latin1",
                             "latin1-1252", "chinese-936"})
        AddMemcpy(kind);
    RegisterCodec();
    RegisterConversions();
    RegisterDecoders();
    RegisterUtf8Test();

    Check();
    benchmark::AddCustomContext(
        "checks", g_mismatches ? std::to_string(g_mismatches) + " mismatches" : "peers agree");
    for (const char* kind : {"form", "form25"}) {
        char share[32];
        std::snprintf(share, sizeof share, "%.1f%%",
                      100.0 * bench::EscapedShare(bench::GetInput(kind).sizes[2].texts()[0].str));
        benchmark::AddCustomContext(std::string(kind) + " input: bytes in escapes", share);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
