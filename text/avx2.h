// What the AVX2 kernels of text/ are built with.  The library is compiled
// for SSE2 alone; a kernel that takes 32 bytes a step carries its own
// target, so that only it holds AVX2 instructions, and runs only where
// platform/cpu_features.h found the CPU and the system able to run them.
#ifndef TOOLBELT_TEXT_AVX2_H
#define TOOLBELT_TEXT_AVX2_H

#if (defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__))
#  define TOOLBELT_AVX2_KERNELS 1
#  define TOOLBELT_TARGET_AVX2 __attribute__((target("avx2")))
#  include <immintrin.h>
#endif

#endif
