// How the library enters the host process, registers with the host class
// library and leaves again.
#include "module/entry.h"
#include "module/lifetime.h"

#include <new>

#include "afx.h"

namespace {

// Filled when the library is attached, emptied when it is detached.
AFX_EXTENSION_MODULE g_extension = {0, nullptr, nullptr, nullptr, nullptr};

}  // namespace

namespace toolbelt {

void EarlyAttach() {
    // Classes and factories that this module's static objects register
    // belong to the module, not to the host: park the host's lists where
    // AfxInitExtensionModule finds them and start this module's empty.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pClassInit = state->m_classList;
    state->m_pFactoryInit = state->m_factoryList;
    state->m_classList = nullptr;
    state->m_factoryList = nullptr;
}

bool Attach(HINSTANCE instance) {
    if (!AfxInitExtensionModule(g_extension, instance)) return false;
    // The host class library owns the registration object from here on and
    // frees it itself; a failed allocation only leaves the module
    // unregistered, which nothing in the library relies on.
    new (std::nothrow) CDynLinkLibrary(g_extension, 0);
    return true;
}

void Detach() {
    AfxTermExtensionModule(g_extension, 0);
    // The library's long-lived objects (the application-path caches) go
    // after the registration, whatever the C++ runtime's own order.
    DestroyModuleObjects();
}

}  // namespace toolbelt

// The platform's loader hooks.
#if defined(_WIN32)

// Before any static object of the library is constructed.
__attribute__((constructor(101))) static void ToolbeltEarlyAttach() { toolbelt::EarlyAttach(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return toolbelt::Attach(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        toolbelt::Detach();
        return TRUE;
    default:
        return TRUE;
    }
}

#else

#include <dlfcn.h>

namespace {

HINSTANCE ThisModule() {
    // A module is known by its load address, as on Windows.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&toolbelt::Attach), &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

}  // namespace

__attribute__((constructor(101))) static void ToolbeltEarlyAttach() { toolbelt::EarlyAttach(); }

// An ELF library cannot refuse its own load: a refused registration leaves
// it loaded and unregistered, which none of its functions relies on.
__attribute__((constructor(65535))) static void ToolbeltAttach() { toolbelt::Attach(ThisModule()); }

// Runs before the library's static objects are destroyed.
__attribute__((destructor(65535))) static void ToolbeltDetach() { toolbelt::Detach(); }

#endif
