// The registry stand-in (registry.cpp, over the store of registry_store.h):
// HKEY_CLASSES_ROOT, kept as a per-user file in the REGEDIT4 text format,
// $XDG_CONFIG_HOME/toolbelt/classes.reg (else ~/.config/toolbelt/...), made
// on the first write.  Only that root exists.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_REGISTRY_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_REGISTRY_H

#include "platform/posix/win32_base.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef LONG* PLONG;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(UINT_PTR)0x80000000u)
#define REG_SZ 1

#define ERROR_INVALID_HANDLE 6
#define ERROR_INVALID_DATA 13
#define ERROR_WRITE_FAULT 29
#define ERROR_BAD_PATHNAME 161
#define ERROR_MORE_DATA 234
#define ERROR_BADDB 1009

// Keys are named case-insensitively (ASCII letters), each level at most 255
// characters, levels separated by '\'; a path may not start with '\'.  A
// level holding a line break, or an empty level inside the path, is refused
// (ERROR_BAD_PATHNAME): the store's text cannot hold it.  Values are the
// caller's bytes, up to their NUL.
//
// Every change is one update of the store file under a lock, so that
// concurrent writers in any number of processes and threads lose nothing,
// and written through a temporary file, fsync and rename, so that a crash at
// any point leaves the old store or the new one.  A store that does not
// parse is never written: the change fails with ERROR_BADDB and the file
// stays as it was.  Reads take no lock.

// Opens the key path below key, creating every missing level; an empty or
// null path gives key itself.
LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
// Opens an existing key: ERROR_FILE_NOT_FOUND when it is not there.
LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
// Sets the default value of the key path below key (created when missing;
// empty or null: key itself) to the text lpData.  dwType must be REG_SZ; the
// size is the text's own, cbData is not read, as on Windows.
LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
// The default value of the key path below key: its size with the NUL in
// *lpcbData, the text in lpData when that is not null and large enough
// (else ERROR_MORE_DATA).  A key without a default value gives the empty text.
LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
LONG RegCloseKey(HKEY hKey);

#endif
