// What the paths family relies on from its platform calls, checked against
// the real Win32 API under Wine and against the stand-ins on linux.
#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "platform/win32.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/test_folder.h"

using toolbelt_test::TestFolder;

namespace {

#if defined(_WIN32)
// Given to the directory-length test as a value, so that one test body serves both platforms
// without an #if around the call.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

}  // namespace

TEST(GetModuleFileNameA, ExecutableOfTheProcess) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    // A count equal to the buffer's size would mean a cut name, so staying below MAX_PATH shows
    // that the whole path and its NUL fitted.
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(std::strlen(buffer), n);
    const std::string path(buffer);
    // The + 1 keeps the last backslash in the directory part. Without any backslash, npos + 1
    // wraps to 0 and the part is empty, so the comparison fails instead of matching by chance.
    EXPECT_EQ(path.substr(0, path.find_last_of('\\') + 1), toolbelt_test::ProgramDirectory());
    EXPECT_EQ(path.find('/'), std::string::npos) << "backslashes only: " << path;
}

TEST(GetModuleFileNameA, TooSmallABufferIsCutAndAnswersItsSize) {
    // Windows writes size - 1 characters and a NUL; Wine, like the oldest
    // Windows, writes size characters and no NUL.  The library relies only
    // on the first size - 1 and ends the buffer itself.
    char full[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, full, MAX_PATH);
    // More than 6 characters keeps the sizes 1, 5 and n apart and makes each of them too small for
    // the name and its NUL.
    ASSERT_GT(n, 6u);
    // Size 1 has room for a NUL and no character, 5 cuts inside the path, and n is the largest
    // size that still fails, short by the NUL alone.
    for (DWORD size : {DWORD{1}, DWORD{5}, n}) {
        SCOPED_TRACE(size);
        char buffer[MAX_PATH];
        // The filler makes an untouched byte recognisable: buffer[size] must still hold '#' after
        // the call.
        std::memset(buffer, '#', sizeof buffer);
        // Cleared in each round, so that the error read below cannot be left over from the round
        // before.
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, size), size);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(std::string(buffer, size - 1), std::string(full, size - 1));
        // Accepts both endings: the NUL of a cut string, or the character the full path has there.
        // For size 5 that is full[4].
        EXPECT_TRUE(buffer[size - 1] == '\0' || buffer[size - 1] == full[size - 1])
            << buffer[size - 1];
        EXPECT_EQ(buffer[size], '#') << "nothing written past the buffer";
    }
}

TEST(GetTempPathA, DirectoryWithItsTrailingBackslash) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    toolbelt_test::ScopedTempDirectory temp(folder.path());
    // The expected text comes from the helper because the answer may hold a folder of the user's
    // own below the directory that was set.
    const std::string expected = toolbelt_test::UserTempDirectory(folder.path());
    char buffer[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, buffer);
    EXPECT_EQ(std::string(buffer), expected);
    // On success the count leaves out the NUL, unlike the answer for a buffer that is too small.
    EXPECT_EQ(n, expected.size());
    // Too small: the room needed, with the NUL.
    char small[4] = {};
    EXPECT_EQ(GetTempPathA(sizeof small, small), expected.size() + 1);
}

TEST(GetTempPathA, DirectoryThatFillsTheBuffer) {
    // A directory of 259 characters and its NUL fit in MAX_PATH, one of 260
    // does not: Windows answers the room it needs, Wine 0.
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    // How many characters the platform adds to the directory it is given: the answer for a lone
    // backslash, less that backslash. It is 0 where nothing is added and 11 for a folder name of
    // ten characters with its backslash. The length wanted, less this and one more backslash, is
    // what LongDirectory is asked for: 259 - 11 - 1 = 247, and 247 + 1 + 11 is 259 again.
    const std::size_t user_folder = toolbelt_test::UserTempDirectory("\\").size() - 1;
    for (std::size_t length :
         {std::size_t{258}, std::size_t{259}, std::size_t{260}, std::size_t{4000}}) {
        SCOPED_TRACE(length);
        // The variable's directory is the answer without the user's folder
        // and the trailing backslash; on Windows it need not exist.
        const std::string dir =
            toolbelt_test::LongDirectory(folder.path(), length - user_folder - 1, !kWindows);
        ASSERT_FALSE(dir.empty());
        toolbelt_test::ScopedTempDirectory temp(dir + "\\");
        const std::string expected = toolbelt_test::UserTempDirectory(dir + "\\");
        // Guards the arithmetic above: one character off and the cases at 259 and 260 would no
        // longer lie on either side of the limit.
        ASSERT_EQ(expected.size(), length);
        char buffer[MAX_PATH + 1];
        std::memset(buffer, '#', sizeof buffer);
        const DWORD n = GetTempPathA(MAX_PATH, buffer);
        if (length < MAX_PATH) {
            EXPECT_EQ(n, length);
            EXPECT_EQ(std::string(buffer), expected);
        } else {
            // At 260 characters the room needed is 261, with the NUL; 0 is the other permitted
            // answer. A caller therefore has to treat both 0 and a count of MAX_PATH or more as
            // failure.
            EXPECT_TRUE(n == 0 || n == length + 1) << n;
            EXPECT_EQ(buffer[0], '#') << "nothing written";
            // A refused call must have no side effect either: the folder it could not name in the
            // buffer must not be left on disk.
            EXPECT_FALSE(toolbelt_test::Exists(expected)) << "nothing made";
        }
    }
}

TEST(GetTempPathA, LinuxGivesTheUsersOwnFolder) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "Windows gives every user a temporary directory of their own (TMP, TEMP) and makes "
           "nothing; "
           "the folder made here is how the linux stand-in gives the user one in a shared $TMPDIR";
#else
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    // Kept without its trailing backslash, which is why the checks below add one character to the
    // size and a "\\" to the text.
    const std::string user_folder = folder.path() + toolbelt_test::UserTempFolderName();
    struct Case {
        const char* what;
        std::string tmpdir;  // native
    };
    // Three spellings of one directory, which must all give the same answer, with neither a
    // doubled nor a missing separator before the user's folder.
    const Case cases[] = {
        {"as it is", toolbelt_test::Native(folder.path())},
        {"separators at its end", toolbelt_test::Native(folder.path()) + "//"},
        {"no separator at its end",
         toolbelt_test::Native(folder.path().substr(0, folder.path().size() - 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly and in native form, because the exact spelling of the variable is what is
        // tested here.
        toolbelt_test::ScopedEnv env("TMPDIR", c.tmpdir.c_str());
        char buffer[MAX_PATH] = {};
        EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), user_folder.size() + 1);
        EXPECT_EQ(std::string(buffer), user_folder + "\\");
        // Made on the first call, kept for the later ones.
        struct stat st;
        // lstat does not follow links, so a symbolic link standing in the folder's place would
        // fail the directory check below.
        ASSERT_EQ(lstat(toolbelt_test::Native(user_folder).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask takes in the set-id and sticky bits too, so the mode must be exactly 0700 and
        // not merely include the owner's rights.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    {
        // Relative: from the current directory, as a full path.
        toolbelt_test::ScopedCurrentDirectory here(folder.path());
        ASSERT_TRUE(here.ok());
        ASSERT_TRUE(toolbelt_test::MakeDirectory(folder.path() + "sub"));
        toolbelt_test::ScopedEnv env("TMPDIR", "sub");
        char buffer[MAX_PATH] = {};
        EXPECT_GT(GetTempPathA(MAX_PATH, buffer), 0u);
        EXPECT_EQ(std::string(buffer),
                  folder.path() + "sub\\" + toolbelt_test::UserTempFolderName() + "\\");
    }
    {
        // Unset: /tmp, every user's.
        toolbelt_test::ScopedEnv env("TMPDIR", nullptr);
        char buffer[MAX_PATH] = {};
        EXPECT_GT(GetTempPathA(MAX_PATH, buffer), 0u);
        EXPECT_EQ(std::string(buffer), "\\tmp\\" + toolbelt_test::UserTempFolderName() + "\\");
    }
#endif
}

TEST(GetTempPathA, LinuxRefusesAFolderThatIsNotTheUsersOwn) {
#if defined(_WIN32)
    GTEST_SKIP() << "the per-user folder in a shared $TMPDIR is the linux stand-in's; Windows' own "
                    "temporary "
                    "directory is checked by nobody but its owner's rights";
#else
    // What the user's folder's name may hold instead of a private directory
    // of this user's.  (Folders of another user: folders_test.cpp.)
    struct Case {
        const char* what;
        std::function<bool(const std::string& path, const std::string& folder)> make;
    };
    // Builds a maker for a directory of exactly this mode. The chmod is needed because mkdir's
    // mode is reduced by the umask: with 022, a wanted 0777 would come out as 0755 and repeat
    // another case.
    const auto directory_with_mode = [](mode_t mode) {
        return [mode](const std::string& path, const std::string&) {
            return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0;
        };
    };
    const Case cases[] = {
        {"open to all", directory_with_mode(0777)},
        {"readable by others", directory_with_mode(0755)},
        {"open to its group", directory_with_mode(0770)},
        {"others may enter", directory_with_mode(0701)},
        {"sticky and open, as /tmp", directory_with_mode(01777)},
        {"a link to a private folder",
         [](const std::string& path, const std::string& folder) {
             // The target is itself a directory of mode 0700, so the link is the only reason left
             // to refuse it.
             return mkdir((folder + "private").c_str(), 0700) == 0 &&
                    symlink((folder + "private").c_str(), path.c_str()) == 0;
         }},
        {"a dangling link",
         [](const std::string& path, const std::string& folder) {
             return symlink((folder + "nothing").c_str(), path.c_str()) == 0;
         }},
        {"a file",
         [](const std::string& path, const std::string&) {
             // O_EXCL makes the call fail if the name is already taken, so success means that this
             // case put the file there.
             const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             return fd >= 0 && close(fd) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, since every maker needs the user's folder name to be free.
        TestFolder folder;
        ASSERT_TRUE(folder.ok());
        const std::string native = toolbelt_test::Native(folder.path());
        // The name has to be occupied before GetTempPathA runs; otherwise the call would find it
        // free and make a proper folder there.
        ASSERT_TRUE(c.make(native + toolbelt_test::UserTempFolderName(), native));
        toolbelt_test::ScopedTempDirectory temp(folder.path());
        char buffer[MAX_PATH];
        std::memset(buffer, '#', sizeof buffer);
        SetLastError(0);
        EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(buffer[0], '#') << "nothing written";
        // Matters for the link case: nothing may have been created through the link in the
        // directory it points to.
        EXPECT_EQ(toolbelt_test::List(folder.path() + "private").size(), 0u);
    }
    {
        // A '\\' in $TMPDIR: the library would take it for a separator and
        // use another folder than the one checked.
        TestFolder folder;
        ASSERT_TRUE(folder.ok());
        // On linux a backslash is an ordinary character, so this is one directory named a\b, while
        // a reader of backslash paths would see b inside a.
        const std::string odd = toolbelt_test::Native(folder.path()) + "a\\b";
        ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
        toolbelt_test::ScopedEnv env("TMPDIR", odd.c_str());
        char buffer[MAX_PATH] = {};
        EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 0u);
        EXPECT_EQ(toolbelt_test::List(toolbelt_test::FromNative(odd)), std::vector<std::string>{});
    }
    {
        // No such $TMPDIR: nothing to make the folder in.
        TestFolder folder;
        ASSERT_TRUE(folder.ok());
        toolbelt_test::ScopedTempDirectory temp(folder.path() + "missing\\");
        char buffer[MAX_PATH] = {};
        SetLastError(0);
        EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
#endif
}

TEST(GetTempFileNameA, NumberZeroCreatesAnEmptyFileOfANewName) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const char* prefix : {"", "ab", "abcdef"}) {
        SCOPED_TRACE(prefix);
        char name[MAX_PATH] = {};
        // The number 0 asks the call to choose a number itself and to create the file, which
        // reserves the name; the number chosen is returned.
        const UINT number = GetTempFileNameA(folder.path().c_str(), prefix, 0, name);
        EXPECT_NE(number, 0u);
        const std::string text(name);
        // The folder's path ends in a backslash, so what remains after this prefix is the file
        // name alone.
        ASSERT_EQ(text.compare(0, folder.path().size(), folder.path()), 0) << text;
        const std::string file = text.substr(folder.path().size());
        // At most three characters of the prefix, then hex digits.
        const std::string kept = std::string(prefix).substr(0, 3);
        EXPECT_TRUE(
            std::regex_match(file, std::regex(kept + "[0-9A-Fa-f]+\\.tmp", std::regex::icase)))
            << file;
        EXPECT_EQ(toolbelt_test::FileSize(text), 0);
    }
    // One file for each of the three prefixes: the calls leave their files behind, and none took
    // the name of another.
    EXPECT_EQ(toolbelt_test::List(folder.path()).size(), 3u);
}

TEST(GetTempFileNameA, GivenNumberOnlyMakesTheName) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    char name[MAX_PATH] = {};
    // A number other than 0 is returned as given and goes into the name in hex, so 0x1A2B with
    // "tb" gives tb1a2b.tmp in either case of letters.
    EXPECT_EQ(GetTempFileNameA(folder.path().c_str(), "tb", 0x1A2B, name), 0x1A2Bu);
    const std::string file = std::string(name).substr(folder.path().size());
    EXPECT_TRUE(std::regex_match(file, std::regex("tb1a2b\\.tmp", std::regex::icase))) << file;
    EXPECT_EQ(toolbelt_test::List(folder.path()), std::vector<std::string>{}) << "nothing created";
}

TEST(GetTempFileNameA, MissingDirectoryFails) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    char name[MAX_PATH] = {};
    EXPECT_EQ(GetTempFileNameA((folder.path() + "missing\\").c_str(), "", 0, name), 0u);
}

TEST(DirectoryRuntime, AccessAndMkdir) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string dir = folder.path() + "made\\";
    EXPECT_EQ(_access(dir.c_str(), 0), -1);
    EXPECT_EQ(_mkdir(dir.c_str()), 0) << "a level with its trailing backslash";
    EXPECT_EQ(_access(dir.c_str(), 0), 0);
    // Cleared first because a successful call need not reset errno; the EEXIST below must come
    // from the second _mkdir.
    errno = 0;
    EXPECT_EQ(_mkdir(dir.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    // Only the last level is ever made: "no" does not exist, so a caller has to create a deep path
    // one level at a time.
    EXPECT_EQ(_mkdir((folder.path() + "no\\parent\\").c_str()), -1);
    ASSERT_TRUE(toolbelt_test::WriteBytes(folder.path() + "file", ""));
    EXPECT_EQ(_access((folder.path() + "file").c_str(), 0), 0) << "any kind of entry exists";
    EXPECT_EQ(_access("\\", 0), 0) << "the root";
}

TEST(DirectoryRuntime, PathLongerThanTheSystemTakes) {
    // Refused, whatever lies on the way: no system takes 5000 characters in
    // one path (linux: PATH_MAX, 4096 bytes; Windows' narrow calls:
    // MAX_PATH).
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    // Grows by two characters a round and stops at 5000 or 5001. None of the levels exists.
    std::string path = folder.path();
    while (path.size() < 5000) path += "a\\";
    EXPECT_EQ(_access(path.c_str(), 0), -1);
    EXPECT_EQ(_mkdir(path.c_str()), -1);
    // The failed _mkdir must not have made even the first "a" on its way.
    EXPECT_EQ(toolbelt_test::List(folder.path()), std::vector<std::string>{});
}
