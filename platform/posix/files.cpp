// The file-query stand-ins: existence, attributes and status, and the
// stream calls that take the library's backslash paths.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/errors.h"
#include "platform/posix/native_path.h"
#include "platform/posix/regular_file.h"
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

// The open(2) flags of a stdio mode, or -1 for a mode stdio refuses.  Only
// the first letter and '+' change what is opened; 'b' and 't', which
// Windows' runtime reads, and glibc's own letters mean nothing here.
int OpenFlags(const char* mode) {
    const bool both = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return both ? O_RDWR : O_RDONLY;
    case 'w': return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

// The fdopen mode for a descriptor opened with flags: creating and
// truncating are done by then, and only the access and appending remain.
const char* StreamMode(int flags) {
    const bool append = (flags & O_APPEND) != 0;
    switch (flags & O_ACCMODE) {
    case O_RDONLY: return "r";
    case O_WRONLY: return append ? "a" : "w";
    default: return append ? "a+" : "r+";
    }
}

}  // namespace

namespace toolbelt::posix {

int OpenRegularFile(const std::string& native, int flags, mode_t mode) {
    const int fd = ::open(native.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = ENXIO;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace toolbelt::posix

BOOL PathFileExistsA(LPCSTR pszPath) {
    struct stat st;
    return Stat(pszPath, &st) ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    struct stat st;
    if (!Stat(lpFileName, &st)) {
        SetLastError(toolbelt::posix::ErrorFromErrno(errno));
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
    const int flags = mode == nullptr ? -1 : OpenFlags(mode);
    if (path == nullptr || flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    // Regular files only.  A directory opens for reading here, and its
    // "size" would be whatever the file system makes of a seek to its end;
    // Windows refuses to open one (EACCES).  A FIFO, device or socket is
    // refused alike, and never waited on (regular_file.h).
    const int fd =
        toolbelt::posix::OpenRegularFile(toolbelt::posix::ToNativePath(path), flags, 0666);
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO) errno = EACCES;
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, StreamMode(flags));
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

long long _ftelli64(FILE* stream) { return static_cast<long long>(ftello(stream)); }

int _fseeki64(FILE* stream, long long offset, int origin) {
    return fseeko(stream, static_cast<off_t>(offset), origin);
}
