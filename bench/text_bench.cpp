// The text functions against the best peers of the field, side by side in
// one run, on the same generated inputs.
//
// Names are Function/implementation/input/size, so that bench/report.py can
// line them up: the implementation is "ours", a peer ("curl", "boost",
// "icu", "icu-ex", "iconv", "curl+icu", "boost+icu") or "memcpy" (copying
// the same bytes, the bound).  An input is a text kind of inputs.h, followed
// for a conversion by '@' and the code page it converts to (65001 for
// UTF-8).  Bytes per second are input bytes.
//
// Beside the speed every row has three counters, measured outside the timed
// loop: peak_heap, the most heap bytes live at once during one call beyond
// those live before it; result_bytes, the length of that call's result; and
// faults, the minor page faults per call over the timed loop.
//
// The run needs the locales zh_CN.GBK and en_US.CP1252 (scripts/setup makes
// them): the process runs under zh_CN.GBK, so that the system ANSI code page
// is 936, and the conversions into the thread's code page switch the
// benchmark's thread to the locale of the code page they convert to.
//
// The windows build (scripts/bench-windows) has the same rows of ours, under
// the same names, so that the two builds' runs can be set side by side; its
// one peer is the platform itself ("win32", peers_win32.h).  There the
// system code page is the Wine locale's, and the thread's follows
// SetThreadLocale.  It counts neither heap nor page faults (see
// heap_counter_win32.cpp and MinorFaults).
#include <benchmark/benchmark.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <locale.h>
#  include <sys/resource.h>
#endif
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "heap_counter.h"
#include "inputs.h"
#if defined(_WIN32)
#  include "peers_win32.h"
#else
#  include "peers.h"
#endif
#include "support/url_access.h"

namespace {

constexpr int kUtf8 = 65001;
#if defined(_WIN32)
// A thread locale whose ANSI code page CP_THREAD_ACP then is; 0 for none.
using Locale = LCID;
const Locale g_locale936 =
    MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);
const Locale g_locale1252 = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
#else
using Locale = locale_t;
const char* const kLocale936 = "zh_CN.GBK";
const char* const kLocale1252 = "en_US.CP1252";
locale_t g_locale936;
locale_t g_locale1252;
#endif

Locale LocaleFor(unsigned cp) { return cp == 1252 ? g_locale1252 : g_locale936; }

// Output room for every implementation: the most any of them writes is three
// bytes per input byte (encoding), and the decoders' peers keep their
// decoded bytes in the upper half.
char* Out() {
    static std::vector<char> out(4 * bench::kMaxBytes + 64);
    return out.data();
}

// Set for the one call a row's counters come from: rows whose result is in a
// caller's buffer only then pay for finding its length.
bool g_measuring = false;

// The calling thread's locale for the scope, which CP_THREAD_ACP follows:
// the C locale on linux, the thread locale on windows.
#if defined(_WIN32)
class ThreadLocale {
public:
    explicit ThreadLocale(Locale l) : saved_(GetThreadLocale()), set_(l && SetThreadLocale(l)) {}
    ~ThreadLocale() {
        if (set_) SetThreadLocale(saved_);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    Locale saved_;
    bool set_;
};
#else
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
#endif

#if defined(_WIN32)
// Windows counts a process's page faults (GetProcessMemoryInfo), but Wine
// answers 0 for them whatever the process does: the windows rows have no
// faults counter rather than a false one.
constexpr bool kFaultsCounted = false;
long MinorFaults() { return 0; }
#else
constexpr bool kFaultsCounted = true;
long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}
#endif

// Registers one benchmark.  Under Wine a thread's CPU time comes from the
// kernel's clock ticks, in steps of 10 ms, and so would the rate Google
// Benchmark derives from it; its real-time option would rename every row
// ("/real_time"), which must stay the linux build's.  So the windows build
// rates the bytes by the run's wall clock, which for the pinned,
// single-threaded run is its time.
template <class Body>
benchmark::internal::Benchmark* Register(const std::string& name, Body body) {
#if defined(_WIN32)
    return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        const auto start = std::chrono::steady_clock::now();
        body(state);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        auto rate = state.counters.find("bytes_per_second");
        if (rate != state.counters.end() && wall.count() > 0)
            rate->second =
                benchmark::Counter(rate->second.value / wall.count(), benchmark::Counter::kDefaults,
                                   benchmark::Counter::kIs1024);
    });
#else
    return benchmark::RegisterBenchmark(name.c_str(), body);
#endif
}

// What one call of a row took, measured once, on the row's first run.
struct Footprint {
    bool done = false;
    bool refused = false;
    double peak_heap = 0;
    double result_bytes = 0;
};

// The host library keeps the last large block a string let go, for the next
// string of about its size: the warming call's result block serves the
// measured call, which would then count none of its own.  A call's
// footprint is what it takes without a spare block at hand, so before it a
// string far larger than any row's result is made and let go: the library
// keeps that one in place of the usable block, and the measured call
// allocates what it needs.  Its pages are never touched.  (The windows
// rows count no heap.)
void LeaveTheHostNoUsableBlock() {
#if !defined(_WIN32)
    CStringT unusable;
    unusable.GetBuffer(240 << 20);
#endif
}

// A 64 MiB call takes tens of milliseconds: a few calls make a sample, and
// the run stays within its time.
constexpr double kMinTime64M = 0.2;

// Registers f for every size of the input kind.  f takes a bench::Text and
// gives its result's length in bytes.
template <class F>
void Add(const std::string& function, const std::string& impl, const std::string& kind,
         const std::string& label, F f, Locale locale = Locale()) {
    const bench::Input& input = bench::GetInput(kind);
    for (const bench::Sized& sized : input.sizes) {
        const std::string name = function + "/" + impl + "/" + label + "/" + sized.label();
        const bench::Sized* s = &sized;
        auto footprint = std::make_shared<Footprint>();
        benchmark::internal::Benchmark* b =
            Register(name, [s, f, locale, footprint](benchmark::State& state) {
                ThreadLocale scope(locale);
                const std::vector<bench::Text>& texts = s->texts();
                if (footprint->refused) {
                    state.SkipWithError("the peer refuses a text of this length");
                    return;
                }
                if (!footprint->done) {
                    // A first call makes what a caller's first call makes
                    // once (converters, caches, a peer's reused buffers);
                    // the second is what every call costs.
                    if (f(texts.front()) == bench::kRefused) {
                        footprint->refused = true;
                        state.SkipWithError("the peer refuses a text of this length");
                        return;
                    }
                    LeaveTheHostNoUsableBlock();
                    g_measuring = true;
                    {
                        bench::HeapWindow heap;
                        footprint->result_bytes = static_cast<double>(f(texts.front()));
                        footprint->peak_heap = static_cast<double>(heap.peak());
                    }
                    g_measuring = false;
                    footprint->done = true;
                }
                const std::size_t mask = texts.size() - 1;  // a power of two
                std::size_t w = 0;
                const long faults = MinorFaults();
                for (auto _ : state) {
                    benchmark::DoNotOptimize(f(texts[w]));
                    w = (w + 1) & mask;
                }
                if (kFaultsCounted)
                    state.counters["faults"] =
                        benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                           benchmark::Counter::kAvgIterations);
                state.counters["peak_heap"] = footprint->peak_heap;
                state.counters["result_bytes"] = footprint->result_bytes;
                state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                        static_cast<int64_t>(s->bytes()));
            });
        if (sized.label() == "64M") b->MinTime(kMinTime64M);
    }
}

void AddMemcpy(const std::string& kind) {
    Add("memcpy", "memcpy", kind, kind, [](const bench::Text& t) {
        std::memcpy(Out(), t.p, t.n);
        benchmark::ClobberMemory();
        return t.n;
    });
}

std::size_t Keep(const CStringT& s) {
    benchmark::DoNotOptimize(s.GetString());
    return static_cast<std::size_t>(s.GetLength());
}

// The length of a NUL-terminated result in Out(), when a row is measured.
std::size_t OutLength() { return g_measuring ? std::strlen(Out()) : 0; }

// ---- the percent-escape rule and the encoder ---------------------------------

const char* const kEscaped[] = {"ascii", "form", "form25", "dense"};

void RegisterCodec() {
    for (const char* kind : kEscaped) {
        Add("URL_GBK_Decode", "ours", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(HostUrlCode::URL_GBK_Decode(t.p, Out()));
            benchmark::ClobberMemory();
            return OutLength();
        });
#if defined(_WIN32)
        Add("URL_GBK_Decode", "win32", kind, kind, [](const bench::Text& t) {
            std::size_t n = bench::Win32Unescape(t.p, t.n, Out());
            benchmark::ClobberMemory();
            return n;
        });
#else
        Add("URL_GBK_Decode", "curl", kind, kind,
            [](const bench::Text& t) { return bench::CurlUnescape(t.p, t.n); });
        Add("URL_GBK_Decode", "boost", kind, kind, [](const bench::Text& t) {
            std::size_t n = bench::BoostDecode(t.p, t.n, Out());
            benchmark::ClobberMemory();
            return n;
        });
#endif
    }
    for (const char* kind : {"ascii", "formraw", "chinese", "latin1"}) {
        Add("URLEncode", "ours", kind, kind,
            [](const bench::Text& t) { return Keep(URLEncode(t.cs)); });
#if !defined(_WIN32)
        // No windows peer: UrlEscapeA leaves most punctuation and blanks as
        // they are, which is not form encoding.
        Add("URLEncode", "curl", kind, kind,
            [](const bench::Text& t) { return bench::CurlEscape(t.p, t.n); });
        Add("URLEncode", "boost", kind, kind, [](const bench::Text& t) {
            std::size_t n = bench::BoostEncode(t.p, t.n, Out(), 3 * t.n + 1);
            benchmark::ClobberMemory();
            return n;
        });
#endif
    }
}

// ---- conversions -------------------------------------------------------------

struct Conversion {
    const char* kind;
    unsigned from;
    unsigned to;
};

// UTF-8 into 936 on Chinese, ASCII and Latin-range text (what GBK lacks of
// Latin-1 becomes '?'), and into 1252; the code-page texts back into UTF-8.
const Conversion kToCodePage[] = {{"chinese", kUtf8, 936},
                                  {"ascii", kUtf8, 936},
                                  {"latin1", kUtf8, 1252},
                                  {"latin1", kUtf8, 936}};
const Conversion kToUtf8[] = {{"latin1-1252", 1252, kUtf8}, {"chinese-936", 936, kUtf8}};

std::string Label(const char* kind, unsigned cp) {
    return std::string(kind) + "@" + std::to_string(cp);
}

#if defined(_WIN32)
// The platform's pipeline for one pair of code pages, made once for the run.
bench::Win32Pipeline& Win32(unsigned from, unsigned to) {
    static std::vector<std::unique_ptr<bench::Win32Pipeline>> open;
    static std::vector<unsigned> keys;
    const unsigned key = from * 100000 + to;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return *open[i];
    keys.push_back(key);
    open.push_back(std::make_unique<bench::Win32Pipeline>(to, from));
    return *open.back();
}

void AddConversionPeers(const std::string& function, const Conversion& c,
                        const std::string& label) {
    bench::Win32Pipeline* win32 = &Win32(c.from, c.to);
    Add(function, "win32", c.kind, label,
        [win32](const bench::Text& t) { return win32->Run(t.p, t.n); });
}
#else
// The peers for one pair of code pages, opened once for the run.
bench::IcuConverter& Icu(unsigned from, unsigned to,
                         bench::IcuConverter::Way way = bench::IcuConverter::kThroughUtf16) {
    static std::vector<std::unique_ptr<bench::IcuConverter>> open;
    static std::vector<unsigned> keys;
    const unsigned key = (from * 100000 + to) * 2 + static_cast<unsigned>(way);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return *open[i];
    keys.push_back(key);
    open.push_back(std::make_unique<bench::IcuConverter>(from, to, way));
    return *open.back();
}
bench::IconvConverter& Iconv(unsigned from, unsigned to) {
    static std::vector<std::unique_ptr<bench::IconvConverter>> open;
    static std::vector<unsigned> keys;
    const unsigned key = from * 100000 + to;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return *open[i];
    keys.push_back(key);
    open.push_back(std::make_unique<bench::IconvConverter>(from, to));
    return *open.back();
}

void AddConversionPeers(const std::string& function, const Conversion& c,
                        const std::string& label) {
    // The peers are made here, before the timing, not on their first call.
    bench::IcuConverter* icu = &Icu(c.from, c.to);
    bench::IcuConverter* icu_ex = &Icu(c.from, c.to, bench::IcuConverter::kConvertEx);
    bench::IconvConverter* iconv = &Iconv(c.from, c.to);
    Add(function, "icu", c.kind, label, [icu](const bench::Text& t) { return icu->Run(t.p, t.n); });
    Add(function, "icu-ex", c.kind, label,
        [icu_ex](const bench::Text& t) { return icu_ex->Run(t.p, t.n); });
    Add(function, "iconv", c.kind, label,
        [iconv](const bench::Text& t) { return iconv->Run(t.p, t.n); });
}
#endif

void RegisterConversions() {
    // Into the thread's code page: 936 for Chinese and ASCII text, 1252 for
    // Latin-1 text.
    for (const Conversion& c : kToCodePage) {
        const std::string label = Label(c.kind, c.to);
        if (!(c.to == 936 && std::strcmp(c.kind, "latin1") == 0)) {
            Add(
                "Utf8ToStringT", "ours", c.kind, label,
                [](const bench::Text& t) { return Keep(Utf8ToStringT(const_cast<char*>(t.p))); },
                LocaleFor(c.to));
            AddConversionPeers("Utf8ToStringT", c, label);
        }
        const int to = static_cast<int>(c.to);
        Add("UTF8Convert", "ours", c.kind, label,
            [to](const bench::Text& t) { return Keep(UTF8Convert(t.cs, kUtf8, to)); });
        AddConversionPeers("UTF8Convert", c, label);
    }
    for (const Conversion& c : kToUtf8) {
        const std::string label = Label(c.kind, c.to);
        const int from = static_cast<int>(c.from);
        Add("UTF8Convert", "ours", c.kind, label,
            [from](const bench::Text& t) { return Keep(UTF8Convert(t.cs, from, kUtf8)); });
        AddConversionPeers("UTF8Convert", c, label);
    }
    // Into the system's code page, which this process has as 936.
    for (const Conversion& c : kToCodePage) {
        if (c.to != 936) continue;
        const std::string label = Label(c.kind, c.to);
        Add("ConvertUtf8ToANSI", "ours", c.kind, label, [](const bench::Text& t) {
            CStringT out;
            HostUrlCode::ConvertUtf8ToANSI(t.cs, out);
            return Keep(out);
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
#if defined(_WIN32)
    // UrlUnescapeA, then the platform's pipeline into 936.
    bench::Win32Pipeline* win32 = &Win32(kUtf8, 936);
    Add(function, "win32", kind, label, [plus_as_space, win32](const bench::Text& t) {
        char* bytes = Out() + 2 * bench::kMaxBytes;  // the pipeline has buffers of its own
        std::size_t n = bench::Win32Unescape(t.p, t.n, bytes, plus_as_space);
        return win32->Run(bytes, n);
    });
#else
    bench::IcuConverter* icu = &Icu(kUtf8, 936);
    Add(function, "curl+icu", kind, label, [plus_as_space, icu](const bench::Text& t) {
        bench::CurlText decoded(t.p, t.n);
        if (plus_as_space) std::replace(decoded.data(), decoded.data() + decoded.size(), '+', ' ');
        return icu->Run(decoded.data(), decoded.size());
    });
    Add(function, "boost+icu", kind, label, [plus_as_space, icu](const bench::Text& t) {
        char* bytes = Out() + 2 * bench::kMaxBytes;  // the converter has a buffer of its own
        std::size_t n = bench::BoostDecode(t.p, t.n, bytes, plus_as_space);
        return icu->Run(bytes, n);
    });
#endif
}

void RegisterDecoders() {
    for (const char* kind : kEscaped) {
        const std::string label = Label(kind, 936);
        Add(
            "UrlDecode", "ours", kind, label,
            [](const bench::Text& t) { return Keep(UrlDecode(t.p)); }, g_locale936);
        AddDecoderPeers("UrlDecode", kind, label, false);
        Add(
            "URLDecode", "ours", kind, label,
            [](const bench::Text& t) {
                std::string out = URLDecode(t.str);
                benchmark::DoNotOptimize(out.data());
                return out.size();
            },
            g_locale936);
        AddDecoderPeers("URLDecode", kind, label, true);
        Add("URL_Decode", "ours", kind, label, [](const bench::Text& t) {
            CStringT out;
            CUrlCode::URL_Decode(t.p, out);
            return Keep(out);
        });
        AddDecoderPeers("URL_Decode", kind, label, true);
        Add("URL_UTF8_Decode", "ours", kind, label, [](const bench::Text& t) {
            CStringT out;
            benchmark::DoNotOptimize(HostUrlCode::URL_UTF8_Decode(t.p, out));
            return Keep(out);
        });
        AddDecoderPeers("URL_UTF8_Decode", kind, label, false);
    }
}

// ---- the UTF-8 test ----------------------------------------------------------

// The result of a test is one byte.
std::size_t Answer(bool) { return 1; }

void RegisterUtf8Test() {
    // Raw text: the escape rule copies it, and the peer is ICU's strict check
    // alone.
    for (const char* kind : {"chinese", "ascii", "latin1"}) {
        Add("URL_IS_UTF8", "ours", kind, kind,
            [](const bench::Text& t) { return Answer(HostUrlCode::URL_IS_UTF8(t.p)); });
#if defined(_WIN32)
        Add("URL_IS_UTF8", "win32", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(bench::Win32StrictUtf16Length(t.p, t.n));
            return Answer(true);
        });
#else
        Add("URL_IS_UTF8", "icu", kind, kind, [](const bench::Text& t) {
            benchmark::DoNotOptimize(bench::IcuStrictUtf16Length(t.p, t.n));
            return Answer(true);
        });
#endif
    }
    // Escaped text: the peers decode first.
    for (const char* kind : {"dense", "form", "form25"}) {
        Add("URL_IS_UTF8", "ours", kind, kind,
            [](const bench::Text& t) { return Answer(HostUrlCode::URL_IS_UTF8(t.p)); });
#if defined(_WIN32)
        Add("URL_IS_UTF8", "win32", kind, kind, [](const bench::Text& t) {
            std::size_t n = bench::Win32Unescape(t.p, t.n, Out());
            benchmark::DoNotOptimize(bench::Win32StrictUtf16Length(Out(), n));
            return Answer(true);
        });
#else
        Add("URL_IS_UTF8", "curl+icu", kind, kind, [](const bench::Text& t) {
            bench::CurlText decoded(t.p, t.n);
            benchmark::DoNotOptimize(bench::IcuStrictUtf16Length(decoded.data(), decoded.size()));
            return Answer(true);
        });
        Add("URL_IS_UTF8", "boost+icu", kind, kind, [](const bench::Text& t) {
            std::size_t n = bench::BoostDecode(t.p, t.n, Out());
            benchmark::DoNotOptimize(bench::IcuStrictUtf16Length(Out(), n));
            return Answer(true);
        });
#endif
    }
}

// ---- checks ------------------------------------------------------------------

// Before anything is timed: the peers must compute what ours computes on
// these inputs, or the comparison means nothing.  Differences are reported,
// not fatal.  Every size is checked, one window of the moving one.
int g_mismatches = 0;
std::string g_refused;  // the texts curl's escape refuses, which it has no rows for

void Expect(bool same, const std::string& what) {
    if (!same) {
        ++g_mismatches;
        std::fprintf(stderr, "check: %s differs from ours\n", what.c_str());
    }
}

std::string Str(const char* p, std::size_t n) { return std::string(p, n); }
std::string Str(const CStringT& s) {
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

template <class F>
void EachText(const char* kind, F f) {
    for (const bench::Sized& s : bench::GetInput(kind).sizes)
        f(s.texts()[s.texts().size() / 2], std::string(kind) + "/" + s.label());
}

void CheckDecoders() {
    for (const char* kind : kEscaped) {
        EachText(kind, [](const bench::Text& t, const std::string& where) {
            std::vector<char> ours(t.n + 1);
            HostUrlCode::URL_GBK_Decode(t.p, ours.data());
            const std::string bytes(ours.data());
            std::string plus = bytes;
            std::replace(plus.begin(), plus.end(), '+', ' ');
#if defined(_WIN32)
            std::size_t n = bench::Win32Unescape(t.p, t.n, Out());
            Expect(Str(Out(), n) == bytes, "UrlUnescapeA of " + where);
            n = bench::Win32Unescape(t.p, t.n, Out(), true);
            Expect(Str(Out(), n) == plus, "UrlUnescapeA with '+' as a blank of " + where);

            // What the decoders' peer gives: the decoded bytes, '+' as it
            // takes it, converted by the platform's pipeline.
            bench::Win32Pipeline& pipeline = Win32(kUtf8, 936);
            const std::string peer = "win32 decode of " + where;
#else
            std::string curl;
            bench::CurlUnescape(t.p, t.n, &curl);
            Expect(curl == bytes, "curl unescape of " + where);
            std::size_t n = bench::BoostDecode(t.p, t.n, Out());
            Expect(Str(Out(), n) == bytes, "Boost.URL decode of " + where);
            n = bench::BoostDecode(t.p, t.n, Out(), true);
            Expect(Str(Out(), n) == plus, "Boost.URL decode with '+' as a blank of " + where);

            // What the decoders' peers give: the decoded bytes, '+' as they
            // take it, converted by the ICU pipeline.
            bench::IcuConverter& pipeline = Icu(kUtf8, 936);
            const std::string peer = "curl+ICU decode of " + where;
#endif
            n = pipeline.Run(bytes.data(), bytes.size());
            const std::string kept = Str(pipeline.out(), n);
            n = pipeline.Run(plus.data(), plus.size());
            const std::string blanks = Str(pipeline.out(), n);

            CStringT out;
            CUrlCode::URL_Decode(t.p, out);
            Expect(Str(out) == blanks, peer + " (URL_Decode)");
            CStringT utf8;
            Expect(HostUrlCode::URL_UTF8_Decode(t.p, utf8) && Str(utf8) == kept,
                   peer + " (URL_UTF8_Decode)");
            ThreadLocale scope(g_locale936);
            Expect(Str(UrlDecode(t.p)) == kept, peer + " (UrlDecode)");
            Expect(URLDecode(t.str) == blanks, peer + " (URLDecode)");
        });
    }
}

#if !defined(_WIN32)
// What curl's escape gives, from ours: curl keeps '-', '.', '_' and '~' and
// writes a blank as %20, where ours escapes the four and gives '+'.
std::string AsCurlEscapes(const std::string& ours) {
    std::string out;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == '+') {
            out += "%20";
        } else if (ours[i] == '%' &&
                   (ours.compare(i, 3, "%2D") == 0 || ours.compare(i, 3, "%2E") == 0 ||
                    ours.compare(i, 3, "%5F") == 0 || ours.compare(i, 3, "%7E") == 0)) {
            out += static_cast<char>(std::strtol(ours.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += ours[i];
        }
    }
    return out;
}

void CheckEncoder() {
    for (const char* kind : {"ascii", "formraw", "chinese", "latin1"}) {
        EachText(kind, [](const bench::Text& t, const std::string& where) {
            const std::string ours = Str(URLEncode(t.cs));
            std::size_t n = bench::BoostEncode(t.p, t.n, Out(), 3 * t.n + 1);
            Expect(Str(Out(), n) == ours, "Boost.URL encode of " + where);
            std::string curl;
            if (bench::CurlEscape(t.p, t.n, &curl) == bench::kRefused) {
                g_refused += (g_refused.empty() ? "" : ", ") + where;
                return;
            }
            Expect(curl == AsCurlEscapes(ours), "curl escape of " + where + " (by curl's rule)");
        });
    }
}
#endif

void CheckConversions() {
    auto check = [](const Conversion& c) {
        EachText(c.kind, [&c](const bench::Text& t, const std::string& text) {
            const std::string where = text + "@" + std::to_string(c.to);
            const std::string ours =
                Str(UTF8Convert(t.cs, static_cast<int>(c.from), static_cast<int>(c.to)));
#if defined(_WIN32)
            bench::Win32Pipeline& win32 = Win32(c.from, c.to);
            std::size_t n = win32.Run(t.p, t.n);
            Expect(Str(win32.out(), n) == ours, "win32 conversion of " + where);
#else
            for (auto way : {bench::IcuConverter::kThroughUtf16, bench::IcuConverter::kConvertEx}) {
                bench::IcuConverter& icu = Icu(c.from, c.to, way);
                std::size_t n = icu.Run(t.p, t.n);
                Expect(
                    Str(icu.out(), n) == ours,
                    std::string(way == bench::IcuConverter::kConvertEx ? "ICU convertEx" : "ICU") +
                        " conversion of " + where);
            }
            bench::IconvConverter& iconv = Iconv(c.from, c.to);
            std::size_t n = iconv.Run(t.p, t.n);
            Expect(Str(iconv.out(), n) == ours, "iconv conversion of " + where);
#endif
            if (c.from != kUtf8) return;
            {
                ThreadLocale scope(LocaleFor(c.to));
                Expect(Str(Utf8ToStringT(const_cast<char*>(t.p))) == ours,
                       "Utf8ToStringT of " + where + " vs UTF8Convert");
            }
            if (c.to == 936) {
                CStringT out;
                HostUrlCode::ConvertUtf8ToANSI(t.cs, out);
                Expect(Str(out) == ours, "ConvertUtf8ToANSI of " + where + " vs UTF8Convert");
            }
        });
    };
    for (const Conversion& c : kToCodePage) check(c);
    for (const Conversion& c : kToUtf8) check(c);
}

// URL_IS_UTF8's answer from first principles, on the decoded bytes up to the
// first byte 0: ICU (on windows the platform) finds them well-formed, and
// every byte above 0x7F is in a three-byte sequence.
bool Utf8Reference(const std::string& decoded) {
    const std::string text = decoded.substr(0, decoded.find('\0'));
#if defined(_WIN32)
    if (bench::Win32StrictUtf16Length(text.data(), text.size()) < 0) return false;
#else
    if (bench::IcuStrictUtf16Length(text.data(), text.size()) < 0) return false;
#endif
    bool wide = false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
        } else if ((c & 0xF0) == 0xE0) {
            wide = true;
            i += 3;
        } else {
            return false;
        }
    }
    return wide;
}

void CheckUtf8Test() {
    for (const char* kind : {"chinese", "ascii", "latin1", "dense", "form", "form25"}) {
        EachText(kind, [](const bench::Text& t, const std::string& where) {
#if defined(_WIN32)
            std::string decoded(t.n + 1, '\0');
            decoded.resize(bench::Win32Unescape(t.p, t.n, &decoded[0]));
#else
            std::string decoded;
            bench::CurlUnescape(t.p, t.n, &decoded);
#endif
            Expect(HostUrlCode::URL_IS_UTF8(t.p) == Utf8Reference(decoded),
                   "URL_IS_UTF8 of " + where + " (a strict check and a scan for sequence lengths)");
        });
    }
}

void Check() {
    CheckDecoders();
#if !defined(_WIN32)
    CheckEncoder();  // no windows peer form-encodes; the linux run checks ours
#endif
    CheckConversions();
    CheckUtf8Test();
}

#if defined(_WIN32)
bool MakeLocales() {
    // Wine gives a process the ANSI code page of its Unix locale's language,
    // read at its start: scripts/bench-windows starts it in zh_CN.UTF-8.
    if (GetACP() != 936) {
        std::fprintf(stderr,
                     "text_bench: the system ANSI code page is %u, not 936: run it under a\n"
                     "  Chinese (PRC) system locale (under Wine: LANG=zh_CN.UTF-8 "
                     "LC_ALL=zh_CN.UTF-8, as scripts/bench-windows does)\n",
                     GetACP());
        return false;
    }
    return true;
}
const char* const kLocale936 = "the system locale";
const char* const kLocale1252 = "the thread locale 0x0409";
#else
bool MakeLocales() {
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
    return true;
}
#endif

bool SetUpLocales() {
    if (!MakeLocales()) return false;
    CStringT out;
    HostUrlCode::ConvertUtf8ToANSI(CStringT("\xE4\xB8\xAD"), out);
    if (out != "\xD6\xD0") {
        std::fprintf(stderr, "text_bench: the system ANSI code page is not 936 under %s\n",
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
    if (!g_refused.empty()) benchmark::AddCustomContext("curl escape refuses", g_refused);
    for (const char* kind : {"form", "form25"}) {
        char share[32];
        std::snprintf(share, sizeof share, "%.1f%%",
                      100.0 * bench::EscapedShare(bench::GetInput(kind).sizes[2].texts()[0].str));
        benchmark::AddCustomContext(std::string(kind) + " input: bytes in escapes", share);
    }
    benchmark::AddCustomContext(
        "heap counter", bench::HeapCounted() ? "counting" : "not counting (peak_heap is 0)");
    if (!kFaultsCounted) benchmark::AddCustomContext("faults", "not counted (no faults counter)");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
