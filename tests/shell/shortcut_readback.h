// A shortcut file read back through the platform's own shell-link object
// (IPersistFile::Load, then the IShellLinkA getters), on windows: what the
// tests compare with what CreateShortcut was given.
#ifndef TOOLBELT_TESTS_SHELL_SHORTCUT_READBACK_H
#define TOOLBELT_TESTS_SHELL_SHORTCUT_READBACK_H

#include <string>

#include "platform/win32.h"

namespace toolbelt_test {

struct ShortcutFields {
    std::string target, arguments, working_directory, description, icon_file;
    int icon_index = 0;
};

#if defined(_WIN32)
// The fields of the shortcut file path, or false with the failing call.
inline bool LoadShortcut(const std::string& path, ShortcutFields* fields, std::string* error) {
    const HRESULT initialised = CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    bool ok = false;
    WCHAR wide[MAX_PATH];
    char text[4096];
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<LPVOID*>(&link)))) {
        *error = "CoCreateInstance";
    } else if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        *error = "QueryInterface";
    } else if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) <= 0) {
        *error = "MultiByteToWideChar";
    } else if (FAILED(file->Load(wide, STGM_READ))) {
        *error = "Load";
    } else {
        // The path as stored, not resolved against this machine.
        ok = SUCCEEDED(link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH));
        fields->target = ok ? text : "";
        ok = ok && SUCCEEDED(link->GetArguments(text, sizeof text));
        fields->arguments = ok ? text : "";
        ok = ok && SUCCEEDED(link->GetWorkingDirectory(text, sizeof text));
        fields->working_directory = ok ? text : "";
        ok = ok && SUCCEEDED(link->GetDescription(text, sizeof text));
        fields->description = ok ? text : "";
        ok = ok && SUCCEEDED(link->GetIconLocation(text, sizeof text, &fields->icon_index));
        fields->icon_file = ok ? text : "";
        if (!ok) *error = "a getter";
    }
    if (file) file->Release();
    if (link) link->Release();
    if (SUCCEEDED(initialised)) CoUninitialize();
    return ok;
}
#endif

}  // namespace toolbelt_test

#endif
