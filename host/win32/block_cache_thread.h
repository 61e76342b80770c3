// The calling thread's block lists, and large blocks, on windows
// (host/block_cache.h includes this; host/win32/block_cache_thread.cpp
// has the reasons).
#ifndef TOOLBELT_HOST_BLOCK_CACHE_THREAD_H
#define TOOLBELT_HOST_BLOCK_CACHE_THREAD_H

#include <cstddef>

namespace toolbelt_host {
namespace block_cache {

// The thread's lists: null until the thread first gives a block back, and
// lists in the kGone state once the thread is ending.
Lists* ThreadLists() noexcept;

}  // namespace block_cache

// Blocks above the lists' classes.
void* TakeLargeBlock(std::size_t bytes) noexcept;
void GiveLargeBlock(void* block, std::size_t bytes) noexcept;

}  // namespace toolbelt_host

#endif
