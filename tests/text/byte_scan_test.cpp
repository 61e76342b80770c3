// The library's byte scans (text/byte_scan.h), each kernel and the
// platform's choice (platform/byte_scan.h), against the plain rule: the
// length is the index of the first byte 0, the hit the first byte equal to
// the one asked for within the n bytes (within the length, for the scan
// that gives both).  Every length and alignment near the
// kernels' block sizes, bytes around the text that would mislead a scan
// that reads too far either way, and texts that end where readable memory
// ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/cpu_features.h"
#include "support/guarded_page.h"
#include "text/byte_scan.h"

using toolbelt_test::GuardedPage;

namespace {

struct LengthKernel {
    const char* name;
    std::size_t (*length)(const char*);
};

struct FindKernel {
    const char* name;
    const char* (*find)(const char*, unsigned char, std::size_t);
};

std::vector<LengthKernel> LengthKernels() {
    std::vector<LengthKernel> kernels = {{"portable", toolbelt::scan::WordTextLength}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", toolbelt::scan::Sse2TextLength});
#endif
#if defined(TOOLBELT_AVX2_KERNELS)
    if (toolbelt::platform::HasAvx2()) kernels.push_back({"avx2", toolbelt::scan::Avx2TextLength});
#endif
    kernels.push_back({"chosen", toolbelt::scan::TextLength});
    kernels.push_back({"platform", toolbelt::platform::TextLength});
    return kernels;
}

std::vector<FindKernel> FindKernels() {
    std::vector<FindKernel> kernels = {{"portable", toolbelt::scan::WordFindByte}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", toolbelt::scan::Sse2FindByte});
#endif
    kernels.push_back({"chosen", toolbelt::scan::FindByte});
    kernels.push_back({"platform", [](const char* p, unsigned char c, std::size_t n) {
                           return toolbelt::platform::FindByte(p, c, n);
                       }});
    return kernels;
}

std::size_t PlainLength(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

const char* PlainFind(const char* p, unsigned char c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) == c) return p + i;
    return nullptr;
}

// Bytes of the text: high ones (a signed compare would take them for
// small), 0x01 (one short of 0, where a subtraction borrows) and letters.
char TextByte(std::size_t i) {
    static const char bytes[] =
        "\x80\xFF\x01"
        "a\x7F\x81Zz";
    return bytes[i % (sizeof bytes - 1)];
}

TEST(ByteScan, LengthAtEveryAlignmentAndLength) {
    constexpr std::size_t kMaxLength = 300;
    // Every offset from the AVX2 kernels' step of four blocks, 128 bytes.
    constexpr std::size_t kAlignments = 128;
    // 128-byte aligned, so that the alignment is the offset.
    alignas(128) static char block[kAlignments + kMaxLength + 128];
    for (std::size_t align = 0; align < kAlignments; ++align) {
        for (std::size_t length = 0; length <= kMaxLength; ++length) {
            // Zeros ahead of the text, which a scan from the aligned block
            // before it must not count, and a second zero past the first.
            std::memset(block, 0, sizeof block);
            char* text = block + align;
            for (std::size_t i = 0; i < length; ++i) text[i] = TextByte(i + align);
            text[length + 1] = 'x';
            ASSERT_EQ(PlainLength(text), length);
            for (const LengthKernel& k : LengthKernels())
                ASSERT_EQ(k.length(text), length)
                    << k.name << ", offset " << align << ", length " << length;
        }
    }
}

TEST(ByteScan, LengthReadsNothingPastAPageThatEndsWithTheNul) {
    GuardedPage page;
    if (!page.Ready()) GTEST_SKIP() << "the system gave no page with a guard page after it";
    // Every length up to a few of the longest blocks, the NUL the page's
    // last readable byte, so that any read past it faults.
    for (std::size_t length = 0; length < 520; ++length) {
        char* text = page.End() - length - 1;
        std::memset(page.Begin(), 0, page.Size());
        for (std::size_t i = 0; i < length; ++i) text[i] = TextByte(i);
        for (const LengthKernel& k : LengthKernels())
            ASSERT_EQ(k.length(text), length) << k.name << ", length " << length;
    }
}

// The bytes asked for: the NUL (the conversions' search), the decoders' '%'
// and '+', and high bytes, which a signed compare or a sign-extended
// pattern would get wrong.
const unsigned char kWanted[] = {0x00, '%', '+', 0x80, 0xFF};

TEST(ByteScan, FindAtEveryAlignmentLengthAndPlace) {
    constexpr std::size_t kMaxLength = 160;
    // Every offset within the AVX2 kernel's block of 32.
    constexpr std::size_t kAlignments = 32;
    alignas(64) static char block[kAlignments + kMaxLength + 64];
    for (const unsigned char wanted : kWanted) {
        // A filler that is never the byte asked for.
        const char filler = wanted == 'q' ? 'r' : 'q';
        for (std::size_t align = 0; align < kAlignments; ++align) {
            for (std::size_t length = 0; length <= kMaxLength; ++length) {
                char* p = block + 1 + align;
                // The byte asked for just before and just after the n bytes,
                // where a scan that reads too far finds it.
                for (std::size_t place = 0; place <= length; ++place) {
                    std::memset(block, filler, sizeof block);
                    p[-1] = static_cast<char>(wanted);
                    p[length] = static_cast<char>(wanted);
                    if (place < length) {
                        p[place] = static_cast<char>(wanted);
                        // A later one, which must not win over the first.
                        if (place + 3 < length) p[place + 3] = static_cast<char>(wanted);
                    }
                    const char* expected = PlainFind(p, wanted, length);
                    ASSERT_EQ(expected, place < length ? p + place : nullptr);
                    for (const FindKernel& k : FindKernels())
                        ASSERT_EQ(k.find(p, wanted, length), expected)
                            << k.name << ", byte " << int(wanted) << ", offset " << align
                            << ", length " << length << ", place " << place;
                }
            }
        }
    }
}

TEST(ByteScan, FindReadsNothingPastTheEndOfItsBytes) {
    GuardedPage page;
    if (!page.Ready()) GTEST_SKIP() << "the system gave no page with a guard page after it";
    for (const unsigned char wanted : kWanted) {
        const char filler = 'q';
        for (std::size_t length = 0; length < 520; ++length) {
            char* p = page.End() - length;
            std::memset(page.Begin(), filler, page.Size());
            for (const FindKernel& k : FindKernels()) {
                ASSERT_EQ(k.find(p, wanted, length), nullptr)
                    << k.name << ", byte " << int(wanted) << ", length " << length;
                if (length == 0) continue;
                // The last readable byte is the only hit.
                p[length - 1] = static_cast<char>(wanted);
                ASSERT_EQ(k.find(p, wanted, length), p + length - 1)
                    << k.name << ", byte " << int(wanted) << ", length " << length;
                p[length - 1] = filler;
            }
        }
    }
}

// The text's bytes, with the one asked for made a letter.
char TextOtherThan(unsigned char wanted, std::size_t i) {
    return static_cast<unsigned char>(TextByte(i)) == wanted ? 'q' : TextByte(i);
}

struct FusedKernel {
    const char* name;
    std::size_t (*scan)(const char*, unsigned char, const char*&);
};

std::vector<FusedKernel> FusedKernels() {
    std::vector<FusedKernel> kernels = {{"portable", toolbelt::scan::WordLengthAndFirst}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", toolbelt::scan::Sse2LengthAndFirst});
#endif
#if defined(TOOLBELT_AVX2_KERNELS)
    if (toolbelt::platform::HasAvx2())
        kernels.push_back({"avx2", toolbelt::scan::Avx2LengthAndFirst});
#endif
    kernels.push_back({"chosen", toolbelt::scan::LengthAndFirst});
    kernels.push_back({"platform", toolbelt::platform::LengthAndFirst});
    return kernels;
}

// Each kernel against the plain length and the plain find within it.
void ExpectFusedAsPlain(const char* text, unsigned char wanted, const std::string& where) {
    const std::size_t length = PlainLength(text);
    const char* expected = PlainFind(text, wanted, length);
    for (const FusedKernel& k : FusedKernels()) {
        const char* first = text - 1;  // neither an answer nor nullptr
        ASSERT_EQ(k.scan(text, wanted, first), length)
            << k.name << ", byte " << int(wanted) << where;
        ASSERT_EQ(first, expected) << k.name << ", byte " << int(wanted) << where;
    }
}

TEST(ByteScan, LengthAndFirstAtEveryAlignmentLengthAndPlace) {
    constexpr std::size_t kMaxLength = 150;
    constexpr std::size_t kAlignments = 128;
    alignas(128) static char block[kAlignments + kMaxLength + 128];
    for (const unsigned char wanted : kWanted) {
        for (std::size_t align = 0; align < kAlignments; ++align) {
            for (std::size_t length = 0; length <= kMaxLength; ++length) {
                char* text = block + align;
                // place == length: no byte asked for within the text, only
                // outside it.
                for (std::size_t place = 0; place <= length; ++place) {
                    // Ahead of the text, in its first aligned block, the
                    // byte asked for and zeros, which a scan must not see;
                    // past the NUL the byte asked for, which it must not
                    // take either.
                    for (std::size_t i = 0; i < align; ++i)
                        block[i] = i % 2 ? '\0' : static_cast<char>(wanted);
                    for (std::size_t i = 0; i < length; ++i) text[i] = TextOtherThan(wanted, i);
                    std::memset(text + length, wanted, sizeof block - align - length);
                    text[length] = '\0';
                    if (place < length) {
                        text[place] = static_cast<char>(wanted);
                        // A later one, which must not win over the first.
                        if (place + 5 < length) text[place + 5] = static_cast<char>(wanted);
                    }
                    ExpectFusedAsPlain(text, wanted,
                                       ", offset " + std::to_string(align) + ", length " +
                                           std::to_string(length) + ", place " +
                                           std::to_string(place));
                }
            }
        }
    }
}

TEST(ByteScan, LengthAndFirstReadsNothingPastAPageThatEndsWithTheNul) {
    GuardedPage page;
    if (!page.Ready()) GTEST_SKIP() << "the system gave no page with a guard page after it";
    for (const unsigned char wanted : kWanted) {
        for (std::size_t length = 0; length < 520; ++length) {
            char* text = page.End() - length - 1;
            std::memset(page.Begin(), 0, page.Size());
            for (std::size_t i = 0; i < length; ++i) text[i] = TextOtherThan(wanted, i);
            const std::string where = ", length " + std::to_string(length);
            ASSERT_NO_FATAL_FAILURE(ExpectFusedAsPlain(text, wanted, where));
            if (length == 0) continue;
            // The byte asked for last before the NUL: the rest of the scan
            // is the length alone, which must stop there too.
            text[length - 1] = static_cast<char>(wanted);
            ASSERT_NO_FATAL_FAILURE(ExpectFusedAsPlain(text, wanted, where + ", last"));
            text[length - 1] = TextOtherThan(wanted, length - 1);
            text[0] = static_cast<char>(wanted);
            ASSERT_NO_FATAL_FAILURE(ExpectFusedAsPlain(text, wanted, where + ", first"));
        }
    }
}

struct AsciiKernel {
    const char* name;
    bool (*all_ascii)(const char*, std::size_t);
};

std::vector<AsciiKernel> AsciiKernels() {
    std::vector<AsciiKernel> kernels = {{"portable", toolbelt::scan::WordAllAscii}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", toolbelt::scan::Sse2AllAscii});
#endif
#if defined(TOOLBELT_AVX2_KERNELS)
    if (toolbelt::platform::HasAvx2()) kernels.push_back({"avx2", toolbelt::scan::Avx2AllAscii});
#endif
    kernels.push_back({"chosen", toolbelt::scan::AllAscii});
    kernels.push_back({"platform", toolbelt::platform::AllAscii});
    return kernels;
}

TEST(ByteScan, AllAsciiAtEveryAlignmentLengthAndPlaceOfAHighByte) {
    constexpr std::size_t kMaxLength = 160;
    // Every offset within the AVX2 kernel's block of 32.
    constexpr std::size_t kAlignments = 32;
    alignas(64) static char block[kAlignments + kMaxLength + 64];
    // 0x80 and 0xFF at the edges of the high range; 0x7F, the last ASCII
    // byte, as the filler.
    for (const unsigned char high : {0x80, 0xFF}) {
        for (std::size_t align = 0; align < kAlignments; ++align) {
            for (std::size_t length = 0; length <= kMaxLength; ++length) {
                char* p = block + 1 + align;
                // place == length: the only high bytes lie just outside.
                for (std::size_t place = 0; place <= length; ++place) {
                    std::memset(block, 0x7F, sizeof block);
                    p[-1] = static_cast<char>(high);
                    p[length] = static_cast<char>(high);
                    if (place < length) p[place] = static_cast<char>(high);
                    const bool expected = place == length;
                    for (const AsciiKernel& k : AsciiKernels())
                        ASSERT_EQ(k.all_ascii(p, length), expected)
                            << k.name << ", byte " << int(high) << ", offset " << align
                            << ", length " << length << ", place " << place;
                }
            }
        }
    }
}

TEST(ByteScan, AllAsciiReadsNothingPastTheEndOfItsBytes) {
    GuardedPage page;
    if (!page.Ready()) GTEST_SKIP() << "the system gave no page with a guard page after it";
    for (std::size_t length = 0; length < 520; ++length) {
        char* p = page.End() - length;
        std::memset(page.Begin(), 'a', page.Size());
        for (const AsciiKernel& k : AsciiKernels()) {
            ASSERT_TRUE(k.all_ascii(p, length)) << k.name << ", length " << length;
            if (length == 0) continue;
            p[length - 1] = '\x80';
            ASSERT_FALSE(k.all_ascii(p, length)) << k.name << ", length " << length;
            p[length - 1] = 'a';
        }
    }
}

struct CopyKernel {
    const char* name;
    bool (*copy_if_ascii)(const char*, std::size_t, char*);
    bool plus_as_blank;
};

std::vector<CopyKernel> CopyKernels() {
    using namespace toolbelt::scan;
    std::vector<CopyKernel> kernels = {{"portable", WordCopyIfAscii<false>, false},
                                       {"portable, '+' as blank", WordCopyIfAscii<true>, true}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", Sse2CopyIfAscii<false>, false});
    kernels.push_back({"sse2, '+' as blank", Sse2CopyIfAscii<true>, true});
#endif
    kernels.push_back({"chosen", CopyIfAscii<false>, false});
    kernels.push_back({"chosen, '+' as blank", CopyIfAscii<true>, true});
    return kernels;
}

TEST(ByteScan, CopyIfAsciiCopiesExactlyAnAsciiTextAtEveryAlignmentAndTellsAHighByte) {
    // Every length near the vector steps at every alignment of the copy,
    // and longer texts across the portable kernel's pieces, of every ASCII
    // byte that prints ('+' among them); a high byte at the ends and in
    // between, where the answer must be false.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 160; ++n) lengths.push_back(n);
    for (const std::size_t n : {16383, 16384, 16385, 40000}) lengths.push_back(n);
    std::vector<char> src(40000 + 64);
    std::vector<char> dst(40000 + 64);
    std::vector<char> blanks(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<char>(' ' + i % 95);
        blanks[i] = src[i] == '+' ? ' ' : src[i];
    }
    for (const std::size_t n : lengths) {
        std::vector<std::size_t> places = {0, n / 2, n - 1};
        if (n > 16384) places.push_back(16384);
        for (std::size_t align = 0; align < 16; ++align) {
            const char* from = src.data() + 3;
            char* to = dst.data() + 1 + align;
            for (const CopyKernel& k : CopyKernels()) {
                SCOPED_TRACE(std::string(k.name) + ", length " + std::to_string(n) +
                             ", alignment " + std::to_string(align));
                std::memset(dst.data(), '#', dst.size());
                ASSERT_TRUE(k.copy_if_ascii(from, n, to));
                ASSERT_EQ(std::memcmp(to, k.plus_as_blank ? blanks.data() + 3 : from, n), 0);
                ASSERT_EQ(to[-1], '#');
                ASSERT_EQ(to[n], '#');
                if (n == 0) continue;
                for (const std::size_t place : places) {
                    const char kept = src[3 + place];
                    src[3 + place] = '\x80';
                    ASSERT_FALSE(k.copy_if_ascii(from, n, to)) << "high byte at " << place;
                    src[3 + place] = kept;
                }
            }
        }
    }
}

TEST(ByteScan, TextLengthWithinStopsAtTheFirstNulOrTheEnd) {
    struct Case {
        std::string bytes;
        std::size_t expected;
    };
    const Case cases[] = {
        {std::string(), 0},
        {std::string("abc"), 3},
        {std::string("ab\0c", 4), 2},
        {std::string("\0abc", 4), 0},
        {std::string(40, 'x') + std::string(1, '\0') + "tail", 40},
        {std::string(100, '\x80'), 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbelt::platform::TextLengthWithin(c.bytes.data(), c.bytes.size()), c.expected)
            << "length " << c.bytes.size();
}

// The AVX2 kernels run in the lists above only on a CPU that has it: that
// they were left out is said, not passed over.
template <typename Kernel>
bool ListsAvx2(const std::vector<Kernel>& kernels) {
    for (const Kernel& k : kernels)
        if (std::string(k.name) == "avx2") return true;
    return false;
}

TEST(ByteScan, Avx2KernelsRunOnThisCpu) {
#if defined(TOOLBELT_AVX2_KERNELS)
    if (!toolbelt::platform::HasAvx2()) GTEST_SKIP() << "this CPU or its system runs no AVX2";
    EXPECT_TRUE(ListsAvx2(LengthKernels()));
    EXPECT_TRUE(ListsAvx2(FusedKernels()));
    EXPECT_TRUE(ListsAvx2(AsciiKernels()));
#else
    GTEST_SKIP() << "this build has no AVX2 kernels (not an x86 target)";
#endif
}

}  // namespace
