// Runs of ASCII bytes, sixteen at a time with SSE2 where the compiler
// targets it, else a machine word at a time, and 32 at a time with AVX2 for
// the callers that found the CPU runs it: the stretches of text that
// convert to themselves between UTF-8 and an ASCII code page.
//
// Both kernels are always compiled where they can be (the word one
// everywhere), so that the tests check each, whichever one the codecs use.
#ifndef TOOLBELT_PLATFORM_ASCII_RUN_H
#define TOOLBELT_PLATFORM_ASCII_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/avx2.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

namespace toolbelt::codepage {

// Each kernel copies the ASCII bytes that in[0..n) starts with to out and
// answers how many it copied: all of them up to the first other byte, as
// long as a whole block of input remains and a whole block fits below room.
// The caller goes on byte by byte from there.  Bytes of out from the answer
// up to a block further (and below room) may have been overwritten.  With
// out null they count, without writing and without regard to room.

inline std::size_t CopyAsciiWords(const unsigned char* in, std::size_t n, unsigned char* out,
                                  std::size_t room) noexcept {
    using Word = std::uintptr_t;
    constexpr std::size_t kBytes = sizeof(Word);
    constexpr Word kHigh = ~Word(0) / 0xFF * 0x80;
    std::size_t i = 0;
    while (i + kBytes <= n && (!out || i + kBytes <= room)) {
        Word w;
        std::memcpy(&w, in + i, kBytes);
        if (out) std::memcpy(out + i, &w, kBytes);
        const Word high = w & kHigh;
        if (high) {
            // The bytes before the first high bit, in memory order: the
            // codecs that use this are for little-endian targets.
            return i + static_cast<std::size_t>(
                           __builtin_ctzll(static_cast<unsigned long long>(high))) /
                           8;
        }
        i += kBytes;
    }
    return i;
}

#if defined(__SSE2__)
inline std::size_t CopyAsciiSse2(const unsigned char* in, std::size_t n, unsigned char* out,
                                 std::size_t room) noexcept {
    std::size_t i = 0;
    while (i + 16 <= n && (!out || i + 16 <= room)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high) return i + static_cast<std::size_t>(__builtin_ctz(high));
        i += 16;
    }
    return i;
}
#endif

#if defined(TOOLBELT_AVX2_KERNELS) && defined(__SSE2__)
// Blocks of 32 bytes, then what is left of the run in blocks of sixteen, so
// that the caller's byte loop takes no more than the SSE2 kernel leaves it.
TOOLBELT_TARGET_AVX2 inline std::size_t CopyAsciiAvx2(const unsigned char* in, std::size_t n,
                                                      unsigned char* out,
                                                      std::size_t room) noexcept {
    std::size_t i = 0;
    while (i + 32 <= n && (!out || i + 32 <= room)) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if (out) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        const unsigned high = static_cast<unsigned>(_mm256_movemask_epi8(v));
        if (high) return i + static_cast<std::size_t>(__builtin_ctz(high));
        i += 32;
    }
    return i + CopyAsciiSse2(in + i, n - i, out ? out + i : nullptr, out ? room - i : 0);
}
#endif

inline std::size_t CopyAscii(const unsigned char* in, std::size_t n, unsigned char* out,
                             std::size_t room) noexcept {
#if defined(__SSE2__)
    return CopyAsciiSse2(in, n, out, room);
#else
    return CopyAsciiWords(in, n, out, room);
#endif
}

// The number of bytes with the high bit set among the n bytes at in.
inline std::size_t CountHighWords(const unsigned char* in, std::size_t n) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += in[i] >> 7;
    return count;
}

#if defined(__SSE2__)
inline std::size_t CountHighSse2(const unsigned char* in, std::size_t n) noexcept {
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        count += static_cast<std::size_t>(
            __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(v))));
    }
    return count + CountHighWords(in + i, n - i);
}
#endif

}  // namespace toolbelt::codepage

#endif
