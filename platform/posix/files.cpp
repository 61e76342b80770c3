// The file-query stand-ins: existence, attributes and status, and the
// stream calls that take the library's backslash paths.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/paths.h"
#include "platform/win32.h"

// Sizes beyond 4 GiB come out whole only where off_t and long are 64 bits.
static_assert(sizeof(off_t) >= 8, "the file stand-ins need 64-bit file offsets");

namespace {

// stat() of the path in the system's form; errno is set on failure.
bool Stat(const char* path, struct stat* st) {
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    return ::stat(toolbelt::posix::ToNativePath(path).c_str(), st) == 0;
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    // A file where a directory was expected, on the way or at the end.
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_FILE_NOT_FOUND;
    }
}

}  // namespace

BOOL PathFileExistsA(LPCSTR pszPath) {
    struct stat st;
    return Stat(pszPath, &st) ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    struct stat st;
    if (!Stat(lpFileName, &st)) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

int _stat64i32(const char* path, struct _stat64i32* buffer) {
    if (path == nullptr || buffer == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Windows' runtime refuses "C:\dir\" while its file calls take it; the
    // library's directory texts end in a backslash, so the difference shows.
    const std::string native = toolbelt::posix::ToNativePath(path);
    if (native.size() > 1 && native.back() == '/') {
        *buffer = {};
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) {
        *buffer = {};
        return -1;
    }
    buffer->st_dev = static_cast<unsigned int>(st.st_dev);
    buffer->st_ino = static_cast<unsigned short>(st.st_ino);
    buffer->st_mode = static_cast<unsigned short>(st.st_mode);
    buffer->st_nlink = static_cast<short>(st.st_nlink);
    buffer->st_uid = static_cast<short>(st.st_uid);
    buffer->st_gid = static_cast<short>(st.st_gid);
    buffer->st_rdev = static_cast<unsigned int>(st.st_rdev);
    buffer->st_size = static_cast<int>(static_cast<unsigned int>(st.st_size));
    buffer->st_atime = st.st_atim.tv_sec;
    buffer->st_mtime = st.st_mtim.tv_sec;
    buffer->st_ctime = st.st_ctim.tv_sec;
    return 0;
}

FILE* _fsopen(const char* path, const char* mode, int shflag) {
    (void)shflag;
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    FILE* stream = std::fopen(toolbelt::posix::ToNativePath(path).c_str(), mode);
    if (stream == nullptr) return nullptr;
    // A directory opens for reading here, and its "size" is whatever the
    // file system makes of a seek to its end; Windows refuses to open one.
    struct stat st;
    if (::fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(stream);
        errno = EACCES;
        return nullptr;
    }
    return stream;
}

long long _ftelli64(FILE* stream) { return static_cast<long long>(ftello(stream)); }

int _fseeki64(FILE* stream, long long offset, int origin) {
    return fseeko(stream, static_cast<off_t>(offset), origin);
}
