// The atomic replacement of a file that the shell-link, registry and
// desktop stand-ins share.
#include "platform/posix/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>

namespace toolbelt::posix {

namespace {

// A new temporary in folder ("" or ending in '/').  Its name does not hold
// the target's: a name near the system's limit on one level would leave it
// no room.
int CreateUnique(const std::string& folder, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[40];
        std::snprintf(unique, sizeof unique, ".toolbelt-%x-%x-%08x.tmp",
                      static_cast<unsigned>(getpid()), counter++, static_cast<unsigned>(random()));
        temp = folder + unique;
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace

AtomicFileResult ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                                       const AtomicFileOptions& options) {
    AtomicFileResult result;
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string temp = options.temporary;
    const int fd = temp.empty()
                       ? CreateUnique(folder, options.mode, temp)
                       : open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, options.mode);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    if (options.exact_mode && fchmod(fd, options.mode) != 0) result.error = errno;
    if (result.error == 0) result.error = WriteAll(fd, bytes);
    if (result.error == 0 && fsync(fd) != 0) result.error = errno;
    if (close(fd) != 0 && result.error == 0) result.error = errno;
    result.writing = result.error != 0;
    if (result.error == 0 && rename(temp.c_str(), path.c_str()) != 0) result.error = errno;
    if (result.error != 0) {
        unlink(temp.c_str());
        return result;
    }
    // The rename lasts only once the folder's entry is on disk.
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return result;
}

}  // namespace toolbelt::posix
