// Where the text functions' scratch arrays come from when they outgrow
// their room on the stack: the decoders' decoded bytes and the conversions'
// pieces, each freed before its call returns; and how a block of megabytes
// they write into is backed.
#ifndef TOOLBELT_PLATFORM_SCRATCH_BLOCK_H
#define TOOLBELT_PLATFORM_SCRATCH_BLOCK_H

#include <cstddef>
#include <cstdlib>

#include "host/large_blocks.h"

#if defined(_WIN32)
#  include "host/win32/kept_block.h"
#endif

namespace toolbelt {
namespace platform {

#if defined(_WIN32)

// HeapAlloc maps a block above about half a megabyte on its own and unmaps
// it when it is freed, so a decoder's megabyte of scratch was faulted in
// afresh, a page at a time, on every call.  The library keeps the last
// such block it lets go, as the host library keeps its strings' (the rules
// and the bound: host/win32/kept_block.h); FreeKeptScratch frees it when
// the library is unloaded.
inline toolbelt_host::KeptBlock g_kept_scratch;

inline void* TakeScratch(std::size_t bytes) noexcept { return g_kept_scratch.Take(bytes); }

// bytes: what the block was taken for.
inline void GiveScratch(void* block, std::size_t bytes) noexcept {
    g_kept_scratch.Give(block, bytes);
}

inline void FreeKeptScratch() noexcept { g_kept_scratch.Free(); }

#else

// glibc's malloc keeps a freed block below its mapping threshold, which
// rises to the largest freed mapped block (up to 32 MiB): a scratch block
// made again and again comes back from its heap, already faulted in.  A
// longer one is a fresh mapping each time, which on huge pages is faulted
// in a few times, not once every 4 KiB (URL_IS_UTF8's 64 MiB of decoded
// text took 13,682 faults a call), as the host's long strings are.
inline void* TakeScratch(std::size_t bytes) noexcept {
    void* block = std::malloc(bytes);
    toolbelt_host::AdviseLargeBlock(block, bytes);
    return block;
}

inline void GiveScratch(void* block, std::size_t) noexcept { std::free(block); }

inline void FreeKeptScratch() noexcept {}

#endif

// A block of megabytes about to be written that the library did not take
// itself (URLDecode's std::string): backed as the host's long strings are.
constexpr std::size_t kLargeBlockBytes = toolbelt_host::kLargeBlockBytes;

inline void AdviseLargeBlock(void* block, std::size_t bytes) noexcept {
    toolbelt_host::AdviseLargeBlock(block, bytes);
}

}  // namespace platform
}  // namespace toolbelt

#endif
