// The folder and temporary-name stand-ins (folders.cpp, temp.cpp): where the
// user's documents and desktop are, the user's temporary directory, and
// names reserved in it.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_FOLDERS_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_FOLDERS_H

#include "platform/posix/win32_base.h"

#define ERROR_FILE_EXISTS 80
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DIRECTORY 267

#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010

// CSIDL_PERSONAL and CSIDL_DESKTOPDIRECTORY from the XDG user directories;
// pszPath holds MAX_PATH characters.  Nothing is created: fCreate must be
// FALSE.
BOOL SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);

// The user's own temporary directory, with its trailing separator: the
// folder toolbelt-<effective uid> in $TMPDIR (else /tmp; a relative $TMPDIR
// is taken from the current directory).  It is made with mode 0700 when
// missing and checked each time it is given: a directory, not a link, owned
// by the effective user, without group or other access.  When it is not, or
// $TMPDIR holds a '\', the answer is 0 with the last error set
// (ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND), never a folder someone else
// controls.  Too small a buffer: the room needed, NUL included, and nothing
// made.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// uUnique 0: creates an empty file of a name not used before in this process
// (prefix, up to three characters of lpPrefixString, hex digits, ".tmp") in
// lpPathName and answers its number.  Otherwise only makes the name.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

#endif
