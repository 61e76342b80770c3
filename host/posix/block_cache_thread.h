// The calling thread's block lists, and large blocks, on linux
// (host/block_cache.h includes this).
#ifndef TOOLBELT_HOST_BLOCK_CACHE_THREAD_H
#define TOOLBELT_HOST_BLOCK_CACHE_THREAD_H

#include <cstddef>
#include <cstdlib>

namespace toolbelt_host {
namespace block_cache {

// __thread rather than thread_local: constant-initialised and trivially
// destructible, so that a use in another source file reaches it directly,
// without the call that a thread_local's possible dynamic initialisation
// costs each time; and it stays readable by destructors that run after the
// thread's lists have been freed.
extern __thread Lists t_lists;

// Never null: a thread's lists start out kUnused.
inline Lists* ThreadLists() noexcept { return &t_lists; }

}  // namespace block_cache

// glibc's malloc keeps a freed block below its mapping threshold, which
// rises to the largest freed mapped block (up to 32 MiB), so a large block
// made again and again comes back from the heap, already faulted in.  Above
// that every block is a fresh mapping, which the kernel clears page by page
// before the text is written: more than a third of a call that makes a text
// of 64 MiB again and again (URLEncode's took 335 faults a call).  For
// those the library keeps the last block of kKeptLeast bytes or more that
// it lets go (host/posix/large_block_keeper.cpp), and gives it to the next
// request no larger than it and at least seven eighths of it.
constexpr std::size_t kKeptLeast = std::size_t(4) << 20;

// The kept block for a request of bytes, or null.
void* TakeKeptBlock(std::size_t bytes) noexcept;
// Keeps a block of bytes in place of the one kept before, which is freed;
// false when it is not kept, and the caller frees it.
bool KeepBlock(void* block, std::size_t bytes) noexcept;

inline void* TakeLargeBlock(std::size_t bytes) noexcept {
    if (bytes >= kKeptLeast)
        if (void* kept = TakeKeptBlock(bytes)) return kept;
    return std::malloc(bytes);
}
inline void GiveLargeBlock(void* block, std::size_t bytes) noexcept {
    if (bytes >= kKeptLeast && KeepBlock(block, bytes)) return;
    std::free(block);
}

}  // namespace toolbelt_host

#endif
