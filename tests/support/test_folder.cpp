#include "support/test_folder.h"

#include <atomic>
#include <cstdlib>

#include "platform/win32.h"
#include "support/files.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace toolbelt_test {

namespace {

std::atomic<int> g_folder_count{0};

#if defined(_WIN32)

std::string SystemTempDirectory() {
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    return buffer;
}

std::string ProcessId() { return std::to_string(GetCurrentProcessId()); }

#else

// $TMPDIR itself, not the user's folder the stand-in makes in it: the
// folder of a test that points $TMPDIR elsewhere must stay where it was.
std::string SystemTempDirectory() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    return FromNative(WithoutTrailingSeparator(dir)) + "\\";
}

std::string ProcessId() { return std::to_string(getpid()); }

#endif

}  // namespace

TestFolder::TestFolder() {
    // Unique in the machine: tests of several programs run at once.
    const std::string path = SystemTempDirectory() + "toolbelt-test-" + ProcessId() + "-" +
                             std::to_string(g_folder_count.fetch_add(1));
    if (MakeDirectory(path)) path_ = path + "\\";
}

TestFolder::~TestFolder() {
    if (!path_.empty()) RemoveTree(path_);
}

std::string InTestFolder::Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.path() + name;
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
    return path;
}

}  // namespace toolbelt_test
