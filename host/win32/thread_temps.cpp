// A windows thread's temporary drawing wrappers (host/thread_temps.h): in a
// TLS slot of the host library's own, which lives as long as the thread,
// freed when the loader tells the library of the thread's end.
#include "thread_temps.h"

#include <windows.h>

#include "dll_main.h"

namespace toolbelt_host {

namespace {

DWORD g_slot = TLS_OUT_OF_INDEXES;

// Reading and writing the slot leaves the thread's last error as it was:
// FromHandle may come between a failed call and its GetLastError.
GdiTemps* Take() noexcept {
    const DWORD error = GetLastError();
    void* temps = TlsGetValue(g_slot);
    SetLastError(error);
    return static_cast<GdiTemps*>(temps);
}

void FreeThreadsTemps() noexcept {
    if (g_slot == TLS_OUT_OF_INDEXES) return;
    if (GdiTemps* temps = Take()) {
        TlsSetValue(g_slot, nullptr);
        FreeGdiTemps(temps);
    }
}

}  // namespace

GdiTemps* ThreadGdiTemps() noexcept { return g_slot == TLS_OUT_OF_INDEXES ? nullptr : Take(); }

bool SetThreadGdiTemps(GdiTemps* temps) noexcept {
    if (g_slot == TLS_OUT_OF_INDEXES) return false;
    const DWORD error = GetLastError();
    const bool set = TlsSetValue(g_slot, temps) != FALSE;
    SetLastError(error);
    return set;
}

namespace dll {

void TempsAttach() noexcept { g_slot = TlsAlloc(); }

void TempsThreadEnd() noexcept { FreeThreadsTemps(); }

void TempsDetach(bool unloading) noexcept {
    // At the process's end the other threads are gone, perhaps in the middle
    // of a wrapper's call with the owners' lock held; the temporaries own no
    // object, and their memory goes with the process.
    if (!unloading || g_slot == TLS_OUT_OF_INDEXES) return;
    FreeThreadsTemps();
    TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
}

}  // namespace dll
}  // namespace toolbelt_host
