// Large string blocks on transparent huge pages, where the system offers
// them.
#ifndef TOOLBELT_HOST_LARGE_BLOCKS_H
#define TOOLBELT_HOST_LARGE_BLOCKS_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#  include <sys/mman.h>
#endif

namespace toolbelt_host {

// Blocks from this size on are asked to be backed by huge pages.
constexpr std::size_t kLargeBlockBytes = std::size_t(4) << 20;

// A block of many megabytes is a fresh mapping from malloc each time it is
// made (glibc maps everything above its threshold, at most 32 MiB, on its
// own), and the kernel then faults it in a 4 KiB page at a time as the text
// is written: a 64 MiB result took 16,000 faults, which cost more than
// writing it.  On 2 MiB pages the same block takes 32.  The advice covers
// the whole 2 MiB pages inside the block only, and it changes nothing but
// how the kernel backs them, so it is safe on any block, mapped or on the
// heap; where the kernel keeps huge pages off, it does nothing.
inline void AdviseLargeBlock(void* block, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!block || bytes < kLargeBlockBytes) return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace toolbelt_host

#endif
