// The calling thread's last error, as the stand-ins report it, and the one
// map from errno values to Win32 errors.
#include "platform/posix/errors.h"

#include <errno.h>

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD error) { t_last_error = error; }

namespace toolbelt::posix {

DWORD ErrorFromErrno(int error, std::initializer_list<ErrnoError> own, DWORD otherwise) {
    for (const ErrnoError& row : own)
        if (row.errno_value == error) return row.error;
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    // A file where a directory was expected, on the way or at the end.
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return otherwise;
    }
}

}  // namespace toolbelt::posix
