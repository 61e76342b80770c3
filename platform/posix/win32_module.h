// The module stand-in (module.cpp): the path of the process's executable.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_MODULE_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_MODULE_H

#include "platform/posix/win32_base.h"

#define ERROR_MOD_NOT_FOUND 126

// The executable of the current process for a null module, in the backslash
// form; no other module is known.  A path that does not fit is cut to size-1
// characters and a NUL, and the call answers size with
// ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

#endif
