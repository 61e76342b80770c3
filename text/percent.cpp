#include "text/percent.h"

#include <cstring>

#include "text/word.h"

namespace toolbelt {

std::size_t DecodePercentEscapes(const char* src, char* dst) noexcept {
    return DecodePercentEscapes(src, std::strlen(src), dst);
}

std::size_t DecodePercentEscapes(const char* src, std::size_t n, char* dst,
                                 std::size_t* text_length) noexcept {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* const end = in + n;
    // The rule reads the byte after a '%' and, after a digit, the next one:
    // the terminator is what stops it at the end.
    TOOLBELT_DEBUG_ASSERT(*end == '\0');
    char* out = dst;
    // Decoding in place (dst == src) is allowed: the output never overtakes
    // the input, but a whole-word store may only go where it cannot clobber
    // input bytes not yet read.
    const bool separate = dst != src;

    for (;;) {
        CopyToPercent(in, end, out, separate);
        if (in == end) break;

        // *in == '%', and escapes often come in a row (a multibyte
        // character), so they are decoded in a loop of their own.
        do {
            const unsigned high = kEscapeDigits.high[in[1]];
            if (high > 0xFF) {
                // No escape: the '%' stays, the next character is read afresh.
                *out++ = '%';
                ++in;
                continue;
            }
            // in[1] is a digit, so not the terminator: in[2] may be read.
            const unsigned value = high | kEscapeDigits.low[in[2]];
            if (value <= 0xFF) {
                *out++ = static_cast<char>(value);
                in += 3;
                continue;
            }
            // One digit: its value alone, and the character after it is
            // consumed, unless it is the terminating NUL.
            *out++ = static_cast<char>(high >> 4);
            in += (in + 2 == end) ? 2 : 3;
        } while (*in == '%');
        if (in == end) break;
    }
    *out = '\0';
    const std::size_t count = static_cast<std::size_t>(out - dst);
    if (text_length) {
        // A decoded byte 0 ends the text for every reader.
        const void* zero = std::memchr(dst, 0, count);
        *text_length =
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - dst) : count;
    }
    return count;
}

}  // namespace toolbelt
