// Opening a file that a caller names only to read it as a file.
//
// Whatever a path names is opened to find out what it is, so the open must
// not wait: a FIFO opened for reading waits for a writer, a serial line for
// its carrier, and a size or version query must answer at once whatever has
// been put at the path.  Windows gives such paths no size and no version,
// as for a file it cannot open, and so do the stand-ins here.
#ifndef TOOLBELT_PLATFORM_POSIX_REGULAR_FILE_H
#define TOOLBELT_PLATFORM_POSIX_REGULAR_FILE_H

#include <sys/types.h>

#include <string>

namespace toolbelt::posix {

// Opens native (a path in the system's form) with the open(2) flags given,
// and keeps the descriptor only when it is a regular file: the descriptor,
// in blocking mode, or -1 with errno set.  The open never waits and never
// makes a terminal the controlling one; what the path is, is asked of the
// open descriptor, so a path changed in between cannot slip another kind of
// file in.  A directory fails with EISDIR, a FIFO, device or socket with
// ENXIO ("no such device": nothing there is a file).
int OpenRegularFile(const std::string& native, int flags, mode_t mode = 0);

}  // namespace toolbelt::posix

#endif
