/*
 * Starts programs and forked bodies, and bounds the wait for a call that may hang. What a child
 * did comes back as its exit status alone, with -1 for a failed start or wait and, outside
 * Windows, for a child ended by a signal. ReturnsWithin uses a detached thread instead, and the
 * two sides meet in a shared state under one mutex.
 */
#include "support/processes.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32.h"
#include "support/files.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <grp.h>
#  include <limits.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace toolbelt_test {

#if defined(_WIN32)

std::string ProgramDirectory() {
    char buffer[MAX_PATH * 4] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string path(buffer);
    // Without a backslash, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of('\\') + 1);
}

int Run(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = "\"" + program + "\"";
    for (const std::string& a : arguments) line += " \"" + a + "\"";
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // CreateProcessA takes the command line as a non-const char*, so it gets a NUL-terminated
    // buffer of its own.
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

#else

std::string ProgramDirectory() {
    char buffer[PATH_MAX + 1] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::string();
    std::string path = FromNative(std::string(buffer, static_cast<std::size_t>(n)));
    return path.substr(0, path.find_last_of('\\') + 1);
}

int Run(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string native = Native(program);
    // argv points into native and copies, so both must stay unchanged until execv; the arguments
    // need copies because execv takes non-const pointers.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(native.c_str()));
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // execv returns only on failure, which the parent then sees as status 127, not -1. _exit
        // keeps the child from running the parent's exit handlers or flushing its copied stdio
        // buffers.
        execv(native.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int AsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The user goes last: once setuid has given up root, the group calls would be refused.
        // Status 125 reports a failed change.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        umask(0);
        // Only the low 8 bits reach the parent: 3 arrives as 3, 256 as 0.
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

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
        // Runs without the lock: a timed-out wait_for must retake the mutex before it returns, so
        // holding it here would block the caller until the call ended.
        std::string r = state->call();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(r);
        state->done = true;
        state->returned.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->mutex);
    // The predicate covers a call that finished before the wait began, and spurious wakeups. On a
    // timeout *result stays untouched.
    if (!state->returned.wait_for(lock, std::chrono::seconds(seconds), [&] { return state->done; }))
        return false;
    *result = state->result;
    return true;
}

}  // namespace toolbelt_test
