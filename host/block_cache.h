// Where the host library's small blocks come from and go to: the strings'
// blocks and the arrays' storage.  The fast paths are inline, so that taking
// or giving a block costs its few instructions where it is used; the rest
// and the reasons are in host/block_cache.cpp.
#ifndef TOOLBELT_HOST_BLOCK_CACHE_H
#define TOOLBELT_HOST_BLOCK_CACHE_H

#include <cstddef>
#include <cstdlib>
#include <new>

// Builds with AddressSanitizer (linux-asan, fuzz) keep no cache and round no
// size: every block is malloc'd at its exact size and freed as soon as it is
// let go, so that a write past a string's room or a read after its release
// is caught on the byte.
#if defined(TOOLBELT_HOST_EXACT_BLOCKS)
#elif defined(__SANITIZE_ADDRESS__)
#  define TOOLBELT_HOST_EXACT_BLOCKS 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define TOOLBELT_HOST_EXACT_BLOCKS 1
#  endif
#endif

namespace toolbelt_host {

// TakeBlock(bytes): a block of at least bytes bytes, or null when there is no
// memory.  GiveBlock(block, bytes): gives back a block that TakeBlock made
// for the same bytes, on any thread.

#if defined(TOOLBELT_HOST_EXACT_BLOCKS)

inline void* TakeBlock(std::size_t bytes) noexcept { return std::malloc(bytes); }

inline void GiveBlock(void* block, std::size_t) noexcept { std::free(block); }

#else

namespace block_cache {

// Size classes 16 bytes apart, each 8 bytes short of a multiple of 16: the
// sizes that a 64-bit malloc's chunks hold, so that rounding a request up to
// its class costs no memory there.  The largest holds a string of 251
// characters, or an array of 33 elements (64-bit).
constexpr std::size_t kClasses = 16;
constexpr std::size_t ClassBytes(std::size_t c) { return 16 * c + 24; }
constexpr std::size_t kLargest = ClassBytes(kClasses - 1);
constexpr std::size_t ClassOf(std::size_t bytes) { return bytes <= 24 ? 0 : (bytes - 9) / 16; }

// What one thread keeps: at most kBound bytes of blocks (as asked of
// malloc).  The blocks of a megabyte text cut into 3-byte pieces (a quarter
// of a million blocks of 24 bytes, 6 MiB) fit, so that splitting it into a
// new array again and again never reaches malloc.  A burst of frees leaves
// that memory with malloc as well, in bins it keeps for the process; here it
// waits for the thread's next blocks of the same class, and is freed when
// the thread ends.
constexpr std::size_t kBound = std::size_t(8) << 20;

struct Link {
    Link* next;
};
static_assert(ClassBytes(0) >= sizeof(Link), "a cached block holds the link to the next");

enum State : unsigned char {
    kUnused,  // no block given back on this thread yet
    kLive,    // blocks are kept, and freed when the thread ends
    kGone,    // the thread is ending: blocks go straight to free()
};

struct Lists {
    Link* heads[kClasses];
    std::size_t bytes;
    State state;
};

void* TakeFromMalloc(std::size_t bytes) noexcept;
// The first block a thread gives back: the thread's lists begin (and their
// end at the thread's end is arranged) there, the rare path.
void GiveToFirstList(void* block, std::size_t bytes) noexcept;
// Frees every block on the lists and empties them.
void FreeLists(Lists& lists) noexcept;

}  // namespace block_cache
}  // namespace toolbelt_host

// ThreadLists(), the calling thread's lists (null while it has none), and
// where blocks too large for them come from: the platform's, from
// host/posix/ or host/win32/ as CMake chooses.
#  include "block_cache_thread.h"

namespace toolbelt_host {

inline void* TakeBlock(std::size_t bytes) noexcept {
    using namespace block_cache;
    if (bytes <= kLargest) {
        if (Lists* lists = ThreadLists()) {
            const std::size_t c = ClassOf(bytes);
            if (Link* block = lists->heads[c]) {
                lists->heads[c] = block->next;
                lists->bytes -= ClassBytes(c);
                return block;
            }
        }
        return TakeFromMalloc(bytes);
    }
    return TakeLargeBlock(bytes);
}

inline void GiveBlock(void* block, std::size_t bytes) noexcept {
    using namespace block_cache;
    if (bytes > kLargest) return GiveLargeBlock(block, bytes);
    Lists* lists = ThreadLists();
    const std::size_t c = ClassOf(bytes);
    if (lists && lists->state == kLive && lists->bytes + ClassBytes(c) <= kBound) {
        lists->heads[c] = new (block) Link{lists->heads[c]};
        lists->bytes += ClassBytes(c);
        return;
    }
    if (!lists || lists->state == kUnused) return GiveToFirstList(block, bytes);
    std::free(block);
}

#endif

}  // namespace toolbelt_host

#endif
