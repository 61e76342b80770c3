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
//
// The texts are made on first use, not when the benchmarks are registered: a
// 64 MiB text of every kind, in its two string types, is well over a
// gigabyte, and a run filtered to a few rows should not make it.
class Sized {
public:
    Sized(std::string kind, std::string label, std::size_t bytes, std::size_t count,
          unsigned long long seed);
    const std::string& label() const { return label_; }  // "64", "4K", "1M", "64M", "win4K"
    std::size_t bytes() const { return bytes_; }         // the bytes of every text
    const std::vector<Text>& texts() const;

private:
    std::string kind_;
    std::string label_;
    std::size_t bytes_;
    std::size_t count_;
    unsigned long long seed_;
    mutable std::vector<Text> texts_;
    mutable std::vector<char> storage_;
};

constexpr std::size_t kWindowBytes = 4096;
constexpr std::size_t kWindows = 256;

// The text kinds:
//   ascii        plain ASCII query text (field=value&..., no '%', no '+')
//   form         a typical escaped form query: '+' for blanks, about 10% of
//                the bytes in escapes
//   form25       the same with more punctuation and non-ASCII letters: about
//                25% of the bytes in escapes
//   dense        UTF-8 Chinese text, every byte escaped (%E4%B8%AD...)
//   formraw      the unescaped text of form queries: words, blanks,
//                punctuation
//   chinese      mostly-Chinese UTF-8 text (ASCII digits, blanks and letters
//                among it)
//   latin1       UTF-8 text from the Latin-1 range (Western European words)
//   latin1-1252  the latin1 text in code page 1252, for conversions to UTF-8
//   chinese-936  the chinese text in code page 936 (GBK)
// The last two are converted from the UTF-8 texts with iconv as they are
// made, so that their bytes do not come from the library they measure.
struct Input {
    std::string name;
    std::vector<Sized> sizes;
};

// Every size of a kind, generated from a fixed seed.
const Input& GetInput(const std::string& name);

// The largest text length among all inputs, for sizing peers' buffers.
constexpr std::size_t kMaxBytes = std::size_t(64) << 20;

// Share of a text's bytes that lie in '%' escapes, for the run's context.
double EscapedShare(const std::string& text);

}  // namespace bench

#endif
