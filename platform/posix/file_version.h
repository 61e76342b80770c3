// The PE version-resource reader behind GetFileVersionInfoSizeA and
// GetFileVersionInfoA, reachable without a file for the fuzz target.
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

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace toolbelt::posix {

// The bytes of a file as the reader asks for them.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads n bytes at offset; false unless all of them are there.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t n) const = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t n) const override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Where a file keeps its version block: the file offset and the block's own
// length word.
struct VersionBlockPlace {
    std::uint64_t offset = 0;
    std::uint16_t length = 0;
};

// Finds the version block of a PE image: resource type RT_VERSION, id 1, in
// the neutral language, else U.S. English, else the first listed.  False when the file is no PE image or has no such
// block, or when any offset or size on the way leads outside the file, its
// section or the structure that holds it.
bool FindVersionBlock(const ByteSource& file, VersionBlockPlace* place);

// The buffer size that GetFileVersionInfoSizeA gives for a block of length
// bytes: the padded block, the count and the room.
DWORD VersionBufferSize(std::uint16_t length);

// Fills the len bytes at data as GetFileVersionInfoA does; false (nothing
// written) when len holds no part of the block or the file cannot be read.
bool FillVersionBuffer(const ByteSource& file, const VersionBlockPlace& place, DWORD len, void* data);

}  // namespace toolbelt::posix

#endif
