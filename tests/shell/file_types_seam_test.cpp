// RegisterFileRelation's steps with the registry calls recorded: which keys
// it creates, what it sets, what it closes, and what a failing key leaves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/file_types.h"
#include "support/seam_fake.h"

using toolbelt::RegistryCalls;
using toolbelt_test::FakeScope;

namespace {

// Every key is created with a handle of its own (1, 2, ...), except the
// paths in `refused`, whose creation fails and leaves the handle as it was.
struct FakeRegistry {
    // Answers.
    std::set<std::string> refused;
    // Seen.
    toolbelt_test::CallLog log;
    std::vector<std::string> desktop;
    int next = 0;

    static HKEY Handle(int n) { return reinterpret_cast<HKEY>(static_cast<UINT_PTR>(0x1000 + n)); }
    static int Number(HKEY key) {
        return static_cast<int>(reinterpret_cast<UINT_PTR>(key) - 0x1000);
    }

    static LONG Create(HKEY parent, LPCSTR path, PHKEY key) {
        FakeRegistry& self = FakeScope<FakeRegistry>::Current();
        self.log.Add(std::string(parent == HKEY_CLASSES_ROOT ? "create HKCR " : "create ? ") +
                     path);
        if (self.refused.count(path)) return ERROR_ACCESS_DENIED;
        *key = Handle(++self.next);
        return ERROR_SUCCESS;
    }
    static LONG Set(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD size) {
        FakeScope<FakeRegistry>::Current().log.Add(
            "set " + std::to_string(Number(key)) + " '" + sub_key + "' " +
            (type == REG_SZ ? "REG_SZ " : "type? ") + data + " " + std::to_string(size));
        return ERROR_SUCCESS;
    }
    static LONG Close(HKEY key) {
        FakeScope<FakeRegistry>::Current().log.Add("close " + std::to_string(Number(key)));
        return ERROR_SUCCESS;
    }
    static void Desktop(const char* extension, const char* command, const char* type,
                        const char* icon, const char* description) {
        FakeScope<FakeRegistry>::Current().desktop = {extension, command, type, icon, description};
    }
};

const RegistryCalls kFake = {FakeRegistry::Create, FakeRegistry::Set, FakeRegistry::Close,
                             FakeRegistry::Desktop};

std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
}

TEST(RegisterFileRelationSeam, FiveKeysInOrderEachClosedBeforeTheNext) {
    FakeRegistry registry;
    FakeScope<FakeRegistry> scope(registry);
    toolbelt::RegisterFileType(".sample", "C:\\Tools\\viewer.exe", "SampleFile",
                               "C:\\Tools\\viewer.exe,0", "Sample document", kFake);
    EXPECT_EQ(
        registry.log.Calls(),
        Lines({"create HKCR .sample", "set 1 '' REG_SZ SampleFile 11", "close 1",
               "create HKCR SampleFile", "set 2 '' REG_SZ Sample document 16", "close 2",
               "create HKCR SampleFile\\DefaultIcon", "set 3 '' REG_SZ C:\\Tools\\viewer.exe,0 22",
               "close 3", "create HKCR SampleFile\\Shell", "set 4 '' REG_SZ Open 5", "close 4",
               "create HKCR SampleFile\\Shell\\Open\\Command",
               "set 5 '' REG_SZ C:\\Tools\\viewer.exe \"%1\" 25", "close 5"}))
        << registry.log.Show();
    // The desktop hears the caller's texts, after the keys.
    EXPECT_EQ(registry.desktop, Lines({".sample", "C:\\Tools\\viewer.exe", "SampleFile",
                                       "C:\\Tools\\viewer.exe,0", "Sample document"}));
}

TEST(RegisterFileRelationSeam, AKeyThatCannotBeCreatedIsPassedOverWithItsValue) {
    // Each step refused in turn: that step sets nothing and closes nothing
    // (no handle is left to it), and every other step still runs.
    const std::vector<std::string> paths = {".x", "T", "T\\DefaultIcon", "T\\Shell",
                                            "T\\Shell\\Open\\Command"};
    for (std::size_t refused = 0; refused < paths.size(); ++refused) {
        SCOPED_TRACE(paths[refused]);
        FakeRegistry registry;
        registry.refused = {paths[refused]};
        FakeScope<FakeRegistry> scope(registry);
        toolbelt::RegisterFileType(".x", "app", "T", "i", "d", kFake);
        std::vector<std::string> expected;
        int handle = 0;
        const std::vector<std::string> values = {"T 2", "d 2", "i 2", "Open 5", "app \"%1\" 9"};
        for (std::size_t step = 0; step < paths.size(); ++step) {
            expected.push_back("create HKCR " + paths[step]);
            if (step == refused) continue;
            ++handle;
            expected.push_back("set " + std::to_string(handle) + " '' REG_SZ " + values[step]);
            expected.push_back("close " + std::to_string(handle));
        }
        EXPECT_EQ(registry.log.Calls(), expected) << registry.log.Show();
        EXPECT_EQ(registry.desktop.size(), 5u);
    }
}

TEST(RegisterFileRelationSeam, KeyPathsAndCommandAreBuiltToTheirOwnLength) {
    // Far past any fixed buffer: the texts reach the registry whole, which
    // refuses what it cannot hold.
    const std::string type(1000, 't');
    const std::string command(5000, 'c');
    FakeRegistry registry;
    FakeScope<FakeRegistry> scope(registry);
    toolbelt::RegisterFileType(".x", command.c_str(), type.c_str(), "", "", kFake);
    const std::vector<std::string> calls = registry.log.Calls();
    ASSERT_EQ(calls.size(), 15u) << registry.log.Show();
    EXPECT_EQ(calls[12], "create HKCR " + type + "\\Shell\\Open\\Command");
    EXPECT_EQ(calls[13], "set 5 '' REG_SZ " + command + " \"%1\" " + std::to_string(5000 + 5 + 1));
}

TEST(RegisterFileRelationSeam, EmptyAndNullTexts) {
    // The empty description is the empty value, size 1; null counts as empty.
    FakeRegistry registry;
    FakeScope<FakeRegistry> scope(registry);
    toolbelt::RegisterFileType(".x", nullptr, "T", nullptr, "", kFake);
    const std::vector<std::string> calls = registry.log.Calls();
    ASSERT_EQ(calls.size(), 15u) << registry.log.Show();
    EXPECT_EQ(calls[4], "set 2 '' REG_SZ  1");
    EXPECT_EQ(calls[7], "set 3 '' REG_SZ  1");
    EXPECT_EQ(calls[13], "set 5 '' REG_SZ  \"%1\" 6");
}

TEST(RegisterFileRelationSeam, OpenCommandValue) {
    struct Case {
        const char* command;
        const char* value;
    };
    const Case cases[] = {
        {"C:\\Tools\\viewer.exe", "C:\\Tools\\viewer.exe \"%1\""},
        // Unquoted as given: quotes around the program are the caller's.
        {"C:\\Program Files\\Viewer\\viewer.exe", "C:\\Program Files\\Viewer\\viewer.exe \"%1\""},
        {"\"C:\\Program Files\\v.exe\" -n", "\"C:\\Program Files\\v.exe\" -n \"%1\""},
        {"", " \"%1\""},
    };
    for (const Case& c : cases) EXPECT_EQ(toolbelt::OpenCommandValue(c.command), c.value);
}

}  // namespace
