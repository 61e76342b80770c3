// The special-folder stand-in: the user's documents folder and desktop
// directory, as the XDG user directories name them.
//
// $XDG_CONFIG_HOME/user-dirs.dirs (else $HOME/.config/user-dirs.dirs) holds
// lines such as XDG_DOCUMENTS_DIR="$HOME/Docs", written by the desktop's
// user-dirs tool.  That tool writes exactly two forms, "$HOME/..." and an
// absolute path, double-quoted and shell-escaped; anything else on such a
// line is not one of its lines and is passed over, and the last line for a
// folder counts, as a shell reading the file would see it.  A folder that the
// file does not name is $HOME/Documents or $HOME/Desktop.
//
// The file is read on every call: the library remembers no folder, and a
// user who moves one sees the new place at once.  Nothing is created, and
// whether the folder exists is not asked.
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/posix/native_path.h"
#include "platform/posix/xdg.h"
#include "platform/win32.h"

namespace {

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The folder that one line of the file gives for key ("DOCUMENTS"), or false
// when the line is not an assignment of that key in one of the two forms.
bool ParseLine(const char* line, const char* key, const std::string& home, std::string& folder) {
    const char* p = SkipBlanks(line);
    const std::size_t key_len = std::strlen(key);
    if (std::strncmp(p, "XDG_", 4) != 0) return false;
    p += 4;
    if (std::strncmp(p, key, key_len) != 0) return false;
    p += key_len;
    if (std::strncmp(p, "_DIR", 4) != 0) return false;
    p = SkipBlanks(p + 4);
    if (*p != '=') return false;
    p = SkipBlanks(p + 1);
    if (*p != '"') return false;
    ++p;

    std::string value;
    if (std::strncmp(p, "$HOME", 5) == 0 && (p[5] == '/' || p[5] == '"')) {
        value = home;
        p += 5;
    } else if (*p != '/') {
        return false;
    }
    for (;; ++p) {
        if (*p == '\0') return false;  // no closing quote
        if (*p == '"') break;
        // Inside double quotes the shell gives these four their meaning
        // back after a backslash; any other backslash is itself.
        if (*p == '\\' && (p[1] == '"' || p[1] == '\\' || p[1] == '$' || p[1] == '`')) ++p;
        value += *p;
    }
    // "$HOME/" is the home folder itself; folders carry no separator at
    // their end, as Windows gives them.
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (value.empty()) value = "/";  // a home of "/"
    folder.swap(value);
    return true;
}

bool XdgUserDir(const char* key, const std::string& home, std::string& folder) {
    FILE* file = fopen(toolbelt::posix::UserDirsFile(home).c_str(), "re");
    if (file == nullptr) return false;
    bool found = false;
    char* line = nullptr;
    size_t room = 0;
    ssize_t n;
    while ((n = getline(&line, &room, file)) >= 0) {
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
        if (ParseLine(line, key, home, folder)) found = true;
    }
    free(line);
    fclose(file);
    return found;
}

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR pszPath, int csidl, BOOL fCreate) {
    if (pszPath == nullptr) return FALSE;
    pszPath[0] = '\0';
    const char* key;
    const char* fallback;
    switch (csidl) {
    case CSIDL_PERSONAL:
        key = "DOCUMENTS";
        fallback = "/Documents";
        break;
    case CSIDL_DESKTOPDIRECTORY:
        key = "DESKTOP";
        fallback = "/Desktop";
        break;
    default: return FALSE;
    }
    // Creating a folder is not part of this stand-in: the library only asks
    // where the folders are.
    if (fCreate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string home;
    if (!toolbelt::posix::HomeFolder(home)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string folder;
    if (!XdgUserDir(key, home, folder)) folder = home + fallback;
    const std::string path = toolbelt::posix::FromNativePath(folder.c_str());
    if (path.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return TRUE;
}
