// Where a linux thread's block lists live and how they end with it
// (host/posix/block_cache_thread.h).
#include "block_cache.h"

#if !defined(TOOLBELT_HOST_EXACT_BLOCKS)

namespace toolbelt_host {
namespace block_cache {

__thread Lists t_lists;

namespace {

// Frees the lists when the thread ends.  A thread_local with a destructor
// is registered on its first use, which is the thread's first block given
// back; threads that never give one back cost nothing at their end.  The
// destructors of thread_locals made before it run after it, and find the
// lists kGone.
struct ThreadEnd {
    ThreadEnd() noexcept { t_lists.state = kLive; }
    ~ThreadEnd() {
        t_lists.state = kGone;
        FreeLists(t_lists);
    }
    void Arm() noexcept {}
};
thread_local ThreadEnd t_thread_end;

}  // namespace

void GiveToFirstList(void* block, std::size_t bytes) noexcept {
    t_thread_end.Arm();
    GiveBlock(block, bytes);
}

}  // namespace block_cache
}  // namespace toolbelt_host

#endif
