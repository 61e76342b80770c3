// The paths family: the executable's place, the user's folders, temporary
// names, directories.  Paths go in and come out in the system's form
// (native_path.h); each printed path ends in a newline.
#include <errno.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Toolbelt.h"
#include "native_path.h"
#include "platform/win32.h"
#include "subcommands.h"

namespace toolbelt_cli {

namespace {

// Takes the text by GetLength rather than up to a terminator, and turns it to the system's form
// before the newline goes on. An empty path still gives its line, so the lines after it keep their
// place in the output.
void WriteLine(const Invocation& invocation, const CStringT& path) {
    invocation.Write(
        ToNativePath(std::string(path.GetString(), static_cast<std::size_t>(path.GetLength()))) +
        "\n");
}

// stderr: a note beside the answer, which stays on standard output.
void Warn(const Invocation& invocation, const std::string& text) {
    std::fprintf(stderr, "toolbelt %s: %s\n", invocation.subcommand().name, text.c_str());
}

// The temporary directory in the library's form, with its separator at the
// end, as the platform gives it to the library: the same MAX_PATH buffer, so
// a directory too long for the library is none here either.  Empty when
// there is none.
std::string TemporaryDirectory() {
    char directory[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, directory);
    // GetTempPathA answers 0 on failure. When the buffer is too small it answers the size it would
    // need, so a result of MAX_PATH or more means that no usable path was written.
    if (length == 0 || length >= MAX_PATH) return std::string();
    directory[MAX_PATH - 1] = '\0';
    return directory;
}

// Why the library gave no temporary directory.  It says nothing itself; on
// linux the command looks at the user's folder as the library does.
std::string WhyNoTemporaryDirectory() {
#if defined(_WIN32)
    return "the system gave none that fits in 259 characters (TMP, TEMP)";
#else
    // A TMPDIR that is set but empty counts as unset, so base is never empty and base[0] below
    // always exists.
    const char* env = getenv("TMPDIR");
    std::string base = env != nullptr && env[0] != '\0' ? env : "/tmp";
    const std::string from = env != nullptr && env[0] != '\0' ? "$TMPDIR" : "/tmp";
    if (base.find('\\') != std::string::npos)
        return from + " ('" + base +
               "') holds a '\\', which the library's paths take for a separator";
    // A relative TMPDIR is taken from the current directory: with TMPDIR=tmp in /home/ann, base
    // becomes /home/ann/tmp. The messages below then name a full path.
    if (base[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr)
            return "$TMPDIR is relative and there is no current directory";
        base = std::string(here) + "/" + base;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // The loop above turns "/tmp//" into "/tmp" but leaves "/" alone. The root is therefore
    // replaced by an empty text here, which gives "/toolbelt-1000" and not "//toolbelt-1000" for
    // uid 1000.
    const std::string folder = (base == "/" ? "" : base) + "/toolbelt-" + std::to_string(geteuid());
    // The 1 added is the separator that ends the directory in the library's form. A folder of 258
    // characters makes 259 and passes; one of 259 makes 260 and is reported.
    if (folder.size() + 1 >= 260)
        return "'" + folder + "/' is " + std::to_string(folder.size() + 1) +
               " characters long, and the library's paths hold 259";
    struct stat st;
    // lstat looks at the folder's own entry. With stat a symbolic link would be followed, and the
    // S_ISLNK test below could never be true.
    if (lstat(folder.c_str(), &st) != 0) {
        // ENOENT alone does not tell whether the folder or something above it is missing. Asking
        // for base separates the two: when base exists, the new folder was refused in it.
        // Overwriting st does no harm, as this branch returns.
        if (errno == ENOENT)
            return "'" + folder + "' cannot be made: '" + base + "' " +
                   (stat(base.c_str(), &st) == 0 ? "refused it" : "does not exist");
        return "'" + folder + "': " + std::strerror(errno);
    }
    // This test has to come before S_ISDIR: lstat reports a link as a link even when it leads to a
    // directory, so the next test would call it "not a directory".
    if (S_ISLNK(st.st_mode))
        return "'" + folder + "' is a symbolic link, not this user's own folder";
    if (!S_ISDIR(st.st_mode)) return "'" + folder + "' is not a directory";
    if (st.st_uid != geteuid())
        return "'" + folder + "' belongs to another user (uid " + std::to_string(st.st_uid) +
               "), not to uid " + std::to_string(geteuid());
    // The mask 077 picks the permission bits of the group and of others. Mode 750 leaves 050 and
    // is reported, while 700 leaves 0 and passes.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return "'" + folder + "' is open to other users (mode " + mode +
               "); only its owner may use it (chmod 700)";
    }
    // Reached when the folder passes every check above, so the command has no closer reason to
    // offer.
    return "the system gave none";
#endif
}

// --- exe-path ---------------------------------------------------------------

const char kExePathHelp[] =
    "usage: toolbelt exe-path\n"
    "\n"
    "Prints where this program's executable lies, as the library's host sees\n"
    "it, one line each: its directory with the separator at its end\n"
    "(GetAppExePath), its file name (GetAppExeFileName) and its full path\n"
    "(GetAppExePathName).  On linux a program started through a symbolic\n"
    "link reports the link's target.  A path longer than 259 characters,\n"
    "which the library cannot hold, gives three empty lines.\n"
    "\n"
    "  toolbelt exe-path          /opt/toolbelt/bin/\n"
    "                             toolbelt\n"
    "                             /opt/toolbelt/bin/toolbelt\n";

// Asks the library three separate times and prints the answers as they come, without joining the
// first two itself. Scripts may rely on the order: directory, file name, full path.
int RunExePath(Invocation& invocation) {
    WriteLine(invocation, GetAppExePath());
    WriteLine(invocation, GetAppExeFileName());
    WriteLine(invocation, GetAppExePathName());
    return kExitOk;
}

// --- folders ----------------------------------------------------------------

const char kFoldersHelp[] =
    "usage: toolbelt folders\n"
    "\n"
    "Prints the user's folders, one line each: documents (GetMyDocumentsPath),\n"
    "desktop (GetDesktopPath), the host's cache directory (GetCacheDirectory:\n"
    "the temporary directory and Dedeviz_Ozeruv, with two separators between\n"
    "them) and the temporary directory itself, with its separator at the end.\n"
    "The doubled separator is the library's answer and is printed as it is,\n"
    "not tidied: callers of the library may compare paths against it, and the\n"
    "system takes it as one separator.  The cache directory is not created.\n"
    "A folder the system cannot give is an empty line.\n"
    "On linux the first two come from the XDG user directories\n"
    "($XDG_CONFIG_HOME/user-dirs.dirs), else $HOME/Documents and $HOME/Desktop.\n"
    "The temporary directory is the user's own, as on Windows: the folder\n"
    "toolbelt-UID in $TMPDIR, else in /tmp, made (mode 700) when it is first\n"
    "asked for.  When that folder is not a private directory of this user's,\n"
    "or the path would not fit in 259 characters, the library gives no\n"
    "temporary directory: the last two lines are empty, and standard error\n"
    "says why.\n"
    "\n"
    "  toolbelt folders           /home/ann/Documents\n"
    "                             /home/ann/Desktop\n"
    "                             /tmp/toolbelt-1000//Dedeviz_Ozeruv\n"
    "                             /tmp/toolbelt-1000/\n";

// Prints four lines in a fixed order and returns kExitOk even when some are empty. The reason for
// a missing temporary directory goes to standard error only, so a reader counting lines on
// standard output is not disturbed.
int RunFolders(Invocation& invocation) {
    WriteLine(invocation, GetMyDocumentsPath());
    WriteLine(invocation, GetDesktopPath());
    const CStringT cache = GetCacheDirectory();
    // An empty cache directory is taken as the sign that there is no temporary directory, since
    // the one is built on the other.
    if (cache.IsEmpty()) Warn(invocation, "no temporary directory: " + WhyNoTemporaryDirectory());
    WriteLine(invocation, cache);
    WriteLine(invocation, CStringT(TemporaryDirectory().c_str()));
    return kExitOk;
}

// --- temp-name --------------------------------------------------------------

const char kTempNameHelp[] =
    "usage: toolbelt temp-name\n"
    "\n"
    "Prints a new unique name in the temporary directory, ending in .apk\n"
    "(GetTempFilePathName).  The system reserves the name by creating an\n"
    "empty file of it without the .apk.  That file stays behind, as it does\n"
    "for every caller of the library: remove it when the name is no longer\n"
    "needed.  No file of the printed name is created.  On linux the\n"
    "temporary directory is the user's own folder toolbelt-UID in $TMPDIR,\n"
    "else in /tmp (see toolbelt folders --help).\n"
    "\n"
    "  toolbelt temp-name         /tmp/toolbelt-1000/5E0C1A77.tmp.apk\n"
    "                             (/tmp/toolbelt-1000/5E0C1A77.tmp now exists)\n";

// Gets the name from the library, then checks that its reserving file exists before printing it.
// An empty name is the library's only sign of failure here, so the causes are tried in turn: no
// temporary directory, one that is too long, and last a plain refusal.
int RunTempName(Invocation& invocation) {
    const CStringT name = GetTempFilePathName();
    if (name.IsEmpty()) {
        const CStringT cache = GetCacheDirectory();
        // Has to be ruled out first: the messages below quote the directory and would show an
        // empty name.
        if (cache.IsEmpty()) throw Failure("no temporary directory: " + WhyNoTemporaryDirectory());
        const std::string dir = TemporaryDirectory();
        // The platform's names need 14 characters of the 259 a path holds.
        if (dir.size() > 246)
            throw Failure(
                "the temporary directory '" + ToNativePath(dir) + "' is " +
                std::to_string(dir.size()) +
                " characters long, and leaves no room for a name in the 259 a path holds");
        throw Failure("the system reserved no name in the temporary directory '" +
                      ToNativePath(dir) + "'");
    }
    // The empty file is what keeps the name free; without it the name
    // would be no better than a guess.
    struct stat st;
    // Cuts the four characters of ".apk": for /tmp/toolbelt-1000/5E0C1A77.tmp.apk the file looked
    // for is /tmp/toolbelt-1000/5E0C1A77.tmp. The length is tested first because a shorter name
    // would make the difference negative, and the cast would turn that into a huge size.
    if (name.GetLength() <= 4 ||
        stat(ToNativePath(
                 std::string(name.GetString(), static_cast<std::size_t>(name.GetLength() - 4)))
                 .c_str(),
             &st) != 0)
        throw Failure("the system reserved no name in the temporary directory");
    WriteLine(invocation, name);
    return kExitOk;
}

// --- workdir ----------------------------------------------------------------

const char kWorkdirHelp[] =
    "usage: toolbelt workdir PATH\n"
    "\n"
    "Prints PATH cut after its last separator (GetFileWorkDirectory): its\n"
    "directory, with the separator at its end.  A path without a separator\n"
    "gives an empty line.  Only the text is looked at.  On linux a PATH\n"
    "holding '\\' is refused (exit 2): the library would take the '\\' for\n"
    "a separator and cut there.\n"
    "\n"
    "  toolbelt workdir /srv/data/report.txt      /srv/data/\n"
    "  toolbelt workdir report.txt                (an empty line)\n";

int RunWorkdir(Invocation& invocation) {
    CStringT path = ToCString(ToLibraryPath(PathOperand(invocation, "PATH")));
    GetFileWorkDirectory(path);
    WriteLine(invocation, path);
    return kExitOk;
}

// --- mkdir ------------------------------------------------------------------

const char kMkdirHelp[] =
    "usage: toolbelt mkdir PATH\n"
    "\n"
    "Makes the directory PATH and every missing directory above it, outermost\n"
    "first (mkdirEx).  Directories that exist are left alone.  Prints nothing;\n"
    "exits 1 when PATH is not a directory afterwards (the library itself\n"
    "always reports success, so the command looks), saying why when it can\n"
    "tell: PATH, or a directory above it, is a file.  On linux a PATH holding\n"
    "'\\' is refused (exit 2) before anything is made: the library's paths\n"
    "use '\\' as their separator, so it would make other directories.\n"
    "\n"
    "  toolbelt mkdir /tmp/a/b/c\n";

#if defined(_WIN32)
// Windows takes either character as a separator, so a path given with '/' must be cut there as
// well.
const char kSeparators[] = "\\/";
#else
// No backslash here: on linux ToLibraryPath has refused any path that holds one before these are
// used.
const char kSeparators[] = "/";
#endif

// native without the separators at its end.  The C runtime on Windows finds
// no directory behind a trailing separator.
std::string WithoutTrailingSeparators(std::string native) {
    while (native.size() > 1 && std::strchr(kSeparators, native.back())) native.pop_back();
    // One character is always left, so "/" stays the root instead of becoming empty, while "/a//"
    // becomes "/a".
    return native;
}

// stat follows symbolic links, so a link that leads to a directory counts as one. Any failure of
// stat, such as a missing path or a parent that may not be searched, answers false.
bool IsDirectory(const std::string& native) {
    struct stat st;
    return stat(WithoutTrailingSeparators(native).c_str(), &st) == 0 &&
           (st.st_mode & S_IFMT) == S_IFDIR;
}

// Why mkdirEx left no directory at native.  The library answers only that it
// is done; what it stopped at is the nearest of the path and its parents that
// exists.  When that is a file, no directory can be made under it; when it is
// a directory, the system refused one in it (permissions, a full disk).
std::string WhyNoDirectory(const std::string& native) {
    // Climbs from the path to its parents until one exists. For /tmp/f/b, where /tmp/f is a file,
    // the first round finds nothing, the second finds /tmp/f, and the message says that /tmp/f/b
    // cannot be made under it.
    std::string path = WithoutTrailingSeparators(native);
    for (;;) {
        // This cannot throw the usage error for a backslash: RunMkdir has already converted the
        // whole path, and each text tried here is a part of it or ".".
        const CStringT library_path = ToCString(ToLibraryPath(path));
        if (IsPathExists(library_path)) {
            // With 1 as its second argument, FileExists is used as the test for a directory. A
            // true answer ends the climb and leads to the message about a refusal by the system.
            if (FileExists(library_path, 1)) break;
            // The path itself being a file needs a shorter message than a parent being one. Both
            // sides are compared without trailing separators, since path was stripped at the
            // start.
            if (path == WithoutTrailingSeparators(native))
                return "'" + path + "' is a file, not a directory";
            return "'" + path + "' is a file, not a directory, so '" + native +
                   "' cannot be made under it";
        }
        const std::size_t at = path.find_last_of(kSeparators);
        // For "a/b" with neither there, the climb goes "a/b", "a", ".". Should even "." not be
        // found, the test below ends the loop instead of trying it for ever.
        if (at == std::string::npos) {
            // A relative path's first name is made in the current directory.
            if (path == ".") break;
            path = ".";
            continue;
        }
        // With the only separator at the front, as in "/a", one character is kept so that the
        // parent is "/" and not an empty text.
        const std::string parent = WithoutTrailingSeparators(path.substr(0, at == 0 ? 1 : at));
        // The root is its own parent: "/" gives "/" again. Without this test the loop would not
        // end when the root is not found.
        if (parent == path) break;
        path = parent;
    }
    // Here path is the directory where the climb stopped, which is the place the refusal is laid
    // to.
    return "'" + native + "' could not be made: the system refused a new directory in '" + path +
           "'";
}

// Success is judged by looking for the directory afterwards, so an existing directory also gives
// kExitOk.
int RunMkdir(Invocation& invocation) {
    const std::string& native = PathOperand(invocation, "PATH");
    // The argument is converted before the call, so a path refused by ToLibraryPath throws before
    // mkdirEx has made anything.
    mkdirEx(ToCString(ToLibraryPath(native)));
    if (!IsDirectory(native)) throw Failure(WhyNoDirectory(native));
    return kExitOk;
}

}  // namespace

// A const object at namespace scope is private to its source file unless a declaration with extern
// comes first. The include of subcommands.h supplies it, and the table in subcommands.cpp needs it
// to take this address.
const Subcommand kExePath = {"exe-path",
                             "where this program's executable lies (GetAppExePath and friends)",
                             kExePathHelp,
                             kNoOptions,
                             0,
                             RunExePath};
const Subcommand kFolders = {
    "folders", "the documents, desktop, cache and temporary folders", kFoldersHelp, kNoOptions, 0,
    RunFolders};
const Subcommand kTempName = {"temp-name",
                              "reserve a unique temporary name (GetTempFilePathName)",
                              kTempNameHelp,
                              kNoOptions,
                              0,
                              RunTempName};
// The 1 before the handler agrees with the single operand that RunWorkdir reads through
// PathOperand. Change the two together.
const Subcommand kWorkdir = {
    "workdir", "a path cut to its directory (GetFileWorkDirectory)", kWorkdirHelp, kNoOptions, 1,
    RunWorkdir};
const Subcommand kMkdir = {"mkdir",    "make a directory and its missing parents (mkdirEx)",
                           kMkdirHelp, kNoOptions,
                           1,          RunMkdir};

}  // namespace toolbelt_cli
