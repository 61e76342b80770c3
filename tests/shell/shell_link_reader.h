// A strict reader of the Shell Link binary format, for the tests: it checks
// every size and offset the stand-in writes, and gives the fields back, the
// empty ones included (a reader in use stops at a field of no characters).
#ifndef TOOLBELT_TESTS_SHELL_SHELL_LINK_READER_H
#define TOOLBELT_TESTS_SHELL_SHELL_LINK_READER_H

#include <cstdint>
#include <string>

namespace toolbelt_test {

struct ShellLinkFile {
    std::uint32_t flags = 0;
    std::int32_t icon_index = 0;
    std::uint32_t show_command = 0;
    std::string local_base_path;          // the link info's narrow path
    std::u16string local_base_path_wide;  // and its UTF-16 one
    std::u16string description, relative_path, working_directory, arguments, icon_location;
};

// The file's fields, or false with what is wrong in *error.
bool ReadShellLink(const std::string& bytes, ShellLinkFile* link, std::string* error);

// UTF-16 to UTF-8, for comparisons and messages.
std::string Utf8(const std::u16string& text);

}  // namespace toolbelt_test

#endif
