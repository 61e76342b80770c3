// A file type registered with the freedesktop desktop: shared-mime-info
// package, desktop entry, default application.
#include "platform/posix/file_type_desktop.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/ansi_text.h"
#include "platform/posix/atomic_file.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/xdg.h"
#include "platform/win32.h"

// Registers a file type for the current user by writing three files and running one tool.
// RegisterFileTypeWithDesktop turns the caller's ANSI texts into a mime-info package and a desktop
// entry under the data folder, then names that entry as the type's default in mimeapps.list under
// the config folder, and last has the MIME cache rebuilt. The file names, the MIME type and the
// entry's id all come from DesktopTypeName, so the path and lookup functions find what a
// registration of the same type wrote. Nothing is kept in memory between calls; the files are the
// only state.
extern char** environ;

namespace toolbelt::posix {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Takes an unsigned char so that the bytes of multi-byte UTF-8 characters, 0x80 and up, don't
// compare as negative and count as controls.
bool IsOtherControl(unsigned char c) {
    return (c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F;
}

// Makes every level in turn: "/a/b" gives mkdir of "/a", then "/a/b". The scan starts at 1 so that
// a leading slash doesn't yield an empty path. A level that exists is accepted, and an empty
// folder is a success with nothing made.
bool Folders(const std::string& folder) {
    for (std::size_t p = 1; p <= folder.size(); ++p) {
        if (p != folder.size() && folder[p] != '/') continue;
        if (mkdir(folder.substr(0, p).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Written beside the file and renamed over it, so that a reader sees the
// old file or the new one; readable by all, as the desktop's files are.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || !Folders(path.substr(0, slash))) return false;
    AtomicFileOptions options;
    options.mode = 0644;
    options.exact_mode = true;
    return ReplaceFileAtomically(path, bytes, options).error == 0;
}

// Appends to bytes. When the file can't be opened, fopen's errno is left as it is, because the
// registration uses it to tell a missing list from an unreadable one.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[8192];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    fclose(file);
    return true;
}

// The list's [Default Applications] with mime_type=entry; every other line
// as it was.
std::string WithDefault(const std::string& list, const std::string& mime_type,
                        const std::string& entry) {
    // This line replaces the type's whole value, including any further entries it listed.
    const std::string line = mime_type + "=" + entry + ";";
    const std::string section = "[Default Applications]";
    std::string out;
    bool in_section = false, seen_section = false, written = false;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        const std::string text = list.substr(at, end - at);
        at = end + 1;
        // Compared without a carriage return of a list written on Windows.
        const std::string bare =
            !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
        if (!bare.empty() && bare[0] == '[') {
            // The next section's header ends ours, so a line not yet written has to go in before
            // it.
            if (in_section && !written) {
                out += line + "\n";
                written = true;
            }
            in_section = bare == section;
            seen_section = seen_section || in_section;
        } else if (in_section) {
            // The key must match exactly, up to the '='. The first match is replaced where it
            // stands and later duplicates are dropped, which leaves one line for the type.
            const std::size_t equals = text.find('=');
            if (equals != std::string::npos && text.substr(0, equals) == mime_type) {
                if (!written) out += line + "\n";
                written = true;
                continue;
            }
        }
        out += text + "\n";
    }
    // Either our section was the last one, and the line simply joins its end, or there was none,
    // and its header goes first, after a blank line unless the list was empty.
    if (!written) {
        if (!seen_section) out += (out.empty() ? "" : "\n") + section + "\n";
        out += line + "\n";
    }
    return out;
}

// update-mime-database rebuilds the desktop's cache of types from the
// packages; without it installed the package waits for the next rebuild.
void UpdateMimeDatabase(const std::string& mime_folder) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    // The tool gets /dev/null for its three standard streams, so it can't read from or print to
    // this program's terminal.
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    char program[] = "update-mime-database";
    std::string folder = mime_folder;
    char* argv[] = {program, &folder[0], nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // The wait leaves no zombie behind and blocks the caller until the rebuild ends; a signal
        // only restarts it.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    posix_spawn_file_actions_destroy(&actions);
}

// The command's program, its backslashes made '/', and its arguments.
std::vector<std::string> ExecArguments(const std::string& command) {
    // Only the program is a path for certain; a backslash in an argument may be data and stays.
    // "d:\x y\t.exe" -a\b, with the quotes, gives d:/x y/t.exe and -a\b.
    std::vector<std::string> args = SplitProgramCommandLine(command);
    if (!args.empty())
        for (char& c : args[0])
            if (c == '\\') c = '/';
    return args;
}

bool Homes(std::string& data, std::string& config) {
    std::string home;
    if (!HomeFolder(home)) return false;
    data = DataHome(home);
    config = ConfigHome(home);
    return true;
}

}  // namespace

// Lower-cases ASCII letters and writes any byte outside a-z, 0-9, '-' and '.' as '_' and two hex
// digits: "My Type" becomes "my_20type". '_' itself becomes "_5f", so two types share a name only
// if they differ just in ASCII case. No '/', quote or '=' survives, so callers put the result into
// paths, XML and list lines unescaped.
std::string DesktopTypeName(const std::string& type) {
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (const char c : type) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z')
            name += static_cast<char>(b - 'A' + 'a');
        else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.')
            name += c;
        else {
            name += '_';
            name += kHex[b >> 4];
            name += kHex[b & 15];
        }
    }
    return name;
}

std::string DesktopMimeType(const std::string& type) {
    return "application/x-" + DesktopTypeName(type);
}

std::string DesktopEntryId(const std::string& type) {
    return "toolbelt-" + DesktopTypeName(type) + ".desktop";
}

// Gives the Exec value a registration writes, before the string escapes, but from a command
// already in UTF-8.
std::string DesktopExec(const std::string& command) {
    return DesktopExecValue(ExecArguments(command), "%f");
}

// Works byte by byte; bytes from 0x80 up pass through, which keeps multi-byte characters whole.
std::string XmlEscape(const std::string& utf8) {
    std::string out;
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // In an attribute a parser would make line breaks and tabs blanks.
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default:
            if (IsOtherControl(c))
                out += kReplacement;  // XML 1.0 has no such characters at all
            else
                out += ch;
        }
    }
    return out;
}

// Must stay the same path as the one RegisterFileTypeWithDesktop builds for the package. Empty
// when no home folder is found.
std::string DesktopPackagePath(const std::string& type) {
    std::string data, config;
    if (!Homes(data, config)) return std::string();
    return data + "/mime/packages/toolbelt-" + DesktopTypeName(type) + ".xml";
}

std::string DesktopEntryPath(const std::string& type) {
    std::string data, config;
    if (!Homes(data, config)) return std::string();
    return data + "/applications/" + DesktopEntryId(type);
}

std::string MimeAppsListPath() {
    std::string data, config;
    if (!Homes(data, config)) return std::string();
    return config + "/mimeapps.list";
}

// Returns the first entry of the type's line: "a.desktop;b.desktop;" gives "a.desktop". The '=' is
// part of the comparison, so a type that is only the beginning of another doesn't match it. Empty
// when there is no home folder, list or matching line.
std::string DesktopDefaultEntry(const std::string& mime_type) {
    const std::string path = MimeAppsListPath();
    std::string list;
    if (path.empty() || !ReadWholeFile(path, list)) return std::string();
    bool in_section = false;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            in_section = line == "[Default Applications]";
        } else if (in_section && line.compare(0, mime_type.size() + 1, mime_type + "=") == 0) {
            const std::string entries = line.substr(mime_type.size() + 1);
            return entries.substr(0, entries.find(';'));
        }
    }
    return std::string();
}

// Reports nothing: a file that can't be written is passed over and the later steps still run.
// Registering a type again replaces its files and its line in the list.
void RegisterFileTypeWithDesktop(const char* extension, const char* command, const char* type,
                                 const char* icon, const char* description) {
    // Without an extension or a type there is nothing to register; the other texts may be null and
    // then count as empty.
    if (extension == nullptr || extension[0] == '\0' || type == nullptr || type[0] == '\0') return;
    std::string data, config;
    if (!Homes(data, config)) return;
    const std::string mime_type = DesktopMimeType(type);
    const std::string entry_id = DesktopEntryId(type);
    const std::string comment = AnsiToUtf8(description != nullptr ? description : "");
    const std::string icon_text = AnsiToUtf8(icon != nullptr ? icon : "");

    std::string package =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        mime_type + "\">\n";
    if (!comment.empty()) package += "    <comment>" + XmlEscape(comment) + "</comment>\n";
    if (!icon_text.empty()) package += "    <icon name=\"" + XmlEscape(icon_text) + "\"/>\n";
    package += "    <glob pattern=\"" + XmlEscape("*" + AnsiToUtf8(extension)) + "\"/>\n";
    package += "  </mime-type>\n</mime-info>\n";

    DesktopEntryFields fields;
    // The entry always has a Name line, so the type stands in for a missing description.
    fields.name = comment.empty() ? AnsiToUtf8(type) : comment;
    fields.comment = comment;
    // Converted before the split: in UTF-8 no byte of a multi-byte character looks like a
    // backslash, quote or blank, which some ANSI code pages allow.
    fields.exec = ExecArguments(AnsiToUtf8(command != nullptr ? command : ""));
    fields.field_code = "%f";
    fields.icon = icon_text;
    fields.mime_types.push_back(mime_type);
    // Keeps the entry out of application menus while it can still open files.
    fields.no_display = true;
    const std::string entry = DesktopEntryText(fields);

    WriteFileAtomically(data + "/mime/packages/toolbelt-" + DesktopTypeName(type) + ".xml",
                        package);
    WriteFileAtomically(data + "/applications/" + entry_id, entry);

    // The list is shared with every program that sets a default: changed
    // under a lock of ours, so that registrations at once lose nothing.
    const std::string lock_folder = config + "/toolbelt";
    if (Folders(lock_folder)) {
        // The lock is on a file of its own because the list is replaced by a rename: a lock on the
        // list would stay with the old file while another process locked the new one.
        const int lock =
            open((lock_folder + "/mimeapps.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0) {
            while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
            const std::string list_path = config + "/mimeapps.list";
            // A list that is there but cannot be read is left alone: writing
            // ours in its place would lose every other program's defaults.
            std::string list;
            // The read belongs inside the lock, since the new list is built from it. A missing
            // list counts as empty and becomes the section header and our line.
            if (ReadWholeFile(list_path, list) || errno == ENOENT)
                WriteFileAtomically(list_path, WithDefault(list, mime_type, entry_id));
            // Closing the descriptor releases the lock before the rebuild; the lock file stays for
            // the next registration.
            close(lock);
        }
    }
    // Has to follow the package's write, because the tool builds its cache from the packages
    // folder inside this one.
    UpdateMimeDatabase(data + "/mime");
}

}  // namespace toolbelt::posix
