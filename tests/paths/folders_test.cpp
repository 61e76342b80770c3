// GetMyDocumentsPath, GetDesktopPath, GetCacheDirectory and
// GetTempFilePathName through the real library, with the temporary directory
// and (on linux) the user's folders pointed at test folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Toolbelt.h"
#include "platform/win32.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/host_text.h"
#include "support/processes.h"
#include "support/test_folder.h"

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#if !defined(_WIN32)
using toolbelt_test::AsNobody;
#endif
using toolbelt_test::S;
using toolbelt_test::ScopedEnv;
using toolbelt_test::ScopedTempDirectory;
using toolbelt_test::TestFolder;

namespace {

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
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    ScopedTempDirectory temp(folder.path());
    const std::string dir = toolbelt_test::UserTempDirectory(folder.path());
    EXPECT_EQ(S(GetCacheDirectory()), dir + "\\Dedeviz_Ozeruv");
    // On linux the temporary directory is the user's own folder, made when
    // it is first given; the cache folder is never made.
    EXPECT_EQ(toolbelt_test::List(dir), std::vector<std::string>{}) << "nothing is created";
}

TEST(GetCacheDirectory, SystemTemporaryDirectory) {
    const std::string dir = S(GetCacheDirectory());
    const std::string tail = "\\\\Dedeviz_Ozeruv";
    ASSERT_TRUE(EndsWith(dir, tail)) << dir;
    EXPECT_TRUE(toolbelt_test::IsDirectory(dir.substr(0, dir.size() - tail.size() + 1)))
        << "the temporary directory, with its trailing backslash, comes first: " << dir;
}

TEST(GetTempFilePathName, ReservedFileExistsEmptyTheReturnedNameDoesNot) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    ScopedTempDirectory temp(folder.path());
    const std::string dir = toolbelt_test::UserTempDirectory(folder.path());
    const std::string name = S(GetTempFilePathName());
    ASSERT_EQ(name.compare(0, dir.size(), dir), 0) << name;
    ASSERT_TRUE(EndsWith(name, ".apk")) << name;
    const std::string reserved = name.substr(0, name.size() - 4);
    EXPECT_TRUE(IsPlatformTempName(reserved.substr(dir.size()))) << reserved;
    EXPECT_EQ(toolbelt_test::FileSize(reserved), 0) << "the platform's file exists and is empty";
    EXPECT_FALSE(toolbelt_test::Exists(name)) << "no file of the returned name";
    EXPECT_EQ(toolbelt_test::List(dir).size(), 1u);
}

TEST(GetTempFilePathName, TwoCallsTwoNamesTwoFiles) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    ScopedTempDirectory temp(folder.path());
    const std::string first = S(GetTempFilePathName());
    const std::string second = S(GetTempFilePathName());
    EXPECT_NE(first, second);
    const std::string dir = toolbelt_test::UserTempDirectory(folder.path());
    const std::vector<std::string> files = {
        first.substr(dir.size(), first.size() - dir.size() - 4),
        second.substr(dir.size(), second.size() - dir.size() - 4)};
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(toolbelt_test::List(dir), sorted);
}

TEST(GetTempFilePathName, ConcurrentCallsGetDistinctNames) {
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    ScopedTempDirectory temp(folder.path());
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
    EXPECT_EQ(toolbelt_test::List(toolbelt_test::UserTempDirectory(folder.path())).size(),
              static_cast<std::size_t>(kThreads * kCalls))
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
    TestFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(toolbelt_test::MakeDirectory(folder.path() + "cwd"));
    toolbelt_test::ScopedCurrentDirectory here(folder.path() + "cwd");
    ASSERT_TRUE(here.ok());
    const std::size_t user_folder = toolbelt_test::UserTempDirectory("\\").size() - 1;
    for (std::size_t length : {std::size_t{240}, std::size_t{258}, std::size_t{259},
                               std::size_t{260}, std::size_t{4000}}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        const std::string base = folder.path() + "t" + std::to_string(length) + "\\";
        ASSERT_TRUE(toolbelt_test::MakeDirectory(base));
        // Windows' narrow calls make no directory of MAX_PATH - 12 characters
        // or more, and answer a longer temporary directory by its length
        // alone, so there it need not exist.
        std::string dir = toolbelt_test::LongDirectory(base, length - user_folder - 1, true);
        if (dir.empty() && kWindows && length > 247)
            dir = toolbelt_test::LongDirectory(base, length - user_folder - 1, false);
        ASSERT_FALSE(dir.empty()) << "cannot make the temporary directory";
        ScopedTempDirectory temp(dir + "\\");
        const std::string expected = toolbelt_test::UserTempDirectory(dir + "\\");
        ASSERT_EQ(expected.size(), length);

        EXPECT_EQ(S(GetCacheDirectory()), length < MAX_PATH ? expected + "\\Dedeviz_Ozeruv" : "");

        const std::string name = S(GetTempFilePathName());
        if (length == 240) {
            ASSERT_EQ(name.compare(0, expected.size(), expected), 0) << name;
            EXPECT_TRUE(EndsWith(name, ".apk")) << name;
            EXPECT_EQ(toolbelt_test::FileSize(name.substr(0, name.size() - 4)), 0);
        } else {
            EXPECT_EQ(name, "") << "no room for a name in the temporary directory";
            EXPECT_EQ(toolbelt_test::List(expected), std::vector<std::string>{});
        }
        EXPECT_EQ(toolbelt_test::List(folder.path() + "cwd"), std::vector<std::string>{})
            << "nothing made in the current directory";
    }
}

// Another user of the same machine, trying to make the host write where
// they can see or change it, in a temporary directory shared by all users
// (/tmp, sticky and open to all).  They may make any name there first.
class AnotherUser : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "Windows gives every user a temporary directory of their own; the shared "
                        "one is linux's "
                        "/tmp, which the stand-in gives each user a folder in";
#else
        if (geteuid() != 0)
            GTEST_SKIP() << "acting as a second user (nobody, 65534) takes root, and this is uid "
                         << geteuid();
        ASSERT_TRUE(folder_.ok());
        shared_ = toolbelt_test::Native(folder_.path());
        ASSERT_EQ(chmod(shared_.c_str(), 01777), 0);
        const std::string shared = shared_;
        if (AsNobody([shared] { return access(shared.c_str(), W_OK | X_OK) == 0 ? 0 : 1; }) != 0)
            GTEST_SKIP() << "user nobody cannot reach " << shared_
                         << " (a folder above it is closed to others)";
        temp_.reset(new ScopedTempDirectory(folder_.path()));
        theirs_ = shared_ + "theirs";
#endif
    }

#if !defined(_WIN32)
    // True when native, in shared, is a directory of this user's and not a
    // link, and so is every folder between shared and it.
    static bool MineAllTheWay(const std::string& shared, const std::string& native) {
        for (std::size_t end = native.find('/', shared.size());; end = native.find('/', end + 1)) {
            const std::string level = native.substr(0, end);
            struct stat st;
            if (lstat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
                return false;
            if (end == std::string::npos || end + 1 == native.size()) return true;
        }
    }
#endif

    TestFolder folder_;  // the shared directory, $TMPDIR
    std::unique_ptr<ScopedTempDirectory> temp_;
    std::string shared_;  // native, with its '/'
    std::string theirs_;  // a folder the other user makes there, open to all
};

TEST_F(AnotherUser, CannotPlantTheCacheFolderOrTheTemporaryDirectory) {
#if !defined(_WIN32)
    struct Case {
        const char* what;
        const char*
            name;  // made by the other user in the shared directory; null: the user's folder
        const char*
            as;      // "dir" (open to all), "private dir", "link" (to a folder of theirs), "file"
        bool given;  // whether the host still gets a cache directory and a name
    };
    const Case cases[] = {
        // The cache folder's own name, in the shared directory.
        {"the cache folder, open to all", "Dedeviz_Ozeruv", "dir", true},
        {"the cache folder, a link to theirs", "Dedeviz_Ozeruv", "link", true},
        // The user's folder's name, taken first.
        {"the user's folder, open to all", nullptr, "dir", false},
        {"the user's folder, theirs alone", nullptr, "private dir", false},
        {"the user's folder, a link to theirs", nullptr, "link", false},
        {"the user's folder, a file", nullptr, "file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder fresh;  // a shared directory of its own for each case
        ASSERT_TRUE(fresh.ok());
        const std::string shared = toolbelt_test::Native(fresh.path());
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ScopedTempDirectory temp(fresh.path());
        const std::string path =
            shared + (c.name != nullptr ? c.name : toolbelt_test::UserTempFolderName());
        const std::string theirs = shared + "theirs";
        const std::string as = c.as;
        ASSERT_EQ(AsNobody([path, theirs, as] {
                      if (mkdir(theirs.c_str(), 0777) != 0) return 1;
                      if (as == "dir")
                          return mkdir(path.c_str(), 0777) == 0 &&
                                         mkdir((path + "/Dedeviz_Ozeruv").c_str(), 0777) == 0
                                     ? 0
                                     : 2;
                      if (as == "private dir") return mkdir(path.c_str(), 0700) == 0 ? 0 : 2;
                      if (as == "link") return symlink(theirs.c_str(), path.c_str()) == 0 ? 0 : 2;
                      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                      return fd >= 0 && close(fd) == 0 ? 0 : 2;
                  }),
                  0)
            << "the other user could not set the stage";

        // What a host does with the answers: make the cache folder, and
        // write into the name it is given.
        const std::string cache = S(GetCacheDirectory());
        EXPECT_EQ(!cache.empty(), c.given) << cache;
        if (!cache.empty()) {
            EXPECT_EQ(mkdirEx(cache.c_str()), 1);
            EXPECT_TRUE(MineAllTheWay(shared, toolbelt_test::Native(cache)))
                << cache << " is not this user's own";
        }
        const std::string name = S(GetTempFilePathName());
        EXPECT_EQ(!name.empty(), c.given) << name;
        if (!name.empty()) {
            const std::string native = toolbelt_test::Native(name);
            EXPECT_TRUE(MineAllTheWay(shared, native.substr(0, native.find_last_of('/'))))
                << name << " is not in this user's own folder";
            EXPECT_TRUE(toolbelt_test::WriteBytes(name, "secret"));
        }
        EXPECT_EQ(toolbelt_test::List(toolbelt_test::FromNative(theirs)),
                  std::vector<std::string>{})
            << "nothing written into the other user's folder";
    }
#endif
}

TEST_F(AnotherUser, CannotPlantTheReturnedName) {
#if !defined(_WIN32)
    // The platform makes the reserved file itself, exclusively; the name
    // returned, with ".apk", is made by the host later.  Between the two the
    // other user, who sees the reserved file appear, must not be able to
    // put a link of theirs at the returned name.
    const std::string name = S(GetTempFilePathName());
    ASSERT_FALSE(name.empty());
    const std::string native = toolbelt_test::Native(name);
    const std::string theirs = theirs_;
    const int planted = AsNobody([native, theirs] {
        if (mkdir(theirs.c_str(), 0777) != 0) return 2;
        const bool link = symlink((theirs + "/stolen").c_str(), native.c_str()) == 0;
        const int fd = open((native + ".x").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) close(fd);
        return link || fd >= 0 ? 1 : 0;
    });
    EXPECT_EQ(planted, 0) << "the other user could make names beside " << name;
    EXPECT_FALSE(toolbelt_test::Exists(name));
#endif
}

TEST_F(AnotherUser, GetsAFolderOfTheirOwn) {
#if !defined(_WIN32)
    // Both users' names in one shared directory, each in a folder of its own.
    const std::string mine = S(GetTempFilePathName());
    ASSERT_EQ(mine.compare(0, toolbelt_test::UserTempDirectory(folder_.path()).size(),
                           toolbelt_test::UserTempDirectory(folder_.path())),
              0)
        << mine;
    const std::string their_folder = folder_.path() + "toolbelt-65534\\";
    EXPECT_EQ(AsNobody([their_folder] {
                  const CStringT name = GetTempFilePathName();
                  const std::string text(name.GetString(),
                                         static_cast<std::size_t>(name.GetLength()));
                  return text.compare(0, their_folder.size(), their_folder) == 0 ? 0 : 1;
              }),
              0);
    struct stat st;
    ASSERT_EQ(lstat(toolbelt_test::Native(their_folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
#endif
}

TEST(SpecialFolders, DocumentsAndDesktopAreThePlatformsFolders) {
    // Whatever the user's folders are, each is the platform's answer for its
    // folder, as it gave it: absolute, in the backslash form, with no
    // separator added at its end.  (Where they come from on linux:
    // XdgUserDirs below.)
    struct Case {
        const char* name;
        CStringT (*query)();
        int csidl;
    };
    const Case cases[] = {{"GetMyDocumentsPath", GetMyDocumentsPath, CSIDL_PERSONAL},
                          {"GetDesktopPath", GetDesktopPath, CSIDL_DESKTOPDIRECTORY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char platform[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, platform, c.csidl, FALSE));
        const std::string folder = S(c.query());
        EXPECT_EQ(folder, platform);
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(folder[0] == '\\' ||
                    (folder.size() > 2 && folder[1] == ':' && folder[2] == '\\'))
            << folder;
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
        ASSERT_TRUE(folder_.ok());
        home_ = folder_.path() + "home";
        config_ = folder_.path() + "config";
        ASSERT_TRUE(toolbelt_test::MakeDirectory(home_));
        ASSERT_TRUE(toolbelt_test::MakeDirectory(config_));
        home_env_.reset(new ScopedEnv("HOME", toolbelt_test::Native(home_).c_str()));
        config_env_.reset(new ScopedEnv("XDG_CONFIG_HOME", toolbelt_test::Native(config_).c_str()));
#endif
    }

    TestFolder folder_;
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
        std::string file;  // "-": no file
        std::string documents;
        std::string desktop;
    };
    const std::string e = "\xC3\xA9";  // the file is UTF-8, as the system's names are
    const Case cases[] = {
        {"no file", "-", "~\\Documents", "~\\Desktop"},
        {"empty file", "", "~\\Documents", "~\\Desktop"},
        {"below home", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "~\\Docs", "~\\Desktop"},
        {"both, and other folders",
         "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DESKTOP_DIR=\"$HOME/"
         "Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente " +
             e + "\"\n",
         "~\\Dokumente " + e, "~\\Bureau"},
        {"absolute", "XDG_DESKTOP_DIR=\"/srv/desk top\"\n", "~\\Documents", "\\srv\\desk top"},
        {"deeper", "XDG_DOCUMENTS_DIR=\"$HOME/a/b/c\"", "~\\a\\b\\c", "~\\Desktop"},
        {"blanks around", "  \tXDG_DOCUMENTS_DIR \t= \"$HOME/D\"  # note\n", "~\\D", "~\\Desktop"},
        {"last line counts", "XDG_DOCUMENTS_DIR=\"$HOME/one\"\nXDG_DOCUMENTS_DIR=\"$HOME/two\"\n",
         "~\\two", "~\\Desktop"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n", "~", "~"},
        {"separator at the end", "XDG_DOCUMENTS_DIR=\"/srv/docs//\"\n", "\\srv\\docs",
         "~\\Desktop"},
        {"escapes", "XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\" \\$x \\`y\\`\"\n",
         "~\\say \"hi\" $x `y`", "~\\Desktop"},
        // Lines the user-dirs tool never writes are passed over.
        {"comment", "# XDG_DOCUMENTS_DIR=\"$HOME/c\"\n", "~\\Documents", "~\\Desktop"},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", "~\\Documents", "~\\Desktop"},
        {"single quotes", "XDG_DOCUMENTS_DIR='$HOME/Docs'\n", "~\\Documents", "~\\Desktop"},
        {"relative", "XDG_DOCUMENTS_DIR=\"Docs\"\n", "~\\Documents", "~\\Desktop"},
        {"braces", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n", "~\\Documents", "~\\Desktop"},
        {"another variable", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/Docs\"\n", "~\\Documents", "~\\Desktop"},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", "~\\Documents", "~\\Desktop"},
        {"longer name", "XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\nXXDG_DESKTOP_DIR=\"/d\"\n",
         "~\\Documents", "~\\Desktop"},
        {"bad line after a good one", "XDG_DOCUMENTS_DIR=\"/good\"\nXDG_DOCUMENTS_DIR=bad\n",
         "\\good", "~\\Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = config_ + "\\user-dirs.dirs";
        if (c.file == "-") {
            std::remove(toolbelt_test::Native(file).c_str());
        } else {
            ASSERT_TRUE(toolbelt_test::WriteBytes(file, c.file));
        }
        EXPECT_EQ(S(GetMyDocumentsPath()), Expand(c.documents, home_));
        EXPECT_EQ(S(GetDesktopPath()), Expand(c.desktop, home_));
    }
    EXPECT_EQ(toolbelt_test::List(home_), std::vector<std::string>{}) << "no folder is created";
}

TEST_F(XdgUserDirs, WhereTheFileIs) {
    // Without XDG_CONFIG_HOME, or with a relative one (which the base
    // directory rules ignore), the file is $HOME/.config/user-dirs.dirs.
    ASSERT_TRUE(toolbelt_test::WriteBytes(config_ + "\\user-dirs.dirs",
                                          "XDG_DOCUMENTS_DIR=\"/from/config\"\n"));
    ASSERT_TRUE(toolbelt_test::MakeDirectory(home_ + "\\.config"));
    ASSERT_TRUE(toolbelt_test::WriteBytes(home_ + "\\.config\\user-dirs.dirs",
                                          "XDG_DOCUMENTS_DIR=\"/from/home\"\n"));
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
    EXPECT_FALSE(toolbelt_test::Exists(home_ + "\\Documents"));
    EXPECT_FALSE(toolbelt_test::Exists(home_ + "\\Desktop"));
}
