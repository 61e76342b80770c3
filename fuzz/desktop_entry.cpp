// The desktop entry the shell-link stand-in writes for a ".desktop" name:
// DesktopEntryText on any field texts, with Exec's arguments split from an
// argument text by SplitCommandLine, as Save does.
//
// Input: the fields separated by NUL bytes, in the order name, comment,
// program, argument text, working directory, icon (missing ones empty); the
// texts are any bytes, UTF-8 or not.
//
// What is checked: the entry reads back (tests/support/desktop_entry_reader.h,
// the entry format's rules written plainly) to its group line and exactly
// the lines of the fields that are there, in order, with no other line;
// each value is the field's text as the entry keeps it (DesktopEntryValue:
// U+FFFD for what the format cannot hold), Exec's arguments those of the
// split; the whole entry is UTF-8 with no control character but its
// newlines.
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/desktop_entry.h"
#include "support.h"
#include "support/desktop_entry_reader.h"

using toolbelt::posix::DesktopEntryFields;
using toolbelt::posix::DesktopEntryText;
using toolbelt::posix::DesktopEntryValue;
using toolbelt::posix::SplitCommandLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(6);
    std::size_t field = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (++field == parts.size()) break;
            continue;
        }
        parts[field] += static_cast<char>(data[i]);
    }
    DesktopEntryFields fields;
    fields.name = parts[0];
    fields.comment = parts[1];
    fields.exec.push_back(parts[2]);
    for (std::string& argument : SplitCommandLine(parts[3])) fields.exec.push_back(argument);
    fields.path = parts[4];
    fields.icon = parts[5];
    ::fuzz::SetContext("%zu fields", field + 1);

    const std::string text = DesktopEntryText(fields);
    FUZZ_REQUIRE(DesktopEntryValue(text) == text, "UTF-8 without control characters");
    std::size_t tabs_or_returns = text.find_first_of("\t\r");
    FUZZ_REQUIRE(tabs_or_returns == std::string::npos, "tabs and carriage returns escaped");

    toolbelt_test::DesktopEntry entry;
    std::string error;
    FUZZ_REQUIRE(toolbelt_test::ReadDesktopEntry(text, &entry, &error), error.c_str());
    FUZZ_REQUIRE(entry.group == "[Desktop Entry]", "the group comes first");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Type", "Application"}, {"Name", DesktopEntryValue(fields.name)}};
    if (!fields.comment.empty())
        expected.emplace_back("Comment", DesktopEntryValue(fields.comment));
    const std::size_t exec_line = expected.size();
    expected.emplace_back("Exec", "");
    if (!fields.path.empty()) expected.emplace_back("Path", DesktopEntryValue(fields.path));
    if (!fields.icon.empty()) expected.emplace_back("Icon", DesktopEntryValue(fields.icon));
    FUZZ_REQUIRE(entry.lines.size() == expected.size(), "one line for each field, no other");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_REQUIRE(entry.lines[i].first == expected[i].first, "the keys in order");
        if (i != exec_line)
            FUZZ_REQUIRE(entry.lines[i].second == expected[i].second, "the value kept");
    }
    FUZZ_REQUIRE(entry.exec.size() == fields.exec.size(), "Exec's arguments, none added or lost");
    for (std::size_t i = 0; i < fields.exec.size(); ++i)
        FUZZ_REQUIRE(entry.exec[i] == DesktopEntryValue(fields.exec[i]), "an argument kept");
    return 0;
}
