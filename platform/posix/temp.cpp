// The temporary-directory stand-ins: where temporary files go, and unique
// names reserved there by creating the file.
//
// The temporary directory is the user's own, as on Windows: a folder
// toolbelt-<uid> in $TMPDIR (else /tmp), made with mode 0700 on first use and
// checked each time it is given.
//
// A reserved name is the prefix, hex digits and ".tmp", as Windows forms
// them.  The digits come from a per-process counter spread over 32 bits by
// an odd multiplier (a one-to-one map, so no number repeats within a process
// until 2^32 names) and offset by a seed taken from the process id, the
// clock and the system's random source, so that processes sharing one
// directory start far apart.  O_CREAT|O_EXCL makes the reservation atomic:
// when another process got there first, the next number is tried.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/errors.h"
#include "platform/posix/native_path.h"
#include "platform/win32.h"

namespace {

// The user's own temporary folder, as Windows gives every user one: a folder
// of this user's in $TMPDIR, else /tmp, which every user shares.  In a
// shared folder any other user can make a name first (the host's cache
// folder, or the name a host writes beside a reserved one) as a folder or a
// link of theirs, and the host would write into it; in a folder that only
// this user can enter, nobody else can make anything.  The effective user:
// a set-user-ID program writes as that user.
std::string UserFolderName() {
    return "toolbelt-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

// The folder in the system's form, with its trailing separator.  A relative
// $TMPDIR is taken from the current directory, as Windows gives its
// temporary directory as a full path (a relative one would move with the
// current directory).  Empty when there is no current directory, or when
// $TMPDIR holds a '\\'.
std::string UserFolderPath() {
    const char* env = getenv("TMPDIR");
    std::string base = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    if (base[0] != '/') {
        char* here = getcwd(nullptr, 0);
        if (here == nullptr) return std::string();
        base = std::string(here) + "/" + base;
        std::free(here);
    }
    // The library's paths take '\\' for a separator: a folder whose name
    // holds one would be checked here and used elsewhere.
    if (base.find('\\') != std::string::npos) return std::string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    return base + "/" + UserFolderName() + "/";
}

// Makes the folder when it is missing, and checks it every time it is
// given, since whoever owns $TMPDIR can replace it between two calls: it
// must be a directory itself, not a link to one, of this user's, which no
// group or other user can read, write or enter.  Anything else is someone
// else's, and no answer is better than that folder.
DWORD CheckUserFolder(const std::string& folder) {
    const std::string path = folder.substr(0, folder.size() - 1);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

std::uint32_t Seed() {
    std::uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        random = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = (static_cast<std::uint64_t>(getpid()) << 32) ^
                          static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ random;
    // A 64-bit finaliser, so that nearby pids and times give unrelated seeds.
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDull;
    mixed ^= mixed >> 33;
    return static_cast<std::uint32_t>(mixed);
}

std::uint32_t NextNumber() {
    static const std::uint32_t seed = Seed();
    static std::atomic<std::uint32_t> counter{0};
    for (;;) {
        const std::uint32_t n =
            seed + counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B1u;
        // 0 is how the call reports a failure.
        if (n != 0) return n;
    }
}

std::string Name(const std::string& dir, const char* prefix, std::uint32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(number));
    return dir + std::string(prefix, strnlen(prefix, 3)) + digits + ".tmp";
}

// GetTempFileNameA's errors for a file it could not create: a path that
// leads nowhere is a directory that is not there, a name too long for the
// system one that does not fit, and whatever else the directory refused
// (a name its file system will not take, EINVAL, too) is refused access.
DWORD CreateError(int error) {
    return toolbelt::posix::ErrorFromErrno(error,
                                           {{ENOENT, ERROR_DIRECTORY},
                                            {ENOTDIR, ERROR_DIRECTORY},
                                            {ENAMETOOLONG, ERROR_BUFFER_OVERFLOW},
                                            {EINVAL, ERROR_ACCESS_DENIED}},
                                           ERROR_ACCESS_DENIED);
}

}  // namespace

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    const std::string native = UserFolderPath();
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const std::string dir = toolbelt::posix::FromNativePath(native.c_str());
    // Too small a buffer: the room needed, NUL included, and nothing written
    // or made.
    if (lpBuffer == nullptr || dir.size() >= nBufferLength)
        return static_cast<DWORD>(dir.size() + 1);
    const DWORD error = CheckUserFolder(native);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    std::memcpy(lpBuffer, dir.c_str(), dir.size() + 1);
    return static_cast<DWORD>(dir.size());
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                      LPSTR lpTempFileName) {
    if (lpPathName == nullptr || lpTempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lpPrefixString == nullptr) lpPrefixString = "";
    std::string dir = lpPathName;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    // Room for the longest name: three prefix characters, eight digits and
    // ".tmp", with the NUL, in the caller's MAX_PATH buffer.
    if (dir.size() + 3 + 8 + 4 + 1 > MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (uUnique != 0) {
        // Windows takes the low 16 bits of a given number and creates
        // nothing.
        const std::string name = Name(dir, lpPrefixString, uUnique & 0xFFFFu);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFFu;
    }
    // Every number is tried once; after as many collisions as Windows
    // allows (its numbers are 16 bits), the directory counts as full.
    for (int attempt = 0; attempt < 65536; ++attempt) {
        const std::uint32_t number = NextNumber();
        const std::string name = Name(dir, lpPrefixString, number);
        const int fd = open(toolbelt::posix::ToNativePath(name.c_str()).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(CreateError(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
