// The UTF-8 form of one code point, for tests, fuzzers and benchmarks that
// build their texts character by character.  It encodes any value below
// U+110000 by the bit pattern alone: a surrogate gets its (ill-formed)
// three-byte form, which the tests of malformed input rely on.
#ifndef TOOLBELT_TESTS_SUPPORT_UTF8_APPEND_H
#define TOOLBELT_TESTS_SUPPORT_UTF8_APPEND_H

#include <string>

namespace toolbelt_test {

inline void AppendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace toolbelt_test

#endif
