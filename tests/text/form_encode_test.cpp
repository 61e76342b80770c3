// URLEncode's encoding kernels (text/form_encode.h), the one of this CPU
// and the portable one side by side, against a plain reading of the rule:
// letters and digits stay, white space becomes '+', every other byte is an
// upper-case escape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/random.h"
#include "support/test_support.h"
#include "text/form_encode.h"

using toolbelt_test::Hex;

namespace {

std::string Reference(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else if ((c >= 0x09 && c <= 0x0D) || c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct Kernel {
    const char* name;
    char* (*encode)(const unsigned char*, const unsigned char*, char*);
};

std::vector<Kernel> Kernels() {
    std::vector<Kernel> kernels = {{"portable", toolbelt::form_encode::PortableEncode}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", toolbelt::form_encode::Sse2Encode});
#endif
    kernels.push_back({"chosen", toolbelt::form_encode::Encode});
    return kernels;
}

struct Measure {
    const char* name;
    std::uint64_t (*length)(const unsigned char*, const unsigned char*);
};

std::vector<Measure> Measures() {
    std::vector<Measure> measures = {{"portable", toolbelt::form_encode::PortableEncodedLength}};
#if defined(__SSE2__)
    measures.push_back({"sse2", toolbelt::form_encode::Sse2EncodedLength});
#endif
    measures.push_back({"chosen", toolbelt::form_encode::EncodedLength});
    return measures;
}

void ExpectLength(const std::string& text, std::size_t expected) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    for (const Measure& m : Measures()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.length(p, p + text.size()), expected) << Hex(text);
    }
}

// The kernel's output for text, written into room of exactly room bytes
// (a block of its own, so that AddressSanitizer sees a store past it).
std::string Encoded(const Kernel& k, const std::string& text, std::size_t room) {
    std::vector<unsigned char> in(text.begin(), text.end());
    std::vector<char> out(room);
    const unsigned char* p = in.data();
    char* end = k.encode(p, p + in.size(), out.data());
    return std::string(out.data(), static_cast<std::size_t>(end - out.data()));
}

// Every kernel gives the rule's output, in room for 3 x n + 1 bytes and in
// room for the exact output and three bytes more.
void ExpectEncoding(const std::string& text) {
    const std::string expected = Reference(text);
    for (const Kernel& k : Kernels()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Encoded(k, text, 3 * text.size() + 1), expected) << Hex(text);
        EXPECT_EQ(Encoded(k, text, expected.size() + 3), expected) << Hex(text);
    }
    ExpectLength(text, expected.size());
}

TEST(FormEncode, EveryByteAlone) {
    for (int c = 1; c < 256; ++c) ExpectEncoding(std::string(1, static_cast<char>(c)));
    ExpectEncoding(std::string(1, '\0'));
    ExpectEncoding("");
}

// Each byte at every place of a block and across a block's end, among
// letters, among escapes and among blanks: the class boundaries ('/' '0',
// '9' ':', '@' 'A', 'Z' '[', '`' 'a', 'z' '{', 08 09, 0D 0E, 1F 20 21) and
// the high bytes are where range compares go wrong.
TEST(FormEncode, EveryByteAtEveryPlace) {
    const std::string fills[] = {"abcdefghijklmnopqrstuvwxyzABCDEF0123456789",
                                 "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
                                 "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"
                                 "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD",
                                 "                                        "};
    for (int c = 0; c < 256; ++c) {
        for (const std::string& fill : fills) {
            for (std::size_t at = 0; at < 34; ++at) {
                std::string text = fill.substr(0, at);
                text += static_cast<char>(c);
                text += fill.substr(0, 33 - at);
                ExpectEncoding(text);
            }
        }
    }
}

// Whole blocks of escapes, of letters and of both at the end of the text,
// where a store past the block's output would leave the room.
TEST(FormEncode, WholeBlocksAtTheEnd) {
    const std::string units[] = {"\xE4\xB8\xAD", "%", std::string(1, '\0'), "ab", "a%", " "};
    for (const std::string& unit : units) {
        for (std::size_t n = 16; n <= 64; n += 16) {
            std::string text;
            while (text.size() < n) text += unit;
            text.resize(n);
            ExpectEncoding(text);
            ExpectEncoding("z" + text);
        }
    }
}

using toolbelt_test::Random;

// Texts of runs: letters, escapes and blanks in runs of every length, so
// that runs start and end at every place of a block.
TEST(FormEncode, GeneratedRuns) {
    const std::string classes[] = {"aZ09xy", "%&=/.\xE9\xFF\x80", " \t\r\n", "\xE4\xB8\xAD"};
    Random r(0xC0DE);
    for (int t = 0; t < 2000; ++t) {
        std::string text;
        const unsigned length = r.Below(t % 10 == 0 ? 400 : 80);
        while (text.size() < length) {
            const std::string& cls = classes[r.Below(4)];
            for (unsigned run = 1 + r.Below(20); run > 0; --run) text += cls[r.Below(cls.size())];
        }
        ExpectEncoding(text);
    }
}

// Measured texts long enough that a block's count of escapes in one byte
// would pass 255: all escapes, and letters and escapes at random, with a
// tail shorter than a block.
TEST(FormEncode, LengthOfLongTexts) {
    Random r(0x5EED);
    for (std::size_t n : {std::size_t(16 * 255), std::size_t(16 * 256 + 7), std::size_t(70001)}) {
        const std::string escapes(n, '%');
        ExpectLength(escapes, 3 * n);
        std::string mixed;
        for (std::size_t i = 0; i < n; ++i)
            mixed += r.Below(3) == 0 ? '\xE9' : static_cast<char>('a' + r.Below(26));
        ExpectLength(mixed, Reference(mixed).size());
    }
}

}  // namespace
