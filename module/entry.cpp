// How the library registers with the host class library when it enters the
// host process, and unregisters when it leaves.  The loader's hooks that run
// these steps are the platform's: entry_windows.cpp (DllMain) and
// entry_posix.cpp (ELF constructors), of which CMake builds one.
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
