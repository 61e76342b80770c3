// The registry calls over the store file (registry_store.h).  A handle is
// the path of its key below HKEY_CLASSES_ROOT; the store is read afresh on
// every call, so that what other processes wrote is seen at once.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/posix/registry_store.h"
#include "platform/win32.h"

// Answers the calls that open, create and close registry keys and read or set a key's default
// value. A call first turns its handle and sub key into one checked path, then either reads the
// store or passes a change to UpdateRegistryStore. The set of live handles and its mutex are the
// state that calls in this process share, and the mutex is released before the store is touched. A
// handle made by NewHandle stays valid until RegCloseKey takes it out of the set and frees it.
struct HKEY__ {
    std::string path;
};

namespace {

using toolbelt::posix::CheckKeyPath;
using toolbelt::posix::ReadRegistryStore;
using toolbelt::posix::RegistryKey;
using toolbelt::posix::RegistryStore;
using toolbelt::posix::UpdateRegistryStore;

// The handles given out and not yet closed, so that a stale or foreign one
// is answered ERROR_INVALID_HANDLE rather than followed.
std::mutex handles_mutex;
std::unordered_set<HKEY> handles;

// The root is a constant outside the set and gives the empty path. For other handles the set is
// asked before the pointer is followed, and the path is copied under the lock, because RegCloseKey
// in another thread may free the key once the lock is released.
bool PathOf(HKEY key, std::string& path) {
    if (key == HKEY_CLASSES_ROOT) {
        path.clear();
        return true;
    }
    std::lock_guard<std::mutex> lock(handles_mutex);
    if (handles.count(key) == 0) return false;
    path = key->path;
    return true;
}

// The path of sub_key below key, checked.
LONG Resolve(HKEY key, LPCSTR sub_key, std::string& path) {
    if (!PathOf(key, path)) return ERROR_INVALID_HANDLE;
    if (sub_key == nullptr || sub_key[0] == '\0') return ERROR_SUCCESS;
    const LONG checked = CheckKeyPath(sub_key);
    if (checked != ERROR_SUCCESS) return checked;
    // At the root nothing is put in front: "b" stays "b", while "b\c" under "a" gives "a\b\c". A
    // leading backslash would make an empty first level, which RegistryStore::Add cannot step
    // past.
    path = path.empty() ? std::string(sub_key) : path + '\\' + sub_key;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const std::string& path) {
    HKEY key = new HKEY__{path};
    std::lock_guard<std::mutex> lock(handles_mutex);
    handles.insert(key);
    return key;
}

bool Exists(const RegistryStore& store, const std::string& path) {
    return path.empty() || store.Find(path) != nullptr;
}

LONG Open(HKEY key, LPCSTR sub_key, PHKEY result, bool create) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    std::string path;
    const LONG resolved = Resolve(key, sub_key, path);
    if (resolved != ERROR_SUCCESS) return resolved;
    // As on Windows, no path opens the key itself, with the caller's handle.
    if (sub_key == nullptr || sub_key[0] == '\0') {
        *result = key;
        return ERROR_SUCCESS;
    }
    RegistryStore store;
    LONG answer = ReadRegistryStore(store);
    if (answer == ERROR_SUCCESS && !Exists(store, path)) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        // The key is looked for again under the store's lock, since another process may have added
        // it after the read above. Returning false then leaves the file unwritten, and the open
        // still succeeds.
        answer = UpdateRegistryStore([&path](RegistryStore& current) {
            if (Exists(current, path)) return false;
            current.Add(path);
            return true;
        });
    }
    if (answer != ERROR_SUCCESS) return answer;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return Open(hKey, lpSubKey, phkResult, true);
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return Open(hKey, lpSubKey, phkResult, false);
}

LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    if (dwType != REG_SZ || lpData == nullptr) return ERROR_INVALID_PARAMETER;
    std::string path;
    const LONG resolved = Resolve(hKey, lpSubKey, path);
    if (resolved != ERROR_SUCCESS) return resolved;
    const std::string text(lpData);
    return UpdateRegistryStore([&path, &text](RegistryStore& store) {
        RegistryKey& key = store.Add(path);
        // The same text again changes nothing, and writes nothing.
        if (key.has_default && key.default_value.is_text && key.default_value.data == text)
            return false;
        key.has_default = true;
        key.default_value = {true, text};
        return true;
    });
}

LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
    std::string path;
    const LONG resolved = Resolve(hKey, lpSubKey, path);
    if (resolved != ERROR_SUCCESS) return resolved;
    RegistryStore store;
    const LONG read = ReadRegistryStore(store);
    if (read != ERROR_SUCCESS) return read;
    const RegistryKey* key = store.Find(path);
    // The root is present even when the store holds no entry for it. There, as for a key without a
    // default value, the answer is the empty text, with size 1 for its NUL.
    if (key == nullptr && !path.empty()) return ERROR_FILE_NOT_FOUND;
    std::string text;
    if (key != nullptr && key->has_default) {
        if (!key->default_value.is_text) return ERROR_INVALID_DATA;
        text = key->default_value.data;
    }
    const LONG size = static_cast<LONG>(text.size() + 1);
    if (lpData != nullptr && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData != nullptr) std::memcpy(lpData, text.c_str(), text.size() + 1);
    if (lpcbData != nullptr) *lpcbData = size;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    if (hKey == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(handles_mutex);
        // Erasing decides which of two closers of one handle frees it: the second finds nothing
        // and gets ERROR_INVALID_HANDLE.
        if (handles.erase(hKey) == 0) return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    return ERROR_SUCCESS;
}
