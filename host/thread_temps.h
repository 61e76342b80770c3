// Where a thread's temporary drawing wrappers (host/gdi_objects.cpp) hang
// from, and how they end with the thread: the platform's, from host/posix/
// or host/win32/ as CMake chooses.  On windows a compiler thread_local will
// not do: mingw's are emulated, and the emulation frees a thread's storage
// before the thread's C++ thread_local destructors run, so a destructor
// that walks its own object reads freed memory, and crashes once another
// thread has been given that memory.
#ifndef TOOLBELT_HOST_THREAD_TEMPS_H
#define TOOLBELT_HOST_THREAD_TEMPS_H

namespace toolbelt_host {

// A thread's temporaries (host/gdi_objects.cpp).
struct GdiTemps;

// The calling thread's temporaries, or null while it has none.
GdiTemps* ThreadGdiTemps() noexcept;

// Hangs temps from the calling thread, which then frees them with
// FreeGdiTemps as it ends; false when the platform cannot.
bool SetThreadGdiTemps(GdiTemps* temps) noexcept;

// Frees a thread's temporaries (host/gdi_objects.cpp).
void FreeGdiTemps(GdiTemps* temps) noexcept;

}  // namespace toolbelt_host

#endif
