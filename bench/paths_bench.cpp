// The paths family's costs that a host pays often: a cached path query once
// its cache is filled, against copying a std::string of the same text (the
// cheapest a query that hands out a string could be if it allocated), and
// mkdirEx over a chain of 16 levels that all exist, against
// std::filesystem::create_directories on the same chain.
//
//   cmake --build build/linux --target bench-paths     # medians of 15, interleaved
#include <benchmark/benchmark.h>

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "toolbelt-paths-bench", error);
    return 0;
}
