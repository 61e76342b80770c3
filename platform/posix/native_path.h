// The one place where the stand-ins cross between the library's path texts,
// which keep the backslash as their only separator on every platform, and
// the system's, which separate with '/'.  Every stand-in that takes a path
// from the library or hands one back goes through these two.
#ifndef TOOLBELT_PLATFORM_POSIX_NATIVE_PATH_H
#define TOOLBELT_PLATFORM_POSIX_NATIVE_PATH_H

#include <string>

namespace toolbelt::posix {

// The text with every '\\' turned into '/', ready for a system call.
// A null pointer gives the empty string.
std::string ToNativePath(const char* path);

// The text with every '/' turned into '\\', as the library returns paths.
// A null pointer gives the empty string.
std::string FromNativePath(const char* path);

}  // namespace toolbelt::posix

#endif
