// Paths at the command's edge.  The library's path texts keep the backslash
// as their only separator on every platform; the command takes and prints
// the system's own paths.  On Windows the two are one; elsewhere every '/'
// of a path given becomes '\' on the way in, and every '\' of a path
// printed becomes '/' on the way out (so a backslash inside a linux file
// name cannot pass through).
#ifndef TOOLBELT_CLI_NATIVE_PATH_H
#define TOOLBELT_CLI_NATIVE_PATH_H

#include <algorithm>
#include <string>

namespace toolbelt_cli {

inline std::string ToLibraryPath(std::string native) {
#if !defined(_WIN32)
    std::replace(native.begin(), native.end(), '/', '\\');
#endif
    return native;
}

inline std::string ToNativePath(std::string path) {
#if !defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

}  // namespace toolbelt_cli

#endif
