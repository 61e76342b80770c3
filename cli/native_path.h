// Paths at the command's edge.  The library's path texts keep the backslash
// as their only separator on every platform; the command takes and prints
// the system's own paths.  On Windows the two are one; elsewhere every '/'
// of a path given becomes '\' on the way in, and every '\' of a path
// printed becomes '/' on the way out.
#ifndef TOOLBELT_CLI_NATIVE_PATH_H
#define TOOLBELT_CLI_NATIVE_PATH_H

#include <algorithm>
#include <string>

#include "command.h"

namespace toolbelt_cli {

// A path operand in the library's form.  On linux a backslash is a legal
// character of a file name, but in the library's form it can only be a
// separator: such a path would reach the system as another path ('a\b' as
// 'a/b'), so it is refused rather than answered for the wrong file.
inline std::string ToLibraryPath(std::string native) {
#if !defined(_WIN32)
    if (native.find('\\') != std::string::npos)
        throw UsageError(
            "cannot pass '" + native +
            "' to the library: on linux its paths use '\\' as the separator, so a file name "
            "holding '\\' cannot be named");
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

// The path operand of a subcommand that cannot do without one, as it was
// given (the system's form); what names it in the usage error ("PATH").
inline const std::string& PathOperand(const Invocation& invocation, const char* what) {
    if (invocation.operands().empty()) throw UsageError(std::string("a ") + what + " is required");
    return invocation.operands()[0];
}

}  // namespace toolbelt_cli

#endif
