// The ELF loader's hooks: constructors and a destructor, in the priorities
// that order them against the library's own static objects.
#include "module/entry.h"

#include <dlfcn.h>

namespace {

HINSTANCE ThisModule() {
    // A module is known by its load address, as on Windows.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&toolbelt::Attach), &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

}  // namespace

// Before any static object of the library is constructed.
__attribute__((constructor(101))) static void ToolbeltEarlyAttach() { toolbelt::EarlyAttach(); }

// An ELF library cannot refuse its own load: a refused registration leaves
// it loaded and unregistered, which none of its functions relies on.  The
// priority is the one of ordinary static constructors, among which link
// order decides: this file is linked last (module/CMakeLists.txt), so the
// registration comes after the library's static initialisation.
__attribute__((constructor(65535))) static void ToolbeltAttach() { toolbelt::Attach(ThisModule()); }

// Runs before the library's static objects are destroyed.
__attribute__((destructor(65535))) static void ToolbeltDetach() { toolbelt::Detach(); }
