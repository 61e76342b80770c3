// GetFileWorkDirectory, and mkdirEx making real directories in a scratch
// folder, through the real library.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Toolbelt.h"
#include "scratch.h"
#include "support/host_text.h"

using paths_test::IsDirectory;
using paths_test::Scratch;
using toolbelt_test::S;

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
        const char* path;  // below the scratch folder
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
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mkdirEx((scratch.path() + c.path).c_str()), 1);
        for (const char* dir : c.directories) EXPECT_TRUE(IsDirectory(scratch.path() + dir)) << dir;
        for (const char* dir : c.missing) EXPECT_FALSE(paths_test::Exists(scratch.path() + dir)) << dir;
    }
}

TEST(mkdirEx, NonAsciiNames) {
    const std::string e = paths_test::EAcute();
    if (e.empty()) GTEST_SKIP() << "the ANSI code page has no e acute";
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    EXPECT_EQ(mkdirEx((scratch.path() + "caf" + e + "\\cr" + e + "me").c_str()), 1);
    EXPECT_TRUE(IsDirectory(scratch.path() + "caf" + e + "\\cr" + e + "me"));
}

TEST(mkdirEx, RelativeToTheCurrentDirectory) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    paths_test::ScopedCurrentDirectory here(scratch.path());
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(mkdirEx("a\\b\\"), 1);
    EXPECT_TRUE(IsDirectory(scratch.path() + "a\\b"));
}

TEST(mkdirEx, FileInTheWayIsLeftAloneAndTheAnswerIsStillOne) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(paths_test::WriteBytes(scratch.path() + "file", "x"));
    EXPECT_EQ(mkdirEx((scratch.path() + "file\\sub").c_str()), 1);
    EXPECT_EQ(paths_test::FileSize(scratch.path() + "file"), 1);
    EXPECT_FALSE(paths_test::Exists(scratch.path() + "file\\sub"));
}

TEST(mkdirEx, EmptyAndNullTestOnlyTheRoot) {
    // Both become "\", the root of the current drive (linux: "/"), which
    // exists; nothing is made anywhere.
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    paths_test::ScopedCurrentDirectory here(scratch.path());
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(mkdirEx(""), 1);
    EXPECT_EQ(mkdirEx(nullptr), 1);
    EXPECT_EQ(paths_test::List(scratch.path()), std::vector<std::string>{});
}

TEST(mkdirEx, ConcurrentCallsOnOneChain) {
    // Both callers find each level made by the other or make it themselves.
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string chain = scratch.path() + "p\\q\\r\\s\\t\\u\\v\\w";
    int results[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { results[i] = mkdirEx(chain.c_str()); });
    for (std::thread& t : threads) t.join();
    for (int r : results) EXPECT_EQ(r, 1);
    EXPECT_TRUE(IsDirectory(chain));
}
