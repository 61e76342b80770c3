// CreateShortcut: a shell-link object made, filled in and saved, with COM
// initialised for the call alone.
#include "shell/shortcut.h"

#include "Toolbelt.h"

namespace toolbelt {

namespace {

HRESULT PlatformInitialize(LPVOID reserved) { return CoInitialize(reserved); }

HRESULT PlatformCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                               LPVOID* object) {
    return CoCreateInstance(clsid, outer, context, iid, object);
}

int PlatformToWide(UINT code_page, DWORD flags, LPCCH text, int length, LPWSTR wide, int capacity) {
    return MultiByteToWideChar(code_page, flags, text, length, wide, capacity);
}

void PlatformUninitialize() { CoUninitialize(); }

// The shell-link object's work, between COM's initialisation and its end:
// the releases of exactly what was obtained, on every path.
HRESULT FillAndSave(const char* target, const char* arguments, const char* working_directory,
                    const char* link_file, const char* description, const char* icon_file,
                    int icon_index, const ShortcutCalls& calls) {
    IShellLinkA* link = nullptr;
    HRESULT hr = calls.create_instance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IShellLinkA, reinterpret_cast<LPVOID*>(&link));
    // A failure is told as the failure it is: a caller cannot tell a 0 from
    // a shortcut written.
    if (FAILED(hr)) return hr;

    // A value the object refuses is missing from the shortcut; the save
    // goes ahead, so these results are not looked at.
    link->SetPath(target);
    link->SetArguments(arguments);
    link->SetDescription(description);
    link->SetWorkingDirectory(working_directory);
    link->SetIconLocation(icon_file, icon_index);

    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(hr)) {
        link->Release();
        return hr;
    }

    // The name must fit the platform's path buffer, terminator included; a
    // name that does not (the conversion then gives 0, as it does for one
    // that cannot be converted) is no name to save under, and the buffer
    // holds no terminated text.
    WCHAR name[MAX_PATH];
    if (calls.to_wide(CP_ACP, 0, link_file, -1, name, MAX_PATH) <= 0)
        hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    else
        hr = file->Save(name, TRUE);

    file->Release();
    link->Release();
    return hr;
}

}  // namespace

const ShortcutCalls kPlatformShortcutCalls = {PlatformInitialize, PlatformCreateInstance,
                                              PlatformToWide, PlatformUninitialize};

HRESULT WriteShortcut(const char* target, const char* arguments, const char* working_directory,
                      const char* link_file, const char* description, const char* icon_file,
                      int icon_index, const ShortcutCalls& calls) {
    // S_FALSE (COM already initialised on this thread) is an initialisation
    // too and wants its own undoing; a failure (the thread uses another
    // threading model) made none, and undoing the caller's would pull COM
    // from under it.
    const HRESULT initialised = calls.initialize(nullptr);
    const HRESULT hr = FillAndSave(target, arguments, working_directory, link_file, description,
                                   icon_file, icon_index, calls);
    if (SUCCEEDED(initialised)) calls.uninitialize();
    return hr;
}

}  // namespace toolbelt

long CreateShortcut(const char* target, char* arguments, char* working_directory, char* link_file,
                    char* description, const char* icon_file, int icon_index) {
    return toolbelt::WriteShortcut(target, arguments, working_directory, link_file, description,
                                   icon_file, icon_index, toolbelt::kPlatformShortcutCalls);
}
