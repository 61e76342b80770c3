// Benchmark inputs: generated texts of the kinds the library meets, in the
// sizes the benchmarks compare, made the same for every implementation.
#ifndef TOOLBELT_BENCH_INPUTS_H
#define TOOLBELT_BENCH_INPUTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "afx.h"

namespace bench {

// One NUL-terminated text, also held as the two string types the library's
// functions take, so that no benchmark pays for making its argument.
struct Text {
    const char* p;
    std::size_t n;
    CStringT cs;
    std::string str;
};

// A text kind at one size.  A fixed size has one text; the moving window has
// kWindows texts of kWindowBytes each, laid end to end in one buffer of about
// 1 MiB, and each iteration takes the next one, so that neither the caches
// nor the branch predictor see one block over and over.
struct Sized {
    std::string label;  // "64", "4K", "1M", "win4K"
    std::size_t bytes;  // the bytes of every text in texts
    std::vector<Text> texts;
    std::vector<char> storage;
};

constexpr std::size_t kWindowBytes = 4096;
constexpr std::size_t kWindows = 256;

// The text kinds:
//   ascii    plain ASCII query text (field=value&..., no '%', no '+')
//   form     a typical escaped form query: '+' for blanks, about 10% of the
//            bytes in escapes
//   dense    UTF-8 Chinese text, every byte escaped (%E4%B8%AD...)
//   formraw  the unescaped text of form queries: words, blanks, punctuation
//   chinese  mostly-Chinese UTF-8 text (ASCII digits, blanks and letters
//            among it)
//   latin1   UTF-8 text from the Latin-1 range (Western European words)
struct Input {
    std::string name;
    std::vector<Sized> sizes;
};

// All four sizes of a kind, generated from a fixed seed.
const Input& GetInput(const std::string& name);

// The largest text length among all inputs, for sizing peers' buffers.
constexpr std::size_t kMaxBytes = std::size_t(1) << 20;

// Share of a text's bytes that lie in '%' escapes, for the run's context.
double EscapedShare(const std::string& text);

}  // namespace bench

#endif
