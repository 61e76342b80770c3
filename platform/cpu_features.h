// Whether the CPU the library runs on, and the system under it, run AVX2
// code: the builds target SSE2 alone, so that the library loads on any x86
// CPU of the last twenty years, and the kernels that take 32 bytes a step
// are chosen at run time by the flag here, asked once when the module is
// loaded.  Before that (a static constructor elsewhere that scans text) the
// flag reads false and the SSE2 kernels serve, which give the same answers.
#ifndef TOOLBELT_PLATFORM_CPU_FEATURES_H
#define TOOLBELT_PLATFORM_CPU_FEATURES_H

#include <cstddef>

#if defined(__i386__) || defined(__x86_64__)
#  include <cpuid.h>
#endif

namespace toolbelt {
namespace platform {

// The length from which a scan or a conversion takes its AVX2 kernel: below
// it the SSE2 one, which inlines into its caller, beats the call, since few
// blocks or runs are left for the wider steps to save on.
constexpr std::size_t kAvx2From = 256;

#if defined(__i386__) || defined(__x86_64__)

// The CPU must have AVX2, and the system must save the YMM registers'
// upper halves on a thread switch (it says so in XCR0, which xgetbv reads
// once the CPU says the system has turned XSAVE on): a CPU with AVX2 under
// a system that does not would lose them, and AVX code would fault.
inline bool DetectAvx2() noexcept {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
    if ((c & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    constexpr unsigned kXmmAndYmmState = 0x6;
    if ((xcr0_low & kXmmAndYmmState) != kXmmAndYmmState) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned kAvx2 = 1u << 5;
    return (b & kAvx2) != 0;
}

// Read on every call of a kernel that has an AVX2 form: a load and a
// branch that always goes the same way, where cpuid would cost a hundred
// cycles or more (and a VM exit under a hypervisor).
inline const bool kHasAvx2 = DetectAvx2();

inline bool HasAvx2() noexcept { return kHasAvx2; }

#else

inline bool HasAvx2() noexcept { return false; }

#endif

}  // namespace platform
}  // namespace toolbelt

#endif
