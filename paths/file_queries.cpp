// The file queries: whether a path exists and as what, a file's size, and
// the file version in its version resource.
#include "paths/file_queries.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "Toolbelt.h"

namespace toolbelt {

namespace {

DWORD PlatformInfoSize(LPCSTR file, LPDWORD handle) { return GetFileVersionInfoSizeA(file, handle); }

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

int IsPathExists(const char* path) {
    if (path == nullptr) return 0;
    return PathFileExistsA(path);
}

int FileExists(const char* path, int is_directory) {
    if (path == nullptr) return 0;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return is_directory != 0 ? 1 : 0;
    return is_directory == 0 ? 1 : 0;
}

bool FileExist(const char* path) {
    if (path == nullptr) return false;
    struct _stat64i32 status;
    return _stat64i32(path, &status) == 0;
}

unsigned long GetFileSize(const char* path) {
    if (path == nullptr) return 0;
    // _fsopen with no sharing restriction is what fopen is; the 64-bit
    // position calls are what ftell and fseek are where long is 64 bits.
    // Windows' 32-bit ftell cannot say where a file of 2 GiB or more ends,
    // and what it answers then depends on the runtime.
    std::FILE* stream = _fsopen(path, "r", _SH_DENYNO);
    if (stream == nullptr) return 0;
    const long long start = _ftelli64(stream);
    _fseeki64(stream, 0, SEEK_END);
    const long long size = _ftelli64(stream);
    _fseeki64(stream, start, SEEK_SET);
    std::fclose(stream);
    // A failed position query (-1) and a size the result cannot hold both
    // come out as 0xFFFFFFFF.
    if (size < 0 || static_cast<unsigned long long>(size) > std::numeric_limits<unsigned long>::max())
        return 0xFFFFFFFFul;
    return static_cast<unsigned long>(size);
}

int GetFileVersion(const char* file, CStringT& version) {
    return toolbelt::ReadFileVersion(file, version, toolbelt::kPlatformVersionCalls);
}
