// Writes what Wine's version API says about every file of a folder, for the
// linux build to compare its own reader with (version_wine_test.cpp).  A
// windows program, run under Wine as one of the windows build's tests.
//
//   file_version_dump WINDOWS-FOLDER LINUX-FOLDER OUTPUT
//
// OUTPUT starts with "# folder<TAB>LINUX-FOLDER", then one line for each
// file, sorted by name: the name, GetFileVersion's text, the product
// version, the first translation as 8 hex digits and that string table's
// FileVersion, tab-separated, "-" for each that is not there.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Toolbelt.h"

namespace {

std::string Answer(const std::string& path) {
    CStringT version;
    if (GetFileVersion(path.c_str(), version) != 1) return "-\t-\t-\t-";
    std::string line = version.GetString();
    DWORD handle;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<char> data(size + 8192, 0);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return line + "\t?\t?\t?";
    void* value;
    UINT length;
    char text[64];
    if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", fixed->dwProductVersionMS >> 16,
                      fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
                      fixed->dwProductVersionLS & 0xFFFF);
        line += std::string("\t") + text;
    } else {
        line += "\t-";
    }
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return line + "\t-\t-";
    const auto* words = static_cast<const WORD*>(value);
    std::snprintf(text, sizeof text, "%04X%04X", words[0], words[1]);
    line += std::string("\t") + text;
    const std::string sub_block = std::string("\\StringFileInfo\\") + text + "\\FileVersion";
    if (!VerQueryValueA(data.data(), sub_block.c_str(), &value, &length)) return line + "\t-";
    return line + "\t" + static_cast<const char*>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: file_version_dump WINDOWS-FOLDER LINUX-FOLDER OUTPUT\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::map<std::string, std::string> lines;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s: cannot list (error %lu)\n", folder.c_str(), GetLastError());
        return 1;
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        lines[found.cFileName] = Answer(folder + "\\" + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);

    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[3]);
        return 1;
    }
    std::fprintf(out, "# folder\t%s\n", argv[2]);
    for (const auto& [name, answer] : lines)
        std::fprintf(out, "%s\t%s\n", name.c_str(), answer.c_str());
    const bool ok = std::fclose(out) == 0;
    std::printf("%zu files of %s\n", lines.size(), folder.c_str());
    return ok ? 0 : 1;
}
