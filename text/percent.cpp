#include "text/percent.h"

#include <cstring>

namespace toolbelt {

const signed char kHexValue[256] = {
#define R16(b) -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1
    R16(0), R16(1), R16(2),
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1,
    -1, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    R16(5),
    -1, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    R16(7), R16(8), R16(9), R16(10), R16(11), R16(12), R16(13), R16(14), R16(15),
#undef R16
};

std::size_t DecodePercentEscapes(const char* src, char* dst) noexcept {
    char* out = dst;
    for (;;) {
        // Runs without '%' are copied whole.
        std::size_t run = std::strcspn(src, "%");
        std::memcpy(out, src, run);
        out += run;
        src += run;
        if (*src == '\0') break;
        // *src == '%'
        int high = HexValue(src[1]);
        if (high < 0) {
            // No escape: the '%' stays, the next character is read afresh.
            *out++ = '%';
            ++src;
            continue;
        }
        int low = HexValue(src[2]);
        if (low < 0) {
            // One digit: its value alone, and the character after it is
            // consumed, unless it is the terminating NUL.
            *out++ = static_cast<char>(high);
            if (src[2] == '\0') break;
            src += 3;
            continue;
        }
        *out++ = static_cast<char>(high * 16 + low);
        src += 3;
    }
    *out = '\0';
    return static_cast<std::size_t>(out - dst);
}

}  // namespace toolbelt
