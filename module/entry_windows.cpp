// The Windows loader's hooks: DllMain, and a constructor that runs before
// any static object of the library is constructed.
#include "module/entry.h"
#include "platform/scratch_block.h"

// Before any static object of the library is constructed.
__attribute__((constructor(101))) static void ToolbeltEarlyAttach() { toolbelt::EarlyAttach(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: return toolbelt::Attach(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        toolbelt::Detach();
        toolbelt::platform::FreeKeptScratch();
        return TRUE;
    default: return TRUE;
    }
}
