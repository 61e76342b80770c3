// Loading Toolbelt at run time, as a host loads an extension library: the
// library registers with the host class library when it is attached and is
// gone from the host's chain when it is unloaded.
//
// This program is not linked to Toolbelt (only to the host library), so the
// library's load and unload happen inside the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

// TOOLBELT_MODULE: the library's file name (Windows finds it beside the
// program), or its path.
const char kModule[] = TOOLBELT_MODULE;

// ---------------------------------------------------------------------------
// The platform's run-time loader.
// ---------------------------------------------------------------------------
#if defined(_WIN32)

using Module = HMODULE;

Module Load() { return LoadLibraryA(kModule); }
void Unload(Module module) { FreeLibrary(module); }
void* Symbol(Module module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}
std::string LoadError() { return "error " + std::to_string(GetLastError()); }

// The handle the library registers under: its HMODULE.
HMODULE RegisteredHandle(Module module) { return module; }

#else

using Module = void*;

Module Load() { return dlopen(kModule, RTLD_NOW | RTLD_LOCAL); }
void Unload(Module module) { dlclose(module); }
void* Symbol(Module module, const char* name) { return dlsym(module, name); }
std::string LoadError() {
    const char* error = dlerror();
    return error ? error : "no dlerror";
}

// The handle the library registers under: its load address, found here from
// one of its own symbols.
HMODULE RegisteredHandle(Module module) {
    Dl_info info;
    void* symbol = dlsym(module, "_ZTV8CUrlCode");
    if (!symbol || dladdr(symbol, &info) == 0) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

#endif

std::vector<CDynLinkLibrary*> Chain() {
    std::vector<CDynLinkLibrary*> chain;
    for (CDynLinkLibrary* l = AfxGetModuleState()->m_libraryList; l; l = l->m_pNextDLL)
        chain.push_back(l);
    return chain;
}

std::vector<CDynLinkLibrary*> RegisteredFor(HMODULE handle) {
    std::vector<CDynLinkLibrary*> found;
    for (CDynLinkLibrary* l : Chain())
        if (l->m_hModule == handle) found.push_back(l);
    return found;
}

// Every test leaves the host's module state as it found it, and the host
// accepting extension libraries.
class ModuleLoad : public ::testing::Test {
protected:
    void SetUp() override { saved_ = *AfxGetModuleState(); }
    void TearDown() override {
        AfxHostRefuseExtensionModules(0);
        AFX_MODULE_STATE* state = AfxGetModuleState();
        state->m_classList = saved_.m_classList;
        state->m_factoryList = saved_.m_factoryList;
        state->m_pClassInit = saved_.m_pClassInit;
        state->m_pFactoryInit = saved_.m_pFactoryInit;
    }

    // Gives the host class and factory lists of its own, which a load must
    // leave in place.
    void PlantHostLists() {
        AFX_MODULE_STATE* state = AfxGetModuleState();
        state->m_classList = &host_classes_;
        state->m_factoryList = &host_factories_;
        state->m_pClassInit = nullptr;
        state->m_pFactoryInit = nullptr;
    }
    void ExpectHostListsInPlace() {
        EXPECT_EQ(AfxGetModuleState()->m_classList, &host_classes_) << "the host's class list";
        EXPECT_EQ(AfxGetModuleState()->m_factoryList, &host_factories_)
            << "the host's factory list";
    }

    int host_classes_ = 0;
    int host_factories_ = 0;

private:
    AFX_MODULE_STATE saved_{};
};

}  // namespace

TEST_F(ModuleLoad, RegistersOnceUnderItsOwnHandleAndLeavesTheChainOnUnload) {
    const std::vector<CDynLinkLibrary*> before = Chain();

    Module module = Load();
    ASSERT_NE(module, nullptr) << kModule << ": " << LoadError();
    HMODULE handle = RegisteredHandle(module);
    ASSERT_NE(handle, nullptr);

    std::vector<CDynLinkLibrary*> mine = RegisteredFor(handle);
    ASSERT_EQ(mine.size(), 1u) << "registration objects for the loaded module";
    EXPECT_EQ(Chain().size(), before.size() + 1)
        << "the load registers one library and nothing else";
    EXPECT_EQ(mine[0]->m_hResource, handle);
    EXPECT_EQ(mine[0]->m_bSystem, 0) << "registered as a user extension library, not a system one";

    Unload(module);
    EXPECT_TRUE(RegisteredFor(handle).empty()) << "still registered after the unload";
    EXPECT_EQ(Chain(), before);
}

TEST_F(ModuleLoad, ExportsAreCallableByTheirDecoratedNames) {
    // A host that loads the library at run time finds each function under its
    // decorated name; this also catches an export bound to the wrong body.
    Module module = Load();
    ASSERT_NE(module, nullptr) << LoadError();

    using Encode = CStringT (*)(CStringT);
    using Decode = CStringT (*)(const char*);
    using MemberDecode = bool (*)(const char*, CStringT&);
    auto url_encode = reinterpret_cast<Encode>(Symbol(module, "_Z9URLEncode8CStringT"));
    auto url_decode = reinterpret_cast<Decode>(Symbol(module, "_Z9UrlDecodePKc"));
    auto member_decode =
        reinterpret_cast<MemberDecode>(Symbol(module, "_ZN8CUrlCode10URL_DecodeEPKcR8CStringT"));
    ASSERT_NE(url_encode, nullptr);
    ASSERT_NE(url_decode, nullptr);
    ASSERT_NE(member_decode, nullptr);

    EXPECT_STREQ(url_encode(CStringT("a b&c")), "a+b%26c");
    EXPECT_STREQ(url_decode("a+b%20c"), "a+b c");
    CStringT out("unchanged");
    EXPECT_TRUE(member_decode("a+b%20c", out));
    EXPECT_STREQ(out, "a b c");

    Unload(module);
}

TEST_F(ModuleLoad, EarlyHookParksTheHostListsBeforeRegistration) {
    // The early hook saves the host's class and factory lists into the
    // module state's init slots and empties them before the library's static
    // objects exist; registration then hands them back.  Had the hook not run,
    // the slots would stay empty; had it run after registration, the host's
    // lists would be left empty.
    PlantHostLists();
    Module module = Load();
    ASSERT_NE(module, nullptr) << LoadError();
    EXPECT_EQ(AfxGetModuleState()->m_pClassInit, &host_classes_);
    EXPECT_EQ(AfxGetModuleState()->m_pFactoryInit, &host_factories_);
    ExpectHostListsInPlace();
    Unload(module);
}

TEST_F(ModuleLoad, RefusedRegistrationFailsTheLoad) {
#if !defined(_WIN32)
    GTEST_SKIP() << "an ELF library cannot fail its own load from a constructor; "
                    "see RefusedRegistrationLeavesTheLibraryUnregistered";
#else
    // The host keeps its own class lists, which the failed load's early
    // hook had parked.
    const std::vector<CDynLinkLibrary*> before = Chain();
    PlantHostLists();
    AfxHostRefuseExtensionModules(1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(kModule), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleA(kModule), nullptr)
        << "the module stayed mapped after its refused load";
    EXPECT_EQ(Chain(), before);
    ExpectHostListsInPlace();

    // Nothing of the refused attempt stands in the way of a later load.
    AfxHostRefuseExtensionModules(0);
    Module module = Load();
    ASSERT_NE(module, nullptr) << LoadError();
    EXPECT_EQ(RegisteredFor(module).size(), 1u);
    Unload(module);
#endif
}

TEST_F(ModuleLoad, RefusedRegistrationLeavesTheLibraryUnregistered) {
#if defined(_WIN32)
    GTEST_SKIP() << "on Windows the refused load itself fails; see RefusedRegistrationFailsTheLoad";
#else
    // The ELF library stays loaded and usable, but nothing is registered
    // for it, the host keeps its own lists, and the unload has nothing to
    // take back.
    const std::vector<CDynLinkLibrary*> before = Chain();
    PlantHostLists();
    AfxHostRefuseExtensionModules(1);
    Module module = Load();
    ASSERT_NE(module, nullptr) << LoadError();
    EXPECT_TRUE(RegisteredFor(RegisteredHandle(module)).empty());
    EXPECT_EQ(Chain(), before);
    ExpectHostListsInPlace();
    AfxHostRefuseExtensionModules(0);
    Unload(module);
    EXPECT_EQ(Chain(), before);
#endif
}
