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

}  // namespace

int _access(const char* path, int mode) {
    // The runtime's modes: 0 existence, 2 writing, 4 reading, 6 both.
    // Windows has no execute test and refuses other modes.
    int how;
    switch (mode) {
    case 0: how = F_OK; break;
    case 2: how = W_OK; break;
    case 4: how = R_OK; break;
    case 6: how = R_OK | W_OK; break;
    default:
        errno = EINVAL;
        return -1;
    }
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (TooLong(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return access(toolbelt::posix::ToNativePath(path).c_str(), how) == 0 ? 0 : -1;
}

int _mkdir(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (TooLong(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // 0777 before the umask, as any program that makes a directory for the
    // user.
    return mkdir(toolbelt::posix::ToNativePath(path).c_str(), 0777) == 0 ? 0 : -1;
}
