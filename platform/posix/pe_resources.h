// Finding the version resource of a PE image (32- or 64-bit), the part of
// the version stand-ins that reads files.
//
// Every number read from the file is distrusted: offsets and sizes are
// checked in 64-bit arithmetic against the file and against the structure
// that holds them before anything is read, the resource tree is walked to
// its fixed depth of three without recursion, and every scan is bounded by a
// count or a length read from the file.
#ifndef TOOLBELT_PLATFORM_POSIX_PE_RESOURCES_H
#define TOOLBELT_PLATFORM_POSIX_PE_RESOURCES_H

#include <cstddef>
#include <cstdint>

namespace toolbelt::posix {

// The bytes of a file as the reader asks for them.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads n bytes at offset; false unless all of them are there.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t n) const = 0;
};

// Bytes in memory, for the fuzz target, which reads no file.
class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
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
// the neutral language, else U.S. English, else the first listed.  False
// when the file is no PE image or has no such block, or when any offset or
// size on the way leads outside the file, its section or the structure that
// holds it.
bool FindVersionBlock(const ByteSource& file, VersionBlockPlace* place);

}  // namespace toolbelt::posix

#endif
