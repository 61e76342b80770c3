// The desktop's own association of a file type, beside the class registry.
//
// Windows' shell reads the class registry itself, so there this is nothing.
// A freedesktop desktop does not: there the linux stand-in registers the
// type with it as well (platform/posix/file_type_desktop.h).
#ifndef TOOLBELT_PLATFORM_FILE_TYPE_DESKTOP_H
#define TOOLBELT_PLATFORM_FILE_TYPE_DESKTOP_H

#if !defined(_WIN32)
#  include "platform/posix/file_type_desktop.h"
#endif

namespace toolbelt::platform {

#if defined(_WIN32)
inline void RegisterFileTypeWithDesktop(const char*, const char*, const char*, const char*,
                                        const char*) {}
#else
using toolbelt::posix::RegisterFileTypeWithDesktop;
#endif

}  // namespace toolbelt::platform

#endif
