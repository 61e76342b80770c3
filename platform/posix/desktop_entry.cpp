// The stand-ins' desktop entries, escaped so that the texts of a shortcut or
// a file type can never add a line, a key, an argument or a field code.
#include "platform/posix/desktop_entry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/debug_assert.h"

namespace toolbelt::posix {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// The string rules' escapes, and \s for the blanks at either end, which a
// reader would otherwise strip.
std::string Escaped(const std::string& value) {
    std::size_t first = 0;
    while (first < value.size() && value[first] == ' ') ++first;
    std::size_t last = value.size();
    while (last > first && value[last - 1] == ' ') --last;
    std::string out;
    out.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ': out += i < first || i >= last ? "\\s" : " "; break;
        default: out += c;
        }
    }
    return out;
}

// The characters for which the Exec rules want an argument quoted, and '\r'
// and '=' as well, which the file-type entries have always quoted: quoting
// more never changes what an argument reads as.
bool IsReserved(char c) {
    return std::strchr(" \t\n\r\"'\\><~|&;$*?#()`=", c) != nullptr && c != '\0';
}

// One argument of Exec, before the string escapes: quoted when empty or
// when it holds a reserved character, with '"', '`', '$' and '\' escaped
// inside the quotes; '%' doubled everywhere.
std::string ExecArgument(const std::string& argument) {
    bool quote = argument.empty();
    for (char c : argument) quote = quote || IsReserved(c);
    std::string out;
    if (quote) out += '"';
    for (char c : argument) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

}  // namespace

std::string DesktopEntryValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const bool c0 = length == 1 && (lead < 0x20 || lead == 0x7F) && lead != '\t' &&
                        lead != '\n' && lead != '\r';
        // U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 =
            length == 2 && lead == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
        if (c0 || c1)
            out += kReplacement;
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

std::string DesktopEntryText(const DesktopEntryFields& fields) {
    std::string text = "[Desktop Entry]\nType=Application\n";
    const auto line = [&text](const char* key, const std::string& value) {
        text += key;
        text += '=';
        text += Escaped(value);
        text += '\n';
    };
    line("Name", DesktopEntryValue(fields.name));
    if (!fields.comment.empty()) line("Comment", DesktopEntryValue(fields.comment));
    line("Exec", DesktopExecValue(fields.exec, fields.field_code));
    if (!fields.path.empty()) line("Path", DesktopEntryValue(fields.path));
    if (!fields.icon.empty()) line("Icon", DesktopEntryValue(fields.icon));
    if (!fields.mime_types.empty()) {
        std::string list;
        for (const std::string& type : fields.mime_types) {
            // A MIME type's name holds no ';', the list's separator.
            TOOLBELT_DEBUG_ASSERT(type.find(';') == std::string::npos);
            list += DesktopEntryValue(type) + ";";
        }
        line("MimeType", list);
    }
    if (fields.no_display) line("NoDisplay", "true");
    return text;
}

std::string DesktopExecValue(const std::vector<std::string>& arguments,
                             const std::string& field_code) {
    std::string exec;
    for (const std::string& argument : arguments) {
        if (!exec.empty()) exec += ' ';
        exec += ExecArgument(DesktopEntryValue(argument));
    }
    if (!field_code.empty()) {
        if (!exec.empty()) exec += ' ';
        exec += field_code;
    }
    return exec;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    const std::size_t n = line.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == n) break;
        std::string argument;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (c == '\\') {
                std::size_t count = 0;
                while (i < n && line[i] == '\\') ++count, ++i;
                if (i < n && line[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else if ((c == ' ' || c == '\t') && !quoted) {
                break;
            } else {
                argument += c;
                ++i;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::vector<std::string> SplitProgramCommandLine(const std::string& line) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == n) return {};
    std::string program;
    bool quoted = false;
    for (; i < n && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            program += line[i];
    }
    std::vector<std::string> arguments = SplitCommandLine(line.substr(i));
    arguments.insert(arguments.begin(), program);
    return arguments;
}

}  // namespace toolbelt::posix
