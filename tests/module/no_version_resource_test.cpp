// The linux side of version_resource_test.cpp, which CMake builds for
// windows only: here the reason it does not run stays in the results.
#include <gtest/gtest.h>

TEST(VersionResource, NoneInAnElfLibrary) {
    GTEST_SKIP() << "an ELF library carries no version resource or manifest; Toolbelt.dll's are "
                    "read under Wine "
                    "(version_resource_test.cpp, built for windows)";
}
