// GetMyDocumentsPath, GetDesktopPath, GetCacheDirectory and
// GetTempFilePathName through the real library, with the temporary directory
// and (on linux) the user's folders pointed at scratch folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Toolbelt.h"
#include "platform/win32.h"
#include "scratch.h"

using paths_test::Scratch;
using paths_test::ScopedEnv;
using paths_test::ScopedTempDirectory;

namespace {

std::string S(const CStringT& s) { return std::string(s.GetString(), s.GetLength()); }

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A name the platform reserves: prefix (none here), hex digits, ".tmp".
bool IsPlatformTempName(const std::string& name) {
    return std::regex_match(name, std::regex("[0-9A-Fa-f]+\\.[Tt][Mm][Pp]"));
}

}  // namespace

TEST(GetCacheDirectory, TemporaryDirectoryTwoBackslashesAndTheFolder) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    ScopedTempDirectory temp(scratch.path());
    EXPECT_EQ(S(GetCacheDirectory()), scratch.path() + "\\Dedeviz_Ozeruv");
    EXPECT_EQ(paths_test::List(scratch.path()), std::vector<std::string>{}) << "nothing is created";
}

TEST(GetCacheDirectory, SystemTemporaryDirectory) {
    const std::string dir = S(GetCacheDirectory());
    const std::string tail = "\\\\Dedeviz_Ozeruv";
    ASSERT_TRUE(EndsWith(dir, tail)) << dir;
    EXPECT_TRUE(paths_test::IsDirectory(dir.substr(0, dir.size() - tail.size() + 1)))
        << "the temporary directory, with its trailing backslash, comes first: " << dir;
}

TEST(GetTempFilePathName, ReservedFileExistsEmptyTheReturnedNameDoesNot) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    ScopedTempDirectory temp(scratch.path());
    const std::string name = S(GetTempFilePathName());
    ASSERT_EQ(name.compare(0, scratch.path().size(), scratch.path()), 0) << name;
    ASSERT_TRUE(EndsWith(name, ".apk")) << name;
    const std::string reserved = name.substr(0, name.size() - 4);
    EXPECT_TRUE(IsPlatformTempName(reserved.substr(scratch.path().size()))) << reserved;
    EXPECT_EQ(paths_test::FileSize(reserved), 0) << "the platform's file exists and is empty";
    EXPECT_FALSE(paths_test::Exists(name)) << "no file of the returned name";
    EXPECT_EQ(paths_test::List(scratch.path()).size(), 1u);
}

TEST(GetTempFilePathName, TwoCallsTwoNamesTwoFiles) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    ScopedTempDirectory temp(scratch.path());
    const std::string first = S(GetTempFilePathName());
    const std::string second = S(GetTempFilePathName());
    EXPECT_NE(first, second);
    const std::string dir = scratch.path();
    const std::vector<std::string> files = {first.substr(dir.size(), first.size() - dir.size() - 4),
                                            second.substr(dir.size(), second.size() - dir.size() - 4)};
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(paths_test::List(dir), sorted);
}

TEST(GetTempFilePathName, ConcurrentCallsGetDistinctNames) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    ScopedTempDirectory temp(scratch.path());
    const int kThreads = 8;
    const int kCalls = 25;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) names[t].push_back(S(GetTempFilePathName()));
        });
    }
    for (std::thread& t : threads) t.join();
    std::set<std::string> distinct;
    for (const auto& list : names) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kCalls));
    EXPECT_EQ(paths_test::List(scratch.path()).size(), static_cast<std::size_t>(kThreads * kCalls))
        << "one reserved file per name";
}

TEST(TemporaryDirectory, LengthsAroundMaxPath) {
    // The temporary directory as the platform would give it, its backslash
    // included, is length characters long.  One that fits in MAX_PATH with
    // its NUL gives the cache directory (which may be longer: it is no
    // platform buffer); one that does not gives nothing, never a folder at
    // the root.  A temporary name needs room for the platform's file name
    // too, and without it there is none, never one in the current
    // directory.
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    ASSERT_TRUE(paths_test::MakeDirectory(scratch.path() + "cwd"));
    paths_test::ScopedCurrentDirectory here(scratch.path() + "cwd");
    ASSERT_TRUE(here.ok());
    for (std::size_t length : {std::size_t{240}, std::size_t{258}, std::size_t{259}, std::size_t{260},
                               std::size_t{4000}}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        const std::string base = scratch.path() + "t" + std::to_string(length) + "\\";
        ASSERT_TRUE(paths_test::MakeDirectory(base));
        // Windows' narrow calls make no directory of MAX_PATH - 12 characters
        // or more, and answer a longer temporary directory by its length
        // alone, so there it need not exist.
        std::string dir = paths_test::LongDirectory(base, length - 1, true);
        if (dir.empty() && kWindows && length > 247) dir = paths_test::LongDirectory(base, length - 1, false);
        ASSERT_FALSE(dir.empty()) << "cannot make the temporary directory";
        ScopedTempDirectory temp(dir + "\\");
        const std::string expected = dir + "\\";
        ASSERT_EQ(expected.size(), length);

        EXPECT_EQ(S(GetCacheDirectory()), length < MAX_PATH ? expected + "\\Dedeviz_Ozeruv" : "");

        const std::string name = S(GetTempFilePathName());
        if (length == 240) {
            ASSERT_EQ(name.compare(0, expected.size(), expected), 0) << name;
            EXPECT_TRUE(EndsWith(name, ".apk")) << name;
            EXPECT_EQ(paths_test::FileSize(name.substr(0, name.size() - 4)), 0);
        } else {
            EXPECT_EQ(name, "") << "no room for a name in the temporary directory";
            EXPECT_EQ(paths_test::List(expected), std::vector<std::string>{});
        }
        EXPECT_EQ(paths_test::List(scratch.path() + "cwd"), std::vector<std::string>{})
            << "nothing made in the current directory";
    }
}

TEST(SpecialFolders, DocumentsAndDesktopAreFullPaths) {
    // Whatever the user's folders are, they are absolute and in the
    // backslash form, and the query adds no separator at their end.
    struct Case {
        const char* name;
        CStringT (*query)();
    };
    const Case cases[] = {{"GetMyDocumentsPath", GetMyDocumentsPath}, {"GetDesktopPath", GetDesktopPath}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = S(c.query());
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(folder[0] == '\\' || (folder.size() > 2 && folder[1] == ':' && folder[2] == '\\')) << folder;
        EXPECT_NE(folder.back(), '\\') << folder;
        EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
    }
}

// The XDG user directories on linux, through the environment of this
// process.
class XdgUserDirs : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "the user's folders come from the XDG user-dirs file on linux only; "
                        "Windows keeps them in the user's profile";
#else
        ASSERT_TRUE(scratch_.ok());
        home_ = scratch_.path() + "home";
        config_ = scratch_.path() + "config";
        ASSERT_TRUE(paths_test::MakeDirectory(home_));
        ASSERT_TRUE(paths_test::MakeDirectory(config_));
        home_env_.reset(new ScopedEnv("HOME", paths_test::Native(home_).c_str()));
        config_env_.reset(new ScopedEnv("XDG_CONFIG_HOME", paths_test::Native(config_).c_str()));
#endif
    }

    Scratch scratch_;
    std::string home_;
    std::string config_;
    std::unique_ptr<ScopedEnv> home_env_;
    std::unique_ptr<ScopedEnv> config_env_;
};

// "~" stands for the home folder in the expected texts.
std::string Expand(const std::string& expected, const std::string& home) {
    return expected.compare(0, 1, "~") == 0 ? home + expected.substr(1) : expected;
}

TEST_F(XdgUserDirs, FileLines) {
    struct Case {
        const char* what;
        std::string file;        // "-": no file
        std::string documents;
        std::string desktop;
    };
    const std::string e = "\xC3\xA9";  // the file is UTF-8, as the system's names are
    const Case cases[] = {
        {"no file", "-", "~\\Documents", "~\\Desktop"},
        {"empty file", "", "~\\Documents", "~\\Desktop"},
        {"below home", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "~\\Docs", "~\\Desktop"},
        {"both, and other folders",
         "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente " + e +
             "\"\n",
         "~\\Dokumente " + e, "~\\Bureau"},
        {"absolute", "XDG_DESKTOP_DIR=\"/srv/desk top\"\n", "~\\Documents", "\\srv\\desk top"},
        {"deeper", "XDG_DOCUMENTS_DIR=\"$HOME/a/b/c\"", "~\\a\\b\\c", "~\\Desktop"},
        {"blanks around", "  \tXDG_DOCUMENTS_DIR \t= \"$HOME/D\"  # note\n", "~\\D", "~\\Desktop"},
        {"last line counts", "XDG_DOCUMENTS_DIR=\"$HOME/one\"\nXDG_DOCUMENTS_DIR=\"$HOME/two\"\n", "~\\two",
         "~\\Desktop"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n", "~", "~"},
        {"separator at the end", "XDG_DOCUMENTS_DIR=\"/srv/docs//\"\n", "\\srv\\docs", "~\\Desktop"},
        {"escapes", "XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\" \\$x \\`y\\`\"\n", "~\\say \"hi\" $x `y`",
         "~\\Desktop"},
        // Lines the user-dirs tool never writes are passed over.
        {"comment", "# XDG_DOCUMENTS_DIR=\"$HOME/c\"\n", "~\\Documents", "~\\Desktop"},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", "~\\Documents", "~\\Desktop"},
        {"single quotes", "XDG_DOCUMENTS_DIR='$HOME/Docs'\n", "~\\Documents", "~\\Desktop"},
        {"relative", "XDG_DOCUMENTS_DIR=\"Docs\"\n", "~\\Documents", "~\\Desktop"},
        {"braces", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n", "~\\Documents", "~\\Desktop"},
        {"another variable", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/Docs\"\n", "~\\Documents", "~\\Desktop"},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", "~\\Documents", "~\\Desktop"},
        {"longer name", "XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\nXXDG_DESKTOP_DIR=\"/d\"\n", "~\\Documents",
         "~\\Desktop"},
        {"bad line after a good one", "XDG_DOCUMENTS_DIR=\"/good\"\nXDG_DOCUMENTS_DIR=bad\n", "\\good", "~\\Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = config_ + "\\user-dirs.dirs";
        if (c.file == "-") {
            std::remove(paths_test::Native(file).c_str());
        } else {
            ASSERT_TRUE(paths_test::WriteBytes(file, c.file));
        }
        EXPECT_EQ(S(GetMyDocumentsPath()), Expand(c.documents, home_));
        EXPECT_EQ(S(GetDesktopPath()), Expand(c.desktop, home_));
    }
    EXPECT_EQ(paths_test::List(home_), std::vector<std::string>{}) << "no folder is created";
}

TEST_F(XdgUserDirs, WhereTheFileIs) {
    // Without XDG_CONFIG_HOME, or with a relative one (which the base
    // directory rules ignore), the file is $HOME/.config/user-dirs.dirs.
    ASSERT_TRUE(paths_test::WriteBytes(config_ + "\\user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/from/config\"\n"));
    ASSERT_TRUE(paths_test::MakeDirectory(home_ + "\\.config"));
    ASSERT_TRUE(paths_test::WriteBytes(home_ + "\\.config\\user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/from/home\"\n"));
    EXPECT_EQ(S(GetMyDocumentsPath()), "\\from\\config");
    {
        ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(S(GetMyDocumentsPath()), "\\from\\home");
    }
    {
        ScopedEnv relative("XDG_CONFIG_HOME", "config");
        EXPECT_EQ(S(GetMyDocumentsPath()), "\\from\\home");
    }
}

TEST_F(XdgUserDirs, MissingFoldersAreNotCreated) {
    EXPECT_EQ(S(GetMyDocumentsPath()), home_ + "\\Documents");
    EXPECT_EQ(S(GetDesktopPath()), home_ + "\\Desktop");
    EXPECT_FALSE(paths_test::Exists(home_ + "\\Documents"));
    EXPECT_FALSE(paths_test::Exists(home_ + "\\Desktop"));
}
