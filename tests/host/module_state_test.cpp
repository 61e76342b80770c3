// The host's extension-module registration.
#include <gtest/gtest.h>

#include "afx.h"

namespace {

// Counts the libraries linked into the module state so that the tests can compare the chain before
// and after registering. They check relative lengths, so entries already present do no harm.
int ChainLength() {
    int n = 0;
    for (CDynLinkLibrary* l = AfxGetModuleState()->m_libraryList; l; l = l->m_pNextDLL) ++n;
    return n;
}

}  // namespace

TEST(ExtensionModule, RegisterAndTerminate) {
    AFX_EXTENSION_MODULE record = {};
    HMODULE fake = reinterpret_cast<HMODULE>(static_cast<INT_PTR>(0x10000));
    int before = ChainLength();
    ASSERT_TRUE(AfxInitExtensionModule(record, fake));
    EXPECT_TRUE(record.bInitialized);
    EXPECT_EQ(record.hModule, fake);
    // The result is dropped because the constructor links the object at the chain's head, where
    // the termination call below finds it by module.
    new CDynLinkLibrary(record, 0);
    EXPECT_EQ(ChainLength(), before + 1);
    EXPECT_EQ(AfxGetModuleState()->m_libraryList->m_hModule, fake);
    AfxTermExtensionModule(record, 0);
    EXPECT_EQ(ChainLength(), before);
    EXPECT_FALSE(record.bInitialized);
}

TEST(ExtensionModule, RefusedRegistration) {
    AFX_EXTENSION_MODULE record = {};
    AfxHostRefuseExtensionModules(1);
    EXPECT_FALSE(AfxInitExtensionModule(record, nullptr));
    // The refusal outlasts the call, so it is lifted before the same record is tried again.
    AfxHostRefuseExtensionModules(0);
    EXPECT_FALSE(record.bInitialized);
    EXPECT_TRUE(AfxInitExtensionModule(record, nullptr));
    AfxTermExtensionModule(record, 0);
}
