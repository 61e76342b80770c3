// The ASCII-run kernels of the linux code-page stand-ins: the SSE2 one where
// the build targets SSE2, and the word one, which other CPUs use, always.
// Each against the rule: the leading ASCII bytes copied, up to the first
// other byte, while a whole block remains in the input and fits the room.
// Then the direct conversions built on them, with the word kernel alone
// against the ones this build uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii_run.h"
#include "platform/code_pages.h"
#include "platform/cpu_features.h"
#include "platform/posix/codepage.h"

namespace {

using Kernel = std::size_t (*)(const unsigned char*, std::size_t, unsigned char*, std::size_t);

// block: the widest block the kernel takes; narrower, the one it goes on
// with where a widest block no longer fits (0: none).
struct Named {
    const char* name;
    Kernel kernel;
    std::size_t block;
    std::size_t then = 0;
};

std::vector<Named> Kernels() {
    std::vector<Named> k = {{"words", toolbelt::codepage::CopyAsciiWords, sizeof(std::uintptr_t)}};
#if defined(__SSE2__)
    k.push_back({"sse2", toolbelt::codepage::CopyAsciiSse2, 16});
#endif
#if defined(TOOLBELT_AVX2_KERNELS) && defined(__SSE2__)
    if (toolbelt::platform::HasAvx2())
        k.push_back({"avx2", toolbelt::codepage::CopyAsciiAvx2, 32, 16});
#endif
    return k;
}

// What a kernel must answer: the ASCII prefix, cut down to the blocks that
// fit (a block is examined only when it fits both input and room; the
// answer then reaches into it up to its first other byte), from where the
// widest blocks stop in the narrower ones.
std::size_t Expected(const std::string& in, std::size_t room, bool writes, std::size_t block,
                     std::size_t then = 0) {
    std::size_t i = 0;
    while (i + block <= in.size() && (!writes || i + block <= room)) {
        for (std::size_t k = 0; k < block; ++k)
            if (static_cast<unsigned char>(in[i + k]) >= 0x80) return i + k;
        i += block;
    }
    if (then == 0) return i;
    return i + Expected(in.substr(i), writes ? room - i : 0, writes, then);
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
                    ASSERT_EQ(got, Expected(in, room, true, k.block, k.then))
                        << k.name << " len " << len << " high " << high << " room " << room;
                    ASSERT_EQ(std::memcmp(out.data(), in.data(), got), 0) << k.name;
                    ASSERT_EQ(out[room], 0xEE) << k.name << ": wrote past the room";
                }
                const std::size_t counted = k.kernel(
                    reinterpret_cast<const unsigned char*>(in.data()), in.size(), nullptr, 0);
                ASSERT_EQ(counted, Expected(in, 0, false, k.block, k.then))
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

// Text with ASCII runs of every length below max_run between the
// characters of interest, so that the runs end at every place of a block.
std::string WithRuns(const std::string& pieces, std::size_t piece_bytes, std::size_t max_run = 41) {
    std::string s;
    std::size_t run = 0;
    for (std::size_t i = 0; i + piece_bytes <= pieces.size(); i += piece_bytes) {
        s.append(run, static_cast<char>('a' + run % 26));
        s.append(pieces, i, piece_bytes);
        run = (run + 1) % max_run;
    }
    return s;
}

using Convert = long long (*)(UINT, UINT, const char*, std::size_t, char*, std::size_t);

std::string Converted(Convert convert, UINT from, UINT to, const std::string& text) {
    const long long need = convert(from, to, text.data(), text.size(), nullptr, 0);
    if (need < 0) return "declined";
    std::string out(static_cast<std::size_t>(need), '\0');
    const long long m = convert(from, to, text.data(), text.size(), &out[0], out.size());
    if (m < 0) return "failed";
    out.resize(static_cast<std::size_t>(m));
    return out;
}

std::string Converted(bool portable, UINT from, UINT to, const std::string& text) {
    return Converted(
        portable ? toolbelt::codepage::ConvertNarrowPortable : toolbelt::codepage::ConvertNarrow,
        from, to, text);
}

TEST(AsciiRun, DirectConversionsAgreeWithTheWordKernelAlone) {
    std::string pairs;
    for (unsigned lead = 0x80; lead < 256; ++lead)
        for (unsigned trail = 1; trail < 256; trail += 3) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
        }
    std::string utf8;
    for (unsigned c = 0x80; c < 0x10000; c += 7) {
        if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
            utf8 += 'x';  // every piece three bytes long
        } else {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const std::string to_utf8 = WithRuns(pairs, 2);
    const std::string from_utf8 = WithRuns(utf8, 3);
    int compared = 0;
    for (UINT cp : toolbelt_test::kTableCodePages) {
        for (bool towards : {true, false}) {
            const UINT from = towards ? cp : CP_UTF8;
            const UINT to = towards ? CP_UTF8 : cp;
            const std::string& text = towards ? to_utf8 : from_utf8;
            const std::string wide = Converted(false, from, to, text);
            if (wide == "declined") continue;
            ++compared;
            ASSERT_TRUE(Converted(true, from, to, text) == wide) << "from " << from << " to " << to;
        }
    }
    EXPECT_GT(compared, 40) << "the stand-ins convert too few code pages directly";
}

// The ASCII runs that go 32 bytes a step where the CPU runs AVX2 against
// the SSE2 runs alone, which CPUs without it take, and the word runs: runs
// up to three of the widest blocks and more long, so that each kernel's
// blocks end at every place of a run.
TEST(AsciiRun, DirectConversionsAgreeWithTheSse2RunsAlone) {
    std::string utf8;
    for (unsigned c = 0x80; c < 0x10000; c += 37) {
        if (c >= 0xD800 && c < 0xE000) continue;
        if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
            utf8 += 'x';
        } else {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const std::string text = WithRuns(utf8, 3, 131);
    int compared = 0;
    for (UINT cp : toolbelt_test::kTableCodePages) {
        const std::string chosen = Converted(toolbelt::codepage::ConvertNarrow, CP_UTF8, cp, text);
        if (chosen == "declined") continue;
        ++compared;
        ASSERT_TRUE(Converted(toolbelt::codepage::ConvertNarrowSse2, CP_UTF8, cp, text) == chosen)
            << "to " << cp;
        ASSERT_TRUE(Converted(true, CP_UTF8, cp, text) == chosen) << "to " << cp;
        // Text cut at every length, short texts (which take the SSE2 runs
        // alone) and long ones past where the AVX2 runs begin.
        for (std::size_t n = 0; n < 420; ++n) {
            const std::string cut = text.substr(0, n);
            ASSERT_TRUE(Converted(toolbelt::codepage::ConvertNarrowSse2, CP_UTF8, cp, cut) ==
                        Converted(toolbelt::codepage::ConvertNarrow, CP_UTF8, cp, cut))
                << "to " << cp << ", " << n << " bytes";
        }
    }
    EXPECT_GT(compared, 20) << "the stand-ins convert too few code pages directly";
}

}  // namespace
