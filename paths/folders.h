// Inside the folder and temporary-name queries: their platform calls, taken
// through a table so that tests can stand in for the platform.
#ifndef TOOLBELT_PATHS_FOLDERS_H
#define TOOLBELT_PATHS_FOLDERS_H

#include "afx.h"
#include "platform/win32.h"

namespace toolbelt {

// Each has the contract of the Win32 call it is named after:
// SHGetSpecialFolderPathA, GetTempPathA, GetTempFileNameA.
struct FolderCalls {
    BOOL (*special_folder_path)(HWND owner, char* buffer, int csidl, BOOL create);
    DWORD (*temp_path)(DWORD size, char* buffer);
    UINT (*temp_file_name)(const char* directory, const char* prefix, UINT unique, char* name);
};

// The platform's own calls.
extern const FolderCalls kPlatformFolderCalls;

// The host's cache folder under the temporary directory, and what is put
// behind every reserved temporary name.
extern const char kCacheFolder[];    // "\\Dedeviz_Ozeruv"
extern const char kTempExtension[];  // ".apk"

// The special folder csidl, not created when missing; empty when the
// platform cannot give it.
CStringT SpecialFolder(int csidl, const FolderCalls& calls);

// The temporary directory, as the platform gives it (with its trailing
// backslash), followed by kCacheFolder; empty when the platform gives no
// temporary directory or one that does not fit in MAX_PATH characters.
CStringT CacheDirectory(const FolderCalls& calls);

// A name the platform reserves in the temporary directory by creating an
// empty file, followed by kTempExtension; empty when there is no temporary
// directory (as for CacheDirectory) or the platform reserves no name in it.
CStringT TempFilePathName(const FolderCalls& calls);

}  // namespace toolbelt

#endif
