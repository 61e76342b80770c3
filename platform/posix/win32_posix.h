// Declarations of the Win32 services that the library uses, as provided by
// the stand-ins in this folder.  Signatures and constants are Windows' own;
// WCHAR is a UTF-16 unit, as on Windows.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_POSIX_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_POSIX_H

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

// ---- errors ----------------------------------------------------------------
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_ALREADY_EXISTS 183
#define ERROR_INVALID_FLAGS 1004
#define ERROR_NO_UNICODE_TRANSLATION 1113

// The calling thread's last error, as set by the stand-ins.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- code pages ------------------------------------------------------------
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
int lstrlenW(LPCWSTR lpString);
UINT GetACP();

// ---- module, folders, temporary names, directories -------------------------
typedef struct HWND__* HWND;

#define MAX_PATH 260

#define ERROR_MOD_NOT_FOUND 126
#define ERROR_FILE_EXISTS 80
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DIRECTORY 267

#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010

// The executable of the current process for a null module, in the backslash
// form; no other module is known.  A path that does not fit is cut to size-1
// characters and a NUL, and the call answers size with
// ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// CSIDL_PERSONAL and CSIDL_DESKTOPDIRECTORY from the XDG user directories;
// pszPath holds MAX_PATH characters.  Nothing is created: fCreate must be
// FALSE.
BOOL SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);

// $TMPDIR, else /tmp, with its trailing separator.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// uUnique 0: creates an empty file of a name not used before in this process
// (prefix, up to three characters of lpPrefixString, hex digits, ".tmp") in
// lpPathName and answers its number.  Otherwise only makes the name.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

// The C runtime's existence and access test (mode 0, 2, 4 or 6) and its
// one-level directory creation: 0 on success, -1 with errno set.
int _access(const char* path, int mode);
int _mkdir(const char* path);

#endif
