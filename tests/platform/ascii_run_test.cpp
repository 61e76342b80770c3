// The ASCII-run kernels of the linux code-page stand-ins: the SSE2 one where
// the build targets SSE2, and the word one, which other CPUs use, always.
// Each against the rule: the leading ASCII bytes copied, up to the first
// other byte, while a whole block remains in the input and fits the room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/ascii_run.h"

namespace {

using Kernel = std::size_t (*)(const unsigned char*, std::size_t, unsigned char*, std::size_t);

struct Named {
    const char* name;
    Kernel kernel;
    std::size_t block;
};

std::vector<Named> Kernels() {
    std::vector<Named> k = {{"words", toolbelt::codepage::CopyAsciiWords, sizeof(std::uintptr_t)}};
#if defined(__SSE2__)
    k.push_back({"sse2", toolbelt::codepage::CopyAsciiSse2, 16});
#endif
    return k;
}

// What a kernel must answer: the ASCII prefix, cut down to the blocks that
// fit (a block is examined only when it fits both input and room; the
// answer then reaches into it up to its first other byte).
std::size_t Expected(const std::string& in, std::size_t room, bool writes, std::size_t block) {
    std::size_t i = 0;
    while (i + block <= in.size() && (!writes || i + block <= room)) {
        for (std::size_t k = 0; k < block; ++k)
            if (static_cast<unsigned char>(in[i + k]) >= 0x80) return i + k;
        i += block;
    }
    return i;
}

TEST(AsciiRun, BothKernelsCopyThePrefixAcrossEveryPlace) {
    for (const Named& k : Kernels()) {
        for (std::size_t len = 0; len <= 70; ++len) {
            for (std::size_t high = 0; high <= len; ++high) {
                // One byte with the high bit at high (none when high == len).
                std::string in(len, 'a');
                for (std::size_t j = 0; j < len; ++j) in[j] = static_cast<char>('!' + j % 90);
                if (high < len) in[high] = static_cast<char>(0x80 | (high & 0x7F));
                for (std::size_t room : {len, len + 16, high, high + 1}) {
                    std::vector<unsigned char> out(room + 1, 0xEE);
                    const std::size_t got =
                        k.kernel(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                 out.data(), room);
                    ASSERT_EQ(got, Expected(in, room, true, k.block))
                        << k.name << " len " << len << " high " << high << " room " << room;
                    ASSERT_EQ(std::memcmp(out.data(), in.data(), got), 0) << k.name;
                    ASSERT_EQ(out[room], 0xEE) << k.name << ": wrote past the room";
                }
                const std::size_t counted = k.kernel(
                    reinterpret_cast<const unsigned char*>(in.data()), in.size(), nullptr, 0);
                ASSERT_EQ(counted, Expected(in, 0, false, k.block))
                    << k.name << " counting, len " << len << " high " << high;
            }
        }
    }
}

TEST(AsciiRun, TheSse2KernelIsTheOneInUse) {
#if defined(__SSE2__)
    const std::string in = std::string(20, 'x') + "\x80";
    unsigned char out[32];
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    EXPECT_EQ(toolbelt::codepage::CopyAscii(p, in.size(), out, sizeof out),
              toolbelt::codepage::CopyAsciiSse2(p, in.size(), out, sizeof out));
#else
    GTEST_SKIP() << "this build does not target SSE2: the word kernel is the one in use";
#endif
}

}  // namespace
