// GetFileWorkDirectory and mkdirEx: a path cut to its directory, and every
// level of a directory path made.
#include "paths/directories.h"

#include "Toolbelt.h"

namespace toolbelt {

namespace {

int PlatformAccess(const char* path, int mode) { return _access(path, mode); }

int PlatformMkdir(const char* path) { return _mkdir(path); }

}  // namespace

const DirectoryCalls kPlatformDirectoryCalls = {PlatformAccess, PlatformMkdir};

int MakeDirectories(const char* path, const DirectoryCalls& calls) {
    // Every level is a prefix that ends in a backslash, so the last one
    // needs one too; the empty text becomes "\".
    CStringT work(path);
    if (work.Right(1).Compare("\\") != 0) work += "\\";

    // A drive's root ("C:\") is neither tested nor made.  A text that starts
    // with a backslash has nothing before it to be a colon: its levels start
    // at position 0 ("\", "\\", "\\server\", ... for a network path).
    int p = work.Find('\\', 0);
    if (p > 0 && work[p - 1] == ':') p = work.Find('\\', p + 1);

    while (p != -1) {
        const CStringT level = work.Left(p + 1);
        // Anything that exists, a file too, is left alone; a level that
        // cannot be made is passed over and the longer ones still tried, each
        // on its own: callers test the directory afterwards, which is why
        // the answer is always 1.
        if (calls.access(level, 0) == -1) calls.mkdir(level);
        p = work.Find('\\', p + 1);
    }
    return 1;
}

}  // namespace toolbelt

void GetFileWorkDirectory(CStringT& path) { path = path.Left(path.ReverseFind('\\') + 1); }

int mkdirEx(const char* path) { return toolbelt::MakeDirectories(path, toolbelt::kPlatformDirectoryCalls); }
