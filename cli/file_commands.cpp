// The file queries: existence, size, file version.  Paths go in in the
// system's form (native_path.h); each answer ends in a newline.
#include <sys/stat.h>

#include <string>

#include "Toolbelt.h"
#include "native_path.h"
#include "subcommands.h"

namespace toolbelt_cli {

namespace {

// What native is when it exists as no regular file and no directory, or
// null.  The library gives such a path no size and no version, as a file it
// cannot open (a FIFO or a terminal has no size to seek to, and opening one
// could wait for ever).
const char* OtherKind(const std::string& native) {
    struct stat st;
    if (stat(native.c_str(), &st) != 0) return nullptr;
    switch (st.st_mode & S_IFMT) {
    case S_IFIFO: return "a FIFO (named pipe)";
    case S_IFCHR: return "a character device";
#if defined(S_IFBLK)
    case S_IFBLK: return "a block device";
#endif
#if defined(S_IFSOCK)
    case S_IFSOCK: return "a socket";
#endif
    default: return nullptr;
    }
}

// The library answers a query about a path that is missing, that is a
// directory, or that is no regular file, as it answers one about a file
// that holds nothing; these tell the user which it was.
void FailUnlessFile(const Invocation& invocation, const CStringT& path) {
    const std::string& native = invocation.operands()[0];
    if (!IsPathExists(path)) throw Failure("'" + native + "' does not exist");
    if (FileExists(path, 1)) throw Failure("'" + native + "' is a directory, not a file");
    if (const char* kind = OtherKind(native))
        throw Failure("'" + native + "' is " + kind + ", not a regular file");
}

// --- exists -----------------------------------------------------------------

const Option kExistsOptions[] = {{"dir", nullptr}, {nullptr, nullptr}};

const char kExistsHelp[] =
    "usage: toolbelt exists [--dir] PATH\n"
    "\n"
    "Prints the library's three existence answers for PATH, one line each:\n"
    "\n"
    "  IsPathExists 1|0    PATH names an existing file or directory\n"
    "                      (PathFileExistsA)\n"
    "  FileExists 1|0      PATH exists as a directory with --dir, as anything\n"
    "                      else without (GetFileAttributesA)\n"
    "  FileExist yes|no    the C runtime's status query succeeds, directories\n"
    "                      included (_stat64i32); it refuses a path that ends\n"
    "                      in a separator\n"
    "\n"
    "Exits 0 whatever the answers.  On linux a symbolic link counts as what it\n"
    "points to.  On linux a PATH holding '\\' is refused (exit 2): the\n"
    "library's paths use '\\' as their separator, so it cannot name such a\n"
    "file.\n"
    "\n"
    "  toolbelt exists --dir /tmp     IsPathExists 1\n"
    "                                 FileExists 1\n"
    "                                 FileExist yes\n";

int RunExists(Invocation& invocation) {
    const CStringT path = ToCString(ToLibraryPath(PathOperand(invocation, "PATH")));
    const int is_directory = invocation.Given("dir") ? 1 : 0;
    invocation.Write("IsPathExists " + std::to_string(IsPathExists(path)) + "\n");
    invocation.Write("FileExists " + std::to_string(FileExists(path, is_directory)) + "\n");
    invocation.Write(std::string("FileExist ") + (FileExist(path) ? "yes" : "no") + "\n");
    return kExitOk;
}

// --- size -------------------------------------------------------------------

const char kSizeHelp[] =
    "usage: toolbelt size PATH\n"
    "\n"
    "Prints the size of the file PATH in bytes (GetFileSize).  The library\n"
    "answers 0 for a file it cannot open, as for an empty one; the command\n"
    "then looks, and exits 1 when PATH does not exist, is a directory, is no\n"
    "regular file (a FIFO, a device such as /dev/zero or NUL, a socket) or\n"
    "cannot be read.  4294967295 means that the size could not be told (on\n"
    "Windows, a pipe) or, on Windows, that it is 4 GiB or more.  On linux a\n"
    "PATH holding '\\' is refused (exit 2): the library's paths use '\\' as\n"
    "their separator, so it cannot name such a file.\n"
    "\n"
    "  toolbelt size /etc/hostname    9\n";

int RunSize(Invocation& invocation) {
    const CStringT path = ToCString(ToLibraryPath(PathOperand(invocation, "PATH")));
    const unsigned long size = GetFileSize(path);
    if (size == 0) {
        FailUnlessFile(invocation, path);
        // A file the system sizes above 0 is one the library could not open.
        struct stat st;
        const std::string& native = invocation.operands()[0];
        if (stat(native.c_str(), &st) == 0 && st.st_size > 0)
            throw Failure("'" + native + "' cannot be read");
    }
    invocation.Write(std::to_string(size) + "\n");
    return kExitOk;
}

// --- file-version -----------------------------------------------------------

const char kFileVersionHelp[] =
    "usage: toolbelt file-version FILE\n"
    "\n"
    "Prints the file version in FILE's version resource (GetFileVersion):\n"
    "major.minor.build.revision, each an unsigned 16-bit number.  Exits 1 when\n"
    "FILE does not exist, is a directory or no regular file, or has no version\n"
    "information (each with its own message).  On linux the files that carry one are PE files\n"
    "(Windows programs and libraries, 32- or 64-bit), and a FILE holding '\\'\n"
    "is refused (exit 2): the library's paths use '\\' as their separator, so\n"
    "it cannot name such a file.\n"
    "\n"
    "  toolbelt file-version Toolbelt.dll      1.0.0.1\n";

int RunFileVersion(Invocation& invocation) {
    const CStringT file = ToCString(ToLibraryPath(PathOperand(invocation, "FILE")));
    CStringT version;
    if (GetFileVersion(file, version) != 1) {
        FailUnlessFile(invocation, file);
        throw Failure("no version information in '" + invocation.operands()[0] + "'");
    }
    invocation.Write(version);
    invocation.Write(std::string("\n"));
    return kExitOk;
}

}  // namespace

const Subcommand kExists = {
    "exists",    "whether a path exists, three ways (IsPathExists, FileExists, FileExist)",
    kExistsHelp, kExistsOptions,
    1,           RunExists};
const Subcommand kSize = {"size", "a file's size in bytes (GetFileSize)", kSizeHelp, kNoOptions, 1,
                          RunSize};
const Subcommand kFileVersion = {"file-version",
                                 "the file version in a version resource (GetFileVersion)",
                                 kFileVersionHelp,
                                 kNoOptions,
                                 1,
                                 RunFileVersion};

}  // namespace toolbelt_cli
