// Inside mkdirEx: the C runtime calls it makes for each level, taken through
// a table so that tests can record them.
#ifndef TOOLBELT_PATHS_DIRECTORIES_H
#define TOOLBELT_PATHS_DIRECTORIES_H

#include "afx.h"
#include "platform/win32.h"

namespace toolbelt {

// The contracts of the C runtime's _access and _mkdir: 0 on success, -1 on
// failure.
struct DirectoryCalls {
    int (*access)(const char* path, int mode);
    int (*mkdir)(const char* path);
};

// The platform's own calls.
extern const DirectoryCalls kPlatformDirectoryCalls;

// Tests every directory level of path, shortest first, and creates the
// missing ones; always 1.
int MakeDirectories(const char* path, const DirectoryCalls& calls);

}  // namespace toolbelt

#endif
