// A reader of desktop entries as the entry format defines them, for the
// tests and the fuzz target to parse what the shell-link stand-in wrote:
// its lines, each key's value with the string escapes undone, and Exec's
// arguments unquoted with their field codes' '%%' undone.  Written for
// plainness, not speed, so that it can be trusted as the reference.
#ifndef TOOLBELT_TESTS_SUPPORT_DESKTOP_ENTRY_READER_H
#define TOOLBELT_TESTS_SUPPORT_DESKTOP_ENTRY_READER_H

#include <string>
#include <utility>
#include <vector>

namespace toolbelt_test {

struct DesktopEntry {
    std::string group;                                       // the first line
    std::vector<std::pair<std::string, std::string>> lines;  // key, value unescaped
    std::vector<std::string> exec;                           // Exec's arguments
};

// The string escapes \s \n \t \r \\ undone; false for any other escape or a
// lone backslash at the end.
inline bool Unescape(const std::string& value, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            *out += value[i];
            continue;
        }
        if (++i == value.size()) return false;
        switch (value[i]) {
        case 's': *out += ' '; break;
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case '\\': *out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// Exec's value (after the string escapes) as its arguments: separated by
// blanks outside double quotes; inside them a backslash takes the next of
// '"', '`', '$', '\' literally; "%%" is one '%' and no other '%' may stand.
inline bool ExecArguments(const std::string& exec, std::vector<std::string>* arguments) {
    arguments->clear();
    std::size_t i = 0;
    const std::size_t n = exec.size();
    while (i < n) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (exec[i] == '"') {
            for (++i;; ++i) {
                if (i == n) return false;  // unclosed
                if (exec[i] == '"') break;
                if (exec[i] == '\\') {
                    if (i + 1 == n) return false;
                    const char next = exec[i + 1];
                    if (next != '"' && next != '`' && next != '$' && next != '\\') return false;
                    ++i;
                }
                argument += exec[i];
            }
            ++i;
            if (i < n && exec[i] != ' ') return false;  // text glued to a quote
        } else {
            while (i < n && exec[i] != ' ') {
                // A reserved character must stand in quotes.
                if (std::string(" \t\n\"'\\><~|&;$*?#()`").find(exec[i]) != std::string::npos)
                    return false;
                argument += exec[i++];
            }
        }
        std::string plain;
        for (std::size_t k = 0; k < argument.size(); ++k) {
            if (argument[k] == '%') {
                if (k + 1 == argument.size() || argument[k + 1] != '%')
                    return false;  // a field code
                ++k;
            }
            plain += argument[k];
        }
        arguments->push_back(plain);
    }
    return true;
}

// The entry, or false with what is wrong in *error: every line ends in a
// newline, the first is the group, every other a key, '=' and a value.
inline bool ReadDesktopEntry(const std::string& text, DesktopEntry* entry, std::string* error) {
    *entry = DesktopEntry();
    if (text.empty() || text.back() != '\n') return *error = "no newline at the end", false;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find('\r') != std::string::npos) return *error = "a carriage return", false;
        if (first) {
            entry->group = line;
            first = false;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) return *error = "not a key: " + line, false;
        std::string value;
        if (!Unescape(line.substr(equals + 1), &value))
            return *error = "bad escape: " + line, false;
        const std::string key = line.substr(0, equals);
        if (key == "Exec" && !ExecArguments(value, &entry->exec))
            return *error = "bad Exec: " + line, false;
        entry->lines.emplace_back(key, value);
    }
    return true;
}

}  // namespace toolbelt_test

#endif
