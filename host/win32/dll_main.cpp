// The host library's entry point: the loader calls it on any thread's end,
// whenever the library was loaded, and that call is where the per-thread
// state that cannot live in a thread_local is freed (host/thread_temps.h).
#include <windows.h>

#include "dll_main.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    using namespace toolbelt_host::dll;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        BlockCacheAttach();
        TempsAttach();
        break;
    case DLL_THREAD_DETACH:
        // Either order is sound: a temporary holds no string, and blocks
        // dropped after the lists' end are freed at once.
        TempsThreadEnd();
        BlockCacheThreadEnd();
        break;
    case DLL_PROCESS_DETACH:
        // Unloaded by FreeLibrary there is no reserved pointer.
        TempsDetach(!reserved);
        BlockCacheDetach(!reserved);
        break;
    default: break;
    }
    return TRUE;
}
