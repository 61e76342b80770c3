// The version-information stand-ins that read files: GetFileVersionInfoSizeA
// and GetFileVersionInfoA open the file, find its version block
// (pe_resources.cpp) and fill the version buffer (file_version.h).
#include "platform/posix/file_version.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/errors.h"
#include "platform/posix/little_endian.h"
#include "platform/posix/native_path.h"
#include "platform/posix/regular_file.h"

namespace toolbelt::posix {

namespace {

// A file of the system, read with pread.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t n) const override {
        if (offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<std::uint8_t*>(out);
        while (n != 0) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// An open regular file, closed with the object.
class OpenFile {
public:
    explicit OpenFile(const char* path) {
        if (path == nullptr) {
            error_ = ERROR_INVALID_PARAMETER;
            return;
        }
        // Only regular files have offsets to read at; a directory, FIFO,
        // device or socket holds no version information, and is never
        // waited on to find that out.
        fd_ = OpenRegularFile(ToNativePath(path), O_RDONLY);
        if (fd_ < 0) {
            // What is not a file has no version resource; a name the file
            // system refuses names no file.
            error_ = ErrorFromErrno(errno, {{EISDIR, ERROR_RESOURCE_DATA_NOT_FOUND},
                                            {ENXIO, ERROR_RESOURCE_DATA_NOT_FOUND},
                                            {EINVAL, ERROR_FILE_NOT_FOUND}});
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            error_ = ERROR_FILE_NOT_FOUND;
            return;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
        ok_ = true;
    }
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool ok() const { return ok_; }
    DWORD error() const { return error_; }
    FileSource source() const { return FileSource(fd_, size_); }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool ok_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

// Opens path and finds its version block; the last error is set on failure.
bool Locate(const OpenFile& file, VersionBlockPlace* place) {
    if (!file.ok()) {
        SetLastError(file.error());
        return false;
    }
    if (!FindVersionBlock(file.source(), place)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

}  // namespace

DWORD VersionBufferSize(std::uint16_t length) {
    const DWORD padded = static_cast<DWORD>(Align4(length));
    return padded + 4 + (2 * padded + 4);
}

bool FillVersionBuffer(const ByteSource& file, const VersionBlockPlace& place, DWORD len,
                       void* data) {
    // A short buffer takes the part of the block that fits before the
    // count, whole 32-bit words of it, with its length word saying so.
    std::uint64_t length = place.length;
    if (len < Align4(length) + 4)
        length = len < 4 ? 0 : (std::uint64_t(len) - 4) & ~std::uint64_t(3);
    if (length < 6) return false;
    auto* out = static_cast<std::uint8_t*>(data);
    if (!file.Read(place.offset, out, static_cast<std::size_t>(length))) return false;
    if (length < place.length) {
        out[0] = static_cast<std::uint8_t>(length & 0xFF);
        out[1] = static_cast<std::uint8_t>(length >> 8);
    }
    const std::uint64_t padded = Align4(length);
    std::memset(out + length, 0, static_cast<std::size_t>(padded - length));
    const std::uint64_t room =
        std::min<std::uint64_t>(2 * Align4(place.length) + 4, len - padded - 4);
    const std::uint32_t room32 = static_cast<std::uint32_t>(room);
    const std::uint8_t count[4] = {
        static_cast<std::uint8_t>(room32), static_cast<std::uint8_t>(room32 >> 8),
        static_cast<std::uint8_t>(room32 >> 16), static_cast<std::uint8_t>(room32 >> 24)};
    std::memcpy(out + padded, count, 4);
    std::memset(out + padded + 4, 0, static_cast<std::size_t>(room));
    return true;
}

}  // namespace toolbelt::posix

using namespace toolbelt::posix;

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle) *lpdwHandle = 0;
    const OpenFile file(lptstrFilename);
    VersionBlockPlace place;
    if (!Locate(file, &place)) return 0;
    SetLastError(ERROR_SUCCESS);
    return VersionBufferSize(place.length);
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
    (void)dwHandle;
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const OpenFile file(lptstrFilename);
    VersionBlockPlace place;
    if (!Locate(file, &place)) return FALSE;
    if (!FillVersionBuffer(file.source(), place, dwLen, lpData)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
