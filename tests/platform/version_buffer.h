// A file's version information, read as a host reads it: sized, read whole
// and queried through the platform's version calls.
#ifndef TOOLBELT_TESTS_PLATFORM_VERSION_BUFFER_H
#define TOOLBELT_TESTS_PLATFORM_VERSION_BUFFER_H

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace toolbelt_test {

// Holds one file's version block for a test: the constructor sizes and reads it, and the later
// calls query only the copy it kept. Check ok() first, because block_length() indexes the bytes
// directly and a size of zero leaves them empty. Pointers given out by Query point into that copy,
// so they last no longer than the buffer.
class VersionBuffer {
public:
    explicit VersionBuffer(const std::string& path) {
        // Starts nonzero, so a handle() of 0 shows that the size call cleared it.
        DWORD handle = 7;
        SetLastError(0);
        size_ = GetFileVersionInfoSizeA(path.c_str(), &handle);
        size_error_ = GetLastError();
        handle_ = handle;
        if (size_ == 0) return;
        data_.assign(size_, 0);
        ok_ = GetFileVersionInfoA(path.c_str(), 0, size_, data_.data()) != 0;
    }

    bool ok() const { return ok_; }
    DWORD size() const { return size_; }
    DWORD size_error() const { return size_error_; }
    DWORD handle() const { return handle_; }
    // The block's first two bytes, low byte first: 0x34 0x12 gives 0x1234.
    unsigned block_length() const {
        return static_cast<unsigned char>(data_[0]) | static_cast<unsigned char>(data_[1]) << 8;
    }

    bool Query(const char* sub_block, const void** value, UINT* length) {
        LPVOID found = nullptr;
        *length = 12345;
        const bool ok = VerQueryValueA(data_.data(), sub_block, &found, length) != 0;
        *value = found;
        return ok;
    }

    // A narrow string value, or "(none)".
    std::string Text(const char* sub_block, UINT* length = nullptr) {
        const void* value;
        UINT n;
        if (!Query(sub_block, &value, &n)) return "(none)";
        if (length) *length = n;
        return static_cast<const char*>(value);
    }

    // A value shorter than the structure is refused; the copy outlives the buffer.
    bool Fixed(VS_FIXEDFILEINFO* fixed) {
        const void* value;
        UINT n;
        if (!Query("\\", &value, &n) || n < sizeof *fixed) return false;
        std::memcpy(fixed, value, sizeof *fixed);
        return true;
    }

private:
    std::vector<char> data_;
    DWORD size_ = 0, size_error_ = 0, handle_ = 0;
    bool ok_ = false;
};

}  // namespace toolbelt_test

#endif
