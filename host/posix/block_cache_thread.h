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
// made again and again comes back from the heap, already faulted in:
// nothing to add to it.
inline void* TakeLargeBlock(std::size_t bytes) noexcept { return std::malloc(bytes); }
inline void GiveLargeBlock(void* block, std::size_t) noexcept { std::free(block); }

}  // namespace toolbelt_host

#endif
