#include "heap_counter.h"

#include <malloc.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

// glibc's allocator under its own names, which a program that defines
// malloc reaches it by.
extern "C" {
void* __libc_malloc(std::size_t n);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
}

namespace {

// Per thread, so that the window sees its own thread's calls and no other
// thread's; plain integers in the program's static TLS, which takes no
// allocation to reach.  live may go below the start when the call frees
// blocks made before it.
thread_local bool t_counting = false;
thread_local std::int64_t t_live = 0;
thread_local std::int64_t t_peak = 0;
thread_local bool t_seen = false;  // malloc ran through here at least once

inline void Took(void* p) {
    t_seen = true;
    if (t_counting && p) {
        t_live += static_cast<std::int64_t>(malloc_usable_size(p));
        if (t_live > t_peak) t_peak = t_live;
    }
}

inline void Giving(void* p) {
    if (t_counting && p) t_live -= static_cast<std::int64_t>(malloc_usable_size(p));
}

}  // namespace

// A sanitizer's runtime defines the allocator itself, and this one would
// take its checks away: under one nothing is counted, and HeapCounted says
// so.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define TOOLBELT_BENCH_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
      __has_feature(memory_sanitizer)
#    define TOOLBELT_BENCH_SANITIZED 1
#  endif
#endif
#if !defined(TOOLBELT_BENCH_SANITIZED)
extern "C" {

void* malloc(std::size_t n) noexcept {
    void* p = __libc_malloc(n);
    Took(p);
    return p;
}

void free(void* p) noexcept {
    Giving(p);
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t n) noexcept {
    void* p = __libc_calloc(count, n);
    Took(p);
    return p;
}

void* realloc(void* p, std::size_t n) noexcept {
    // The old block is given back whether realloc moves it or grows it in
    // place; a failed realloc leaves it as it was.
    const std::int64_t before =
        t_counting && p ? static_cast<std::int64_t>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, n);
    if (q || n == 0) t_live -= before;
    Took(q);
    return q;
}

void* memalign(std::size_t alignment, std::size_t n) noexcept {
    void* p = __libc_memalign(alignment, n);
    Took(p);
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    return memalign(alignment, n);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, n);
    if (!p && n) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(std::size_t n) noexcept { return memalign(4096, n); }

void* pvalloc(std::size_t n) noexcept { return memalign(4096, (n + 4095) & ~std::size_t(4095)); }

}  // extern "C"
#endif

namespace bench {

HeapWindow::HeapWindow() {
    t_live = 0;
    t_peak = 0;
    t_counting = true;
}

HeapWindow::~HeapWindow() { t_counting = false; }

std::size_t HeapWindow::peak() const { return static_cast<std::size_t>(t_peak); }

bool HeapCounted() {
    void* volatile p = std::malloc(1);
    std::free(p);
    return t_seen;
}

}  // namespace bench
