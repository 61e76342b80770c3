// What the paths family relies on from its platform calls, checked against
// the real Win32 API under Wine and against the stand-ins on linux.
#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "scratch.h"

using paths_test::Scratch;

namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

}  // namespace

TEST(GetModuleFileNameA, ExecutableOfTheProcess) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(std::strlen(buffer), n);
    const std::string path(buffer);
    EXPECT_EQ(path.substr(0, path.find_last_of('\\') + 1), paths_test::ProgramDirectory());
    EXPECT_EQ(path.find('/'), std::string::npos) << "backslashes only: " << path;
}

TEST(GetModuleFileNameA, TooSmallABufferIsCutAndAnswersItsSize) {
    // Windows writes size - 1 characters and a NUL; Wine, like the oldest
    // Windows, writes size characters and no NUL.  The library relies only
    // on the first size - 1 and ends the buffer itself.
    char full[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, full, MAX_PATH);
    ASSERT_GT(n, 6u);
    for (DWORD size : {DWORD{1}, DWORD{5}, n}) {
        SCOPED_TRACE(size);
        char buffer[MAX_PATH];
        std::memset(buffer, '#', sizeof buffer);
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, size), size);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(std::string(buffer, size - 1), std::string(full, size - 1));
        EXPECT_TRUE(buffer[size - 1] == '\0' || buffer[size - 1] == full[size - 1]) << buffer[size - 1];
        EXPECT_EQ(buffer[size], '#') << "nothing written past the buffer";
    }
}

TEST(GetTempPathA, DirectoryWithItsTrailingBackslash) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    paths_test::ScopedTempDirectory temp(scratch.path());
    char buffer[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, buffer);
    EXPECT_EQ(std::string(buffer), scratch.path());
    EXPECT_EQ(n, scratch.path().size());
    // Too small: the room needed, with the NUL.
    char small[4] = {};
    EXPECT_EQ(GetTempPathA(sizeof small, small), scratch.path().size() + 1);
}

TEST(GetTempPathA, DirectoryThatFillsTheBuffer) {
    // A directory of 259 characters and its NUL fit in MAX_PATH, one of 260
    // does not: Windows answers the room it needs, Wine 0.
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    for (std::size_t length : {std::size_t{258}, std::size_t{259}, std::size_t{260}, std::size_t{4000}}) {
        SCOPED_TRACE(length);
        // The variable's directory is the answer without the user's folder
        // and the trailing backslash; on Windows it need not exist.
        const std::string dir = paths_test::LongDirectory(scratch.path(), length - 1, !kWindows);
        ASSERT_FALSE(dir.empty());
        paths_test::ScopedTempDirectory temp(dir + "\\");
        const std::string expected = dir + "\\";
        ASSERT_EQ(expected.size(), length);
        char buffer[MAX_PATH + 1];
        std::memset(buffer, '#', sizeof buffer);
        const DWORD n = GetTempPathA(MAX_PATH, buffer);
        if (length < MAX_PATH) {
            EXPECT_EQ(n, length);
            EXPECT_EQ(std::string(buffer), expected);
        } else {
            EXPECT_TRUE(n == 0 || n == length + 1) << n;
            EXPECT_EQ(buffer[0], '#') << "nothing written";
        }
    }
}

TEST(GetTempFileNameA, NumberZeroCreatesAnEmptyFileOfANewName) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    for (const char* prefix : {"", "ab", "abcdef"}) {
        SCOPED_TRACE(prefix);
        char name[MAX_PATH] = {};
        const UINT number = GetTempFileNameA(scratch.path().c_str(), prefix, 0, name);
        EXPECT_NE(number, 0u);
        const std::string text(name);
        ASSERT_EQ(text.compare(0, scratch.path().size(), scratch.path()), 0) << text;
        const std::string file = text.substr(scratch.path().size());
        // At most three characters of the prefix, then hex digits.
        const std::string kept = std::string(prefix).substr(0, 3);
        EXPECT_TRUE(std::regex_match(file, std::regex(kept + "[0-9A-Fa-f]+\\.tmp", std::regex::icase))) << file;
        EXPECT_EQ(paths_test::FileSize(text), 0);
    }
    EXPECT_EQ(paths_test::List(scratch.path()).size(), 3u);
}

TEST(GetTempFileNameA, GivenNumberOnlyMakesTheName) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    char name[MAX_PATH] = {};
    EXPECT_EQ(GetTempFileNameA(scratch.path().c_str(), "tb", 0x1A2B, name), 0x1A2Bu);
    const std::string file = std::string(name).substr(scratch.path().size());
    EXPECT_TRUE(std::regex_match(file, std::regex("tb1a2b\\.tmp", std::regex::icase))) << file;
    EXPECT_EQ(paths_test::List(scratch.path()), std::vector<std::string>{}) << "nothing created";
}

TEST(GetTempFileNameA, MissingDirectoryFails) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    char name[MAX_PATH] = {};
    EXPECT_EQ(GetTempFileNameA((scratch.path() + "missing\\").c_str(), "", 0, name), 0u);
}

TEST(DirectoryRuntime, AccessAndMkdir) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string dir = scratch.path() + "made\\";
    EXPECT_EQ(_access(dir.c_str(), 0), -1);
    EXPECT_EQ(_mkdir(dir.c_str()), 0) << "a level with its trailing backslash";
    EXPECT_EQ(_access(dir.c_str(), 0), 0);
    errno = 0;
    EXPECT_EQ(_mkdir(dir.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_mkdir((scratch.path() + "no\\parent\\").c_str()), -1);
    ASSERT_TRUE(paths_test::WriteBytes(scratch.path() + "file", ""));
    EXPECT_EQ(_access((scratch.path() + "file").c_str(), 0), 0) << "any kind of entry exists";
    EXPECT_EQ(_access("\\", 0), 0) << "the root";
}

TEST(DirectoryRuntime, PathLongerThanTheSystemTakes) {
    // Refused, whatever lies on the way: no system takes 5000 characters in
    // one path (linux: PATH_MAX, 4096 bytes; Windows' narrow calls:
    // MAX_PATH).
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    std::string path = scratch.path();
    while (path.size() < 5000) path += "a\\";
    EXPECT_EQ(_access(path.c_str(), 0), -1);
    EXPECT_EQ(_mkdir(path.c_str()), -1);
    EXPECT_EQ(paths_test::List(scratch.path()), std::vector<std::string>{});
}
