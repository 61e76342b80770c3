// Texts of an exact length, for the decoders' stack buffer: a text decodes
// on the stack while it and its NUL fit toolbelt::kDecodeOnStackBytes, and
// into a heap block of its own size beyond that.
#ifndef TOOLBELT_TESTS_TEXT_SIZED_TEXT_H
#define TOOLBELT_TESTS_TEXT_SIZED_TEXT_H

#include <cstddef>
#include <string>

#include "text/percent.h"

namespace text_test {

// Text lengths on either side of the stack buffer: the two longest that
// decode on the stack, the two shortest that do not.
constexpr std::size_t kAroundTheStackBuffer[] = {
    toolbelt::kDecodeOnStackBytes - 2, toolbelt::kDecodeOnStackBytes - 1,
    toolbelt::kDecodeOnStackBytes, toolbelt::kDecodeOnStackBytes + 1};

// A text of exactly n bytes, unit as often as it fits after as many 'a' as
// make up the rest, and what it decodes to when unit decodes to decoded.
struct SizedText {
    std::string text;
    std::string decoded;
};

inline SizedText OfLength(std::size_t n, const std::string& unit, const std::string& decoded) {
    SizedText t{std::string(n % unit.size(), 'a'), std::string(n % unit.size(), 'a')};
    for (std::size_t i = 0; i < n / unit.size(); ++i) {
        t.text += unit;
        t.decoded += decoded;
    }
    return t;
}

}  // namespace text_test

#endif
