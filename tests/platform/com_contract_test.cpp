// What CreateShortcut relies on from COM and the shell-link object: the
// initialisation count of a thread, the creation's failures, the object's
// setters and getters, and the save into a missing folder and into a real
// one.  Under Wine these are ole32 and shell32; on linux our stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "support/files.h"
#include "support/test_folder.h"

namespace {

// A class and an interface nobody registers.
const GUID kNobody = {0x5B1E0C55, 0x1D2F, 0x4A7B, {0x9E, 0x31, 0x6C, 0x0D, 0x42, 0x8A, 0x17, 0xF3}};

// Runs body on a thread of its own, whose COM starts uninitialised.
template <typename Body>
void OnFreshThread(Body body) {
    std::thread thread(body);
    thread.join();
}

std::basic_string<WCHAR> Wide(const std::string& text) {
    WCHAR wide[MAX_PATH * 4];
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH * 4);
    return n > 0 ? std::basic_string<WCHAR>(wide) : std::basic_string<WCHAR>();
}

// A new shell-link object's IShellLinkA, on a thread with COM initialised.
IShellLinkA* NewLink() {
    IShellLinkA* link = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkA, reinterpret_cast<LPVOID*>(&link));
    EXPECT_EQ(hr, S_OK);
    return SUCCEEDED(hr) ? link : nullptr;
}

class ShellLinkContract : public toolbelt_test::InTestFolder {};

}  // namespace

TEST(ComContract, InitialisationIsCountedPerThread) {
    OnFreshThread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "the thread's first";
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "already initialised";
        CoUninitialize();
        // Still initialised once: a class can be made.
        IShellLinkA* link = NewLink();
        if (link) link->Release();
        OnFreshThread([] { EXPECT_EQ(CoInitialize(nullptr), S_OK) << "another thread's own"; });
        CoUninitialize();
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "undone as often as done: first again";
        CoUninitialize();
    });
}

TEST(ComContract, CreationFailures) {
    OnFreshThread([] {
        LPVOID object = reinterpret_cast<LPVOID>(1);
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   &object),
                  CO_E_NOTINITIALIZED)
            << "a thread without COM";
        EXPECT_EQ(object, nullptr);

        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        object = reinterpret_cast<LPVOID>(1);
        EXPECT_EQ(
            CoCreateInstance(kNobody, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
            REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
        object = reinterpret_cast<LPVOID>(1);
        EXPECT_EQ(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, kNobody, &object),
            E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        CoUninitialize();
    });
}

TEST_F(ShellLinkContract, KeepsWhatItIsGivenAndSaves) {
    const std::string folder = folder_.path();
    OnFreshThread([folder] {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        IShellLinkA* link = NewLink();
        ASSERT_NE(link, nullptr);
        // A target that exists: Windows' object looks it up.
        const std::string target = folder + "target.exe";
        ASSERT_TRUE(toolbelt_test::WriteBytes(target, "MZ"));
        EXPECT_TRUE(SUCCEEDED(link->SetPath(target.c_str())));
        EXPECT_EQ(link->SetArguments("-a \"b c\""), S_OK);
        EXPECT_EQ(link->SetDescription("a description"), S_OK);
        EXPECT_EQ(link->SetWorkingDirectory(folder.c_str()), S_OK);
        EXPECT_EQ(link->SetIconLocation(target.c_str(), -2), S_OK);

        char text[MAX_PATH];
        EXPECT_EQ(link->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
        EXPECT_EQ(std::string(text), target);
        EXPECT_EQ(link->GetArguments(text, MAX_PATH), S_OK);
        EXPECT_EQ(std::string(text), "-a \"b c\"");
        EXPECT_EQ(link->GetDescription(text, MAX_PATH), S_OK);
        EXPECT_EQ(std::string(text), "a description");
        EXPECT_EQ(link->GetWorkingDirectory(text, MAX_PATH), S_OK);
        EXPECT_EQ(std::string(text), folder);
        int index = 0;
        EXPECT_EQ(link->GetIconLocation(text, MAX_PATH, &index), S_OK);
        EXPECT_EQ(std::string(text), target);
        EXPECT_EQ(index, -2);

        IPersistFile* file = nullptr;
        ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
        ASSERT_NE(file, nullptr);

        // A missing folder: the save fails as the path's and nothing is
        // made, neither the folder nor the file.
        const std::string missing = folder + "missing\\s.lnk";
        EXPECT_EQ(file->Save(Wide(missing).c_str(), TRUE),
                  HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
        EXPECT_FALSE(toolbelt_test::Exists(folder + "missing"));

        // A name that is a folder: the save fails, the folder stays, and no
        // temporary file is left beside it.
        ASSERT_TRUE(toolbelt_test::MakeDirectory(folder + "taken.lnk"));
        EXPECT_EQ(file->Save(Wide(folder + "taken.lnk").c_str(), TRUE),
                  HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(toolbelt_test::IsDirectory(folder + "taken.lnk"));
        EXPECT_EQ(toolbelt_test::List(folder),
                  (std::vector<std::string>{"taken.lnk", "target.exe"}));
        toolbelt_test::RemoveTree(folder + "taken.lnk");

        const std::string saved = folder + "s.lnk";
        EXPECT_EQ(file->Save(Wide(saved).c_str(), TRUE), S_OK);
        EXPECT_TRUE(toolbelt_test::IsFile(saved));
        // Only the file: no temporary one is left beside it.
        EXPECT_EQ(toolbelt_test::List(folder), (std::vector<std::string>{"s.lnk", "target.exe"}));

        EXPECT_EQ(file->Release(), 1u) << "the object's one other reference";
        EXPECT_EQ(link->Release(), 0u);
        CoUninitialize();
    });
}
