// The module stand-in: the path of the process's executable.
//
// Only the executable is known (a null module handle); the library never
// asks about another module.  The kernel's /proc/self/exe names the file the
// process was started from, with every symbolic link on the way resolved, so
// a program started through a link reports where it really lies.
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/native_path.h"
#include "platform/win32.h"

namespace {

// The target of /proc/self/exe, grown until it fits: the link's size in
// lstat is 0 on procfs, so the length cannot be asked for first.
bool ExecutablePath(std::string& path) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", &buffer[0], buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            path.swap(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    if (hModule != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string native;
    if (!ExecutablePath(native)) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::string path = toolbelt::posix::FromNativePath(native.c_str());
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= nSize) {
        // Windows' truncation: as much as fits with the NUL, and the size
        // itself as the answer, which is how a caller tells it happened.
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
