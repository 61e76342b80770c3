// GetMyDocumentsPath, GetDesktopPath, GetCacheDirectory and
// GetTempFilePathName: places where the host keeps files.
//
// Every buffer starts zeroed and ends in a NUL whatever the platform left in
// it, so a failed call reads as empty text: a folder the platform cannot
// give is the empty string.  The temporary directory's answer is examined:
// without a temporary directory that fits in MAX_PATH, or without a name
// reserved in it, the cache directory and the temporary name are the empty
// text, never "\Dedeviz_Ozeruv" (a folder at the root) or ".apk" alone.
#include "paths/folders.h"

#include <cstring>

#include "Toolbelt.h"

namespace toolbelt {

namespace {

BOOL PlatformSpecialFolderPath(HWND owner, char* buffer, int csidl, BOOL create) {
    return SHGetSpecialFolderPathA(owner, buffer, csidl, create);
}

DWORD PlatformTempPath(DWORD size, char* buffer) { return GetTempPathA(size, buffer); }

UINT PlatformTempFileName(const char* directory, const char* prefix, UINT unique, char* name) {
    return GetTempFileNameA(directory, prefix, unique, name);
}

}  // namespace

const FolderCalls kPlatformFolderCalls = {PlatformSpecialFolderPath, PlatformTempPath,
                                          PlatformTempFileName};

const char kCacheFolder[] = "\\Dedeviz_Ozeruv";
const char kTempExtension[] = ".apk";

CStringT SpecialFolder(int csidl, const FolderCalls& calls) {
    char buffer[MAX_PATH] = {};
    // FALSE: asking where a folder is must not make it.
    calls.special_folder_path(nullptr, buffer, csidl, FALSE);
    buffer[MAX_PATH - 1] = '\0';
    return CStringT(buffer);
}

namespace {

// The temporary directory, with its trailing backslash, into directory;
// false when the platform gives none or one that does not fit.  A platform
// that cannot give it writes nothing, and one that does not fit answers the
// room it needs: either way the buffer holds no directory, and a name put
// together from it would be a name at the root or in the current directory.
bool TempDirectory(const FolderCalls& calls, char (&directory)[MAX_PATH]) {
    const DWORD length = calls.temp_path(MAX_PATH, directory);
    directory[MAX_PATH - 1] = '\0';
    return length != 0 && length < MAX_PATH && directory[0] != '\0';
}

}  // namespace

CStringT CacheDirectory(const FolderCalls& calls) {
    char directory[MAX_PATH] = {};
    if (!TempDirectory(calls, directory)) return CStringT();
    // The temporary directory ends in a backslash and the folder begins with
    // one: the two stand side by side, as hosts have always received them.
    CStringT result(directory);
    result += kCacheFolder;
    return result;
}

CStringT TempFilePathName(const FolderCalls& calls) {
    char directory[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    if (!TempDirectory(calls, directory)) return CStringT();
    // The platform takes a directory of MAX_PATH - 14 characters at most,
    // leaving room for its file name; given a longer one, Wine reserves a
    // file of a cut name and answers another, so it is not asked at all.
    if (std::strlen(directory) > MAX_PATH - 14) return CStringT();
    // Number 0: the platform picks an unused name and creates the file,
    // which is what keeps the name from being handed out twice.  The file
    // stays; the extension goes behind the platform's own, so the returned
    // name itself is free for the host to create.
    if (calls.temp_file_name(directory, "", 0, name) == 0) return CStringT();
    name[MAX_PATH - 1] = '\0';
    if (name[0] == '\0') return CStringT();
    CStringT result(name);
    result += kTempExtension;
    return result;
}

}  // namespace toolbelt

CStringT GetMyDocumentsPath() {
    return toolbelt::SpecialFolder(CSIDL_PERSONAL, toolbelt::kPlatformFolderCalls);
}

CStringT GetDesktopPath() {
    return toolbelt::SpecialFolder(CSIDL_DESKTOPDIRECTORY, toolbelt::kPlatformFolderCalls);
}

CStringT GetCacheDirectory() { return toolbelt::CacheDirectory(toolbelt::kPlatformFolderCalls); }

CStringT GetTempFilePathName() {
    return toolbelt::TempFilePathName(toolbelt::kPlatformFolderCalls);
}
