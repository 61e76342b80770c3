/*
 * Changes the process's environment variables and current directory for an object's lifetime and
 * puts them back in its destructor, once with Windows calls and once with POSIX ones. ScopedEnv
 * saves the old value before it sets the new one, and ScopedTempDirectory is built from ScopedEnv
 * objects, so its undoing is theirs. This state belongs to the whole process, so overlapping
 * scopes must end in reverse order, or a stale value stays behind.
 */
#include "support/environment.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"
#include "support/files.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <limits.h>
#  include <unistd.h>
#endif

namespace toolbelt_test {

#if defined(_WIN32)

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    char buffer[32768];
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // On success the count leaves out the terminating null, so a count below the buffer's size
    // means the whole value was copied.
    had_ = n > 0 && n < sizeof buffer;
    if (had_) saved_.assign(buffer, n);
    SetEnvironmentVariableA(name, value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableA(name_.c_str(), had_ ? saved_.c_str() : nullptr); }

ScopedTempDirectory::ScopedTempDirectory(const std::string& dir) {
    // Windows reads TMP first, then TEMP.
    const std::string value = WithoutTrailingSeparator(dir);
    env_.push_back(std::make_unique<ScopedEnv>("TMP", value.c_str()));
    env_.push_back(std::make_unique<ScopedEnv>("TEMP", value.c_str()));
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& dir) {
    char buffer[MAX_PATH * 4] = {};
    GetCurrentDirectoryA(sizeof buffer, buffer);
    saved_ = buffer;
    ok_ = SetCurrentDirectoryA(dir.c_str()) != 0;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { SetCurrentDirectoryA(saved_.c_str()); }

std::string UserTempFolderName() { return std::string(); }

#else

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) saved_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), saved_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedTempDirectory::ScopedTempDirectory(const std::string& dir) {
    env_.push_back(
        std::make_unique<ScopedEnv>("TMPDIR", Native(WithoutTrailingSeparator(dir)).c_str()));
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& dir) {
    char buffer[PATH_MAX + 1] = {};
    if (getcwd(buffer, PATH_MAX) != nullptr) saved_ = buffer;
    // The move is tried only once the old directory is known, so a failed getcwd leaves the
    // process where it is and ok() false.
    ok_ = !saved_.empty() && chdir(Native(dir).c_str()) == 0;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::perror("chdir back");
}

std::string UserTempFolderName() {
    return "toolbelt-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

#endif

// Popped from the back because a vector does not promise the order in which it destroys its
// elements.
ScopedTempDirectory::~ScopedTempDirectory() {
    while (!env_.empty()) env_.pop_back();
}

std::string UserTempDirectory(const std::string& dir) {
    const std::string folder = UserTempFolderName();
    return folder.empty() ? dir : dir + folder + "\\";
}

}  // namespace toolbelt_test
