// The C runtime's directory stand-ins: the existence test and the creation
// of one directory level.  Paths come in the library's backslash form.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/native_path.h"
#include "platform/win32.h"

namespace {

// The system refuses a path of PATH_MAX bytes or more, NUL included, before
// it looks at the disk.  Refusing it here too, by length alone, keeps a call
// on a very long path from copying it: mkdirEx asks about every level of
// what it is given, and copying each would make a long path's walk
// quadratic.
bool TooLong(const char* path) { return strnlen(path, PATH_MAX) == PATH_MAX; }

// What both calls refuse before they look at the disk: no path (EINVAL), or
// one too long for the system (ENAMETOOLONG).  False, with errno set, then.
bool Usable(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (TooLong(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

}  // namespace

int _access(const char* path, int mode) {
    // Only the existence test: it is all that mkdirEx asks.  The runtime's
    // access modes (2, 4 and 6) are refused as an unknown mode is.
    if (mode != 0) {
        errno = EINVAL;
        return -1;
    }
    if (!Usable(path)) return -1;
    return access(toolbelt::posix::ToNativePath(path).c_str(), F_OK) == 0 ? 0 : -1;
}

int _mkdir(const char* path) {
    if (!Usable(path)) return -1;
    // 0777 before the umask, as any program that makes a directory for the
    // user.
    return mkdir(toolbelt::posix::ToNativePath(path).c_str(), 0777) == 0 ? 0 : -1;
}
