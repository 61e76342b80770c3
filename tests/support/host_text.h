// The host library's strings in test expectations.
#ifndef TOOLBELT_TESTS_SUPPORT_HOST_TEXT_H
#define TOOLBELT_TESTS_SUPPORT_HOST_TEXT_H

#include <string>

#include "afx.h"

namespace toolbelt_test {

// The whole text, NULs included, so that a comparison shows every byte.
inline std::string S(const CStringT& s) {
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

}  // namespace toolbelt_test

#endif
