// The freedesktop desktop entries the stand-ins write: the shell link's for a
// shortcut file whose name ends in ".desktop", and the one a file type's
// registration gives its application (file_type_desktop.h).  Their text from
// the fields, and the Windows command-line splits that turn a command line or
// an argument text into the separate arguments the entry's Exec key lists.
#ifndef TOOLBELT_PLATFORM_POSIX_DESKTOP_ENTRY_H
#define TOOLBELT_PLATFORM_POSIX_DESKTOP_ENTRY_H

#include <string>
#include <vector>

namespace toolbelt::posix {

// The entry's fields, in UTF-8, paths in the system's form.  An empty
// comment, working directory or icon, no MIME types and no_display unset are
// left out of the entry.
struct DesktopEntryFields {
    std::string name;
    std::string comment;
    std::vector<std::string> exec;  // the program first, then its arguments
    std::string field_code;         // put after Exec's arguments as it is, e.g. "%f"
    std::string path;
    std::string icon;
    std::vector<std::string> mime_types;
    bool no_display = false;
};

// The entry: "[Desktop Entry]", then Type=Application and a line for each
// field that is there (Name, Comment, Exec, Path, Icon, MimeType, NoDisplay),
// each line ending in a newline; MimeType's list ends each type with ';'.  Every value is escaped
// by the entry format's string rules (backslash, newline, tab, carriage return, and blanks at
// either end, as
// \\ \n \t \r \s), so that no text makes a line or a key of its own; each
// argument of Exec is quoted where it holds a character the Exec rules
// reserve, and every '%' is doubled, so that no text becomes a field code
// or another argument.  The format allows no control characters in its
// values and has no escape for them: the others (U+0001 to U+001F, U+007F
// to U+009F) become U+FFFD, as does anything that is not UTF-8.
std::string DesktopEntryText(const DesktopEntryFields& fields);

// What the entry keeps of a field text: the text with every control
// character that has no escape, and every ill-formed byte, as U+FFFD.
std::string DesktopEntryValue(const std::string& text);

// Exec's value before the string escapes: each argument as the entry keeps
// it (DesktopEntryValue), quoted where the Exec rules want it and its '%'
// doubled, blank-separated, then the field code, which alone can be one.
std::string DesktopExecValue(const std::vector<std::string>& arguments,
                             const std::string& field_code);

// The arguments of a Windows command line's argument text, split as the C runtime's start-up
// code does: blanks and tabs separate arguments outside double quotes; a
// double quote opens or closes a quoted part, and two inside one give one
// literal quote; 2n backslashes before a quote give n and the quote works as
// such, 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& line);

// A whole Windows command line, the program's name first: split as the
// system reads a command line's program, where double quotes group and a
// backslash is only itself (a folder's separator), then the rest as
// SplitCommandLine splits it.  No arguments for a blank line.
std::vector<std::string> SplitProgramCommandLine(const std::string& line);

}  // namespace toolbelt::posix

#endif
