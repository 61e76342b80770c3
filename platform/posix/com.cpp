// COM on the calling thread, and the creation of its one class: the
// library makes shell-link objects and nothing else.
#include "platform/posix/shell_link.h"

// The published identifiers.
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// How many initialisations of this thread are not yet undone.  There is one
// threading model here, so there is nothing else to remember.
thread_local unsigned t_initialisations = 0;

}  // namespace

HRESULT CoInitialize(LPVOID) { return t_initialisations++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    // One too many is ignored, as COM ignores it.
    if (t_initialisations > 0) --t_initialisations;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (t_initialisations == 0) return CO_E_NOTINITIALIZED;
    if (rclsid != CLSID_ShellLink) return REGDB_E_CLASSNOTREG;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    if (riid != IID_IShellLinkA) return E_NOINTERFACE;
    return toolbelt::posix::NewShellLink(riid, ppv);
}
