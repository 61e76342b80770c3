// Inside CreateShortcut: the COM calls it makes, taken through a table so
// that tests can make any of them fail and see the order and the releases.
#ifndef TOOLBELT_SHELL_SHORTCUT_H
#define TOOLBELT_SHELL_SHORTCUT_H

#include "platform/win32.h"

namespace toolbelt {

// The contracts of CoInitialize, CoCreateInstance, MultiByteToWideChar and
// CoUninitialize.  The shell-link object's own calls go through the
// interfaces CoCreateInstance gives.
struct ShortcutCalls {
    HRESULT (*initialize)(LPVOID reserved);
    HRESULT(*create_instance)
    (REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
    int (*to_wide)(UINT code_page, DWORD flags, LPCCH text, int length, LPWSTR wide, int capacity);
    void (*uninitialize)();
};

// The platform's own calls.
extern const ShortcutCalls kPlatformShortcutCalls;

// CreateShortcut with the calls given.
HRESULT WriteShortcut(const char* target, const char* arguments, const char* working_directory,
                      const char* link_file, const char* description, const char* icon_file,
                      int icon_index, const ShortcutCalls& calls);

}  // namespace toolbelt

#endif
