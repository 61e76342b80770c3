// The file stand-ins (files.cpp, directories.cpp): existence, attributes and
// status, the stream calls, and the C runtime's directory calls.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_FILES_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_FILES_H

#include <cstdio>

#include "platform/posix/win32_base.h"

// Paths come in the library's backslash form.  A symbolic link counts as what
// it points to; a dangling one does not exist.

// The C runtime's existence test (mode 0; the access modes, which the
// library never asks, fail with EINVAL) and its one-level directory
// creation: 0 on success, -1 with errno set.
int _access(const char* path, int mode);
int _mkdir(const char* path);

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
FILE* _fsopen(const char* path, const char* mode, int shflag);
long long _ftelli64(FILE* stream);
int _fseeki64(FILE* stream, long long offset, int origin);

#endif
