// GetMyDocumentsPath, GetDesktopPath, GetCacheDirectory and
// GetTempFilePathName: places where the host keeps files.
//
// No platform answer is examined.  Every buffer starts zeroed and ends in a
// NUL whatever the platform left in it, so a failed call reads as empty
// text: a folder the platform cannot give is the empty string, and without a
// temporary directory the cache directory is "\Dedeviz_Ozeruv" alone and a
// temporary name ".apk" alone.
#include "paths/folders.h"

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

const FolderCalls kPlatformFolderCalls = {PlatformSpecialFolderPath, PlatformTempPath, PlatformTempFileName};

const char kCacheFolder[] = "\\Dedeviz_Ozeruv";
const char kTempExtension[] = ".apk";

CStringT SpecialFolder(int csidl, const FolderCalls& calls) {
    char buffer[MAX_PATH] = {};
    // FALSE: asking where a folder is must not make it.
    calls.special_folder_path(nullptr, buffer, csidl, FALSE);
    buffer[MAX_PATH - 1] = '\0';
    return CStringT(buffer);
}

CStringT CacheDirectory(const FolderCalls& calls) {
    char directory[MAX_PATH] = {};
    calls.temp_path(MAX_PATH, directory);
    directory[MAX_PATH - 1] = '\0';
    // The temporary directory ends in a backslash and the folder begins with
    // one: the two stand side by side, as hosts have always received them.
    CStringT result(directory);
    result += kCacheFolder;
    return result;
}

CStringT TempFilePathName(const FolderCalls& calls) {
    char directory[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    calls.temp_path(MAX_PATH, directory);
    directory[MAX_PATH - 1] = '\0';
    // Number 0: the platform picks an unused name and creates the file,
    // which is what keeps the name from being handed out twice.  The file
    // stays; the extension goes behind the platform's own, so the returned
    // name itself is free for the host to create.
    calls.temp_file_name(directory, "", 0, name);
    name[MAX_PATH - 1] = '\0';
    CStringT result(name);
    result += kTempExtension;
    return result;
}

}  // namespace toolbelt

CStringT GetMyDocumentsPath() { return toolbelt::SpecialFolder(CSIDL_PERSONAL, toolbelt::kPlatformFolderCalls); }

CStringT GetDesktopPath() {
    return toolbelt::SpecialFolder(CSIDL_DESKTOPDIRECTORY, toolbelt::kPlatformFolderCalls);
}

CStringT GetCacheDirectory() { return toolbelt::CacheDirectory(toolbelt::kPlatformFolderCalls); }

CStringT GetTempFilePathName() { return toolbelt::TempFilePathName(toolbelt::kPlatformFolderCalls); }
