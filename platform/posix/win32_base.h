// The Win32 types every stand-in's declarations use, the errors several of
// them answer and the calling thread's last error.  Signatures and constants
// are Windows' own; WCHAR is a UTF-16 unit, as on Windows.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_BASE_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_BASE_H

#include "afxhost.h"

typedef char16_t WCHAR;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* LPCCH;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
typedef BOOL* LPBOOL;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef UINT* PUINT;
typedef struct HWND__* HWND;

#define MAX_PATH 260

// The errors that several services answer; a service's own are declared
// in its header.
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122

// The calling thread's last error, as set by the stand-ins.
DWORD GetLastError();
void SetLastError(DWORD error);

#endif
