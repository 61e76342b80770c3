// The class registry a test writes into, and reading it back through the
// platform's own calls.  On linux a scratch store: XDG_CONFIG_HOME and
// XDG_DATA_HOME point into a test folder, so the desktop side lands there
// too.  Under Wine the real (Wine) HKEY_CLASSES_ROOT: the keys a test names
// with Remove are deleted, with their subkeys, when the scope ends.
#ifndef TOOLBELT_TESTS_SHELL_CLASS_REGISTRY_H
#define TOOLBELT_TESTS_SHELL_CLASS_REGISTRY_H

#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/test_folder.h"

namespace toolbelt_test {

class ScratchClassRegistry {
public:
    ScratchClassRegistry() {
#if !defined(_WIN32)
        config_ = Native(folder_.path()) + "config";
        data_ = Native(folder_.path()) + "data";
        env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config_.c_str()));
        env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", data_.c_str()));
#endif
    }
    ~ScratchClassRegistry() {
#if defined(_WIN32)
        for (const std::string& key : removed_) SHDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
#endif
    }
    ScratchClassRegistry(const ScratchClassRegistry&) = delete;
    ScratchClassRegistry& operator=(const ScratchClassRegistry&) = delete;

    bool ok() const { return folder_.ok(); }
    // A top-level key the test writes, deleted afterwards under Wine.
    void Remove(const std::string& key) { removed_.push_back(key); }
    // The test folder (library form, ends in its separator) and, on linux,
    // the system paths of the scratch XDG folders.
    const std::string& folder() const { return folder_.path(); }
    const std::string& config() const { return config_; }
    const std::string& data() const { return data_; }

private:
    TestFolder folder_;
    std::string config_, data_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::vector<std::string> removed_;
};

// The default value of the key path under HKEY_CLASSES_ROOT: false when the
// key cannot be opened or read.
inline bool QueryClass(const std::string& path, std::string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return false;
    LONG size = 0;
    LONG result = RegQueryValueA(key, nullptr, nullptr, &size);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1) + 1, '\0');
    size = static_cast<LONG>(buffer.size());
    if (result == ERROR_SUCCESS) result = RegQueryValueA(key, nullptr, buffer.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return false;
    value.assign(buffer.data());
    return true;
}

// Sets the default value of the key path, creating it.
inline bool SetClass(const std::string& path, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return false;
    const LONG result =
        RegSetValueA(key, "", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

}  // namespace toolbelt_test

#endif
