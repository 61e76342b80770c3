// The system side of the paths tests.  This is test code: it talks to each
// platform in its own way, so that the library is checked against the
// system and not against itself.
#include "scratch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <errno.h>
#  include <ftw.h>
#  include <limits.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#  include <dirent.h>
#endif

namespace paths_test {

namespace {

// Gives each Scratch of this process a number of its own; being atomic, it does so even when they
// are constructed on several threads.
std::atomic<int> g_scratch_count{0};

// Strips separators of both forms, however many there are, but stops at one character so that a
// root stays a root: "\tmp\\" becomes "\tmp", while "\" is left alone.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

}  // namespace

std::string EAcute() {
    const WCHAR e[] = {0x00E9, 0};
    char out[8] = {};
    // No used-default flag: UTF-8 refuses one.  A code page without the
    // character gives its default character instead.
    const int n = WideCharToMultiByte(CP_ACP, 0, e, 1, out, sizeof out, nullptr, nullptr);
    if (n <= 0 || (n == 1 && out[0] == '?')) return std::string();
    // With an input length of 1 the NUL is neither converted nor counted, so n is exactly the
    // number of bytes of the character: 2 in UTF-8, 1 in a single-byte code page.
    return std::string(out, static_cast<std::size_t>(n));
}

#if defined(_WIN32)

std::string Native(const std::string& path) { return path; }
std::string FromNative(const std::string& native) { return native; }

bool IsDirectory(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
    // before the bit is tested; otherwise a missing path would pass as a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // The high half is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
    // A high part of 1 and a low part of 0 give 4294967296.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> List(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((WithoutTrailingSeparator(directory) + "\\*").c_str(), &found);
    // A directory that cannot be searched gives the same empty list as one with nothing in it.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// TRUE makes the copy fail when the target already exists, instead of replacing it.
bool CopyTo(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), TRUE) != 0; }

bool MakeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

// Reports failure without trying, so a caller must take false here as links not being available.
bool MakeSymlink(const std::string&, const std::string&) { return false; }

std::string ProgramDirectory() {
    char buffer[MAX_PATH * 4] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string path(buffer);
    // The + 1 keeps the separator. Without any backslash find_last_of gives npos, npos + 1 wraps
    // to 0 and the result is empty.
    return path.substr(0, path.find_last_of('\\') + 1);
}

int Run(const std::string& program, const std::vector<std::string>& arguments) {
    // The program's name is repeated as the first word of the command line, where the child
    // expects its argv[0]; the quotes keep names with spaces in one piece.
    std::string line = "\"" + program + "\"";
    for (const std::string& a : arguments) line += " \"" + a + "\"";
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // CreateProcessA takes the command line as a non-const pointer, so it is given a writable copy
    // that ends in its own NUL.
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    // Both handles belong to the caller after a successful start. The process handle has to stay
    // open until the exit code has been read from it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

namespace {

// Empties the directory depth first, because RemoveDirectoryA only removes an empty one. Failures
// are not reported.
void RemoveTree(const std::string& path) {
    for (const std::string& name : List(path)) {
        const std::string child = WithoutTrailingSeparator(path) + "\\" + name;
        // DeleteFileA refuses a read-only file, so the attributes are reset first.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (IsDirectory(child))
            RemoveTree(child);
        else
            DeleteFileA(child.c_str());
    }
    RemoveDirectoryA(WithoutTrailingSeparator(path).c_str());
}

std::string SystemTempDirectory() {
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    return buffer;
}

std::string ProcessId() { return std::to_string(GetCurrentProcessId()); }

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    char buffer[32768];
    // The old value has to be read before SetEnvironmentVariableA below replaces it. A result of
    // the buffer's size or more would mean that the value did not fit and the buffer holds nothing
    // usable.
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    had_ = n > 0 && n < sizeof buffer;
    if (had_) saved_.assign(buffer, n);
    SetEnvironmentVariableA(name, value);
}

ScopedEnv::~ScopedEnv() { SetEnvironmentVariableA(name_.c_str(), had_ ? saved_.c_str() : nullptr); }

ScopedTempDirectory::ScopedTempDirectory(const std::string& dir) {
    // Windows reads TMP first, then TEMP.
    const std::string value = WithoutTrailingSeparator(dir);
    // ScopedEnv cannot be copied, so the objects live on the heap and env_ owns them through plain
    // pointers until the destructor deletes them.
    env_.push_back(new ScopedEnv("TMP", value.c_str()));
    env_.push_back(new ScopedEnv("TEMP", value.c_str()));
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& dir) {
    char buffer[MAX_PATH * 4] = {};
    GetCurrentDirectoryA(sizeof buffer, buffer);
    saved_ = buffer;
    ok_ = SetCurrentDirectoryA(dir.c_str()) != 0;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { SetCurrentDirectoryA(saved_.c_str()); }

std::string UserTempFolderName() { return std::string(); }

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

// Anything that is not a directory counts as a file, and stat follows symbolic links, so a link to
// a file counts too.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// lstat looks at the link itself, so a link whose target is gone still exists here, although
// IsFile and IsDirectory both say no.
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

// Copies through memory and replaces an existing target. The mode is set afterwards because a
// newly written file has no execute permission, which a copied program needs before Run can start
// it.
bool CopyTo(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!ReadBytes(from, bytes) || !WriteBytes(to, bytes)) return false;
    return chmod(Native(to).c_str(), 0755) == 0;
}

bool MakeDirectory(const std::string& path) { return mkdir(Native(path).c_str(), 0777) == 0; }

bool MakeSymlink(const std::string& target, const std::string& link) {
    return symlink(Native(target).c_str(), Native(link).c_str()) == 0;
}

std::string ProgramDirectory() {
    char buffer[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::string();
    // readlink does not end its answer with a NUL, so the string is built from the returned
    // length.
    std::string path = FromNative(std::string(buffer, static_cast<std::size_t>(n)));
    return path.substr(0, path.find_last_of('\\') + 1);
}

int Run(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string native = Native(program);
    // execv wants pointers to non-const characters. argv points into copies and native, so neither
    // may change or go away before the call.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(native.c_str()));
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execv(native.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // inherited from the parent, which would otherwise run and be written a second time.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// A nonzero result would end the nftw walk, so an entry that cannot be removed is passed over and
// the rest is still tried.
int RemoveOne(const char* path, const struct stat*, int, FTW*) { return remove(path) == 0 ? 0 : 0; }

void RemoveTree(const std::string& path) {
    // FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
    // FTW_PHYS does not follow symbolic links, so a link is removed and what it points to outside
    // the tree stays.
    nftw(Native(WithoutTrailingSeparator(path)).c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// An unset or empty TMPDIR means /tmp. The answer has exactly one trailing backslash: "/var/tmp/"
// becomes "\var\tmp\".
std::string SystemTempDirectory() {
    const char* env = getenv("TMPDIR");
    std::string dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    return FromNative(WithoutTrailingSeparator(dir)) + "\\";
}

std::string ProcessId() { return std::to_string(getpid()); }

}  // namespace

std::string UserTempFolderName() { return "toolbelt-" + std::to_string(static_cast<unsigned long>(geteuid())); }

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The value is copied into saved_ before setenv or unsetenv, which may invalidate the pointer
    // from getenv. had_ tells a variable that was set but empty from one that was not set, so each
    // is restored as it was.
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) saved_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), saved_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedTempDirectory::ScopedTempDirectory(const std::string& dir) {
    env_.push_back(new ScopedEnv("TMPDIR", Native(WithoutTrailingSeparator(dir)).c_str()));
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& dir) {
    char buffer[PATH_MAX + 1] = {};
    if (getcwd(buffer, PATH_MAX) != nullptr) saved_ = buffer;
    // Without a saved directory there would be no way back, so the change is not even tried and
    // ok() stays false.
    ok_ = !saved_.empty() && chdir(Native(dir).c_str()) == 0;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::perror("chdir back");
}

#endif

std::string UserTempDirectory(const std::string& dir) {
    const std::string folder = UserTempFolderName();
    return folder.empty() ? dir : dir + folder + "\\";
}

std::string LongDirectory(const std::string& dir, std::size_t length, bool make) {
    if (length <= dir.size()) return std::string();
    // n characters to add: k levels of at most 200, with k - 1 separators.
    const std::size_t n = length - dir.size();
    // Rounds up (n + 1) / 201, as k levels with their separators hold at most 201k - 1 characters.
    // n = 401 gives k = 2, two full levels of 200 and one separator; n = 402 needs k = 3.
    const std::size_t k = (n + 1 + 200) / 201;
    const std::size_t names = n - (k - 1);
    std::string path = dir;
    for (std::size_t i = 0; i < k; ++i) {
        if (i > 0) path += '\\';
        // Spreads the characters evenly, the first names % k levels taking one more. For n = 402,
        // names is 400 and the levels are 134, 133 and 133 long, which with 2 separators makes 402
        // again.
        const std::size_t size = names / k + (i < names % k ? 1 : 0);
        path += std::string(size, static_cast<char>('a' + i % 26));
        // Levels are made from the top down, as MakeDirectory does not create parents. One that is
        // already there is accepted.
        if (make && !IsDirectory(path) && !MakeDirectory(path)) return std::string();
    }
    return path;
}

bool ReturnsWithin(int seconds, std::function<std::string()> call, std::string* result) {
    struct State {
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::string result;
        std::function<std::string()> call;
    };
    // Shared with the thread, which may outlive this call.
    const auto state = std::make_shared<State>();
    state->call = std::move(call);
    std::thread([state] {
        // Runs without the mutex: wait_for must take it again before it can return, so holding it
        // here would make the caller wait for the call after all.
        std::string r = state->call();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(r);
        state->done = true;
        state->returned.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    // The predicate covers a call that finished before the wait began as well as spurious wakeups.
    // On a timeout *result is left untouched.
    if (!state->returned.wait_for(lock, std::chrono::seconds(seconds), [&] { return state->done; })) return false;
    *result = state->result;
    return true;
}

ScopedTempDirectory::~ScopedTempDirectory() {
    // Undone in the reverse order of setting, as nested scopes would be.
    for (auto it = env_.rbegin(); it != env_.rend(); ++it) delete *it;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(Native(path).c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts as
    // well, because buffered bytes may only fail to be written at that point.
    return std::fclose(f) == 0 && ok;
}

bool ReadBytes(const std::string& path, std::string& bytes) {
    FILE* f = std::fopen(Native(path).c_str(), "rb");
    if (f == nullptr) return false;
    // Cleared only once the file is open, so a failed open leaves the caller's bytes as they were.
    bytes.clear();
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return true;
}

// The process id keeps test programs running at the same time apart, the counter the objects
// within one. path_ is set only when the folder was newly made; if the name is already taken, ok()
// is false and the destructor does not delete a folder this object did not create.
Scratch::Scratch() {
    const std::string path = SystemTempDirectory() + "toolbelt-paths-" + ProcessId() + "-" +
                             std::to_string(g_scratch_count.fetch_add(1));
    if (MakeDirectory(path)) path_ = path + "\\";
}

Scratch::~Scratch() {
    if (!path_.empty()) RemoveTree(path_);
}

}  // namespace paths_test
