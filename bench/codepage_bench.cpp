// The code-page services alone, on linux our stand-ins: each direction and
// each size query of the library's pipeline (UTF-8 -> UTF-16 -> code page),
// over mostly-Chinese text for 936 and Latin-1-range text for 1252, plus
// what resolving CP_THREAD_ACP costs on a tiny text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/utf8_append.h"

namespace {

using toolbelt_test::AppendUtf8;

// About 4 KiB of UTF-8, from a fixed seed.
std::string Text(bool chinese) {
    // The generator's whole state. Unsigned arithmetic wraps modulo 2^32, so the sequence is the
    // same on every run, and next drops the low 8 bits because the low bits of such a generator
    // repeat after short periods.
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    // Ten letters, which the draw next(10) below relies on. Each is two bytes in UTF-8 and one in
    // 1252.
    static const char32_t accented[] = {0xE0, 0xE9, 0xE8, 0xEA, 0xF6, 0xFC, 0xDF, 0xE7, 0xF1, 0xC9};
    std::string s;
    // The size is tested only before a piece is added, so the text may run a little past 4000
    // bytes. No piece is ever cut, which keeps the UTF-8 valid.
    while (s.size() < 4000) {
        if (chinese) {
            const unsigned pick = next(100);
            // Of 100 draws about 85 give an ideograph from U+4E00 to U+9FA4, 5 a full stop, 5 a
            // number below 1000 and 5 an ASCII word.
            if (pick < 85)
                AppendUtf8(s, 0x4E00 + next(0x51A5));
            else if (pick < 90)
                AppendUtf8(s, 0x3002);
            else if (pick < 95)
                s += std::to_string(next(1000));
            else
                s += " word ";
        } else {
            // The length is drawn once, in the initialiser: 2 to 9 letters, about 15% of them
            // accented.
            for (unsigned i = 2 + next(8); i > 0; --i) {
                if (next(100) < 15)
                    AppendUtf8(s, accented[next(10)]);
                else
                    s += static_cast<char>('a' + next(26));
            }
            s += ' ';
        }
    }
    return s;
}

struct Case {
    std::string utf8;
    // Holds the terminating NUL too, which the calls that pass -1 as the length need to find the
    // end.
    std::vector<WCHAR> wide;
    UINT cp;
};

const Case& Get(bool chinese) {
    // Both cases are built on the first call, whichever is asked for. The benchmarks call Get
    // before their timed loops, so that work is not measured.
    static const Case cases[2] = {
        [] {
            Case c{Text(false), {}, 1252};
            // Room enough for any UTF-8 text, since no character takes more UTF-16 units than
            // bytes; the extra one is for the NUL.
            c.wide.resize(c.utf8.size() + 1);
            // The conversion runs as the argument, into the large buffer, and only then does
            // resize cut the vector to the count returned, NUL included.
            c.wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
                CP_UTF8, 0, c.utf8.c_str(), -1, c.wide.data(), static_cast<int>(c.wide.size()))));
            return c;
        }(),
        [] {
            Case c{Text(true), {}, 936};
            c.wide.resize(c.utf8.size() + 1);
            c.wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
                CP_UTF8, 0, c.utf8.c_str(), -1, c.wide.data(), static_cast<int>(c.wide.size()))));
            return c;
        }(),
    };
    return cases[chinese ? 1 : 0];
}

void BM_Utf8ToUtf16(benchmark::State& state) {
    const Case& c = Get(state.range(0) != 0);
    std::vector<WCHAR> out(c.utf8.size() + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(MultiByteToWideChar(CP_UTF8, 0, c.utf8.c_str(), -1, out.data(),
                                                     static_cast<int>(out.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.utf8.size()));
}

// With a null buffer of size 0 the call only returns the units needed, so set against
// BM_Utf8ToUtf16 this shows what storing them costs.
void BM_Utf8ToUtf16Size(benchmark::State& state) {
    const Case& c = Get(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(MultiByteToWideChar(CP_UTF8, 0, c.utf8.c_str(), -1, nullptr, 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.utf8.size()));
}

// Also a size query, so its counterpart is BM_Utf8ToUtf16Size. The text is valid, so the check
// never ends the scan early.
void BM_Utf8ToUtf16Strict(benchmark::State& state) {
    const Case& c = Get(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.c_str(), -1, nullptr, 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.utf8.size()));
}

void BM_Utf16ToCodePage(benchmark::State& state) {
    const Case& c = Get(state.range(0) != 0);
    // Four bytes a unit is ample: 1252 takes one and 936 at most two.
    std::vector<char> out(4 * c.wide.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(WideCharToMultiByte(c.cp, WC_NO_BEST_FIT_CHARS, c.wide.data(), -1,
                                                     out.data(), static_cast<int>(out.size()),
                                                     nullptr, nullptr));
    // The rate counts UTF-8 bytes although the input is UTF-16, so that the rows of all directions
    // compare on the same text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.utf8.size()));
}

void BM_Utf16ToCodePageSize(benchmark::State& state) {
    const Case& c = Get(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(WideCharToMultiByte(c.cp, WC_NO_BEST_FIT_CHARS, c.wide.data(), -1,
                                                     nullptr, 0, nullptr, nullptr));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.utf8.size()));
}

void BM_CodePageToUtf16(benchmark::State& state) {
    const Case& c = Get(state.range(0) != 0);
    std::vector<char> narrow(4 * c.wide.size());
    // Made once, outside the timing. The NUL is converted along with the text and ends the input
    // of the timed call, which passes -1 on an oversized buffer.
    WideCharToMultiByte(c.cp, WC_NO_BEST_FIT_CHARS, c.wide.data(), -1, narrow.data(),
                        static_cast<int>(narrow.size()), nullptr, nullptr);
    std::vector<WCHAR> out(narrow.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(MultiByteToWideChar(c.cp, 0, narrow.data(), -1, out.data(),
                                                     static_cast<int>(out.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.utf8.size()));
}

void BM_ThreadCodePageTinyText(benchmark::State& state) {
    const WCHAR text[] = {'a', 'b', 0};
    char out[8];
    for (auto _ : state)
        benchmark::DoNotOptimize(WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, text, -1,
                                                     out, 8, nullptr, nullptr));
}

// 0: Latin-1 text to 1252, 1: Chinese text to 936.
BENCHMARK(BM_Utf8ToUtf16)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf8ToUtf16Size)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf8ToUtf16Strict)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf16ToCodePage)->Arg(0)->Arg(1);
BENCHMARK(BM_Utf16ToCodePageSize)->Arg(0)->Arg(1);
BENCHMARK(BM_CodePageToUtf16)->Arg(0)->Arg(1);
// Takes no Arg, as the function never reads state.range(0).
BENCHMARK(BM_ThreadCodePageTinyText);

}  // namespace

BENCHMARK_MAIN();
