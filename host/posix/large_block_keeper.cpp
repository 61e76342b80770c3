// The one large block that the host library keeps on linux
// (host/posix/block_cache_thread.h).
//
// One block, not a cache: what it saves is the clearing of the pages of a
// block of many megabytes, which only a caller that makes such texts again
// and again pays often enough to matter, and one block is all that such a
// caller drops between two texts.  At most that block is held, up to
// kKeptMost.  A block up to kKeptAsItIs is kept as it is: what the C
// library itself may leave of freed memory at the top of its heap before it
// trims it (twice its largest threshold for fresh mappings, 32 MiB).  The
// pages of a longer one are given back lazily as it is kept, so that they
// are the kernel's to take back whenever it needs memory.  Not every block
// is given back so: it costs the kernel a step for each page, which for a
// block of 64 MiB takes a sixth of the time that copying a text into it
// does.  The lock is taken for a few instructions, never around a system
// call.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "block_cache.h"

#if !defined(TOOLBELT_HOST_EXACT_BLOCKS)

namespace toolbelt_host {
namespace {

// At most this much is kept; up to kKeptAsItIs with its pages, a 64 MiB
// text's block, its header and the allocator's rounding among them.
constexpr std::size_t kKeptMost = std::size_t(256) << 20;
constexpr std::size_t kKeptAsItIs = (std::size_t(64) << 20) + (std::size_t(64) << 10);

// Tells the kernel that the whole pages inside a block hold nothing worth
// keeping: it takes them back when it needs memory, and until then they
// are the block's as they were, so that a block taken again soon costs no
// fault and no clearing.
void GiveBackPagesLazily(void* block, std::size_t bytes) noexcept {
#  if defined(MADV_FREE)
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_FREE);
#  else
    (void)block;
    (void)bytes;
#  endif
}

struct Kept {
    std::mutex lock;
    void* block = nullptr;
    std::size_t bytes = 0;
    bool gone = false;  // the library is being unloaded: nothing is kept any more

    ~Kept() {
        void* last;
        {
            std::lock_guard<std::mutex> hold(lock);
            gone = true;
            last = block;
            block = nullptr;
        }
        std::free(last);
    }
};

// Constant-initialised (std::mutex has a constexpr constructor), so that a
// string made or dropped by another library's static constructor or
// destructor finds it ready, or gone.
Kept g_kept;

}  // namespace

void* TakeKeptBlock(std::size_t bytes) noexcept {
    std::lock_guard<std::mutex> hold(g_kept.lock);
    if (!g_kept.block || bytes > g_kept.bytes || bytes < g_kept.bytes - g_kept.bytes / 8)
        return nullptr;
    void* block = g_kept.block;
    g_kept.block = nullptr;
    return block;
}

bool KeepBlock(void* block, std::size_t bytes) noexcept {
    if (bytes > kKeptMost) return false;
    if (bytes > kKeptAsItIs) GiveBackPagesLazily(block, bytes);
    void* before;
    {
        std::lock_guard<std::mutex> hold(g_kept.lock);
        if (g_kept.gone) return false;
        before = g_kept.block;
        g_kept.block = block;
        g_kept.bytes = bytes;
    }
    std::free(before);
    return true;
}

}  // namespace toolbelt_host

#endif
