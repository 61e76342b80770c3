// A per-thread cache of the host library's small blocks (host/block_cache.h).
//
// Splitting a text into a new array makes a block for each piece, and
// dropping the array frees them all at once.  A thousand small frees in a
// row overflow the C library's own per-thread cache (glibc's keeps seven
// blocks of a size) into its shared bins, where a free, and the malloc that
// takes the block again, cost many times what a string's own work does.
// Here a thread keeps the small blocks it lets go on lists of its own, one
// per size class, for the next blocks it takes: taking or giving one is a
// pop or a push, with no lock and no atomic operation.
//
// The blocks are plain malloc blocks.  A block made on one thread and let go
// on another joins the other thread's lists; nothing but the lists belongs
// to a thread.  A thread keeps at most kBound bytes (a block beyond that
// goes back to free()), and its lists are freed when it ends.  A block let
// go on a thread after that (by a thread_local or static destructor that
// runs after the lists' own) goes straight to free().  How a thread finds
// its lists and learns of its end is the platform's: host/posix/ and
// host/win32/ block_cache_thread.*.
#include "block_cache.h"

#if !defined(TOOLBELT_HOST_EXACT_BLOCKS)

namespace toolbelt_host {
namespace block_cache {

void* TakeFromMalloc(std::size_t bytes) noexcept {
    // Rounded up to the class, so that the block serves any string of its
    // class when it comes back.
    return std::malloc(bytes <= kLargest ? ClassBytes(ClassOf(bytes)) : bytes);
}

void FreeLists(Lists& lists) noexcept {
    for (Link*& head : lists.heads)
        while (Link* block = head) {
            head = block->next;
            std::free(block);
        }
    lists.bytes = 0;
}

}  // namespace block_cache
}  // namespace toolbelt_host

#endif
