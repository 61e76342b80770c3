// GetFileWorkDirectory, and mkdirEx making real directories in a test
// folder, through the real library.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Toolbelt.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/host_text.h"
#include "support/test_folder.h"

using toolbelt_test::IsDirectory;
using toolbelt_test::S;
using toolbelt_test::TestFolder;

TEST(GetFileWorkDirectory, CutAfterTheLastBackslash) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir\\"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"file.txt", ""},
        {"", ""},
        {"C:/dir/file.txt", ""},
        {"\\\\server\\share\\f.txt", "\\\\server\\share\\"},
        {"\\", "\\"},
        {"C:\\a\\\\b", "C:\\a\\\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        CStringT path(c.before);
        GetFileWorkDirectory(path);
        EXPECT_EQ(S(path), c.after);
    }
}

TEST(GetFileWorkDirectory, OtherCopiesOfTheStringKeepTheirText) {
    CStringT path("C:\\dir\\file.txt");
    const CStringT copy = path;
    GetFileWorkDirectory(path);
    EXPECT_EQ(S(path), "C:\\dir\\");
    EXPECT_EQ(S(copy), "C:\\dir\\file.txt");
}

TEST(mkdirEx, MakesEveryMissingLevel) {
    struct Case {
        const char* path;                      // below the test folder
        std::vector<const char*> directories;  // that exist afterwards
        std::vector<const char*> missing;      // that do not
    };
    const Case cases[] = {
        {"a\\b", {"a", "a\\b"}, {}},
        {"c\\d\\", {"c", "c\\d"}, {}},
        {"e\\f g\\h\\i\\j", {"e", "e\\f g", "e\\f g\\h", "e\\f g\\h\\i", "e\\f g\\h\\i\\j"}, {}},
        // A doubled backslash is an empty level, which the system takes as
        // the one before it.
        {"k\\\\l", {"k", "k\\l"}, {}},
        // '/' is no separator for mkdirEx: the one level, whose parent does
        // not exist, cannot be made.
        {"m/n", {}, {"m"}},
        // Levels that exist are left as they are.
        {"a\\b\\o", {"a", "a\\b", "a\\b\\o"}, {}},
    };
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mkdirEx((folder.path() + c.path).c_str()), 1);
        for (const char* dir : c.directories) EXPECT_TRUE(IsDirectory(folder.path() + dir)) << dir;
        for (const char* dir : c.missing)
            EXPECT_FALSE(toolbelt_test::Exists(folder.path() + dir)) << dir;
    }
}

TEST(mkdirEx, NonAsciiNames) {
    const std::string e = toolbelt_test::EAcute();
    if (e.empty()) GTEST_SKIP() << "the ANSI code page has no e acute";
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(mkdirEx((folder.path() + "caf" + e + "\\cr" + e + "me").c_str()), 1);
    EXPECT_TRUE(IsDirectory(folder.path() + "caf" + e + "\\cr" + e + "me"));
}

TEST(mkdirEx, RelativeToTheCurrentDirectory) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    toolbelt_test::ScopedCurrentDirectory here(folder.path());
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(mkdirEx("a\\b\\"), 1);
    EXPECT_TRUE(IsDirectory(folder.path() + "a\\b"));
}

TEST(mkdirEx, FileInTheWayIsLeftAloneAndTheAnswerIsStillOne) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(toolbelt_test::WriteBytes(folder.path() + "file", "x"));
    EXPECT_EQ(mkdirEx((folder.path() + "file\\sub").c_str()), 1);
    EXPECT_EQ(toolbelt_test::FileSize(folder.path() + "file"), 1);
    EXPECT_FALSE(toolbelt_test::Exists(folder.path() + "file\\sub"));
}

TEST(mkdirEx, EmptyAndNullTestOnlyTheRoot) {
    // Both become "\", the root of the current drive (linux: "/"), which
    // exists; nothing is made anywhere.
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    toolbelt_test::ScopedCurrentDirectory here(folder.path());
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(mkdirEx(""), 1);
    EXPECT_EQ(mkdirEx(nullptr), 1);
    EXPECT_EQ(toolbelt_test::List(folder.path()), std::vector<std::string>{});
}

TEST(mkdirEx, ConcurrentCallsOnOneChain) {
    // Both callers find each level made by the other or make it themselves.
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string chain = folder.path() + "p\\q\\r\\s\\t\\u\\v\\w";
    int results[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[i] = mkdirEx(chain.c_str()); });
    for (std::thread& t : threads) t.join();
    for (int r : results) EXPECT_EQ(r, 1);
    EXPECT_TRUE(IsDirectory(chain));
}
