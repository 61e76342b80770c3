// Split against the usual ways of cutting a text at a separator, side by
// side in one run, on the same comma-separated texts.
//
// Names are Split/implementation/input/size, as bench/split_report.py reads
// them: "ours" is Split into a CStringArray (one array for the run, as a
// caller keeps one: each call replaces the pieces of the last, in the
// blocks they had); "fresh" is Split into a new array each time, which
// allocates every piece that is not empty, and frees it; "absl" is
// absl::StrSplit into a fresh std::vector<std::string>; "string_view" is a
// std::string_view::find loop into a fresh std::vector<std::string_view>,
// which copies no byte of the pieces and is the bound.  The inputs are
// comma-separated letters with pieces of 3 bytes ("short") and of 200
// ("long"), at 64 B, 4 KiB and 1 MiB, ending in a letter, so that all
// three give the same pieces.  Bytes per second are input bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Toolbelt.h"
#include "absl/strings/str_split.h"

namespace {

struct Input {
    std::string kind;
    std::string size;
    std::string text;
    CStringT cs;
};

// length bytes of pieces of piece letters, a comma after each, and a letter
// as the last byte.
std::string CommaText(std::size_t length, std::size_t piece) {
    std::string text(length, ',');
    for (std::size_t i = 0; i < length; ++i)
        if (i % (piece + 1) != piece) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    if (!text.empty() && text.back() == ',') text.back() = 'z';
    return text;
}

std::vector<Input>& Inputs() {
    static std::vector<Input> inputs = [] {
        std::vector<Input> made;
        const struct {
            const char* kind;
            std::size_t piece;
        } kinds[] = {{"short", 3}, {"long", 200}};
        const struct {
            const char* label;
            std::size_t bytes;
        } sizes[] = {{"64", 64}, {"4K", 4096}, {"1M", 1 << 20}};
        for (const auto& k : kinds)
            for (const auto& s : sizes) {
                Input in{k.kind, s.label, CommaText(s.bytes, k.piece), CStringT()};
                in.cs = CStringT(in.text.data(), static_cast<int>(in.text.size()));
                made.push_back(in);
            }
        return made;
    }();
    return inputs;
}

std::vector<std::string_view> ViewSplit(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    if (start != text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

template <class F>
void Add(const std::string& impl, const Input& in, F f) {
    const std::string name = "Split/" + impl + "/" + in.kind + "/" + in.size;
    const Input* input = &in;
    benchmark::RegisterBenchmark(name.c_str(), [input, f](benchmark::State& state) {
        f(state, *input);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                static_cast<int64_t>(input->text.size()));
    });
}

// Before anything is timed: the three must agree on every input, or the
// comparison means nothing.
int Check() {
    int mismatches = 0;
    for (const Input& in : Inputs()) {
        CStringArray ours;
        Split(in.cs, ours, ',');
        const std::vector<std::string> absl_pieces = absl::StrSplit(in.text, ',');
        const std::vector<std::string_view> views = ViewSplit(in.text, ',');
        bool same = absl_pieces.size() == static_cast<std::size_t>(ours.GetSize()) &&
                    views.size() == absl_pieces.size();
        for (std::size_t i = 0; same && i < views.size(); ++i) {
            const CStringT& mine = ours[static_cast<INT_PTR>(i)];
            const std::string_view m(mine.GetString(), static_cast<std::size_t>(mine.GetLength()));
            same = m == absl_pieces[i] && m == views[i];
        }
        if (!same) {
            ++mismatches;
            std::fprintf(stderr, "check: the pieces of %s/%s differ\n", in.kind.c_str(),
                         in.size.c_str());
        }
    }
    return mismatches;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    for (const Input& in : Inputs()) {
        Add("ours", in, [](benchmark::State& state, const Input& input) {
            CStringArray pieces;
            for (auto _ : state) benchmark::DoNotOptimize(Split(input.cs, pieces, ','));
        });
        Add("fresh", in, [](benchmark::State& state, const Input& input) {
            for (auto _ : state) {
                CStringArray pieces;
                benchmark::DoNotOptimize(Split(input.cs, pieces, ','));
            }
        });
        Add("absl", in, [](benchmark::State& state, const Input& input) {
            for (auto _ : state) {
                std::vector<std::string> pieces = absl::StrSplit(input.text, ',');
                benchmark::DoNotOptimize(pieces.data());
            }
        });
        Add("string_view", in, [](benchmark::State& state, const Input& input) {
            for (auto _ : state) {
                std::vector<std::string_view> pieces = ViewSplit(input.text, ',');
                benchmark::DoNotOptimize(pieces.data());
            }
        });
    }

    const int mismatches = Check();
    benchmark::AddCustomContext(
        "checks", mismatches ? std::to_string(mismatches) + " mismatches" : "all three agree");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return mismatches ? 1 : 0;
}
