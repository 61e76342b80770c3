// Runs of strings made and dropped at once, for the array (host/array.cpp):
// defined beside the string's own members (host/string.cpp), so that each
// element costs the string's inline work rather than a call of its
// constructor or destructor.
#ifndef TOOLBELT_HOST_STRING_RUN_H
#define TOOLBELT_HOST_STRING_RUN_H

#include <cstddef>

#include "afx.h"

namespace toolbelt_host {

// count empty strings constructed in the storage at first.
void ConstructEmpty(CStringT* first, std::size_t count) noexcept;

// The count strings at first destroyed, their storage left.
void Destroy(CStringT* first, std::size_t count) noexcept;

}  // namespace toolbelt_host

#endif
