// Word-at-a-time byte tests: eight bytes (four on 32-bit targets) examined
// with plain integer arithmetic, so the same code serves every CPU the
// library is built for without intrinsics.
#ifndef TOOLBELT_TEXT_WORD_H
#define TOOLBELT_TEXT_WORD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace toolbelt {
namespace word {

using Word = std::uintptr_t;
constexpr std::size_t kBytes = sizeof(Word);
constexpr Word kOnes = ~Word(0) / 0xFF;  // 0x0101...
constexpr Word kLow7 = kOnes * 0x7F;     // 0x7F7F...

// Unaligned; memcpy is how the compilers want to be asked for one load.
inline Word Load(const void* p) noexcept {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void Store(void* p, Word w) noexcept { std::memcpy(p, &w, sizeof w); }

// The high bit of every byte of w that is zero, and nothing else.  Exact for
// each byte (no borrow runs from one byte into the next), so it holds on
// either byte order.
inline Word ZeroBytes(Word w) noexcept { return ~(((w & kLow7) + kLow7) | w | kLow7); }

// The high bit of every byte of w equal to c.
inline Word BytesEqual(Word w, unsigned char c) noexcept { return ZeroBytes(w ^ (kOnes * c)); }

inline bool LittleEndian() noexcept {
    const Word one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;  // folded by the compiler
}

// Index, in memory order, of the first byte marked in a non-zero mask of
// high bits.
inline std::size_t FirstMarked(Word mask) noexcept {
    if (LittleEndian())
        return (sizeof(Word) == 8
                    ? static_cast<std::size_t>(
                          __builtin_ctzll(static_cast<unsigned long long>(mask)))
                    : static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)))) /
               8;
    return (sizeof(Word) == 8
                ? static_cast<std::size_t>(__builtin_clzll(static_cast<unsigned long long>(mask)))
                : static_cast<std::size_t>(__builtin_clz(static_cast<unsigned>(mask)))) /
           8;
}

// mask without the first byte, in memory order, that FirstMarked names.
inline Word WithoutFirstMarked(Word mask) noexcept {
    if (LittleEndian()) return mask & (mask - 1);
    return mask & ~(Word(0x80) << (8 * (kBytes - 1 - FirstMarked(mask))));
}

// The number of bytes with the high bit set among the n bytes at p.  Counts
// gather per byte lane for up to 255 words before they are summed, so that
// each word costs three operations.
inline std::size_t CountHighBytes(const char* p, std::size_t n) noexcept {
    constexpr Word kLow16 = ~Word(0) / 0xFFFF;  // 0x0001 in every 16-bit lane
    std::size_t count = 0;
    std::size_t i = 0;
    while (i + kBytes <= n) {
        Word lanes = 0;
        const std::size_t words = (n - i) / kBytes < 255 ? (n - i) / kBytes : 255;
        for (std::size_t k = 0; k < words; ++k, i += kBytes) lanes += (Load(p + i) >> 7) & kOnes;
        // Byte lanes (at most 255 each) into 16-bit lanes, then summed.
        const Word pairs = (lanes & (kLow16 * 0xFF)) + ((lanes >> 8) & (kLow16 * 0xFF));
        count += static_cast<std::size_t>((pairs * kLow16) >> (8 * sizeof(Word) - 16));
    }
    for (; i < n; ++i) count += static_cast<unsigned char>(p[i]) >> 7;
    return count;
}

}  // namespace word
}  // namespace toolbelt

#endif
