// The windows build counts no heap.  The library's blocks come from the C
// runtime's heap inside Toolbelt.dll and the host library's DLL, each through
// its own import of msvcrt's malloc, which a counting malloc defined in the
// program never sees (PE modules bind their imports, not the program's
// symbols); hooking every module's import table is more than a benchmark
// should carry.  The run's context says "not counting", as a sanitizer
// build's does, and the linux build's rows carry the heap figures.
#include "heap_counter.h"

namespace bench {

HeapWindow::HeapWindow() = default;
HeapWindow::~HeapWindow() = default;
std::size_t HeapWindow::peak() const { return 0; }

bool HeapCounted() { return false; }

}  // namespace bench
