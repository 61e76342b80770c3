// The memory stand-in: VirtualQuery over the calling thread's stack bounds
// and the process's mappings.
//
// Windows reserves a thread's whole stack as one allocation and commits it
// as the stack grows; a caller can tell from AllocationBase and the end of
// the region that holds one of its own locals where its stack lies.  linux
// keeps no such allocation: a thread's stack is a mapping and a guard below
// it, the main thread's a mapping the kernel grows down into the space below
// it, up to the stack's size limit.  The thread library knows both bounds
// (pthread_getattr_np), so the stack is answered from them, and everything
// else from /proc/self/maps.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

struct Mapping {
    std::uintptr_t start, end;
    bool read, write, execute;
    bool file;  // a file backs it (the inode is not 0)
};

// The whole of /proc/self/maps.  The file is made as it is read, so it is
// read in one pass rather than in a size asked for first.
bool ReadMaps(std::string& text) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

// One line: "start-end perms offset dev inode [path]", numbers in hex but for
// the inode.
bool ParseMapping(const char* line, Mapping& mapping) {
    char* end = nullptr;
    mapping.start = std::strtoull(line, &end, 16);
    if (*end != '-') return false;
    mapping.end = std::strtoull(end + 1, &end, 16);
    if (*end != ' ' || mapping.end <= mapping.start) return false;
    const char* perms = end + 1;
    for (int i = 0; i < 4; ++i)
        if (perms[i] == '\0') return false;
    mapping.read = perms[0] == 'r';
    mapping.write = perms[1] == 'w';
    mapping.execute = perms[2] == 'x';
    const char* p = perms + 4;
    for (int field = 0; field < 2; ++field) {  // the offset and the device
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
    }
    mapping.file = std::strtoull(p, nullptr, 10) != 0;
    return true;
}

// The process's mappings, lowest first, as the kernel lists them.
bool Mappings(std::vector<Mapping>& mappings) {
    std::string text;
    if (!ReadMaps(text)) return false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t line_end = text.find('\n', at);
        if (line_end == std::string::npos) line_end = text.size();
        Mapping mapping;
        if (ParseMapping(text.substr(at, line_end - at).c_str(), mapping))
            mappings.push_back(mapping);
        at = line_end + 1;
    }
    return true;
}

// The calling thread's stack: from its lowest reserved address (its guard
// included) to its upper end.
bool CallingThreadStack(std::uintptr_t& low, std::uintptr_t& top) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
    void* address = nullptr;
    std::size_t size = 0, guard = 0;
    const bool ok = pthread_attr_getstack(&attr, &address, &size) == 0 &&
                    pthread_attr_getguardsize(&attr, &guard) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) return false;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(address);
    low = base - (guard <= base ? guard : 0);
    top = base + size;
    return true;
}

DWORD Protection(const Mapping& m) {
    if (!m.read && !m.write && !m.execute) return PAGE_NOACCESS;
    if (m.execute)
        return m.write ? PAGE_EXECUTE_READWRITE : m.read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    return m.write ? PAGE_READWRITE : PAGE_READONLY;
}

bool Accessible(const Mapping& m) { return m.read || m.write || m.execute; }

}  // namespace

SIZE_T VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
    if (dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    if (lpBuffer == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return 0;
    }
    const std::uintptr_t page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(lpAddress);
    const std::uintptr_t page = address & ~(page_size - 1);
    // Without /proc the calling thread's stack is still known (but for the
    // main thread's, whose bounds the thread library reads from there).
    std::vector<Mapping> mappings;
    const bool mapped = Mappings(mappings);
    std::uintptr_t low = 0, top = 0;
    const bool on_stack = CallingThreadStack(low, top) && low <= address && address < top;
    if (!mapped && !on_stack) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const Mapping* holder = nullptr;  // the mapping that holds the address
    const Mapping* next = nullptr;    // else the first one above it
    for (const Mapping& m : mappings) {
        if (m.end <= address) continue;
        if (m.start <= address)
            holder = &m;
        else
            next = &m;
        break;
    }

    MEMORY_BASIC_INFORMATION info = {};
    info.BaseAddress = reinterpret_cast<PVOID>(page);
    if (on_stack) {
        info.AllocationBase = reinterpret_cast<PVOID>(low);
        info.AllocationProtect = PAGE_READWRITE;
        info.Type = MEM_PRIVATE;
        if (!mapped || (holder != nullptr && Accessible(*holder))) {
            info.RegionSize = top - page;
            info.State = MEM_COMMIT;
            info.Protect = PAGE_READWRITE;
        } else {
            // Reserved up to the first page in use above it.
            std::uintptr_t end = top;
            for (const Mapping& m : mappings)
                if (m.start > address && Accessible(m)) {
                    if (m.start < end) end = m.start;
                    break;
                }
            info.RegionSize = end - page;
            info.State = MEM_RESERVE;
        }
    } else if (holder != nullptr) {
        info.AllocationBase = reinterpret_cast<PVOID>(holder->start);
        info.AllocationProtect = Protection(*holder);
        info.RegionSize = holder->end - page;
        info.State = Accessible(*holder) ? MEM_COMMIT : MEM_RESERVE;
        info.Protect = Accessible(*holder) ? Protection(*holder) : 0;
        info.Type = holder->file ? MEM_MAPPED : MEM_PRIVATE;
    } else {
        // Free up to the next mapping, or to the end of the address space.
        info.RegionSize = (next != nullptr ? next->start : 0) - page;
        info.State = MEM_FREE;
        info.Protect = PAGE_NOACCESS;
    }
    *lpBuffer = info;
    return sizeof(MEMORY_BASIC_INFORMATION);
}
