// GetFileVersion: the file version in a file's version resource.
#include "paths/file_version.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "Toolbelt.h"

namespace toolbelt {

namespace {

DWORD PlatformInfoSize(LPCSTR file, LPDWORD handle) {
    return GetFileVersionInfoSizeA(file, handle);
}

BOOL PlatformInfo(LPCSTR file, DWORD handle, DWORD length, LPVOID data) {
    return GetFileVersionInfoA(file, handle, length, data);
}

BOOL PlatformQuery(LPCVOID block, LPCSTR sub_block, LPVOID* value, PUINT length) {
    return VerQueryValueA(block, sub_block, value, length);
}

}  // namespace

const VersionCalls kPlatformVersionCalls = {PlatformInfoSize, PlatformInfo, PlatformQuery};

int ReadFileVersion(const char* file, CStringT& version, const VersionCalls& calls) {
    if (file == nullptr) return 0;
    DWORD handle = 0;
    const DWORD size = calls.info_size(file, &handle);
    if (size == 0) return 0;
    // Information larger than the fixed buffer is read whole into one of its
    // own size rather than past the fixed one's end.  The fixed size stays
    // the least: Windows answers some damaged files with a size of a few
    // bytes and then reads the fixed information from beyond them, which
    // stays inside this zeroed buffer.
    const DWORD capacity = size > kVersionBufferSize ? size : kVersionBufferSize;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity]());
    if (!buffer) return 0;
    if (!calls.info(file, 0, size, buffer.get())) return 0;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!calls.query(buffer.get(), "\\", &value, &length)) return 0;
    // The answer's length is not examined, but the two words read must lie
    // in the buffer, wherever the query pointed.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(buffer.get());
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(value);
    const std::size_t words_end = offsetof(VS_FIXEDFILEINFO, dwFileVersionLS) + sizeof(DWORD);
    if (at < begin || at - begin > capacity - words_end) return 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const DWORD ms = fixed->dwFileVersionMS, ls = fixed->dwFileVersionLS;
    // Each part is an unsigned 16-bit value, so %d never prints one negative.
    version.Format("%d.%d.%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
                   static_cast<int>(ls >> 16), static_cast<int>(ls & 0xFFFF));
    return 1;
}

}  // namespace toolbelt

int GetFileVersion(const char* file, CStringT& version) {
    return toolbelt::ReadFileVersion(file, version, toolbelt::kPlatformVersionCalls);
}
