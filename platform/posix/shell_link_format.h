// The bytes of a shortcut file in the published Shell Link binary format,
// as the shell-link stand-in saves it for any name not ending in ".desktop".
#ifndef TOOLBELT_PLATFORM_POSIX_SHELL_LINK_FORMAT_H
#define TOOLBELT_PLATFORM_POSIX_SHELL_LINK_FORMAT_H

#include <cstdint>
#include <string>

namespace toolbelt::posix {

// What the file holds.  The texts are UTF-16; the target also in the ANSI
// bytes the caller gave, for the link info's narrow base path.  An empty
// text is left out of the file, flag and all: a field of no characters is
// allowed, but readers in use stop at one.
struct ShellLinkFields {
    std::string target_ansi;
    std::u16string target;
    std::u16string description;
    std::u16string relative_path;
    std::u16string working_directory;
    std::u16string arguments;
    std::u16string icon_location;
    std::int32_t icon_index = 0;
    std::uint32_t show_command = 1;  // SW_SHOWNORMAL
    std::uint16_t hotkey = 0;
};

// The file: the header (with the shell-link class id, the flags of what
// follows, the icon index), the link info with the target as its local
// base path on a fixed volume (when there is a target), the string data in
// UTF-16 (description, relative path, working directory, arguments, icon
// location) and the terminal block.  False when a string data text is
// longer than its 16-bit count can say (65535 units).
bool ShellLinkBytes(const ShellLinkFields& fields, std::string* bytes);

}  // namespace toolbelt::posix

#endif
