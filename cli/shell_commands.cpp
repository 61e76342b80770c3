// The shell family: shortcut files.  Paths go in in the system's form
// (native_path.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Toolbelt.h"
#include "native_path.h"
#include "subcommands.h"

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
    const std::size_t comma = value.rfind(',');
    if (comma == std::string::npos) return;
    const std::string number = value.substr(comma + 1);
    if (number.empty()) return;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(number.c_str(), &end, 10);
    if (*end != '\0' || (number[0] != '-' && (number[0] < '0' || number[0] > '9'))) return;
    if (errno == ERANGE || n < -2147483647L - 1 || n > 2147483647L)
        throw UsageError("the icon index '" + number + "' is out of range");
    *file = value.substr(0, comma);
    *index = static_cast<int>(n);
}

std::string Text(const Invocation& invocation, const char* option) {
    const std::string* value = invocation.Value(option);
    return value ? *value : std::string();
}

int RunShortcut(Invocation& invocation) {
    if (invocation.operands().size() < 2) throw UsageError("a TARGET and a LINK are required");
    const std::string target = ToLibraryPath(invocation.operands()[0]);
    std::string link = ToLibraryPath(invocation.operands()[1]);
    std::string arguments = Text(invocation, "args");
    std::string description = Text(invocation, "description");
    std::string workdir =
        invocation.Given("workdir") ? ToLibraryPath(*invocation.Value("workdir")) : std::string();
    std::string icon_file;
    int icon_index = 0;
    if (invocation.Given("icon")) {
        SplitIcon(*invocation.Value("icon"), &icon_file, &icon_index);
        icon_file = ToLibraryPath(icon_file);
    }
    const long hr = CreateShortcut(target.c_str(), &arguments[0], &workdir[0], &link[0],
                                   &description[0], icon_file.c_str(), icon_index);
    if (hr < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr) & 0xFFFFFFFFUL);
        std::string why;
        switch (static_cast<unsigned long>(hr) & 0xFFFFFFFFUL) {
        case 0x80070003UL: why = ": its folder does not exist"; break;
        case 0x800700CEUL: why = ": the name is longer than 259 characters"; break;
        case 0x80070005UL: why = ": access is denied"; break;
        default: break;
        }
        throw Failure("cannot write the shortcut '" + invocation.operands()[1] + "'" + why + " (" +
                      code + ")");
    }
    return kExitOk;
}

}  // namespace

const Subcommand kShortcut = {
    "shortcut", "write a shortcut file (CreateShortcut)", kShortcutHelp, kShortcutOptions, 2,
    RunShortcut};

}  // namespace toolbelt_cli
