// mkdirEx's walk over the directory levels, with the C runtime's calls
// recorded: which levels it tests and makes, in which order.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "paths/directories.h"
#include "support/seam_fake.h"

using toolbelt::DirectoryCalls;
using toolbelt_test::FakeScope;

namespace {

// The C runtime's directory calls: the levels in `existing` exist, every
// other is missing and its creation fails when `mkdir_fails`; every call is
// logged.
struct FakeRuntime {
    // Answers.
    std::set<std::string> existing;
    bool mkdir_fails = false;
    // Seen.
    toolbelt_test::CallLog log;

    static int Access(const char* path, int mode) {
        FakeRuntime& self = FakeScope<FakeRuntime>::Current();
        self.log.Add("access " + std::string(path) +
                     (mode == 0 ? "" : " mode " + std::to_string(mode)));
        return self.existing.count(path) ? 0 : -1;
    }
    static int Mkdir(const char* path) {
        FakeRuntime& self = FakeScope<FakeRuntime>::Current();
        self.log.Add("mkdir " + std::string(path));
        if (self.mkdir_fails) return -1;
        self.existing.insert(path);
        return 0;
    }
};

const DirectoryCalls kFake = {FakeRuntime::Access, FakeRuntime::Mkdir};

// The calls that testing and making each of levels gives, none existing.
std::vector<std::string> TestedAndMade(const std::vector<std::string>& levels) {
    std::vector<std::string> calls;
    for (const std::string& level : levels) {
        calls.push_back("access " + level);
        calls.push_back("mkdir " + level);
    }
    return calls;
}

}  // namespace

TEST(MakeDirectories, LevelsInOrder) {
    struct Case {
        const char* path;  // null: a null pointer
        std::vector<std::string> levels;
    };
    const Case cases[] = {
        {"C:\\a\\b", {"C:\\a\\", "C:\\a\\b\\"}},
        {"C:\\a\\b\\", {"C:\\a\\", "C:\\a\\b\\"}},
        {"a\\b\\", {"a\\", "a\\b\\"}},
        {"C:\\", {}},
        {"C:", {}},
        {"C:\\a\\\\b", {"C:\\a\\", "C:\\a\\\\", "C:\\a\\\\b\\"}},
        {"C:/a/b", {"C:/a/b\\"}},
        // A text that starts with a backslash has no character before its
        // first one, and no drive: its levels start at position 0.
        {"", {"\\"}},
        {nullptr, {"\\"}},
        {"\\", {"\\"}},
        {"\\tmp\\a", {"\\", "\\tmp\\", "\\tmp\\a\\"}},
        {"\\\\server\\share\\x",
         {"\\", "\\\\", "\\\\server\\", "\\\\server\\share\\", "\\\\server\\share\\x\\"}},
        // Only a colon right before the first backslash is a drive.
        {"a:b\\c", {"a:b\\", "a:b\\c\\"}},
        {"ab:\\c", {"ab:\\c\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? std::string("'") + c.path + "'" : std::string("null"));
        FakeRuntime runtime;
        FakeScope<FakeRuntime> scope(runtime);
        int result = 0;
        EXPECT_NO_THROW(result = toolbelt::MakeDirectories(c.path, kFake));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(runtime.log.Calls(), TestedAndMade(c.levels)) << "calls:" << runtime.log.Show();
    }
}

TEST(MakeDirectories, ExistingLevelsAreOnlyTested) {
    FakeRuntime runtime;
    runtime.existing = {"C:\\a\\", "C:\\a\\b\\"};
    FakeScope<FakeRuntime> scope(runtime);
    EXPECT_EQ(toolbelt::MakeDirectories("C:\\a\\b\\c\\d", kFake), 1);
    const std::vector<std::string> expected = {"access C:\\a\\",          "access C:\\a\\b\\",
                                               "access C:\\a\\b\\c\\",    "mkdir C:\\a\\b\\c\\",
                                               "access C:\\a\\b\\c\\d\\", "mkdir C:\\a\\b\\c\\d\\"};
    EXPECT_EQ(runtime.log.Calls(), expected) << "calls:" << runtime.log.Show();
}

TEST(MakeDirectories, FailedLevelsDoNotStopTheLongerOnes) {
    FakeRuntime runtime;
    runtime.mkdir_fails = true;
    FakeScope<FakeRuntime> scope(runtime);
    EXPECT_EQ(toolbelt::MakeDirectories("C:\\a\\b\\c", kFake), 1);
    EXPECT_EQ(runtime.log.Calls(), TestedAndMade({"C:\\a\\", "C:\\a\\b\\", "C:\\a\\b\\c\\"}))
        << "calls:" << runtime.log.Show();
}

TEST(MakeDirectories, EveryLevelOfALongPathWhole) {
    // The levels are cut from one working text: each must come out whole,
    // with the text after it mended before the next, also where a level is
    // an empty name or ends the path.
    std::string path = "C:";
    std::vector<std::string> levels;
    for (int i = 0; i < 3000; ++i) {
        path += i % 7 == 3 && i != 2999 ? "\\" : "\\l" + std::to_string(i);
        levels.push_back(path + "\\");
    }
    FakeRuntime runtime;
    FakeScope<FakeRuntime> scope(runtime);
    EXPECT_EQ(toolbelt::MakeDirectories(path.c_str(), kFake), 1);
    const std::vector<std::string> calls = runtime.log.Calls();
    ASSERT_EQ(calls.size(), 2 * levels.size());
    EXPECT_TRUE(calls == TestedAndMade(levels)) << "the first level given: " << calls[0];
}
