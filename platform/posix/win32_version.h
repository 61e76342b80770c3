// The version-information stand-ins (file_version.cpp, pe_resources.cpp,
// version_query.cpp).
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_VERSION_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_VERSION_H

#include "platform/posix/win32_base.h"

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
