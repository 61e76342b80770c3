// The paths family's costs that a host pays often: a cached path query once
// its cache is filled, against copying a std::string of the same text (the
// cheapest a query that hands out a string could be if it allocated), and
// mkdirEx over a chain of 16 levels that all exist, against
// std::filesystem::create_directories on the same chain.
//
//   cmake --build build/linux --target bench-paths     # medians of 15, interleaved
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "Toolbelt.h"

namespace {

using Query = CStringT (*)();

std::string Text(Query query) {
    const CStringT text = query();
    return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

void BM_CachedQuery(benchmark::State& state, Query query) {
    query();  // fills the cache
    for (auto _ : state) {
        CStringT copy = query();
        benchmark::DoNotOptimize(copy.GetString());
    }
    state.counters["chars"] = static_cast<double>(Text(query).size());
}

void BM_StdStringCopy(benchmark::State& state, Query query) {
    const std::string text = Text(query);
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["chars"] = static_cast<double>(text.size());
}

BENCHMARK_CAPTURE(BM_CachedQuery, GetAppExePath, GetAppExePath);
BENCHMARK_CAPTURE(BM_StdStringCopy, GetAppExePath, GetAppExePath);
BENCHMARK_CAPTURE(BM_CachedQuery, GetAppExeFileName, GetAppExeFileName);
BENCHMARK_CAPTURE(BM_StdStringCopy, GetAppExeFileName, GetAppExeFileName);
BENCHMARK_CAPTURE(BM_CachedQuery, GetAppExePathName, GetAppExePathName);
BENCHMARK_CAPTURE(BM_StdStringCopy, GetAppExePathName, GetAppExePathName);

// A chain of 16 levels under the temporary directory, made once and left for
// the run: the benchmarks measure the walk over levels that exist.
const std::filesystem::path& Chain() {
    static const std::filesystem::path chain = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "toolbelt-paths-bench";
        for (int i = 0; i < 16; ++i) p /= "level" + std::to_string(i);
        std::filesystem::create_directories(p);
        return p;
    }();
    return chain;
}

std::string LibraryForm(std::string native) {
    // The library's texts separate with backslashes on every platform.
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

void BM_mkdirEx_16ExistingLevels(benchmark::State& state) {
    const std::string path = LibraryForm(Chain().string());
    for (auto _ : state) benchmark::DoNotOptimize(mkdirEx(path.c_str()));
}

void BM_create_directories_16ExistingLevels(benchmark::State& state) {
    const std::filesystem::path& path = Chain();
    for (auto _ : state) {
        std::error_code error;
        benchmark::DoNotOptimize(std::filesystem::create_directories(path, error));
    }
}

BENCHMARK(BM_mkdirEx_16ExistingLevels);
BENCHMARK(BM_create_directories_16ExistingLevels);

// mkdirEx over a long path of short levels ("a\\" each), state.range(0)
// bytes long: every level is tested, and the time per byte shows whether
// the walk stays linear in the path's length (a walk that copied every
// level grew with its square).  Two stages: below a real tree of such
// levels that exists as deep as the system takes a path (4 KiB on linux),
// where the system's own walk of each level costs the most and the levels
// beyond are refused by their length; and below a file, where the system
// refuses every level at once and the library's walk is what is left.
const std::filesystem::path& LevelsRoot() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / "toolbelt-paths-bench-levels";
        std::filesystem::create_directories(p);
        std::string native = p.string();
        // The deepest "a/a/.../a" that the system still takes as one path.
        while (native.size() + 3 < 4096) {
            std::error_code error;
            std::filesystem::create_directory(native + "/a", error);
            if (error) break;
            native += "/a";
        }
        std::FILE* file = std::fopen((p / "file").string().c_str(), "wb");
        if (file != nullptr) std::fclose(file);
        return p;
    }();
    return root;
}

void ShortLevels(benchmark::State& state, const std::filesystem::path& below) {
    std::string path = LibraryForm(below.string());
    while (path.size() < static_cast<std::size_t>(state.range(0))) path += "\\a";
    for (auto _ : state) benchmark::DoNotOptimize(mkdirEx(path.c_str()));
    // Seconds per byte of the path.
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(path.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_mkdirEx_ShortLevels_ExistingTree(benchmark::State& state) {
    ShortLevels(state, LevelsRoot());
}

void BM_mkdirEx_ShortLevels_BelowAFile(benchmark::State& state) {
    ShortLevels(state, LevelsRoot() / "file");
}

BENCHMARK(BM_mkdirEx_ShortLevels_ExistingTree)
    ->Arg(4 << 10)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mkdirEx_ShortLevels_BelowAFile)
    ->Arg(4 << 10)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "toolbelt-paths-bench",
                                error);
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / "toolbelt-paths-bench-levels", error);
    return 0;
}
