#include "text/percent.h"

#include <cstring>

#include "platform/byte_scan.h"
#include "text/escape_blocks.h"
#include "text/word.h"

namespace toolbelt {
namespace {

// The digit rule of URLDecode: any character has a value, hex digit or not,
// so that a malformed escape still makes a byte.  The hex digits are
// ASCII's, from the escape rule's table, not isdigit()'s: under a Windows C
// locale for code page 1252, isdigit() also accepts the superscripts 0xB2,
// 0xB3 and 0xB9, which would change the byte they make.  Every other
// character is worth what it would be if the letters ran on past 'F', cut
// to a byte.
unsigned AnyDigitValue(unsigned char c) noexcept {
    const unsigned value = kEscapeDigits.low[c];
    return value <= 0xFF ? value : (c - ('A' - 10u)) & 0xFF;
}

// The byte of URLDecode's escape "%ab", whatever a and b are: the high
// character gives its low four bits, the low one all eight.
unsigned FormEscapeByte(unsigned char high, unsigned char low) noexcept {
    const unsigned value = kEscapeDigits.Pair(high, low);
    if (value <= 0xFF) return value;
    return ((AnyDigitValue(high) << 4) & 0xFF) | AnyDigitValue(low);
}

// Copies the bytes from in up to the next '%', '+' or byte 0, or to end,
// and leaves in there and out past the copy.  Whole words are stored: out
// has room for them, since the output is never ahead of the input in a
// buffer as long as the text.
void CopyToFormMark(const unsigned char*& in, const unsigned char* end, char*& out) noexcept {
    while (end - in >= static_cast<std::ptrdiff_t>(word::kBytes)) {
        const word::Word w = word::Load(in);
        const word::Word marks =
            word::BytesEqual(w, '%') | word::BytesEqual(w, '+') | word::ZeroBytes(w);
        word::Store(out, w);
        if (marks) {
            const std::size_t take = word::FirstMarked(marks);
            in += take;
            out += take;
            return;
        }
        in += word::kBytes;
        out += word::kBytes;
    }
    while (in < end && *in != '%' && *in != '+' && *in != 0) *out++ = static_cast<char>(*in++);
}

// Whether the vector blocks serve a caller that asked for scan.
bool VectorBlocks(Scan scan) noexcept { return escape_blocks::kAvailable && scan == Scan::kBest; }

// The decoders take the vector blocks for texts of this many bytes or more.
// Below, the word loops finish first: the blocks would take a block or two
// and leave the rest to them anyway.
constexpr std::size_t kVectorMinBytes = 128;

// The escape-free head of a text is copied whole from this many bytes on.
constexpr std::size_t kCopyMinBytes = 16;

}  // namespace

std::size_t DecodePercentEscapes(const char* src, char* dst) noexcept {
    // The bytes before the first '%' are the text's own: found in the pass
    // that measures the text, they are copied, and only the rest is decoded.
    const char* percent;
    const std::size_t n = platform::LengthAndFirst(src, '%', percent);
    if (!percent) {
        // In place, they are where they belong already.
        if (dst != src) std::memcpy(dst, src, n + 1);
        return n;
    }
    const std::size_t before = static_cast<std::size_t>(percent - src);
    // A copy of a few bytes costs more than the decoder's own loop over them.
    if (before < kCopyMinBytes) return DecodePercentEscapes(src, n, dst);
    if (dst != src) std::memcpy(dst, src, before);
    return before + DecodePercentEscapes(percent, n - before, dst + before);
}

std::size_t DecodePercentEscapes(const char* src, std::size_t n, char* dst,
                                 std::size_t* text_length, Scan scan) noexcept {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* const end = in + n;
    // The rule reads the byte after a '%' and, after a digit, the next one:
    // the terminator is what stops it at the end.
    TOOLBELT_DEBUG_ASSERT(*end == '\0');
    char* out = dst;
    // Decoding in place (dst == src) is allowed: the output never overtakes
    // the input, but a whole-word store may only go where it cannot clobber
    // input bytes not yet read.
    const bool separate = dst != src;
    // The vector blocks store whole vectors, which only a block of its own
    // may take.
    const bool vectors = separate && VectorBlocks(scan) && n >= kVectorMinBytes;

    for (;;) {
        if (vectors) escape_blocks::DecodeEscapeBlocks(in, end, out, false);
        CopyToPercent(in, end, out, separate);
        if (in == end) break;

        // *in == '%', and escapes often come in a row (a multibyte
        // character), so they are decoded in a loop of their own.
        do {
            const unsigned high = kEscapeDigits.high[in[1]];
            if (high > 0xFF) {
                // No escape: the '%' stays, the next character is read afresh.
                *out++ = '%';
                ++in;
                continue;
            }
            // in[1] is a digit, so not the terminator: in[2] may be read.
            const unsigned value = high | kEscapeDigits.low[in[2]];
            if (value <= 0xFF) {
                *out++ = static_cast<char>(value);
                in += 3;
                continue;
            }
            // One digit: its value alone, and the character after it is
            // consumed, unless it is the terminating NUL.
            *out++ = static_cast<char>(high >> 4);
            in += (in + 2 == end) ? 2 : 3;
        } while (*in == '%');
        if (in == end) break;
    }
    *out = '\0';
    const std::size_t count = static_cast<std::size_t>(out - dst);
    if (text_length) {
        // A decoded byte 0 ends the text for every reader.
        const void* zero = platform::FindByte(dst, 0, count);
        *text_length =
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - dst) : count;
    }
    return count;
}

std::size_t DecodeHexEscapes(const char* src, std::size_t n, char* dst, Scan scan) noexcept {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* const end = in + n;
    TOOLBELT_DEBUG_ASSERT(*end == '\0');
    char* out = dst;
    const bool vectors = VectorBlocks(scan) && n >= kVectorMinBytes;
    for (;;) {
        if (vectors) escape_blocks::DecodeEscapeBlocks(in, end, out, false);
        CopyToPercent(in, end, out, true);
        if (in == end) break;
        // Only a '%' with two hex digits after it is an escape.
        const unsigned value = end - in > 2 ? kEscapeDigits.Pair(in[1], in[2]) : 0x100;
        if (value > 0xFF) {
            *out++ = '%';
            ++in;
            continue;
        }
        // A decoded byte 0 ends the text: nothing after it is read.
        if (value == 0) break;
        *out++ = static_cast<char>(value);
        in += 3;
        DecodeEscapeRun(in, end, out);
    }
    *out = '\0';
    return static_cast<std::size_t>(out - dst);
}

std::size_t DecodeFormEscapes(const char* text, std::size_t size, char* dst, Scan scan) noexcept {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = in + size;
    char* out = dst;
    const bool vectors = VectorBlocks(scan) && size >= kVectorMinBytes;
    for (;;) {
        if (vectors) escape_blocks::DecodeEscapeBlocks(in, end, out, true);
        CopyToFormMark(in, end, out);
        if (in == end || *in == 0) break;
        if (*in == '+') {
            *out++ = ' ';
            ++in;
            continue;
        }
        // A '%' with fewer than two characters after it stays as it is.
        if (end - in <= 2) {
            *out++ = '%';
            ++in;
            continue;
        }
        const unsigned value = FormEscapeByte(in[1], in[2]);
        if (value == 0) break;
        *out++ = static_cast<char>(value);
        in += 3;
        DecodeEscapeRun(in, end, out);
    }
    *out = '\0';
    return static_cast<std::size_t>(out - dst);
}

void CopyPlusAsBlank(const char* text, std::size_t len, char* out, Scan scan) noexcept {
    // Up to the first '+' the text is copied as it is, by the C library.
    const void* plus = platform::FindByte(text, '+', len);
    std::size_t i = plus ? static_cast<std::size_t>(static_cast<const char*>(plus) - text) : len;
    if (out != text) std::memcpy(out, text, i);
    if (VectorBlocks(scan)) i += escape_blocks::CopyPlusAsBlankBlocks(text + i, len - i, out + i);
    // '+' ^ ' ' flips one bit: the marks of the '+' bytes, moved down to
    // that bit, turn them into blanks and leave every other byte alone.
    constexpr unsigned kFlip = '+' ^ ' ';
    for (; i + word::kBytes <= len; i += word::kBytes) {
        const word::Word w = word::Load(text + i);
        word::Store(out + i, w ^ ((word::BytesEqual(w, '+') >> 7) * kFlip));
    }
    for (; i < len; ++i) out[i] = text[i] == '+' ? ' ' : text[i];
}

}  // namespace toolbelt
