// The one header through which the library reaches the platform.
//
// The library's sources call the platform's services by their Win32 names and
// signatures.  On Windows this header brings in the system headers; elsewhere
// it declares the library's own stand-ins (platform/posix/), which keep the
// contract the library relies on, with Windows' published constant values.
#ifndef TOOLBELT_PLATFORM_WIN32_H
#define TOOLBELT_PLATFORM_WIN32_H

#include "afxhost.h"

#if defined(_WIN32)
#  include <direct.h>
#  include <io.h>
#  include <nb30.h>
#  include <share.h>
#  include <shlobj.h>
#  include <shlwapi.h>
#  include <sys/stat.h>
#  include <cstdio>
#else
#  include "posix/win32_posix.h"
#endif

#endif
