// The one large heap block a windows DLL keeps for its next request, shared
// by the host library's strings and Toolbelt's scratch arrays (each DLL
// keeps its own).
//
// Heap blocks above about half a megabyte are mappings of their own, made
// when the block is allocated and unmapped when it is freed (HeapAlloc's
// large blocks, on Windows and under Wine alike), so a text of a megabyte
// made again and again faults in every one of its pages each time: 256
// faults a megabyte, which cost more than writing the text did.  The last
// such block let go, up to kKeptMost bytes, is kept and given to the next
// request it can serve without wasting more than half of it; a request it
// cannot serve frees it.  That bounds what is kept to one block, as glibc's
// malloc keeps freed blocks up to 32 MiB on its heap on linux.
#ifndef TOOLBELT_HOST_WIN32_KEPT_BLOCK_H
#define TOOLBELT_HOST_WIN32_KEPT_BLOCK_H

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace toolbelt_host {

class KeptBlock {
public:
    static constexpr std::size_t kKeptLeast = std::size_t(256) << 10;
    static constexpr std::size_t kKeptMost = std::size_t(32) << 20;

    void* Take(std::size_t bytes) noexcept {
        if (bytes >= kKeptLeast / 2 && bytes <= kKeptMost) {
            if (void* kept = kept_.exchange(nullptr, std::memory_order_acquire)) {
                const std::size_t size = _msize(kept);
                if (size >= bytes && size / 2 <= bytes) return kept;
                std::free(kept);
            }
        }
        return std::malloc(bytes);
    }

    // bytes: what the block was taken for.  Below half the least kept size
    // it came from malloc at that size, too small to keep: it goes without
    // asking the heap its size, which costs a walk under the heap's lock.
    // Of the rest the block's own size counts, not what its owner asked
    // for: a kept block taken again may be up to twice that.
    void Give(void* block, std::size_t bytes) noexcept {
        if (bytes >= kKeptLeast / 2 && bytes <= kKeptMost) {
            const std::size_t size = _msize(block);
            if (size >= kKeptLeast && size <= kKeptMost)
                block = kept_.exchange(block, std::memory_order_acq_rel);
        }
        std::free(block);
    }

    // When the DLL is unloaded.
    void Free() noexcept { std::free(kept_.exchange(nullptr, std::memory_order_acquire)); }

private:
    std::atomic<void*> kept_{nullptr};
};

}  // namespace toolbelt_host

#endif
