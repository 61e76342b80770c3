// GetFileVersion's answer as one text, for tables of expected versions.  For
// programs linked to the library.
#ifndef TOOLBELT_TESTS_SUPPORT_VERSION_TEXT_H
#define TOOLBELT_TESTS_SUPPORT_VERSION_TEXT_H

#include <string>

#include "Toolbelt.h"
#include "support/host_text.h"

namespace toolbelt_test {

// The version text of a file, or "-" when GetFileVersion gives 0 (after
// checking that it left the text alone).
inline std::string VersionOf(const std::string& path) {
    CStringT version("x");
    if (GetFileVersion(path.c_str(), version) == 1) return S(version);
    return S(version) == "x" ? "-" : "changed on failure: " + S(version);
}

}  // namespace toolbelt_test

#endif
