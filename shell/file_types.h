// Inside RegisterFileRelation: the five keys of a file type, written through
// a table of the registry calls so that tests can record them and make any
// of them fail.
#ifndef TOOLBELT_SHELL_FILE_TYPES_H
#define TOOLBELT_SHELL_FILE_TYPES_H

#include <string>

#include "platform/win32.h"

namespace toolbelt {

struct RegistryCalls {
    // The contracts of RegCreateKeyA, RegSetValueA and RegCloseKey.
    LONG (*create_key)(HKEY parent, LPCSTR path, PHKEY key);
    LONG (*set_value)(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD size);
    LONG (*close_key)(HKEY key);
    // After the keys: the desktop's own association of the type, where the
    // desktop does not read the class registry (nothing on Windows).  The
    // caller's five texts, as RegisterFileRelation takes them.
    void (*register_with_desktop)(const char* extension, const char* command, const char* type,
                                  const char* icon, const char* description);
};

// The platform's own calls.
extern const RegistryCalls kPlatformRegistryCalls;

// The open command's value: the application command, a blank and "%1" in
// quotes, so that a file name holding blanks (or starting with '-') stays
// one argument.
std::string OpenCommandValue(const char* command);

// Writes the extension's key and the type's four under HKEY_CLASSES_ROOT, in
// that order, each key created (or opened), its default value set and the
// key closed before the next; a key that cannot be created is passed over
// with its value.  Null texts count as empty ones.
void RegisterFileType(const char* extension, const char* command, const char* type,
                      const char* icon, const char* description, const RegistryCalls& calls);

}  // namespace toolbelt

#endif
