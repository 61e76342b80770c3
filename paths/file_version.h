// Inside GetFileVersion: the version calls it makes, taken through a table so
// that tests can make each of them fail or answer as they need.
#ifndef TOOLBELT_PATHS_FILE_VERSION_H
#define TOOLBELT_PATHS_FILE_VERSION_H

#include "afx.h"
#include "platform/win32.h"

namespace toolbelt {

// The contracts of GetFileVersionInfoSizeA, GetFileVersionInfoA and
// VerQueryValueA.
struct VersionCalls {
    DWORD (*info_size)(LPCSTR file, LPDWORD handle);
    BOOL (*info)(LPCSTR file, DWORD handle, DWORD length, LPVOID data);
    BOOL (*query)(LPCVOID block, LPCSTR sub_block, LPVOID* value, PUINT length);
};

// The platform's own calls.
extern const VersionCalls kPlatformVersionCalls;

// The smallest version buffer: version information up to this size is read
// into a buffer of it, larger information into one of its own size.
constexpr DWORD kVersionBufferSize = 8192;

// GetFileVersion with the given calls.
int ReadFileVersion(const char* file, CStringT& version, const VersionCalls& calls);

}  // namespace toolbelt

#endif
