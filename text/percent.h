// Hex digits and the percent-escape rule shared by the CUrlCode decoders.
#ifndef TOOLBELT_TEXT_PERCENT_H
#define TOOLBELT_TEXT_PERCENT_H

#include <cstddef>

namespace toolbelt {

// Value of an ASCII hex digit, or -1 for every other byte (those from 0x80
// included).  Indexed by the byte as unsigned.
extern const signed char kHexValue[256];

inline int HexValue(char c) noexcept { return kHexValue[static_cast<unsigned char>(c)]; }

// The percent-escape rule from the NUL-terminated src into dst, which holds
// strlen(src) + 1 bytes; writes a NUL after the decoded bytes and gives their
// count (decoded zero bytes included).
std::size_t DecodePercentEscapes(const char* src, char* dst) noexcept;

}  // namespace toolbelt

#endif
