// The file queries: whether a path exists and as what, and a file's size.
// (The file version is paths/file_version.cpp.)
#include <cstdio>
#include <limits>

#include "Toolbelt.h"
#include "platform/win32.h"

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
    if (size < 0 ||
        static_cast<unsigned long long>(size) > std::numeric_limits<unsigned long>::max())
        return 0xFFFFFFFFul;
    return static_cast<unsigned long>(size);
}
