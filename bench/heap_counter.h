// The heap a call takes at its peak, counted by the benchmark program's own
// malloc: every block of the process, the library's, libstdc++'s and the
// peers' alike, goes through it.
#ifndef TOOLBELT_BENCH_HEAP_COUNTER_H
#define TOOLBELT_BENCH_HEAP_COUNTER_H

#include <cstddef>

namespace bench {

// Counts the calling thread's heap from construction to destruction: the
// most bytes that were live at once beyond those live at the start.  Blocks
// count by their usable size, which is what they hold of the heap.  Outside
// a window malloc and free only forward, so that the timed loops pay one
// test of a thread-local flag for it.  Windows do not nest.
class HeapWindow {
public:
    HeapWindow();
    ~HeapWindow();
    HeapWindow(const HeapWindow&) = delete;
    HeapWindow& operator=(const HeapWindow&) = delete;
    std::size_t peak() const;
};

// Whether this program's malloc is the counting one (it is not under a
// sanitizer, whose allocator takes the symbols).
bool HeapCounted();

}  // namespace bench

#endif
