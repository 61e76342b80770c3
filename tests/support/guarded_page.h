// A readable page followed by one that faults on any read, so that a test
// can place a text's last byte at the end of readable memory and see that a
// scan reads nothing past it.
#ifndef TOOLBELT_TESTS_SUPPORT_GUARDED_PAGE_H
#define TOOLBELT_TESTS_SUPPORT_GUARDED_PAGE_H

#include <cstddef>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace toolbelt_test {

class GuardedPage {
public:
    GuardedPage() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_ = info.dwPageSize;
        void* block = VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        if (block && VirtualProtect(static_cast<char*>(block) + size_, size_, PAGE_NOACCESS, &old))
            base_ = static_cast<char*>(block);
#else
        size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* block =
            mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED &&
            mprotect(static_cast<char*>(block) + size_, size_, PROT_NONE) == 0)
            base_ = static_cast<char*>(block);
#endif
    }
    ~GuardedPage() {
        if (!base_) return;
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * size_);
#endif
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Ready() const { return base_ != nullptr; }
    std::size_t Size() const { return size_; }
    char* Begin() const { return base_; }
    // One past the last readable byte.
    char* End() const { return base_ + size_; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace toolbelt_test

#endif
