// The REGEDIT4 reader and writer, and the store file's locked, atomic update.
#include "platform/posix/registry_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "platform/posix/atomic_file.h"
#include "platform/posix/errors.h"
#include "platform/posix/xdg.h"

namespace toolbelt::posix {

namespace {

// Turns the store file's text into a RegistryStore and back, and carries out changes to the file.
// Reading goes from ReadFile through ParseRegistryText, which builds keys with RegistryStore::Add
// and SetValue. UpdateRegistryStore makes the folder, takes the lock, reads the store, lets the
// caller's function change it, and writes the whole text again only when that function returns
// true. Keys are found by their folded path, while the spelling they were first given is kept for
// writing.
constexpr char kHeader[] = "REGEDIT4";
constexpr char kRoot[] = "HKEY_CLASSES_ROOT";
// Without the terminating NUL that sizeof counts: 17 characters.
constexpr std::size_t kRootLength = sizeof kRoot - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text of a quoted string starting at text[at] == '"', unescaped, and
// the position after its closing quote; false for an unknown escape or a
// missing closing quote.
bool ReadQuoted(const std::string& text, std::size_t& at, std::string& out) {
    out.clear();
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at == text.size()) return false;
        switch (text[at]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return false;
}

// The inverse of ReadQuoted. Line breaks must be escaped because the parser cuts the text into
// lines before it looks at quotes; a raw one would end the value early. Other bytes pass
// unchanged.
void WriteQuoted(const std::string& text, std::string& out) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

// Data of another kind than a string, as the registry editor writes it: the
// kind, then what the reader keeps without reading.
bool IsOtherData(const std::string& data) {
    if (data.compare(0, 6, "dword:") == 0 || data.compare(0, 4, "hex:") == 0) return true;
    if (data.compare(0, 4, "hex(") != 0) return false;
    // In "hex(7):" the search gives 5, and the digits run from 4 to there. In "hex():" it gives 4,
    // which means no digits, and is refused.
    const std::size_t close = data.find("):", 4);
    if (close == std::string::npos || close == 4) return false;
    for (std::size_t i = 4; i < close; ++i)
        if (!isxdigit(static_cast<unsigned char>(data[i]))) return false;
    return true;
}

void SetValue(RegistryKey& key, bool is_default, const std::string& name, RegistryValue value) {
    if (is_default) {
        key.has_default = true;
        key.default_value = std::move(value);
        return;
    }
    const std::string folded = FoldKeyName(name);
    // A name that comes twice, in whatever ASCII case, keeps its first spelling and place and
    // takes the later data.
    for (auto& kept : key.values) {
        if (FoldKeyName(kept.first) == folded) {
            kept.second = std::move(value);
            return;
        }
    }
    key.values.emplace_back(name, std::move(value));
}

}  // namespace

// Only A to Z are folded, without asking the locale, so a key has the same folded path in every
// process that uses the store. Other bytes, such as those of UTF-8 letters, stay as they are.
std::string FoldKeyName(const std::string& path) {
    std::string folded(path);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

LONG CheckKeyPath(const std::string& path) {
    if (path.empty()) return ERROR_SUCCESS;
    std::size_t level = 0;
    // The loop runs one past the end so that the last level is checked like the others. For "a\"
    // the level "a" closes at index 1, and at index 2 an empty level is found, so the path is
    // refused; a leading or doubled backslash fails the same way. The length limit is for one
    // level, not the whole path.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (level == 0) return ERROR_BAD_PATHNAME;
            if (level > kMaxKeyLevelLength) return ERROR_INVALID_PARAMETER;
            level = 0;
        } else if (path[i] == '\n' || path[i] == '\r') {
            // Key names are written between brackets without escapes, so a line break in one would
            // make the file unreadable.
            return ERROR_BAD_PATHNAME;
        } else {
            ++level;
        }
    }
    return ERROR_SUCCESS;
}

const RegistryKey* RegistryStore::Find(const std::string& path) const {
    const auto found = keys.find(FoldKeyName(path));
    return found == keys.end() ? nullptr : &found->second;
}

RegistryKey& RegistryStore::Add(const std::string& path) {
    // Every level above the key exists too, as in the registry.
    RegistryKey* key = nullptr;
    // For "a\b" the first search stops at 1 and adds "a"; the next starts at 2, finds nothing and
    // adds "a\b". The empty path adds the root alone. The path must have passed CheckKeyPath: with
    // a leading backslash, end would stay 0 and the loop would not finish.
    std::size_t end = 0;
    do {
        end = path.find('\\', end + (end != 0 ? 1 : 0));
        const std::string level = path.substr(0, end);
        auto inserted = keys.try_emplace(FoldKeyName(level));
        if (inserted.second) inserted.first->second.name = level;
        key = &inserted.first->second;
    } while (end != std::string::npos);
    return *key;
}

bool ParseRegistryText(const std::string& text, RegistryStore& store) {
    // Values end at their NUL in the registry: a file holding one is no
    // store of ours.
    if (text.find('\0') != std::string::npos) return false;
    // Filled apart from the caller's store, which is replaced only after the last line has been
    // accepted; a refused text leaves it as it was.
    RegistryStore read;
    RegistryKey* key = nullptr;
    bool header = false;
    std::size_t at = 0;
    // The second condition sends an empty text through the loop once, where it fails the header
    // test instead of passing as an empty store.
    while (at < text.size() || !header) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!header) {
            if (line != kHeader) return false;
            header = true;
            continue;
        }
        std::size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        // Comments are not kept, so the next write of the store drops them.
        if (start == line.size() || line[start] == ';') continue;
        if (line[start] == '[') {
            std::size_t close = line.size();
            while (close > start && IsBlank(line[close - 1])) --close;
            if (close == start || line[close - 1] != ']') return false;
            // From "[HKEY_CLASSES_ROOT\a]", 21 characters, this takes the 19 between the brackets,
            // and the path "a" then begins at 18.
            const std::string name = line.substr(start + 1, close - start - 2);
            if (name.size() < kRootLength ||
                FoldKeyName(name.substr(0, kRootLength)) != FoldKeyName(kRoot))
                return false;
            std::string path;
            if (name.size() > kRootLength) {
                if (name[kRootLength] != '\\') return false;
                path = name.substr(kRootLength + 1);
                if (path.empty() || CheckKeyPath(path) != ERROR_SUCCESS) return false;
            }
            // A key that is named again is continued: its values join those already read.
            key = &read.Add(path);
            continue;
        }
        if (key == nullptr) return false;
        // A value: @ or a quoted name, '=', then a string or other data.
        bool is_default = false;
        std::string name;
        std::size_t p = start;
        if (line[p] == '@') {
            is_default = true;
            ++p;
        } else if (line[p] == '"') {
            if (!ReadQuoted(line, p, name)) return false;
        } else {
            return false;
        }
        if (p == line.size() || line[p] != '=') return false;
        ++p;
        RegistryValue value;
        if (p < line.size() && line[p] == '"') {
            if (!ReadQuoted(line, p, value.data)) return false;
            while (p < line.size() && IsBlank(line[p])) ++p;
            if (p != line.size()) return false;
        } else {
            value.is_text = false;
            value.data = line.substr(p);
            if (!IsOtherData(value.data)) return false;
            // Continued over the lines that follow while a line ends in '\'.
            while (!value.data.empty() && value.data.back() == '\\') {
                if (at >= text.size()) return false;
                end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                std::string more = text.substr(at, end - at);
                at = end + 1;
                if (!more.empty() && more.back() == '\r') more.pop_back();
                std::size_t skip = 0;
                while (skip < more.size() && IsBlank(more[skip])) ++skip;
                // The line break and a fixed indent are kept in the data, so WriteRegistryText can
                // put it out as it stands and the next reading gives the same value.
                value.data += "\n  " + more.substr(skip);
            }
            // A carriage return left inside would not survive the next
            // reading, which takes it for a line's end.
            if (value.data.find('\r') != std::string::npos) return false;
        }
        SetValue(*key, is_default, name, std::move(value));
    }
    store = std::move(read);
    return true;
}

std::string WriteRegistryText(const RegistryStore& store) {
    std::string out = std::string(kHeader) + "\n\n";
    for (const auto& entry : store.keys) {
        const RegistryKey& key = entry.second;
        out += '[';
        out += kRoot;
        if (!key.name.empty()) out += '\\' + key.name;
        out += "]\n";
        auto write_value = [&out](const RegistryValue& value) {
            if (value.is_text)
                WriteQuoted(value.data, out);
            else
                out += value.data;
            out += '\n';
        };
        if (key.has_default) {
            out += "@=";
            write_value(key.default_value);
        }
        for (const auto& value : key.values) {
            WriteQuoted(value.first, out);
            out += '=';
            write_value(value.second);
        }
        out += '\n';
    }
    return out;
}

namespace {

// The folder the store lies in, and the store's name in it.
bool StoreFolder(std::string& folder) {
    std::string home;
    if (!HomeFolder(home)) return false;
    folder = ConfigHome(home) + "/toolbelt";
    return true;
}

LONG ReadFile(const std::string& path, std::string& text, bool& missing) {
    missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is told apart from a failed read, so that ReadStoreAt can take it for an
        // empty store on first use.
        if (errno == ENOENT) {
            missing = true;
            return ERROR_SUCCESS;
        }
        return static_cast<LONG>(ErrorFromErrno(errno));
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            close(fd);
            return static_cast<LONG>(ErrorFromErrno(error));
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ERROR_SUCCESS;
}

LONG ReadStoreAt(const std::string& path, RegistryStore& store) {
    std::string text;
    bool missing = false;
    const LONG read = ReadFile(path, text, missing);
    if (read != ERROR_SUCCESS) return read;
    if (missing) {
        store = RegistryStore();
        return ERROR_SUCCESS;
    }
    // A text that does not parse is an error, not an empty store; otherwise the next update would
    // write over everything in it.
    return ParseRegistryText(text, store) ? ERROR_SUCCESS : ERROR_BADDB;
}

// Each missing level of the folder, for the user alone.
bool MakeFolders(const std::string& folder) {
    // Starting at 1 passes over the leading slash: "/a/b" makes "/a" at 2 and "/a/b" at 4. EEXIST
    // is accepted, also when another process makes the level at the same moment. On failure errno
    // is left for the caller.
    for (std::size_t p = 1; p <= folder.size(); ++p) {
        if (p != folder.size() && folder[p] != '/') continue;
        const std::string level = folder.substr(0, p);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The lock's holder alone writes the temporary file, so it has one fixed
// name: a writer killed half way leaves no litter, only a file the next
// writer truncates.
LONG Replace(const std::string& path, const std::string& text) {
    AtomicFileOptions options;
    options.temporary = path + ".tmp";
    options.mode = 0600;
    const AtomicFileResult result = ReplaceFileAtomically(path, text, options);
    if (result.error == 0) return ERROR_SUCCESS;
    return static_cast<LONG>(result.writing ? ErrorFromErrno(result.error, {}, ERROR_WRITE_FAULT)
                                            : ErrorFromErrno(result.error));
}

}  // namespace

std::string RegistryStorePath() {
    std::string folder;
    return StoreFolder(folder) ? folder + "/classes.reg" : std::string();
}

// No lock is taken: an update replaces the file by a rename, so a reader has either the old text
// or the new one.
LONG ReadRegistryStore(RegistryStore& store) {
    const std::string path = RegistryStorePath();
    if (path.empty()) return ERROR_PATH_NOT_FOUND;
    return ReadStoreAt(path, store);
}

LONG UpdateRegistryStore(const std::function<bool(RegistryStore&)>& change) {
    std::string folder;
    if (!StoreFolder(folder)) return ERROR_PATH_NOT_FOUND;
    if (!MakeFolders(folder))
        return static_cast<LONG>(ErrorFromErrno(errno, {}, ERROR_PATH_NOT_FOUND));
    const std::string path = folder + "/classes.reg";
    // The lock is its own file, never replaced: a lock on the store itself
    // would be lost with the file each rename replaces.
    const std::string lock_path = path + ".lock";
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return static_cast<LONG>(ErrorFromErrno(errno));
    // Waits for other holders, and goes on waiting when a signal interrupts it. Each call opens
    // the lock file anew, so threads of one process exclude each other too.
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            close(lock);
            return static_cast<LONG>(ErrorFromErrno(error));
        }
    }
    RegistryStore store;
    LONG result = ReadStoreAt(path, store);
    // The store was read under the lock, so no other update can come between that read and this
    // write. The change function runs with the lock held and must not call UpdateRegistryStore
    // itself, which would wait forever.
    if (result == ERROR_SUCCESS && change(store)) result = Replace(path, WriteRegistryText(store));
    close(lock);  // and with it the lock
    return result;
}

}  // namespace toolbelt::posix
