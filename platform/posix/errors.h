// The stand-ins' errors: the thread's last error lives in errors.cpp, and so
// does the one translation of the system's errno values into Win32 errors,
// so that every stand-in answers a failed system call alike.
#ifndef TOOLBELT_PLATFORM_POSIX_ERRORS_H
#define TOOLBELT_PLATFORM_POSIX_ERRORS_H

#include <initializer_list>

#include "platform/win32.h"

namespace toolbelt::posix {

// An errno value and the Win32 error one call answers for it.
struct ErrnoError {
    int errno_value;
    DWORD error;
};

// The Win32 error for the errno value error, as the file calls answer it:
// ENOENT ERROR_FILE_NOT_FOUND; ENOTDIR (a file where a directory was
// expected) and ENAMETOOLONG ERROR_PATH_NOT_FOUND; EACCES
// ERROR_ACCESS_DENIED; EINVAL ERROR_INVALID_PARAMETER; anything else
// otherwise.  A call whose Win32 counterpart answers some of them
// differently lists those in own, which come first.
DWORD ErrorFromErrno(int error, std::initializer_list<ErrnoError> own = {},
                     DWORD otherwise = ERROR_FILE_NOT_FOUND);

}  // namespace toolbelt::posix

#endif
