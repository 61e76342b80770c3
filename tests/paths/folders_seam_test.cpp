// The folder and temporary-name queries with the platform stood in for:
// the arguments they pass and how they put the platform's answers together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paths/folders.h"
#include "support/host_text.h"
#include "support/seam_fake.h"

using toolbelt::FolderCalls;
using toolbelt_test::FakeScope;
using toolbelt_test::S;

namespace {

// What the shell and the temporary-file calls answer, and what they were
// asked.
struct FakeShell {
    // Answers.
    std::string folder = "C:\\Users\\ann\\Documents";  // "!" fails leaving the buffer alone
    std::string temp_path = "C:\\Temp\\";              // what the temporary-path call gives
    std::string temp_name = "1A2B.tmp";                // the file name the temporary-name call adds
    // Seen.
    toolbelt_test::CallLog log;

    static BOOL SpecialFolder(HWND owner, char* buffer, int csidl, BOOL create) {
        FakeShell& self = FakeScope<FakeShell>::Current();
        self.log.Add("folder " + std::to_string(csidl) + (owner ? " owner" : "") +
                     (create ? " create" : ""));
        if (self.folder == "!") return FALSE;
        std::strcpy(buffer, self.folder.c_str());
        return TRUE;
    }
    // GetTempPathA's contract: the length, or the room needed (NUL
    // included) and nothing written when the directory does not fit; "!"
    // fails, answering 0 and writing nothing.
    static DWORD TempPath(DWORD size, char* buffer) {
        FakeShell& self = FakeScope<FakeShell>::Current();
        self.log.Add("temp path " + std::to_string(size));
        if (self.temp_path == "!") return 0;
        if (self.temp_path.size() >= size) return static_cast<DWORD>(self.temp_path.size() + 1);
        std::strcpy(buffer, self.temp_path.c_str());
        return static_cast<DWORD>(self.temp_path.size());
    }
    static UINT TempFileName(const char* directory, const char* prefix, UINT unique, char* name) {
        FakeShell& self = FakeScope<FakeShell>::Current();
        self.log.Add("temp name '" + std::string(directory) + "' '" + prefix + "' " +
                     std::to_string(unique));
        if (self.temp_name.empty()) return 0;
        std::strcpy(name, (std::string(directory) + self.temp_name).c_str());
        return 0x1A2B;
    }
};

const FolderCalls kFake = {FakeShell::SpecialFolder, FakeShell::TempPath, FakeShell::TempFileName};

}  // namespace

TEST(SpecialFolder, AsksWithoutCreatingAndGivesTheTextUnchanged) {
    struct Case {
        int csidl;
        const char* folder;
        const char* result;
    };
    const Case cases[] = {
        {CSIDL_PERSONAL, "C:\\Users\\ann\\Documents", "C:\\Users\\ann\\Documents"},
        {CSIDL_DESKTOPDIRECTORY, "C:\\Users\\ann\\Desktop", "C:\\Users\\ann\\Desktop"},
        {CSIDL_PERSONAL, "C:\\Users\\ann\\Documents\\", "C:\\Users\\ann\\Documents\\"},
        // The platform cannot give it: the buffer stays as the query found it.
        {CSIDL_PERSONAL, "!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.csidl));
        FakeShell shell;
        shell.folder = c.folder;
        FakeScope<FakeShell> scope(shell);
        EXPECT_EQ(S(toolbelt::SpecialFolder(c.csidl, kFake)), c.result);
        EXPECT_EQ(shell.log.Calls(), std::vector<std::string>{"folder " + std::to_string(c.csidl)})
            << "one query, no owner window, create flag FALSE";
    }
}

// A temporary directory of length characters, its trailing backslash
// included.
std::string TempPathOfLength(std::size_t length) {
    return "C:\\" + std::string(length - 4, 't') + "\\";
}

TEST(CacheDirectory, TemporaryDirectoryThenTwoBackslashes) {
    struct Case {
        std::string temp_path;
        std::string result;
    };
    const Case cases[] = {
        {"C:\\Temp\\", "C:\\Temp\\\\Dedeviz_Ozeruv"},
        {"C:\\Users\\ann\\AppData\\Local\\Temp\\",
         "C:\\Users\\ann\\AppData\\Local\\Temp\\\\Dedeviz_Ozeruv"},
        // The longest directories that fit with their NUL: the result may
        // be longer than MAX_PATH, since it is no platform buffer.
        {TempPathOfLength(258), TempPathOfLength(258) + "\\Dedeviz_Ozeruv"},
        {TempPathOfLength(259), TempPathOfLength(259) + "\\Dedeviz_Ozeruv"},
        // No temporary directory, or one that does not fit: nothing, never
        // the folder's text alone, which names a folder at the root.
        {"!", ""},
        {"", ""},
        {TempPathOfLength(260), ""},
        {TempPathOfLength(4000), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temp_path.size() > 40 ? std::to_string(c.temp_path.size()) + " characters"
                                             : c.temp_path);
        FakeShell shell;
        shell.temp_path = c.temp_path;
        FakeScope<FakeShell> scope(shell);
        EXPECT_EQ(S(toolbelt::CacheDirectory(kFake)), c.result);
        EXPECT_EQ(shell.log.Calls(), std::vector<std::string>{"temp path 260"});
    }
}

TEST(TempFilePathName, PlatformNameThenApk) {
    FakeShell shell;
    FakeScope<FakeShell> scope(shell);
    EXPECT_EQ(S(toolbelt::TempFilePathName(kFake)), "C:\\Temp\\1A2B.tmp.apk");
    const std::vector<std::string> expected = {"temp path 260", "temp name 'C:\\Temp\\' '' 0"};
    EXPECT_EQ(shell.log.Calls(), expected)
        << "an empty prefix, and number 0 so that the platform creates the file";
}

TEST(TempFilePathName, NoNameFromThePlatform) {
    // Not ".apk" alone: a name relative to the current directory.
    FakeShell shell;
    shell.temp_name = "";
    FakeScope<FakeShell> scope(shell);
    EXPECT_EQ(S(toolbelt::TempFilePathName(kFake)), "");
}

TEST(TempFilePathName, NoTemporaryDirectoryAsksForNoName) {
    // Without a directory the platform would reserve a name in the current
    // one.
    for (const std::string& temp_path :
         {std::string("!"), std::string(), TempPathOfLength(260), TempPathOfLength(4000)}) {
        SCOPED_TRACE(temp_path.size());
        FakeShell shell;
        shell.temp_path = temp_path;
        FakeScope<FakeShell> scope(shell);
        EXPECT_EQ(S(toolbelt::TempFilePathName(kFake)), "");
        EXPECT_EQ(shell.log.Calls(), std::vector<std::string>{"temp path 260"});
    }
}

TEST(TempFilePathName, DirectoryWithoutRoomForAName) {
    // The platform takes directories of up to MAX_PATH - 14 characters, with
    // room left for its name; a longer one is not handed to it.
    struct Case {
        std::size_t length;
        bool asked;
    };
    const Case cases[] = {{245, true}, {246, true}, {247, false}, {259, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        FakeShell shell;
        shell.temp_path = TempPathOfLength(c.length);
        FakeScope<FakeShell> scope(shell);
        const std::string name = S(toolbelt::TempFilePathName(kFake));
        EXPECT_EQ(name, c.asked ? shell.temp_path + "1A2B.tmp.apk" : "");
        EXPECT_EQ(shell.log.Calls().size(), c.asked ? 2u : 1u);
    }
}
