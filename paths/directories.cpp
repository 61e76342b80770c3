// GetFileWorkDirectory and mkdirEx: a path cut to its directory, and every
// level of a directory path made.
#include "paths/directories.h"

#include <string>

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
    std::string work(path != nullptr ? path : "");
    if (work.empty() || work.back() != '\\') work += '\\';

    // A drive's root ("C:\") is neither tested nor made.  A text that starts
    // with a backslash has nothing before it to be a colon: its levels start
    // at position 0 ("\", "\\", "\\server\", ... for a network path).
    std::size_t p = work.find('\\');
    if (p > 0 && work[p - 1] == ':') p = work.find('\\', p + 1);

    // The levels are handed over from the one working text, cut with a NUL
    // after each backslash in turn and mended after the calls: a copy of
    // each level would make the walk quadratic in the path's length.  The
    // text ends in its backslash, so the last cut falls on its own NUL.
    char* const text = &work[0];
    while (p != std::string::npos) {
        const char kept = text[p + 1];
        text[p + 1] = '\0';
        // Anything that exists, a file too, is left alone; a level that
        // cannot be made is passed over and the longer ones still tried, each
        // on its own: callers test the directory afterwards, which is why
        // the answer is always 1.
        if (calls.access(text, 0) == -1) calls.mkdir(text);
        text[p + 1] = kept;
        p = work.find('\\', p + 1);
    }
    return 1;
}

}  // namespace toolbelt

void GetFileWorkDirectory(CStringT& path) { path = path.Left(path.ReverseFind('\\') + 1); }

int mkdirEx(const char* path) {
    return toolbelt::MakeDirectories(path, toolbelt::kPlatformDirectoryCalls);
}
