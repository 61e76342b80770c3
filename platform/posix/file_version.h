// The version buffer that GetFileVersionInfoA fills from the block that the
// PE reader (pe_resources.h) finds, and that VerQueryValueA
// (version_query.cpp) answers from; reachable without a file for the fuzz
// target.
//
// A version buffer, as GetFileVersionInfoA fills it, is the version block
// (VS_VERSIONINFO, as the file stores it), padded to 32 bits, a 32-bit count
// of the bytes that follow, and that many bytes of room into which
// VerQueryValueA writes narrow strings: the string stored at block offset p
// goes to offset 2p of the room.  The next value after a string of n UTF-16
// units starts at least 2n + 8 bytes later (a node's header and key come
// first), so 4n + 16 bytes are free at 2p, more than the four bytes a unit
// can take in any ANSI code page (GB18030); a room of twice the padded block
// and four bytes holds the last string too.
#ifndef TOOLBELT_PLATFORM_POSIX_FILE_VERSION_H
#define TOOLBELT_PLATFORM_POSIX_FILE_VERSION_H

#include <cstdint>

#include "platform/posix/pe_resources.h"
#include "platform/win32.h"

namespace toolbelt::posix {

// The buffer size that GetFileVersionInfoSizeA gives for a block of length
// bytes: the padded block, the count and the room.
DWORD VersionBufferSize(std::uint16_t length);

// Fills the len bytes at data as GetFileVersionInfoA does; false (nothing
// written) when len holds no part of the block or the file cannot be read.
bool FillVersionBuffer(const ByteSource& file, const VersionBlockPlace& place, DWORD len,
                       void* data);

}  // namespace toolbelt::posix

#endif
