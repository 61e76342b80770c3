// The one large heap block a windows DLL keeps for its next request, shared
// by the host library's strings and Toolbelt's scratch arrays (each DLL
// keeps its own).
//
// Heap blocks above about half a megabyte are mappings of their own, made
// when the block is allocated and unmapped when it is freed (HeapAlloc's
// large blocks, on Windows and under Wine alike), so a text of a megabyte
// made again and again faults in every one of its pages each time: 256
// faults a megabyte, which cost more than writing the text did, and a
// 64 MiB text spent more than half its time in them.  The last such block
// let go, up to kKeptMost bytes, is kept and given to the next request it
// can serve without wasting more than half of it; any larger request frees
// it first, so that its address space is there for the new block.
//
// The bounds are the linux host's (host/posix/large_block_keeper.cpp): a
// block up to kKeptMost is kept, its first kKeptAsItIs bytes (a 64 MiB
// text's block) with their pages; the pages past them are reset as it is
// kept (MEM_RESET: the system may take them whenever it needs memory, and
// until then they stay, on Windows; Wine drops them at once, so they are
// faulted in again, but the block is not mapped again).  Only the tail:
// a block of 106 MiB kept from a long conversion serves the next 64 MiB
// text, which then finds its pages.  So a DLL holds at most 64 MiB of
// pages idle until its next large text or its unloading: within a 32-bit
// process's 2 GiB, the price of not faulting in 16,000 pages on every such
// text.
#ifndef TOOLBELT_HOST_WIN32_KEPT_BLOCK_H
#define TOOLBELT_HOST_WIN32_KEPT_BLOCK_H

#include <malloc.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace toolbelt_host {

class KeptBlock {
public:
    static constexpr std::size_t kKeptLeast = std::size_t(256) << 10;
    static constexpr std::size_t kKeptAsItIs = (std::size_t(64) << 20) + (std::size_t(64) << 10);
    static constexpr std::size_t kKeptMost = std::size_t(256) << 20;

    void* Take(std::size_t bytes) noexcept {
        if (bytes >= kKeptLeast / 2) {
            if (void* kept = kept_.exchange(nullptr, std::memory_order_acquire)) {
                const std::size_t size = _msize(kept);
                if (size >= bytes && size / 2 <= bytes) return kept;
                std::free(kept);
            }
        }
        void* block = std::malloc(bytes);
        if (!block) {
            // Out of address space, perhaps for the block kept: it goes.
            if (void* kept = kept_.exchange(nullptr, std::memory_order_acquire)) {
                std::free(kept);
                block = std::malloc(bytes);
            }
        }
        return block;
    }

    // bytes: what the block was taken for.  Below half the least kept size
    // it came from malloc at that size, too small to keep: it goes without
    // asking the heap its size, which costs a walk under the heap's lock.
    // Of the rest the block's own size counts, not what its owner asked
    // for: a kept block taken again may be up to twice that.
    void Give(void* block, std::size_t bytes) noexcept {
        if (bytes >= kKeptLeast / 2 && bytes <= kKeptMost) {
            const std::size_t size = _msize(block);
            if (size >= kKeptLeast && size <= kKeptMost) {
                if (size > kKeptAsItIs) ResetPages(block, size);
                block = kept_.exchange(block, std::memory_order_acq_rel);
            }
        }
        std::free(block);
    }

    // When the DLL is unloaded.
    void Free() noexcept { std::free(kept_.exchange(nullptr, std::memory_order_acquire)); }

private:
    // The whole pages of the block past its first kKeptAsItIs bytes.
    static void ResetPages(void* block, std::size_t bytes) noexcept {
        constexpr std::uintptr_t kPage = 4096;
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (start + kKeptAsItIs + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
        if (last <= first) return;
        // Keeping a block must leave the caller's last error as it was.
        const DWORD error = GetLastError();
        VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_RESET, PAGE_NOACCESS);
        SetLastError(error);
    }

    std::atomic<void*> kept_{nullptr};
};

}  // namespace toolbelt_host

#endif
