// Hex digits, the percent-escape rule and the buffer shared by the URL decoders.
#ifndef TOOLBELT_TEXT_PERCENT_H
#define TOOLBELT_TEXT_PERCENT_H

#include <cstddef>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/debug_assert.h"
#include "text/stack_or_heap_buffer.h"
#include "text/word.h"

namespace toolbelt {

// Decoding never lengthens the text, so the decoded bytes of a text of n
// bytes and their NUL fit n + 1.  That much, up to this many bytes, is
// decoded on the stack (texts up to kDecodeOnStackBytes - 1 bytes long);
// longer texts get a heap block of their own size.
constexpr std::size_t kDecodeOnStackBytes = 8192;
using DecodeBuffer = StackOrHeapBuffer<char, kDecodeOnStackBytes>;

// A hex digit's value placed for its position in an escape, with bit 8 set
// for a byte that is no digit: high[a] | low[b] is the byte of the escape
// "%ab" when both are digits, and above 0xFF when either is not, so a
// complete escape costs one test.
struct EscapeDigits {
    unsigned short high[256];
    unsigned short low[256];
    constexpr EscapeDigits() : high(), low() {
        for (int c = 0; c < 256; ++c) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            high[c] = static_cast<unsigned short>(v < 0 ? 0x100 : v << 4);
            low[c] = static_cast<unsigned short>(v < 0 ? 0x100 : v);
        }
    }
    unsigned Pair(unsigned char a, unsigned char b) const noexcept { return high[a] | low[b]; }
};
inline constexpr EscapeDigits kEscapeDigits;

// Decodes the well-formed escapes ('%' and two hex digits) that follow one
// another from in, each whole before end, and stops at the first that is
// not one or that decodes to a byte 0; leaves in there and out past the
// bytes written.  Escapes often come in a row (a multibyte character): the
// decoders take them here without going back through their run scan.
inline void DecodeEscapeRun(const unsigned char*& in, const unsigned char* end,
                            char*& out) noexcept {
    while (end - in > 2 && *in == '%') {
        const unsigned value = kEscapeDigits.Pair(in[1], in[2]);
        if (value - 1 > 0xFE) return;  // not two hex digits, or a byte 0
        *out++ = static_cast<char>(value);
        in += 3;
    }
}

// Runs of more than this many words are left to the C library's memchr and
// memmove, whose vector code beats the word loop once a run is long enough
// to pay for the calls.
constexpr int kInlineRunWords = 6;

// Copies the bytes from in up to the next '%' or to end, and leaves in at
// that '%' (or end) and out past the copy.  Whole words are stored, so out
// must have room for them: it does when the output is never longer than
// the input (dst holds n + 1 bytes and out - dst <= in - src).  With
// separate false the output may be the input itself, a few bytes behind.
inline void CopyToPercent(const unsigned char*& in, const unsigned char* end, char*& out,
                          bool separate) noexcept {
    using word::kBytes;
    TOOLBELT_DEBUG_ASSERT(separate || reinterpret_cast<const unsigned char*>(out) <= in);
    for (int words = 0;;) {
        if (end - in < static_cast<std::ptrdiff_t>(kBytes)) {
            while (in < end && *in != '%') *out++ = static_cast<char>(*in++);
            return;
        }
        const word::Word w = word::Load(in);
        const word::Word marks = word::BytesEqual(w, '%');
        const std::size_t take = marks ? word::FirstMarked(marks) : kBytes;
        // A word stored in place must not reach input bytes not yet read.
        if (separate ||
            static_cast<std::size_t>(in - reinterpret_cast<const unsigned char*>(out)) >= kBytes ||
            in == reinterpret_cast<const unsigned char*>(out)) {
            word::Store(out, w);
        } else {
            for (std::size_t k = 0; k < take; ++k) out[k] = static_cast<char>(in[k]);
        }
        in += take;
        out += take;
        if (marks) return;
        if (++words == kInlineRunWords) {
            const void* hit = platform::FindByte(in, '%', static_cast<std::size_t>(end - in));
            const std::size_t run =
                hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - in)
                    : static_cast<std::size_t>(end - in);
            std::memmove(out, in, run);
            in += run;
            out += run;
            return;
        }
    }
}

// How the decoders below scan: kBest takes sixteen bytes at a time where the
// CPU can (text/escape_blocks.h), kWords only the word loops above, which
// every CPU runs.  Both give the same bytes; kWords is there so that tests
// can hold the one against the other on any machine.
enum class Scan { kBest, kWords };

// The percent-escape rule from the NUL-terminated src into dst, which holds
// strlen(src) + 1 bytes; writes a NUL after the decoded bytes and gives their
// count (decoded zero bytes included).
std::size_t DecodePercentEscapes(const char* src, char* dst) noexcept;

// The same for the n bytes at src (src[n] == 0, no NUL before it), for
// callers that know the length.  When text_length is given it receives the
// length of the decoded text up to its first byte 0, which is where every
// reader of the decoded text stops.
std::size_t DecodePercentEscapes(const char* src, std::size_t n, char* dst,
                                 std::size_t* text_length = nullptr,
                                 Scan scan = Scan::kBest) noexcept;

// UrlDecode's rule from the n bytes at src (src[n] == 0, no NUL before it)
// into dst, a block of its own of n + 1 bytes: only '%' with two hex digits
// is an escape, any other '%' stays, and a decoded byte 0 ends the text.
// Writes a NUL after the decoded bytes and gives their count.
std::size_t DecodeHexEscapes(const char* src, std::size_t n, char* dst,
                             Scan scan = Scan::kBest) noexcept;

// URLDecode's rule from the size bytes at text (text[size] need not be 0)
// into dst, a block of its own of size + 1 bytes: every '%' with two
// characters after it an escape, digits or not, every '+' a blank, and the
// first byte 0, in the text or decoded, the end.  Writes a NUL after the
// decoded bytes and gives their count.
std::size_t DecodeFormEscapes(const char* text, std::size_t size, char* dst,
                              Scan scan = Scan::kBest) noexcept;

// Copies len bytes from text to out (which may be text itself), every '+'
// a blank: URL_Decode's blanks, made after its conversion.
void CopyPlusAsBlank(const char* text, std::size_t len, char* out,
                     Scan scan = Scan::kBest) noexcept;

}  // namespace toolbelt

#endif
