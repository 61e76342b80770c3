// The little-endian words of PE files and of version blocks, read from
// bytes whatever the host's own order and alignment.
#ifndef TOOLBELT_PLATFORM_POSIX_LITTLE_ENDIAN_H
#define TOOLBELT_PLATFORM_POSIX_LITTLE_ENDIAN_H

#include <cstdint>

namespace toolbelt::posix {

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// n rounded up to the 32-bit boundary at which version-block nodes and
// their values start.
inline std::uint64_t Align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t(3); }

}  // namespace toolbelt::posix

#endif
