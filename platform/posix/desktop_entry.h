// The freedesktop desktop entry the shell-link stand-in writes for a
// shortcut file whose name ends in ".desktop": its text from the fields, and
// the Windows command-line split that turns one argument text into the
// separate arguments the entry's Exec key lists.
#ifndef TOOLBELT_PLATFORM_POSIX_DESKTOP_ENTRY_H
#define TOOLBELT_PLATFORM_POSIX_DESKTOP_ENTRY_H

#include <string>
#include <vector>

namespace toolbelt::posix {

// The entry's fields, in UTF-8, paths in the system's form.  An empty
// comment, working directory or icon is left out of the entry.
struct DesktopEntryFields {
    std::string name;
    std::string comment;
    std::vector<std::string> exec;  // the program first, then its arguments
    std::string path;
    std::string icon;
};

// The entry: "[Desktop Entry]", then Type=Application and a line for each
// field that is there (Name, Comment, Exec, Path, Icon), each line ending in
// a newline.  Every value is escaped by the entry format's string rules
// (backslash, newline, tab, carriage return, and blanks at either end, as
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

// The arguments of a Windows command line, split as the C runtime's start-up
// code does: blanks and tabs separate arguments outside double quotes; a
// double quote opens or closes a quoted part, and two inside one give one
// literal quote; 2n backslashes before a quote give n and the quote works as
// such, 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace toolbelt::posix

#endif
