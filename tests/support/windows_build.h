// What the linux tests compare with the windows build's own answers
// (Toolbelt.dll, Wine's code-page tables and file versions) read from
// TOOLBELT_WINDOWS_BUILD_DIR, and how a run gets them when they are missing.
#ifndef TOOLBELT_TESTS_SUPPORT_WINDOWS_BUILD_H
#define TOOLBELT_TESTS_SUPPORT_WINDOWS_BUILD_H

namespace toolbelt_test {

// For what the windows build makes.
constexpr char kBuildWindowsFirst[] =
    "build the windows preset first: cmake --preset windows && cmake --build --preset windows "
    "(scripts/test does; TOOLBELT_WINDOWS_BUILD_DIR names another build)";

// For what its tests write under Wine: the dumps.
constexpr char kTestWindowsFirst[] =
    "build and test the windows preset first: cmake --preset windows && cmake --build --preset "
    "windows && "
    "ctest --preset windows -R dump (scripts/test does; TOOLBELT_WINDOWS_BUILD_DIR names another "
    "build)";

}  // namespace toolbelt_test

#endif
