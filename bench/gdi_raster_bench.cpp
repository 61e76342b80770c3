// The GDI subset's Rectangle and RoundRect geometry: what a call costs for
// an ordinary shape, and that a shape of any size costs what its rows in
// the clip cost (the huge ones must take about as long as the small ones).
#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

#include "gdi_raster.h"

namespace {

using toolbelt_host::RasterClip;
using toolbelt_host::RasterSpan;

constexpr RasterClip kClip{100, 100};

void Round(benchmark::State& state, int l, int t, int r, int b, int ew, int eh) {
    const int pen = static_cast<int>(state.range(0));
    std::vector<RasterSpan> outline, interior;
    for (auto _ : state) {
        outline.clear();
        interior.clear();
        toolbelt_host::RoundRectSpans(l, t, r, b, ew, eh, pen, kClip, &outline, &interior);
        benchmark::DoNotOptimize(outline.data());
        benchmark::DoNotOptimize(interior.data());
    }
}

void BM_RoundRect_Button(benchmark::State& state) { Round(state, 10, 20, 90, 60, 16, 16); }
void BM_RoundRect_WholeClip(benchmark::State& state) { Round(state, 0, 0, 100, 100, 99, 99); }
void BM_RoundRect_Huge(benchmark::State& state) {
    Round(state, -2000000000, -2000000000, 2000000000, 2000000000, 2000000000, 2000000000);
}
void BM_RoundRect_HugeEdgeInClip(benchmark::State& state) {
    Round(state, -2000000000, 50, 2000000000, INT_MAX, 1000000000, 1000000000);
}

// A pen far wider than the clip on a corner far taller than it: a fuzz
// input that once took seconds, each row of the clip looking at every row
// of the corner within the pen's reach.
void BM_RoundRect_WidePenTallCorner(benchmark::State& state) {
    const int pen = static_cast<int>(state.range(0));
    std::vector<RasterSpan> outline, interior;
    for (auto _ : state) {
        outline.clear();
        interior.clear();
        toolbelt_host::RoundRectSpans(18437, 2147482113, 2147482234, 28672, 1289, 2147482184, pen,
                                      {6, 6}, &outline, &interior);
        benchmark::DoNotOptimize(outline.data());
    }
}

void BM_Rectangle_Huge(benchmark::State& state) {
    const int pen = static_cast<int>(state.range(0));
    std::vector<RasterSpan> outline, interior;
    for (auto _ : state) {
        outline.clear();
        interior.clear();
        toolbelt_host::RectangleSpans(INT_MIN, 50, INT_MAX, INT_MAX, pen, kClip, &outline,
                                      &interior);
        benchmark::DoNotOptimize(outline.data());
    }
}

BENCHMARK(BM_RoundRect_Button)->Arg(1)->Arg(2)->Arg(8);
BENCHMARK(BM_RoundRect_WholeClip)->Arg(1)->Arg(2)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_RoundRect_Huge)->Arg(1)->Arg(8);
BENCHMARK(BM_RoundRect_HugeEdgeInClip)->Arg(1)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_RoundRect_WidePenTallCorner)
    ->Arg(60000)
    ->Arg(65536)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rectangle_Huge)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
