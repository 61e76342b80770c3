// RegisterFileRelation: a file extension tied to a type with a description,
// an icon and an open command in the class registry.
#include "shell/file_types.h"

#include <string>

#include "Toolbelt.h"
#include "platform/file_type_desktop.h"

namespace toolbelt {

namespace {

LONG PlatformCreateKey(HKEY parent, LPCSTR path, PHKEY key) {
    return RegCreateKeyA(parent, path, key);
}

LONG PlatformSetValue(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD size) {
    return RegSetValueA(key, sub_key, type, data, size);
}

LONG PlatformCloseKey(HKEY key) { return RegCloseKey(key); }

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// One key: created or opened, its default value set, closed.  A key that
// cannot be created leaves no handle to write through or to close.
void WriteKey(const std::string& path, const std::string& value, const RegistryCalls& calls) {
    HKEY key = nullptr;
    if (calls.create_key(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return;
    // The size counts the terminating NUL, as the registry keeps it.
    calls.set_value(key, "", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    calls.close_key(key);
}

}  // namespace

const RegistryCalls kPlatformRegistryCalls = {PlatformCreateKey, PlatformSetValue, PlatformCloseKey,
                                              toolbelt::platform::RegisterFileTypeWithDesktop};

std::string OpenCommandValue(const char* command) {
    return std::string(OrEmpty(command)) + " \"%1\"";
}

void RegisterFileType(const char* extension, const char* command, const char* type,
                      const char* icon, const char* description, const RegistryCalls& calls) {
    // Each path is built to its own length: a type name too long for the
    // registry fails at its key, as the registry refuses it, and nothing
    // else.
    const std::string type_key = OrEmpty(type);
    WriteKey(OrEmpty(extension), type_key, calls);
    WriteKey(type_key, OrEmpty(description), calls);
    WriteKey(type_key + "\\DefaultIcon", OrEmpty(icon), calls);
    // The default verb; "Open" under Shell comes into being as a level of
    // the command's path.
    WriteKey(type_key + "\\Shell", "Open", calls);
    WriteKey(type_key + "\\Shell\\Open\\Command", OpenCommandValue(command), calls);
    calls.register_with_desktop(OrEmpty(extension), OrEmpty(command), type_key.c_str(),
                                OrEmpty(icon), OrEmpty(description));
}

}  // namespace toolbelt

void RegisterFileRelation(char* extension, char* command, char* type, char* icon,
                          char* description) {
    toolbelt::RegisterFileType(extension, command, type, icon, description,
                               toolbelt::kPlatformRegistryCalls);
}
