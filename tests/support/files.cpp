// Each platform's own calls, not the library's: see files.h.
#include "support/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dirent.h>
#  include <fcntl.h>
#  include <ftw.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace toolbelt_test {

// The last character is kept, so the root "/" stays as it is, while "a//" becomes "a".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// U+00E9 in the CP_ACP code page, or an empty string where the conversion fails or gives only '?'.
// Callers must check for empty before building a name from it.
std::string EAcute() {
    const WCHAR e[] = {0x00E9, 0};
    char out[8] = {};
    // No used-default flag: UTF-8 refuses one.  A code page without the
    // character gives its default character instead.
    const int n = WideCharToMultiByte(CP_ACP, 0, e, 1, out, sizeof out, nullptr, nullptr);
    if (n <= 0 || (n == 1 && out[0] == '?')) return std::string();
    return std::string(out, static_cast<std::size_t>(n));
}

#if defined(_WIN32)

std::string Native(const std::string& path) { return path; }
std::string FromNative(const std::string& native) { return native; }

bool IsDirectory(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296. Widening before the
    // shift keeps the high half.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Bare names, sorted so that results do not hang on the file system's order. A directory that
// cannot be opened gives an empty list, just as an empty one does.
std::vector<std::string> List(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((WithoutTrailingSeparator(directory) + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

bool CopyTo(const std::string& from, const std::string& to) {
    // TRUE makes the copy fail when the target already exists.
    return CopyFileA(from.c_str(), to.c_str(), TRUE) != 0;
}

bool MakeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool MakeSymlink(const std::string&, const std::string&) { return false; }

bool MakeSparse(const std::string& path, long long size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    // Moving the file pointer and setting the end there gives the file its size without writing
    // any data.
    const bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

// False also for a file that is missing or may not be read, since the open fails then too.
bool NotOpen(const std::string& path) {
    // Opening without sharing succeeds only when no other handle is open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

void RemoveTree(const std::string& path) {
    for (const std::string& name : List(path)) {
        const std::string child = WithoutTrailingSeparator(path) + "\\" + name;
        // Clears the read-only attribute, which would make DeleteFileA fail.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (IsDirectory(child))
            RemoveTree(child);
        else
            DeleteFileA(child.c_str());
    }
    // RemoveDirectoryA takes only an empty directory, so the children go first.
    RemoveDirectoryA(WithoutTrailingSeparator(path).c_str());
}

#else

std::string Native(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string FromNative(const std::string& native) {
    std::string path = native;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// lstat looks at the link itself, so a dangling link exists here, while IsDirectory and IsFile
// follow it and both say false.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(Native(path).c_str(), &st) == 0;
}

long long FileSize(const std::string& path) {
    struct stat st;
    if (stat(Native(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::vector<std::string> List(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(Native(directory).c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool CopyTo(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!ReadBytes(from, bytes) || !WriteBytes(to, bytes)) return false;
    // Opening for writing creates a file without execute permission; chmod adds it, and the umask
    // does not apply to it.
    return chmod(Native(to).c_str(), 0755) == 0;
}

bool MakeDirectory(const std::string& path) { return mkdir(Native(path).c_str(), 0777) == 0; }

bool MakeSymlink(const std::string& target, const std::string& link) {
    return symlink(Native(target).c_str(), Native(link).c_str()) == 0;
}

bool MakeSparse(const std::string& path, long long size) {
    const int fd = open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // ftruncate extends the file without writing data; the added range reads as zeros.
    const bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return ok;
}

// Looks only at this process's descriptors, through the links in /proc/self/fd. Those hold
// absolute, resolved paths and are compared as text, so path must have that form too, or an open
// file goes unnoticed.
bool NotOpen(const std::string& path) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool open_here = false;
    const std::string native = Native(path);
    while (dirent* entry = readdir(fds)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        // readlink adds no terminating null, so the length must come from n. It fails for "." and
        // "..", which skips them.
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == native) open_here = true;
    }
    closedir(fds);
    return !open_here;
}

namespace {

// Gives 0 whatever remove returns, because any other value would end nftw's walk and leave the
// rest of the tree standing.
int RemoveOne(const char* path, const struct stat*, int, FTW*) { return remove(path) == 0 ? 0 : 0; }

}  // namespace

void RemoveTree(const std::string& path) {
    // FTW_DEPTH visits a directory after its contents, when it can be removed; FTW_PHYS removes a
    // link rather than walking into its target. At most 16 descriptors are held at once.
    nftw(Native(WithoutTrailingSeparator(path)).c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

#endif

// Extends dir, which must end in its separator, to a path of exactly length characters, without a
// separator at the end. Empty when length leaves nothing to add or a level cannot be made; levels
// made before a failure stay.
std::string LongDirectory(const std::string& dir, std::size_t length, bool make) {
    if (length <= dir.size()) return std::string();
    // n characters to add: k levels of at most 200, with k - 1 separators.
    const std::size_t n = length - dir.size();
    // k levels hold at most 200k + (k - 1) = 201k - 1 characters, so k is (n + 1) / 201 rounded
    // up. For n = 401 that is 2 levels of 200 and one separator; for n = 402 it is 3.
    const std::size_t k = (n + 1 + 200) / 201;
    const std::size_t names = n - (k - 1);
    std::string path = dir;
    for (std::size_t i = 0; i < k; ++i) {
        if (i > 0) path += '\\';
        // The first names % k levels take one character more, so the sizes add up exactly: 400
        // over 3 levels gives 134, 133 and 133.
        const std::size_t size = names / k + (i < names % k ? 1 : 0);
        path += std::string(size, static_cast<char>('a' + i % 26));
        // A level that is already there is accepted, so the same path can be asked for again.
        if (make && !IsDirectory(path) && !MakeDirectory(path)) return std::string();
    }
    return path;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(Native(path).c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

// Replaces what bytes held, but leaves it untouched when the file cannot be opened.
bool ReadBytes(const std::string& path, std::string& bytes) {
    FILE* f = std::fopen(Native(path).c_str(), "rb");
    if (f == nullptr) return false;
    bytes.clear();
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return true;
}

}  // namespace toolbelt_test
