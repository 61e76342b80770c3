// Where the text functions' scratch arrays come from when they outgrow
// their room on the stack: the decoders' decoded bytes and the conversions'
// pieces, each freed before its call returns.
#ifndef TOOLBELT_PLATFORM_SCRATCH_BLOCK_H
#define TOOLBELT_PLATFORM_SCRATCH_BLOCK_H

#include <cstddef>
#include <cstdlib>

#if defined(_WIN32)
#  include <malloc.h>

#  include <atomic>
#else
#  include "host/large_blocks.h"
#endif

namespace toolbelt {
namespace platform {

#if defined(_WIN32)

// HeapAlloc maps a block above about half a megabyte on its own and unmaps
// it when it is freed, so a decoder's megabyte of scratch was faulted in
// afresh, a page at a time, on every call (the host library's large string
// blocks were the same: host/win32/block_cache_thread.cpp).  The library
// keeps the last such block it lets go, up to kKeptMost bytes, for the
// next scratch it can serve without wasting more than half of it; one that
// it cannot serve is freed.  What is kept is one block; FreeKeptScratch
// frees it when the library is unloaded.
namespace scratch {
constexpr std::size_t kKeptLeast = std::size_t(256) << 10;
constexpr std::size_t kKeptMost = std::size_t(32) << 20;
inline std::atomic<void*> g_kept{nullptr};
}  // namespace scratch

inline void* TakeScratch(std::size_t bytes) noexcept {
    using namespace scratch;
    if (bytes >= kKeptLeast / 2 && bytes <= kKeptMost) {
        if (void* kept = g_kept.exchange(nullptr, std::memory_order_acquire)) {
            const std::size_t size = _msize(kept);
            if (size >= bytes && size / 2 <= bytes) return kept;
            std::free(kept);
        }
    }
    return std::malloc(bytes);
}

// bytes: what the block was taken for.  Below half the least kept size it
// came from malloc at that size and is freed without asking the heap its
// size, which costs a walk under the heap's lock.
inline void GiveScratch(void* block, std::size_t bytes) noexcept {
    using namespace scratch;
    if (bytes >= kKeptLeast / 2 && bytes <= kKeptMost) {
        const std::size_t size = _msize(block);
        if (size >= kKeptLeast && size <= kKeptMost)
            block = g_kept.exchange(block, std::memory_order_acq_rel);
    }
    std::free(block);
}

inline void FreeKeptScratch() noexcept {
    std::free(scratch::g_kept.exchange(nullptr, std::memory_order_acquire));
}

#else

// glibc's malloc keeps a freed block below its mapping threshold, which
// rises to the largest freed mapped block (up to 32 MiB): a scratch block
// made again and again comes back from its heap, already faulted in.  A
// longer one is a fresh mapping each time, which on huge pages is faulted
// in a few times, not once every 4 KiB (URL_IS_UTF8's 64 MiB of decoded
// text took 13,682 faults a call), as the host's long strings are.
inline void* TakeScratch(std::size_t bytes) noexcept {
    void* block = std::malloc(bytes);
    toolbelt_host::AdviseLargeBlock(block, bytes);
    return block;
}

inline void GiveScratch(void* block, std::size_t) noexcept { std::free(block); }

inline void FreeKeptScratch() noexcept {}

#endif

}  // namespace platform
}  // namespace toolbelt

#endif
