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

// The C runtime's existence and access test (mode 0, 2, 4 or 6) and its
// one-level directory creation: 0 on success, -1 with errno set.
int _access(const char* path, int mode);
int _mkdir(const char* path);

// ---- files -----------------------------------------------------------------
// Paths come in the library's backslash form.  A symbolic link counts as what
// it points to; a dangling one does not exist.

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020

#define _SH_DENYNO 0x40

// TRUE when the path names an existing file or directory.
BOOL PathFileExistsA(LPCSTR pszPath);

// FILE_ATTRIBUTE_DIRECTORY for a directory, FILE_ATTRIBUTE_ARCHIVE for
// anything else that exists (what Windows gives a file written since its
// last backup, which is every file here); INVALID_FILE_ATTRIBUTES with the
// last error set when the path names nothing.  No other attribute is kept.
DWORD GetFileAttributesA(LPCSTR lpFileName);

// The C runtime's status record with 64-bit times and a 32-bit size, laid
// out as Windows' runtime has it.  glibc's <sys/stat.h> makes st_atime,
// st_mtime and st_ctime macros for struct stat's st_atim.tv_sec and the
// like; Windows' names are taken back here, so a stand-in that includes this
// header reads struct stat's times as st_atim.tv_sec.
#undef st_atime
#undef st_mtime
#undef st_ctime
struct _stat64i32 {
    unsigned int st_dev;
    unsigned short st_ino;
    unsigned short st_mode;
    short st_nlink;
    short st_uid;
    short st_gid;
    unsigned int st_rdev;
    int st_size;  // the low 32 bits of larger sizes
    long long st_atime;
    long long st_mtime;
    long long st_ctime;
};

// 0 with the record filled, or -1 with errno set.  As in Windows' runtime,
// a path ending in a separator fails (ENOENT) unless it is the root "\",
// even when it names a directory.  (The function shares its name with the
// record, as in Windows' runtime, where the record is always written
// "struct _stat64i32".)
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wshadow"
#endif
int _stat64i32(const char* path, struct _stat64i32* buffer);
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

// The C runtime's stream calls that the library makes by their Windows
// names: _fsopen is fopen with a sharing flag and takes a backslash path,
// which fopen here cannot; _ftelli64 and _fseeki64 are ftell and fseek with
// 64-bit positions on both platforms, where Windows' long has 32 bits.
// _fsopen opens regular files only: it refuses a directory (EACCES), as
// Windows' runtime does, and a FIFO, device or socket alike, without waiting
// on it (regular_file.h).  The sharing flag means nothing here.
#include <cstdio>
FILE* _fsopen(const char* path, const char* mode, int shflag);
long long _ftelli64(FILE* stream);
int _fseeki64(FILE* stream, long long offset, int origin);

// ---- file version ----------------------------------------------------------
// A reader of the version resources of PE files (32- and 64-bit images).  It
// checks every offset and size it reads against the file, so a damaged file
// gives "no version information", never a read outside it.  Only resource id
// 1 (VS_VERSION_INFO) of type 16 (RT_VERSION) counts; of several languages,
// the neutral one, else U.S. English, else the first listed (Windows would
// try the user's language first).  16-bit (NE) files and 16-bit version
// blocks are not read.

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813

#define VS_FFI_SIGNATURE 0xFEEF04BD

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef UINT* PUINT;

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// The bytes a buffer needs for GetFileVersionInfoA: the version block and
// room for VerQueryValueA's narrow strings.  0 with the last error set when
// the file is missing (ERROR_FILE_NOT_FOUND), or is no PE file or has no
// version block (ERROR_RESOURCE_DATA_NOT_FOUND).  *lpdwHandle, when given,
// is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);

// Fills lpData with the file's version block, followed by the room for
// narrow strings.  A buffer smaller than GetFileVersionInfoSizeA's answer
// gets the part of the block that fits (its length word says so) and less
// room; one too small for any part of it fails with
// ERROR_INSUFFICIENT_BUFFER.  dwHandle is ignored.
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);

// Looks lpSubBlock up in a buffer that GetFileVersionInfoA filled: "" the
// VS_FIXEDFILEINFO (only with its signature), "\VarFileInfo\Translation"
// the language and code-page words, "\StringFileInfo\<table>\<name>" the
// value in the ANSI code page, written into the buffer's room, its length
// counting the NUL.  Names compare without regard to ASCII case; empty
// components are skipped.  A block without a value answers TRUE with length
// 0.  FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND when nothing is found.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

#endif
