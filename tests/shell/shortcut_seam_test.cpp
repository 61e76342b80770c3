// CreateShortcut's algorithm with COM stood in for: the calls in their
// order, the releases of exactly what was obtained on every path, one
// CoUninitialize for each successful CoInitialize, and the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "shell/shortcut.h"
#include "support/seam_fake.h"

using toolbelt::ShortcutCalls;
using toolbelt_test::FakeScope;

namespace {

// Keeps null and empty apart in the log: null gives null, "" gives ''. Building a std::string from
// a null pointer would be undefined.
std::string Text(const char* text) { return text ? "'" + std::string(text) + "'" : "null"; }

// COM and a shell-link object: each answer is what the call gives, every
// call is logged, and the object counts its references.
struct FakeCom {
    // Answers.
    HRESULT initialize = S_OK;
    // A failure here leaves the caller without an object, so no setter and no release may follow
    // in the log.
    HRESULT create = S_OK;
    HRESULT query_persist_file = S_OK;
    // Returned by Save as it stands, success codes other than S_OK included.
    HRESULT save = S_OK;
    bool conversion_fails = false;
    // Seen.
    toolbelt_test::CallLog log;
    // Set to 1 by CreateInstance and lowered by Release. A balanced run ends at 0, a leak above it
    // and a release too many below it.
    int link_references = 0;
    // Counted apart from the link's references, although a real object would share one count, so
    // that each interface must be balanced by itself.
    int file_references = 0;
    // Written by Save only, so it stays false in a run that never saves.
    bool name_terminated = false;

    // The object's two interfaces are two fakes, so that the log tells
    // which one each release is for.
    struct Link : IShellLinkA {
        // The fake finds its state through the current FakeScope, so one must be alive whenever a
        // method of the object is called.
        static FakeCom& Com() { return FakeScope<FakeCom>::Current(); }
        // Gives S_OK so that a method with no answer of its own can log and return in one line.
        // The methods CreateShortcut is not expected to call log as well: a stray call then shows
        // up as a difference in the list.
        static HRESULT Log(const std::string& call) {
            Com().log.Add(call);
            return S_OK;
        }

        // The request is logged before the answer is chosen, so a refused query stands in the log
        // just like a granted one.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
            FakeCom& com = Com();
            const bool persist_file = iid == IID_IPersistFile;
            com.log.Add(std::string("QueryInterface ") + (persist_file ? "IPersistFile" : "other"));
            *object = nullptr;
            if (!persist_file) return E_NOINTERFACE;
            if (FAILED(com.query_persist_file)) return com.query_persist_file;
            // The new reference belongs to the IPersistFile side, so its release must come through
            // File::Release and not through the link's.
            ++com.file_references;
            *object = static_cast<IPersistFile*>(&com.file);
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override {
            Log("AddRef IShellLinkA");
            return ++Com().link_references;
        }
        // Frees nothing at zero: the object is a member of FakeCom and the test still reads the
        // counts afterwards.
        ULONG STDMETHODCALLTYPE Release() override {
            Log("Release IShellLinkA");
            return --Com().link_references;
        }

        HRESULT STDMETHODCALLTYPE GetPath(LPSTR, int, WIN32_FIND_DATAA*, DWORD) override {
            return Log("GetPath");
        }
        HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return Log("GetIDList"); }
        HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return Log("SetIDList"); }
        HRESULT STDMETHODCALLTYPE GetDescription(LPSTR, int) override {
            return Log("GetDescription");
        }
        // The cases that expect S_OK and a full list of calls run with this failure too, which
        // proves that a setter's status neither ends the work nor becomes the result.
        HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR text) override {
            Log("SetDescription " + Text(text));
            return E_FAIL;  // refused: the call goes on
        }
        HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR, int) override {
            return Log("GetWorkingDirectory");
        }
        HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR text) override {
            return Log("SetWorkingDirectory " + Text(text));
        }
        HRESULT STDMETHODCALLTYPE GetArguments(LPSTR, int) override { return Log("GetArguments"); }
        HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR text) override {
            return Log("SetArguments " + Text(text));
        }
        HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return Log("GetHotkey"); }
        HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return Log("SetHotkey"); }
        HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return Log("GetShowCmd"); }
        HRESULT STDMETHODCALLTYPE SetShowCmd(int) override { return Log("SetShowCmd"); }
        HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR, int, int*) override {
            return Log("GetIconLocation");
        }
        // The index is logged in decimal with its sign, so INT_MIN and INT_MAX can be compared
        // exactly.
        HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR text, int index) override {
            return Log("SetIconLocation " + Text(text) + " " + std::to_string(index));
        }
        HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR, DWORD) override {
            return Log("SetRelativePath");
        }
        HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return Log("Resolve"); }
        HRESULT STDMETHODCALLTYPE SetPath(LPCSTR text) override {
            return Log("SetPath " + Text(text));
        }
    };
    struct File : IPersistFile {
        static FakeCom& Com() { return FakeScope<FakeCom>::Current(); }
        static HRESULT Log(const std::string& call) {
            Com().log.Add(call);
            return S_OK;
        }
        // Not part of any expected list, so a query made through this interface fails the
        // comparison of calls.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
            *object = nullptr;
            Log("QueryInterface on IPersistFile");
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override {
            Log("AddRef IPersistFile");
            return ++Com().file_references;
        }
        ULONG STDMETHODCALLTYPE Release() override {
            Log("Release IPersistFile");
            return --Com().file_references;
        }
        HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return Log("GetClassID"); }
        HRESULT STDMETHODCALLTYPE IsDirty() override { return Log("IsDirty"); }
        HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return Log("Load"); }
        // Records the wide name, whether it was terminated and the remember flag, then gives the
        // answer set in save.
        HRESULT STDMETHODCALLTYPE Save(LPCOLESTR name, BOOL remember) override {
            FakeCom& com = Com();
            // The name as ASCII, looked at no further than the buffer goes.
            std::string narrow;
            // Stops at MAX_PATH units even without a terminator. A name of 259 units ends with i
            // at 259 and counts as terminated; a full buffer of 260 without a zero ends with i at
            // 260 and does not.
            int i = 0;
            while (i < MAX_PATH && name[i] != 0) narrow += static_cast<char>(name[i++]);
            com.name_terminated = i < MAX_PATH;
            com.log.Add("Save '" + narrow + "' " + std::to_string(remember));
            return com.save;
        }
        HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return Log("SaveCompleted"); }
        HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return Log("GetCurFile"); }
    };
    // Both interfaces live inside the fake, so the pointers handed out stay valid as long as the
    // FakeCom does, whatever the reference counts say.
    Link link;
    File file;

    // The answer alone decides what must follow: a success code, S_FALSE included, calls for one
    // CoUninitialize, a failure for none.
    static HRESULT Initialize(LPVOID reserved) {
        FakeCom& self = FakeScope<FakeCom>::Current();
        self.log.Add(std::string("CoInitialize ") + (reserved ? "non-null" : "null"));
        return self.initialize;
    }
    // All arguments go into one log line, with the ids turned into names. A wrong class,
    // interface, outer object or context therefore fails the same comparison as a wrong order.
    static HRESULT CreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                  LPVOID* object) {
        FakeCom& self = FakeScope<FakeCom>::Current();
        self.log.Add(std::string("CoCreateInstance ") +
                     (clsid == CLSID_ShellLink ? "CLSID_ShellLink" : "other") +
                     (outer ? " outer " : " null ") + std::to_string(context) +
                     (iid == IID_IShellLinkA ? " IID_IShellLinkA" : " other"));
        *object = nullptr;
        // On failure *object stays null and the count stays 0, so the checks on the counts hold
        // for this path too.
        if (FAILED(self.create)) return self.create;
        // The caller starts with one reference of its own, as COM gives it, and has to release it.
        self.link_references = 1;
        *object = static_cast<IShellLinkA*>(&self.link);
        return self.create;
    }
    // Logs the arguments, then does the real conversion, so that the limit of the buffer is met as
    // in normal use and not imitated here.
    static int ToWide(UINT code_page, DWORD flags, LPCCH text, int length, LPWSTR wide,
                      int capacity) {
        FakeCom& self = FakeScope<FakeCom>::Current();
        self.log.Add("MultiByteToWideChar " + std::to_string(code_page) + " " +
                     std::to_string(flags) + " " + Text(text) + " " + std::to_string(length) + " " +
                     std::to_string(capacity));
        // 0 is how MultiByteToWideChar reports failure. The wide buffer is left untouched, so a
        // save made in spite of this would read whatever was in it.
        if (self.conversion_fails) return 0;
        return MultiByteToWideChar(code_page, flags, text, length, wide, capacity);
    }
    static void Uninitialize() { FakeScope<FakeCom>::Current().log.Add("CoUninitialize"); }
};

// The functions are matched by position. They carry no state, which is why each one asks FakeScope
// for the current fake.
const ShortcutCalls kFake = {FakeCom::Initialize, FakeCom::CreateInstance, FakeCom::ToWide,
                             FakeCom::Uninitialize};

// Made with the texts below.
HRESULT Write(const char* link_file, const char* arguments = "-x \"a b\"",
              const char* working_directory = "C:\\w", const char* description = "the app",
              int icon_index = 3) {
    // The target and the icon file are fixed. The link file goes fourth here, after the working
    // directory, though it comes first in Write.
    return toolbelt::WriteShortcut("C:\\app.exe", arguments, working_directory, link_file,
                                   description, "C:\\icons.dll", icon_index, kFake);
}

// Made on every path, whatever CoInitialize answers. The 1 is CLSCTX_INPROC_SERVER.
const std::vector<std::string> kStart = {
    "CoInitialize null",
    "CoCreateInstance CLSID_ShellLink null 1 IID_IShellLinkA",
};
// The texts are Write's defaults, so a change there must be made here too. The query for
// IPersistFile closes the list because it comes right after the setters whether it succeeds or
// not.
const std::vector<std::string> kSetters = {
    "SetPath 'C:\\app.exe'",
    "SetArguments '-x \"a b\"'",
    "SetDescription 'the app'",
    "SetWorkingDirectory 'C:\\w'",
    "SetIconLocation 'C:\\icons.dll' 3",
    "QueryInterface IPersistFile",
};

// Puts the lists one after another. An inner list in braces, such as {"CoUninitialize"}, adds
// calls that only some paths make.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The top bit is set, so it is a failure: COM was not entered by this call. The literal does not
// fit a signed 32-bit value, hence the cast.
const HRESULT kChangedMode = static_cast<HRESULT>(0x80010106);  // RPC_E_CHANGED_MODE

}  // namespace

// Each case sets the four statuses and the conversion, and expects the complete log. Since whole
// lists are compared, a missing, extra or misplaced call fails.
TEST(CreateShortcut, CallsReleasesAndResultOnEveryPath) {
    const std::string name = "C:\\s.lnk";
    // Code page 0 is CP_ACP and the flags are 0. The length -1 takes the text up to its terminator
    // and converts that too; 260 is MAX_PATH, the room in units.
    const std::vector<std::string> convert = {"MultiByteToWideChar 0 0 'C:\\s.lnk' -1 260"};
    // The interface obtained last is released first, and both go before CoUninitialize, as no COM
    // object may be used after it.
    const std::vector<std::string> save_and_release = {"Save 'C:\\s.lnk' 1", "Release IPersistFile",
                                                       "Release IShellLinkA"};
    struct Case {
        const char* what;
        // The order is that of the calls themselves; the rows below fill these members by
        // position.
        HRESULT initialize, create, query, save;
        bool conversion_fails;
        HRESULT result;
        std::vector<std::string> calls;
    };
    const HRESULT not_found = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // Expected for any failed conversion. The fake gives 0 without setting a last error, so the
    // result cannot depend on one.
    const HRESULT too_long = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    const Case cases[] = {
        {"saved", S_OK, S_OK, S_OK, S_OK, false, S_OK,
         Joined({kStart, kSetters, convert, save_and_release, {"CoUninitialize"}})},
        {"a save that fails gives its status", S_OK, S_OK, S_OK, not_found, false, not_found,
         Joined({kStart, kSetters, convert, save_and_release, {"CoUninitialize"}})},
        {"a save's success code is passed on", S_OK, S_OK, S_OK, S_FALSE, false, S_FALSE,
         Joined({kStart, kSetters, convert, save_and_release, {"CoUninitialize"}})},
        {"COM already initialised: still undone once", S_FALSE, S_OK, S_OK, S_OK, false, S_OK,
         Joined({kStart, kSetters, convert, save_and_release, {"CoUninitialize"}})},
        {"COM in another model: the caller's is not undone", kChangedMode, S_OK, S_OK, S_OK, false,
         S_OK, Joined({kStart, kSetters, convert, save_and_release})},
        {"no object", S_OK, REGDB_E_CLASSNOTREG, S_OK, S_OK, false, REGDB_E_CLASSNOTREG,
         Joined({kStart, {"CoUninitialize"}})},
        {"no object, COM in another model", kChangedMode, REGDB_E_CLASSNOTREG, S_OK, S_OK, false,
         REGDB_E_CLASSNOTREG, kStart},
        {"no IPersistFile", S_OK, S_OK, E_NOINTERFACE, S_OK, false, E_NOINTERFACE,
         Joined({kStart, kSetters, {"Release IShellLinkA", "CoUninitialize"}})},
        {"a name that does not convert is not saved", S_OK, S_OK, S_OK, S_OK, true, too_long,
         Joined({kStart,
                 kSetters,
                 convert,
                 {"Release IPersistFile", "Release IShellLinkA", "CoUninitialize"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so no log line or reference count is carried over to the next.
        FakeCom com;
        com.initialize = c.initialize;
        com.create = c.create;
        com.query_persist_file = c.query;
        com.save = c.save;
        com.conversion_fails = c.conversion_fails;
        // Must exist before Write runs. Being declared after com, it is also destroyed before it,
        // so the current fake never dangles.
        FakeScope<FakeCom> scope(com);
        EXPECT_EQ(Write(name.c_str()), c.result);
        EXPECT_EQ(com.log.Calls(), c.calls) << "calls:" << com.log.Show();
        // Holds on the failing paths as well: a reference that was never given leaves its count at
        // 0.
        EXPECT_EQ(com.link_references, 0) << "the object is released";
        EXPECT_EQ(com.file_references, 0) << "its IPersistFile is released";
    }
}

TEST(CreateShortcut, NameFitsThePathBufferOrIsNotSaved) {
    // 259 units and the terminator fit; one more does not, and no buffer
    // without its terminator reaches the save.
    struct Case {
        std::size_t length;
        HRESULT result;
    };
    // The limit is 260 units with the terminator: 259 + 1 fits, 260 + 1 = 261 does not. 5000 shows
    // that a name far over the limit ends the same way.
    const Case cases[] = {{1, S_OK},
                          {259, S_OK},
                          {260, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
                          {5000, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string name(c.length, 'n');
        FakeCom com;
        FakeScope<FakeCom> scope(com);
        EXPECT_EQ(Write(name.c_str()), c.result);
        const std::vector<std::string> calls = com.log.Calls();
        // Looks for the exact full name, so a name cut short to fit the buffer would not count as
        // saved.
        const bool saved =
            std::find(calls.begin(), calls.end(), "Save '" + name + "' 1") != calls.end();
        // Checked in both directions: a name that fits must reach Save, and one that is refused
        // must not.
        EXPECT_EQ(saved, c.result == S_OK) << "calls:" << com.log.Show();
        if (saved) {
            // Asked only after a save, since the flag is false when Save was never called.
            EXPECT_TRUE(com.name_terminated);
        }
        EXPECT_EQ(com.link_references + com.file_references, 0);
    }
}

TEST(CreateShortcut, TextsAndIconIndexPassedOnAsTheyAre) {
    // Nothing is checked or changed on the way: null, empty and any icon
    // index reach the setters.
    struct Case {
        const char* arguments;
        const char* working_directory;
        const char* description;
        int icon_index;
    };
    // The two limits of int would show an index that was narrowed or clamped on the way, and -1
    // one that was treated as missing.
    const Case cases[] = {{"", "", "", 0},
                          {nullptr, nullptr, nullptr, -1},
                          {"a", "b", "c", INT_MIN},
                          {"a", "b", "c", INT_MAX}};
    for (const Case& c : cases) {
        // The index differs in every case, so it is enough to name the one that failed.
        SCOPED_TRACE(c.icon_index);
        FakeCom com;
        FakeScope<FakeCom> scope(com);
        EXPECT_EQ(toolbelt::WriteShortcut("t", c.arguments, c.working_directory, "C:\\s.lnk",
                                          c.description, "i", c.icon_index, kFake),
                  S_OK);
        const std::vector<std::string> calls = com.log.Calls();
        // Two starting calls and five setters make 7. It has to be an ASSERT: with a shorter log,
        // begin() + 7 below would pass the end.
        ASSERT_GE(calls.size(), 7u) << "calls:" << com.log.Show();
        // Drops CoInitialize and CoCreateInstance and keeps entries 2 to 6, the setters.
        const std::vector<std::string> setters(calls.begin() + 2, calls.begin() + 7);
        // Uses the same Text as the fake, so a null must arrive as null and an empty text as ''.
        // Replacing one with the other would fail.
        const std::vector<std::string> expected = {
            "SetPath 't'", "SetArguments " + Text(c.arguments),
            "SetDescription " + Text(c.description),
            "SetWorkingDirectory " + Text(c.working_directory),
            "SetIconLocation 'i' " + std::to_string(c.icon_index)};
        EXPECT_EQ(setters, expected);
    }
}
