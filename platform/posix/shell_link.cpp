// The shell-link object: it keeps what its setters are given, reads it back
// through its getters, and saves it atomically as a desktop entry (a name
// ending in ".desktop") or in the Shell Link binary format (any other name).
#include "platform/posix/shell_link.h"

#include <errno.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/posix/ansi_text.h"
#include "platform/posix/atomic_file.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/errors.h"
#include "platform/posix/native_path.h"
#include "platform/posix/shell_link_format.h"

namespace toolbelt::posix {

namespace {

// A getter's copy into the caller's buffer of cch characters, cut to fit.
HRESULT CopyOut(const std::string& text, LPSTR buffer, int cch) {
    if (buffer == nullptr || cch <= 0) return E_INVALIDARG;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(cch - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return S_OK;
}

bool EndsWithDesktop(const std::string& name) {
    static const char kSuffix[] = ".desktop";
    const std::size_t n = sizeof kSuffix - 1;
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, kSuffix) == 0;
}

HRESULT FromErrno(int error) {
    // A missing folder on the way is Windows' "path not found", also where
    // the system says "no such file".
    return HRESULT_FROM_WIN32(ErrorFromErrno(error,
                                             {{ENOENT, ERROR_PATH_NOT_FOUND},
                                              {EISDIR, ERROR_ACCESS_DENIED},
                                              {EROFS, ERROR_ACCESS_DENIED},
                                              {EPERM, ERROR_ACCESS_DENIED}},
                                             ERROR_WRITE_FAULT));
}

// Writes bytes to native, whole or not at all (platform/posix/atomic_file.h),
// in the mode the user's umask leaves of 0666, as for any new file.
HRESULT WriteAtomically(const std::string& native, const std::string& bytes) {
    const std::size_t slash = native.rfind('/');
    const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
    if (base.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    const AtomicFileResult result = ReplaceFileAtomically(native, bytes);
    return result.error == 0 ? S_OK : FromErrno(result.error);
}

class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    // IUnknown, for both interfaces: the object's identity is its
    // IShellLinkA.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
            *ppv = static_cast<IShellLinkA*>(this);
        } else if (riid == IID_IPersist || riid == IID_IPersistFile) {
            *ppv = static_cast<IPersistFile*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IShellLinkA.  A null text is taken as the empty one.
    HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA*, DWORD) override {
        const HRESULT hr = CopyOut(path_, file, cch);
        return hr == S_OK && path_.empty() ? S_FALSE : hr;
    }
    HRESULT GetIDList(PIDLIST_ABSOLUTE* list) override {
        if (list != nullptr) *list = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetIDList(PCIDLIST_ABSOLUTE) override { return E_NOTIMPL; }
    HRESULT GetDescription(LPSTR name, int cch) override {
        return CopyOut(description_, name, cch);
    }
    HRESULT SetDescription(LPCSTR name) override { return Set(description_, name); }
    HRESULT GetWorkingDirectory(LPSTR dir, int cch) override {
        return CopyOut(working_directory_, dir, cch);
    }
    HRESULT SetWorkingDirectory(LPCSTR dir) override { return Set(working_directory_, dir); }
    HRESULT GetArguments(LPSTR args, int cch) override { return CopyOut(arguments_, args, cch); }
    HRESULT SetArguments(LPCSTR args) override { return Set(arguments_, args); }
    HRESULT GetHotkey(WORD* hotkey) override {
        if (hotkey == nullptr) return E_INVALIDARG;
        *hotkey = hotkey_;
        return S_OK;
    }
    HRESULT SetHotkey(WORD hotkey) override {
        hotkey_ = hotkey;
        return S_OK;
    }
    HRESULT GetShowCmd(int* show) override {
        if (show == nullptr) return E_INVALIDARG;
        *show = show_command_;
        return S_OK;
    }
    HRESULT SetShowCmd(int show) override {
        show_command_ = show;
        return S_OK;
    }
    HRESULT GetIconLocation(LPSTR icon_path, int cch, int* icon) override {
        if (icon == nullptr) return E_INVALIDARG;
        *icon = icon_index_;
        return CopyOut(icon_location_, icon_path, cch);
    }
    HRESULT SetIconLocation(LPCSTR icon_path, int icon) override {
        icon_index_ = icon;
        return Set(icon_location_, icon_path);
    }
    HRESULT SetRelativePath(LPCSTR relative, DWORD) override {
        return Set(relative_path_, relative);
    }
    // Nothing to resolve against: the target is kept as it was given.
    HRESULT Resolve(HWND, DWORD) override { return S_OK; }
    HRESULT SetPath(LPCSTR file) override { return Set(path_, file); }

    // IPersistFile.  Only saving is implemented: the library never loads.
    HRESULT GetClassID(CLSID* id) override {
        if (id == nullptr) return E_POINTER;
        *id = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT Save(LPCOLESTR name, BOOL remember) override {
        std::u16string wide;
        if (name != nullptr) {
            wide = name;
        } else if (!current_file_.empty()) {
            wide = current_file_;
        } else {
            return E_INVALIDARG;
        }
        // The name back in the ANSI code page, the form every other file
        // call of the stand-ins hands to the system.
        const std::string native = ToNativePath(WideToCodePage(wide, CP_ACP).c_str());
        if (native.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        std::string bytes;
        const HRESULT made =
            EndsWithDesktop(native) ? DesktopEntry(native, &bytes) : ShellLinkFile(&bytes);
        if (FAILED(made)) return made;
        const HRESULT saved = WriteAtomically(native, bytes);
        if (FAILED(saved)) return saved;
        if (name != nullptr && remember) current_file_ = wide;
        dirty_ = false;
        return S_OK;
    }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* name) override {
        if (name == nullptr) return E_POINTER;
        *name = nullptr;
        return E_NOTIMPL;
    }

private:
    ~ShellLink() = default;

    HRESULT Set(std::string& field, LPCSTR text) {
        field = text != nullptr ? text : "";
        dirty_ = true;
        return S_OK;
    }

    HRESULT ShellLinkFile(std::string* bytes) const {
        ShellLinkFields fields;
        fields.target_ansi = path_;
        fields.target = AnsiToWide(path_);
        fields.description = AnsiToWide(description_);
        fields.relative_path = AnsiToWide(relative_path_);
        fields.working_directory = AnsiToWide(working_directory_);
        fields.arguments = AnsiToWide(arguments_);
        fields.icon_location = AnsiToWide(icon_location_);
        fields.icon_index = icon_index_;
        fields.show_command = static_cast<std::uint32_t>(show_command_);
        fields.hotkey = hotkey_;
        return ShellLinkBytes(fields, bytes) ? S_OK : E_INVALIDARG;
    }

    // The entry's name is the file's, less its folder and ".desktop"; its
    // paths are the system's.  An application entry without a program is
    // no entry at all.
    HRESULT DesktopEntry(const std::string& native, std::string* bytes) const {
        if (path_.empty()) return E_INVALIDARG;
        std::string stem = native.substr(native.rfind('/') + 1);
        stem.resize(stem.size() - (sizeof ".desktop" - 1));
        DesktopEntryFields fields;
        fields.name = AnsiToUtf8(stem);
        fields.comment = AnsiToUtf8(description_);
        fields.exec.push_back(AnsiToUtf8(ToNativePath(path_.c_str())));
        for (std::string& argument : SplitCommandLine(AnsiToUtf8(arguments_)))
            fields.exec.push_back(std::move(argument));
        fields.path = AnsiToUtf8(ToNativePath(working_directory_.c_str()));
        fields.icon = AnsiToUtf8(ToNativePath(icon_location_.c_str()));
        *bytes = DesktopEntryText(fields);
        return S_OK;
    }

    std::atomic<ULONG> references_{1};
    std::string path_;
    std::string arguments_;
    std::string description_;
    std::string working_directory_;
    std::string relative_path_;
    std::string icon_location_;
    int icon_index_ = 0;
    int show_command_ = SW_SHOWNORMAL;
    WORD hotkey_ = 0;
    bool dirty_ = false;
    std::u16string current_file_;
};

}  // namespace

HRESULT NewShellLink(REFIID riid, void** ppv) {
    *ppv = nullptr;
    ShellLink* link = new (std::nothrow) ShellLink;
    if (link == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = link->QueryInterface(riid, ppv);
    link->Release();
    return hr;
}

}  // namespace toolbelt::posix
