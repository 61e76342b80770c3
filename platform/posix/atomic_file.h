// One way the stand-ins replace a file, whole or not at all: the bytes go
// into a temporary file beside it, reach the disk, and are renamed over it,
// so that a reader sees the old file or the new one and never a part.
#ifndef TOOLBELT_PLATFORM_POSIX_ATOMIC_FILE_H
#define TOOLBELT_PLATFORM_POSIX_ATOMIC_FILE_H

#include <sys/types.h>

#include <string>

namespace toolbelt::posix {

struct AtomicFileOptions {
    // The temporary's path, beside the target.  Empty: a new name of its
    // own in the target's folder, made with O_EXCL, for writers that may
    // run at once; a given one is truncated, for a writer that holds a lock.
    std::string temporary;
    // The new file's mode, less the umask as for any new file, unless
    // exact_mode is set.
    mode_t mode = 0666;
    bool exact_mode = false;
};

struct AtomicFileResult {
    int error = 0;         // an errno value, 0 when the file was replaced
    bool writing = false;  // it failed writing or flushing the bytes
};

// Writes bytes to path through a temporary file, fsync, rename, and then
// fsync of the folder.  The temporary is removed when any step fails; once
// renamed, a folder that cannot be flushed fails nothing, as the file is
// there either way.
AtomicFileResult ReplaceFileAtomically(const std::string& path, const std::string& bytes,
                                       const AtomicFileOptions& options = {});

}  // namespace toolbelt::posix

#endif
