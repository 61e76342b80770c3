// The temporary-directory stand-ins: where temporary files go, and unique
// names reserved there by creating the file.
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
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/posix/paths.h"
#include "platform/win32.h"

namespace {

std::string TempDirectory() {
    const char* env = getenv("TMPDIR");
    std::string dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return toolbelt::posix::FromNativePath(dir.c_str());
}

std::uint32_t Seed() {
    std::uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) random = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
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
        const std::uint32_t n = seed + counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B1u;
        // 0 is how the call reports a failure.
        if (n != 0) return n;
    }
}

std::string Name(const std::string& dir, const char* prefix, std::uint32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(number));
    return dir + std::string(prefix, strnlen(prefix, 3)) + digits + ".tmp";
}

DWORD ErrorOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case ENAMETOOLONG:
        return ERROR_BUFFER_OVERFLOW;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

}  // namespace

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    const std::string dir = TempDirectory();
    // Too small a buffer: the room needed, NUL included, and nothing written.
    if (lpBuffer == nullptr || dir.size() >= nBufferLength) return static_cast<DWORD>(dir.size() + 1);
    std::memcpy(lpBuffer, dir.c_str(), dir.size() + 1);
    return static_cast<DWORD>(dir.size());
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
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
            SetLastError(ErrorOf(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
