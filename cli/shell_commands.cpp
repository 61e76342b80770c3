// The shell family: shortcut files, and file-type registration
// (register-type writes a type, query-type reads one back through the
// platform's registry calls).  Paths go in in the system's form
// (native_path.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "native_path.h"
#include "platform/win32.h"
#include "subcommands.h"
#if !defined(_WIN32)
#  include <sys/stat.h>

#  include "platform/posix/file_type_desktop.h"
#endif

namespace toolbelt_cli {

namespace {

// --- shortcut ---------------------------------------------------------------

const Option kShortcutOptions[] = {{"args", "A"},
                                   {"workdir", "D"},
                                   {"description", "T"},
                                   {"icon", "FILE[,INDEX]"},
                                   {nullptr, nullptr}};

const char kShortcutHelp[] =
    "usage: toolbelt shortcut TARGET LINK [--args A] [--workdir D] [--description T]\n"
    "                         [--icon FILE[,INDEX]]\n"
    "\n"
    "Writes the shortcut file LINK, which opens TARGET with the arguments A in\n"
    "the working directory D, and shows the description T and the icon INDEX\n"
    "(0 when not given; negative numbers are resource ids) of FILE\n"
    "(CreateShortcut).  A text not given is empty.  An existing LINK is\n"
    "replaced.  Prints nothing; when the shortcut cannot be written (its folder\n"
    "is missing, the name is longer than 259 characters), exits 1 and says why,\n"
    "with the platform's status code, and no file is written.\n"
    "On linux a LINK ending in .desktop (any case) is a freedesktop desktop\n"
    "entry: Name from LINK's name, Comment T, Exec TARGET and A split as a\n"
    "Windows command line splits, Path D, Icon FILE; every text escaped, so\n"
    "that none can add a line, a key, an argument or a field code.  Any other\n"
    "LINK is a Windows shortcut (.lnk) file.\n"
    "\n"
    "  toolbelt shortcut /usr/bin/gedit ~/Desktop/Notes.desktop --args '--new-window notes.txt'\n"
    "  toolbelt shortcut 'C:\\App\\app.exe' App.lnk --icon 'C:\\App\\app.exe,1'\n";

// FILE[,INDEX]: the text after the last comma is the index when it is a
// whole number, so that a file name with a comma of its own still works.
void SplitIcon(const std::string& value, std::string* file, int* index) {
    *file = value;
    *index = 0;
    // The last comma counts: "a,b.ico,3" gives the file "a,b.ico" and index 3, while "a,b.ico" has
    // "b.ico" after its comma and stays whole with index 0.
    const std::size_t comma = value.rfind(',');
    if (comma == std::string::npos) return;
    const std::string number = value.substr(comma + 1);
    // A value ending in a comma has no index, and the comma stays part of the file name.
    if (number.empty()) return;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const long n = std::strtol(number.c_str(), &end, 10);
    // strtol alone would accept leading blanks and a '+'; the test of the first character keeps
    // such texts as part of the file name. A lone "-" converts nothing and leaves end on the '-',
    // so it is no index either.
    if (*end != '\0' || (number[0] != '-' && (number[0] < '0' || number[0] > '9'))) return;
    // Where long has 32 bits, overflow shows as ERANGE; where it has 64, the comparisons catch
    // what does not fit an int. The lower limit is written as a subtraction because 2147483648
    // does not fit a 32-bit long.
    if (errno == ERANGE || n < -2147483647L - 1 || n > 2147483647L)
        throw UsageError("the icon index '" + number + "' is out of range");
    *file = value.substr(0, comma);
    *index = static_cast<int>(n);
}

// An option that was not given and one given as an empty text look the same to the caller.
std::string Text(const Invocation& invocation, const char* option) {
    const std::string* value = invocation.Value(option);
    return value ? *value : std::string();
}

// Converts the path texts to the library's form and leaves the arguments and the description as
// typed, since a '/' in those is no separator. All conversions come before CreateShortcut, so a
// usage error leaves nothing written.
int RunShortcut(Invocation& invocation) {
    if (invocation.operands().size() < 2) throw UsageError("a TARGET and a LINK are required");
    const std::string target = ToLibraryPath(invocation.operands()[0]);
    // Not const, like the other texts passed as &text[0]: CreateShortcut is given pointers to
    // writable characters. For an empty string that expression points to its terminator, so it is
    // a valid empty text.
    std::string link = ToLibraryPath(invocation.operands()[1]);
    std::string arguments = Text(invocation, "args");
    std::string description = Text(invocation, "description");
    std::string workdir =
        invocation.Given("workdir") ? ToLibraryPath(*invocation.Value("workdir")) : std::string();
    std::string icon_file;
    int icon_index = 0;
    if (invocation.Given("icon")) {
        SplitIcon(*invocation.Value("icon"), &icon_file, &icon_index);
        // Converted after the split, so only the file name goes through ToLibraryPath and not the
        // index.
        icon_file = ToLibraryPath(icon_file);
    }
    const long hr = CreateShortcut(target.c_str(), &arguments[0], &workdir[0], &link[0],
                                   &description[0], icon_file.c_str(), icon_index);
    // Statuses follow the HRESULT convention, in which a negative value is a failure.
    if (hr < 0) {
        char code[16];
        // Where long has 64 bits a negative status is extended with ones: -2147024893 would print
        // as FFFFFFFF80070003. The mask keeps the low 32 bits, giving 0x80070003, and the switch
        // below needs the same mask to match its cases.
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr) & 0xFFFFFFFFUL);
        std::string why;
        switch (static_cast<unsigned long>(hr) & 0xFFFFFFFFUL) {
        case 0x80070003UL: why = ": its folder does not exist"; break;
        case 0x800700CEUL: why = ": the name is longer than 259 characters"; break;
        case 0x80070005UL: why = ": access is denied"; break;
        default: break;
        }
        // Names the link as the user typed it, not in the library's form held in link.
        throw Failure("cannot write the shortcut '" + invocation.operands()[1] + "'" + why + " (" +
                      code + ")");
    }
    return kExitOk;
}

// --- file types -------------------------------------------------------------

// The default value of a key under HKEY_CLASSES_ROOT; false when missing.
bool ReadClass(const std::string& path, std::string& value) {
    // Reads in two steps: the first query has no buffer and only asks for the length, the second
    // fetches the text. value is written on success alone, so on false it still holds what the
    // caller put there.
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return false;
    LONG size = 0;
    LONG result = RegQueryValueA(key, nullptr, nullptr, &size);
    // The extra zeroed byte leaves room for a terminator after the reported length: 11 bytes for
    // "SampleFile" give a buffer of 12. A length of 0 still gives 2 bytes.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1) + 1, '\0');
    size = static_cast<LONG>(buffer.size());
    if (result == ERROR_SUCCESS) result = RegQueryValueA(key, nullptr, buffer.data(), &size);
    // Closed before the result is tested, so the key is released on failure as well.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return false;
    value.assign(buffer.data());
    return true;
}

// Five lines: what the class registry holds for the extension.
void WriteType(const Invocation& invocation, const std::string& extension) {
    // The extension's key holds the name of its type, and the other keys are found under that
    // name. Without it there is nothing to look up, so the failure is thrown before any line is
    // written.
    std::string type;
    if (!ReadClass(extension, type))
        throw Failure("no file type is registered for '" + extension + "'");
    // An empty path marks the line whose value is already known. For .sample with the type
    // SampleFile, the command is read from SampleFile\Shell\Open\Command.
    const struct {
        const char* label;
        std::string path;
    } lines[] = {{"type", ""},
                 {"description", type},
                 {"icon", type + "\\DefaultIcon"},
                 {"verb", type + "\\Shell"},
                 {"command", type + "\\Shell\\Open\\Command"}};
    for (const auto& line : lines) {
        std::string value = type;
        // value starts as the type's name and a failed ReadClass leaves it so; "(none)" has to
        // replace it, or a missing key would print the type.
        if (!line.path.empty() && !ReadClass(line.path, value)) value = "(none)";
        invocation.Write(std::string(line.label) + " " + value + "\n");
    }
#if !defined(_WIN32)
    // What the freedesktop desktop holds for the type: its MIME type when
    // the type's package is there, and that type's default entry.
    struct stat st;
    // The package file decides both lines: without it they read "(none)", whatever names the two
    // calls below return.
    const bool packaged = stat(toolbelt::posix::DesktopPackagePath(type).c_str(), &st) == 0;
    const std::string mime_type = toolbelt::posix::DesktopMimeType(type);
    const std::string entry = toolbelt::posix::DesktopDefaultEntry(mime_type);
    invocation.Write("mime-type " + (packaged ? mime_type : std::string("(none)")) + "\n");
    invocation.Write("default " + (packaged && !entry.empty() ? entry : std::string("(none)")) +
                     "\n");
#endif
}

const char kRegisterTypeHelp[] =
    "usage: toolbelt register-type EXT COMMAND TYPE ICON DESCRIPTION\n"
    "\n"
    "Registers the file extension EXT (with its dot, if wanted: '.sample') as\n"
    "the file type TYPE in the class registry (RegisterFileRelation): TYPE's\n"
    "DESCRIPTION and ICON, and the verb Open running COMMAND \"%1\".  COMMAND\n"
    "is taken as it is: quote a program path holding blanks yourself.  Then\n"
    "prints what the registry holds, as query-type does.  Exits 1 when the\n"
    "type cannot be read back (the registry refused it).\n"
    "\n"
    "On linux the class registry is $XDG_CONFIG_HOME/toolbelt/classes.reg, and\n"
    "the type is also registered with the freedesktop desktop: a MIME package\n"
    "in $XDG_DATA_HOME/mime/packages, a desktop entry in\n"
    "$XDG_DATA_HOME/applications and the default in\n"
    "$XDG_CONFIG_HOME/mimeapps.list.\n";

// Registers, then reads the registry back through WriteType. The registration call's own outcome
// is not looked at, so a failure shows only when no type is found for the extension.
int RunRegisterType(Invocation& invocation) {
    // A copy, because RegisterFileRelation is given pointers to writable characters while the
    // invocation's operands should stay as typed.
    std::vector<std::string> texts = invocation.operands();
    // The count has to be checked before the texts are indexed. The call below takes them in the
    // order of the usage line.
    if (texts.size() != 5)
        throw UsageError("EXT, COMMAND, TYPE, ICON and DESCRIPTION are required");
    RegisterFileRelation(&texts[0][0], &texts[1][0], &texts[2][0], &texts[3][0], &texts[4][0]);
    WriteType(invocation, invocation.operands()[0]);
    return kExitOk;
}

const char kQueryTypeHelp[] =
    "usage: toolbelt query-type EXT\n"
    "\n"
    "Prints what the class registry holds for the extension EXT, one line\n"
    "each: type, description, icon, verb and command ((none) for a key that\n"
    "is missing); on linux also the type's MIME type on the desktop and its\n"
    "default desktop entry in mimeapps.list ((none) when the desktop has no\n"
    "package of the type).  Exits 1 when no type is registered for EXT.\n"
    "\n"
    "  toolbelt query-type .sample    type SampleFile\n"
    "                                 description Sample document\n"
    "                                 ...\n";

// Only reads: it prints through the same WriteType as register-type, so the outputs of the two can
// be compared line by line.
int RunQueryType(Invocation& invocation) {
    if (invocation.operands().empty()) throw UsageError("an EXT is required");
    WriteType(invocation, invocation.operands()[0]);
    return kExitOk;
}

}  // namespace

// The 2 agrees with the operand count RunShortcut insists on, as the 5 and the 1 below do with
// their handlers; a change to one belongs in both.
const Subcommand kShortcut = {
    "shortcut", "write a shortcut file (CreateShortcut)", kShortcutHelp, kShortcutOptions, 2,
    RunShortcut};
const Subcommand kRegisterType = {"register-type",
                                  "register a file type (RegisterFileRelation)",
                                  kRegisterTypeHelp,
                                  kNoOptions,
                                  5,
                                  RunRegisterType};
const Subcommand kQueryType = {
    "query-type", "what the class registry holds for an extension", kQueryTypeHelp, kNoOptions, 1,
    RunQueryType};

}  // namespace toolbelt_cli
