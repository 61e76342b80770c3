// The free URL encoder and decoders.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "Toolbelt.h"
#include "text/convert.h"
#include "text/form_encode.h"
#include "text/percent.h"
#include "text/word.h"

namespace {

// The digit rule of URLDecode: any character has a value, hex digit or not,
// so that a malformed escape still makes a byte.  The hex digits are
// ASCII's, from the escape rule's table, not isdigit()'s: under a Windows C
// locale for code page 1252, isdigit() also accepts the superscripts 0xB2,
// 0xB3 and 0xB9, which would change the byte they make.  Every other
// character is worth what it would be if the letters ran on past 'F', cut
// to a byte.
unsigned AnyDigitValue(unsigned char c) {
    const unsigned value = toolbelt::kEscapeDigits.low[c];
    return value <= 0xFF ? value : (c - ('A' - 10u)) & 0xFF;
}

// The byte of URLDecode's escape "%ab", whatever a and b are: the high
// character gives its low four bits, the low one all eight.
unsigned FormEscapeByte(unsigned char high, unsigned char low) {
    const unsigned value = toolbelt::kEscapeDigits.Pair(high, low);
    if (value <= 0xFF) return value;
    return ((AnyDigitValue(high) << 4) & 0xFF) | AnyDigitValue(low);
}

// Copies the bytes from in up to the next '%', '+' or byte 0, or to end,
// and leaves in there and out past the copy.  Whole words are stored: out
// has room for them, since the output is never ahead of the input in a
// buffer as long as the text.
void CopyToFormMark(const unsigned char*& in, const unsigned char* end, char*& out) {
    namespace word = toolbelt::word;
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

// URLDecode's rule from the size bytes at text into dst, which holds
// size + 1 bytes: every '%' with two characters after it an escape, every
// '+' a blank.  The conversion reads the decoded bytes as NUL-terminated
// text, so the first byte 0, in the text or decoded, ends the work.  Writes
// a NUL after the decoded bytes and gives their count.
std::size_t DecodeForm(const char* text, std::size_t size, char* dst) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = in + size;
    char* out = dst;
    for (;;) {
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
        toolbelt::DecodeEscapeRun(in, end, out);
    }
    *out = '\0';
    return static_cast<std::size_t>(out - dst);
}

// URLDecode's result, written straight into its string.
class StringOut : public toolbelt::TextOut {
public:
    explicit StringOut(std::basic_string<char>& result) : result_(result) {}
    bool Take(const char* text, std::size_t len) override {
        if (len > result_.max_size()) return false;
        result_.assign(text, len);
        return true;
    }
    char* Room(std::size_t len) override {
        if (len > result_.max_size()) return nullptr;
        result_.resize(len);
        return &result_[0];
    }
    void Keep() override {}
    bool KeepFirst(char*, std::size_t len) override {
        // Shorter than the room: kept in place, without a copy.
        result_.resize(len);
        return true;
    }

private:
    std::basic_string<char>& result_;
};

// The len decoded bytes at bytes (bytes[len] == 0) in the calling thread's
// code page, as URLDecode gives them: empty when the conversion fails, and
// std::bad_alloc, as from the string itself, when it is too long for one.
std::basic_string<char> ThreadCodePageString(const char* bytes, std::size_t len) {
    std::basic_string<char> result;
    StringOut converted(result);
    switch (toolbelt::Utf8ToThreadCodePage(bytes, len, converted)) {
    case toolbelt::Converted::kDone: break;
    case toolbelt::Converted::kFailed: result.clear(); break;
    case toolbelt::Converted::kTooLong: throw std::bad_alloc();
    }
    return result;
}

}  // namespace

CStringT URLEncode(CStringT text) {
    CStringT result;
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(text.GetString());  // treat the bytes unsigned
    // Up to the first NUL, as the argument is read as a C string.
    const std::size_t length = std::strlen(text.GetString());
    const unsigned char* const end = p + length;
    // Each byte yields at most three characters; the room is requested once.
    // Every entry is stored with its four bytes: the room is 3 x length + 2
    // with the NUL, and the byte at index i starts at most at 3 x i.
    std::uint64_t room = 3 * static_cast<std::uint64_t>(length) + 1;
    if (room > toolbelt::kMaxStringLength) {
        // More than a CStringT holds, at three per byte; the text itself
        // may need less (letters stay letters), so it is measured.  The
        // last entry's four-byte store reaches at most three bytes past the
        // text, the NUL's place among them.
        std::uint64_t exact = 0;
        for (const unsigned char* q = p; q < end; ++q)
            exact += static_cast<unsigned char>(toolbelt::form_encode::kEncode.e[*q][3]);
        if (exact > toolbelt::kMaxStringLength) throw std::bad_alloc();
        room = exact + 2;
    }
    char* const start = result.GetBuffer(static_cast<int>(room));
    char* const out = toolbelt::form_encode::Encode(p, end, start);
    *out = '\0';
    result.ReleaseBuffer(static_cast<int>(out - start));
    return result;
}

CStringT UrlDecode(const char* text) {
    if (!text) return CStringT();
    // Decoding "%20" with the other escapes gives what replacing every "%20"
    // first would: the blank it leaves can start no escape.
    const std::size_t n = std::strlen(text);
    // Text without '%' decodes to itself.
    if (!std::memchr(text, '%', n)) return toolbelt::Utf8ToThreadCodePage(text, n);
    toolbelt::DecodeBuffer buffer;
    char* const dst = buffer.Get(n + 1);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = in + n;
    char* out = dst;
    for (;;) {
        toolbelt::CopyToPercent(in, end, out, true);
        if (in == end) break;
        // Only a '%' with two hex digits after it is an escape.
        const unsigned value = end - in > 2 ? toolbelt::kEscapeDigits.Pair(in[1], in[2]) : 0x100;
        if (value > 0xFF) {
            *out++ = '%';
            ++in;
            continue;
        }
        // A decoded byte 0 ends the text: nothing after it is read.
        if (value == 0) break;
        *out++ = static_cast<char>(value);
        in += 3;
        toolbelt::DecodeEscapeRun(in, end, out);
    }
    *out = '\0';
    return toolbelt::Utf8ToThreadCodePage(dst, static_cast<std::size_t>(out - dst));
}

std::basic_string<char> URLDecode(const std::basic_string<char>& text) {
    // Decoding never lengthens the text.
    toolbelt::DecodeBuffer buffer;
    char* const dst = buffer.Get(text.size() + 1);
    const std::size_t decoded = DecodeForm(text.data(), text.size(), dst);
    return ThreadCodePageString(dst, decoded);
}
