// Code-page conversion through UTF-16, and the exported helpers built on it.
#include "text/convert.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "Toolbelt.h"
#include "platform/byte_scan.h"
#include "platform/debug_assert.h"
#include "platform/narrow_conversion.h"
#include "platform/no_best_fit.h"
#include "text/byte_scan.h"
#include "text/stack_or_heap_buffer.h"

namespace toolbelt {

bool IsAscii(const char* text, std::size_t len) noexcept { return platform::AllAscii(text, len); }

DWORD NoBestFitFlags(UINT cp) noexcept { return TakesNoBestFitFlag(cp) ? WC_NO_BEST_FIT_CHARS : 0; }

namespace {

// Single-byte code pages that read the ASCII bytes as themselves and every
// other byte as a character of U+0080 or above: a text in one of them can
// be cut anywhere, and each of its bytes makes one to three bytes of UTF-8,
// at least two when it is no ASCII byte.  (20127 is left out: it reads the
// high bytes as ASCII.)
bool IsSingleByteAbove(UINT cp) {
    switch (cp) {
    case 437:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 865:
    case 866:
    case 869:
    case 874:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
    case 20866:
    case 21866:
    case 28591:
    case 28592:
    case 28593:
    case 28594:
    case 28595:
    case 28596:
    case 28597:
    case 28598:
    case 28599:
    case 28603:
    case 28605: return true;
    default: return false;
    }
}

// The ANSI double-byte code pages, whose lead bytes are all above ASCII.
bool IsAnsiDoubleByte(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

}  // namespace

bool IsAsciiTransparent(UINT cp) noexcept {
    // Code pages whose bytes 0x00 to 0x7F are ASCII in both directions; the
    // platform tests check every one of them against the real tables.  The
    // ANSI code pages (0, 3) always are.  Left out on purpose: 864, which
    // has an Arabic percent sign at 0x25, and 1361, whose 0x5C is the won
    // sign.
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_UTF8:
    case 20127:
    case 54936: return true;
    default: return IsAnsiDoubleByte(cp) || IsSingleByteAbove(cp);
    }
}

bool IsStateless(UINT cp) noexcept {
    // UTF-7, the ISO-2022 family, HZ and ISCII shift between character sets
    // and return to their first one at the end of every call.  No ANSI code
    // page does that.
    switch (cp) {
    case 65000:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936: return false;
    default: return !(cp >= 57002 && cp <= 57011);
    }
}

TextOut::Ascii TextOut::TakeIfAscii(const char* text, std::size_t len) {
    if (!IsAscii(text, len)) return Ascii::kNotAscii;
    return Take(text, len) ? Ascii::kTaken : Ascii::kTooLong;
}

namespace {

// The first bytes of a long text are checked before its block is made:
// most text that is not ASCII shows it there, and pays for no block.
constexpr std::size_t kCheckedFirst = 4096;

}  // namespace

TextOut::Ascii TakeLongIfAscii(CStringT& result, const char* text, std::size_t len,
                               bool plus_as_blank) {
    if (len > kMaxStringLength)
        return IsAscii(text, len) ? TextOut::Ascii::kTooLong : TextOut::Ascii::kNotAscii;
    if (!IsAscii(text, kCheckedFirst)) return TextOut::Ascii::kNotAscii;
    char* const dst = result.GetBuffer(static_cast<int>(len));
    if (!(plus_as_blank ? scan::CopyIfAscii<true>(text, len, dst)
                        : scan::CopyIfAscii(text, len, dst))) {
        // The block goes before the conversion asks for room of its own,
        // so that the two are never held at once.
        result = CStringT();
        return TextOut::Ascii::kNotAscii;
    }
    result.ReleaseBuffer(static_cast<int>(len));
    return TextOut::Ascii::kTaken;
}

TextOut::Ascii CStringOut::TakeIfAscii(const char* text, std::size_t len) {
    if (len < kCopiedWhileChecked) return TextOut::TakeIfAscii(text, len);
    return TakeLongIfAscii(result, text, len, false);
}

bool CStringOut::Take(const char* text, std::size_t len) {
    if (len > kMaxStringLength) return false;
    result = CStringT(text, static_cast<int>(len));
    return true;
}

char* CStringOut::Room(std::size_t len) {
    if (len > kMaxStringLength) return nullptr;
    length_ = static_cast<int>(len);
    return result.GetBuffer(length_);
}

void CStringOut::Keep() { result.ReleaseBuffer(length_); }

bool CStringOut::KeepFirst(char*, std::size_t len) {
    // Shorter than the room, so within the string's limit.
    length_ = static_cast<int>(len);
    result.ReleaseBuffer(length_);
    return true;
}

bool CStringOut::KeepShortened(char* room, std::size_t len) {
    // A string of its own length; the room's block goes with the old value.
    result = CStringT(room, static_cast<int>(len));
    return true;
}

CStringT CStringOrThrow(Converted converted, CStringOut& out) {
    // The host's string throws std::bad_alloc for a text it cannot hold;
    // a result beyond the limit is refused the same way, before anything
    // of that size is allocated.
    if (converted == Converted::kTooLong) throw std::bad_alloc();
    if (converted == Converted::kFailed) return CStringT();
    return std::move(out.result);
}

namespace {

int PlatformMultiByteToWideChar(UINT cp, DWORD flags, const char* text, int bytes, WCHAR* wide,
                                int units) {
    return MultiByteToWideChar(cp, flags, text, bytes, wide, units);
}

int PlatformWideCharToMultiByte(UINT cp, DWORD flags, const WCHAR* wide, int units, char* text,
                                int bytes) {
    return WideCharToMultiByte(cp, flags, wide, units, text, bytes, nullptr, nullptr);
}

DWORD PlatformGetLastError() { return GetLastError(); }

}  // namespace

const CodePageCalls kPlatformCodePageCalls = {PlatformMultiByteToWideChar,
                                              PlatformWideCharToMultiByte, PlatformGetLastError,
                                              platform::kNarrowConversion};

namespace {

int Narrow(const CodePageCalls& calls, UINT cp, DWORD flags, const WCHAR* wide, int units,
           char* out, int capacity) {
    int m = calls.wide_char_to_multi_byte(cp, flags, wide, units, out, capacity);
    if (m == 0 && flags != 0 && calls.get_last_error() == ERROR_INVALID_FLAGS) {
        // An ANSI code page that takes no flags (a system set to UTF-8):
        // it has no best-fit mappings either.
        m = calls.wide_char_to_multi_byte(cp, 0, wide, units, out, capacity);
    }
    return m;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many bytes a byte announces by its high bits: two for C0 to DF, three
// for E0 to EF, four from F0 on, one for the rest.
std::size_t Announced(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// A cut before text[cut] that every decoder reads as the end of a sequence:
// text[cut] is no continuation byte, and none of the three bytes before it
// announces a sequence that would reach past it.
bool CleanCut(const char* text, std::size_t cut) {
    if (IsContinuation(text[cut])) return false;
    for (std::size_t k = 1; k <= 3; ++k)
        if (Announced(text[cut - k]) > k) return false;
    return true;
}

// Where the piece of UTF-8 that starts at start ends: at most kPieceLength
// bytes on, so that each piece converts to exactly its share of what the
// whole text gives, malformed sequences included.  A decoder that follows
// the standard never reads a byte that is no continuation byte as part of
// the sequence before it, so a cut before any such byte would do.  Others
// (Wine's) take a sequence cut short by the end of their input together
// with every byte left, whatever those are, which is why the cut also keeps
// clear of the sequences the last bytes announce.  Only text that is
// malformed all along the last 64 bytes has no such cut: there it falls
// before a byte that starts a character, and where none of the last bytes
// does, at the limit, since that byte then continues no sequence.
std::size_t Utf8PieceEnd(const char* text, std::size_t start, std::size_t len,
                         std::size_t limit = kPieceLength) {
    if (len - start <= limit) return len;
    const std::size_t end = start + limit;
    for (std::size_t cut = end; cut > end - 64; --cut)
        if (CleanCut(text, cut)) return cut;
    for (std::size_t cut = end; cut > end - 4; --cut)
        if (!IsContinuation(text[cut])) return cut;
    return end;
}

// UTF-16 text, a piece at a time: each piece at most kPieceLength units,
// and no surrogate pair cut in two.
class WidePieces {
public:
    virtual ~WidePieces() = default;
    // The next piece, valid until the next call; false after the last one,
    // or when the text could not be converted to UTF-16 (failed()).
    virtual bool Next(const WCHAR*& wide, int& units) = 0;
    // Back to the first piece.
    virtual void Rewind() = 0;
    bool failed() const { return failed_; }

protected:
    bool failed_ = false;
};

// The UTF-16 of UTF-8 text, converted a piece at a time into a buffer of
// one piece's size: the whole text in UTF-16 is never held.
class Utf8Pieces : public WidePieces {
public:
    Utf8Pieces(const CodePageCalls& calls, const char* text, std::size_t len)
        : calls_(calls), text_(text), len_(len) {}

    bool Next(const WCHAR*& wide, int& units) override {
        if (pos_ == len_ || failed_) return false;
        const std::size_t end = Utf8PieceEnd(text_, pos_, len_);
        const int bytes = static_cast<int>(end - pos_);
        // UTF-8 never needs more UTF-16 units than it has bytes.
        WCHAR* out = piece_.Get(static_cast<std::size_t>(bytes));
        const int n = calls_.multi_byte_to_wide_char(CP_UTF8, 0, text_ + pos_, bytes, out, bytes);
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        pos_ = end;
        wide = out;
        units = n;
        return true;
    }

    void Rewind() override {
        // Taken again from the start, a failed call is made again too.
        pos_ = 0;
        failed_ = false;
    }

private:
    const CodePageCalls& calls_;
    const char* text_;
    std::size_t len_;
    std::size_t pos_ = 0;
    StackOrHeapBuffer<WCHAR, 1> piece_;
};

// Slices of a UTF-16 text held whole.
class WideSlices : public WidePieces {
public:
    WideSlices(const WCHAR* wide, std::size_t units) : wide_(wide), units_(units) {}

    bool Next(const WCHAR*& wide, int& units) override {
        if (pos_ == units_) return false;
        std::size_t end = units_ - pos_ <= kPieceLength ? units_ : pos_ + kPieceLength;
        if (end < units_ && IsLowSurrogate(wide_[end]) && IsHighSurrogate(wide_[end - 1])) --end;
        wide = wide_ + pos_;
        units = static_cast<int>(end - pos_);
        pos_ = end;
        return true;
    }

    void Rewind() override { pos_ = 0; }

private:
    static bool IsHighSurrogate(WCHAR u) { return u >= 0xD800 && u <= 0xDBFF; }
    static bool IsLowSurrogate(WCHAR u) { return u >= 0xDC00 && u <= 0xDFFF; }

    const WCHAR* wide_;
    std::size_t units_;
    std::size_t pos_ = 0;
};

// The narrow text of UTF-16 pieces in a code page without state: sized
// first, in 64 bits, so that a result too long for its destination is
// refused before anything is allocated; then written straight into the
// destination, piece after piece.  Each piece's UTF-16 is made twice when
// it comes from UTF-8, the price of never holding the whole text twice.
Converted NarrowInPieces(const CodePageCalls& calls, WidePieces& pieces, UINT to, TextOut& out) {
    const DWORD flags = NoBestFitFlags(to);
    std::uint64_t total = 0;
    const WCHAR* wide;
    int units;
    while (pieces.Next(wide, units)) {
        const int m = Narrow(calls, to, flags, wide, units, nullptr, 0);
        if (m <= 0) return out.Take("", 0) ? Converted::kDone : Converted::kTooLong;
        total += static_cast<std::uint64_t>(m);
    }
    if (pieces.failed()) return Converted::kFailed;
    if (total > SIZE_MAX) return Converted::kTooLong;
    char* dst = out.Room(static_cast<std::size_t>(total));
    if (!dst) return Converted::kTooLong;

    pieces.Rewind();
    std::uint64_t written = 0;
    while (pieces.Next(wide, units)) {
        const std::uint64_t left = total - written;
        const int room =
            left < static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(left) : INT_MAX;
        const int m = Narrow(calls, to, flags, wide, units, dst + written, room);
        if (m <= 0) return Converted::kFailed;
        written += static_cast<std::uint64_t>(m);
    }
    // The second pass converts what the first one measured: anything else
    // is a platform that changed its answer.
    if (pieces.failed() || written != total) return Converted::kFailed;
    out.Keep();
    return Converted::kDone;
}

// The narrow text of UTF-8 pieces in a code page that never writes more
// bytes than the UTF-8 it is given, written in one call a piece, straight
// into room for that many bytes: the sized path's calls, halved.  A UTF-8
// character of two, three or four bytes becomes at most two bytes in every
// ANSI code page but GB18030, and an ASCII byte one; where the room turns
// out short after all (default characters of two bytes, a code page with
// longer forms), or a call fails, false, and the sized path converts the
// text again, making the calls it always made.  Room for the bound costs
// no more than the input itself.
bool NarrowIntoUtf8Room(const CodePageCalls& calls, WidePieces& pieces, UINT to, std::size_t bound,
                        TextOut& out, Converted& result) {
    // One byte more than the bound: a call that fills the room to its end
    // has met the end (some platforms write what fits and say nothing
    // else), and the result never does.
    if (bound == SIZE_MAX) return false;
    char* dst = out.Room(bound + 1);
    if (!dst) return false;
    const DWORD flags = NoBestFitFlags(to);
    std::size_t written = 0;
    const WCHAR* wide;
    int units;
    while (pieces.Next(wide, units)) {
        const std::size_t left = bound + 1 - written;
        const int room =
            left < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(left) : INT_MAX;
        const int m = Narrow(calls, to, flags, wide, units, dst + written, room);
        if (m <= 0 || m >= room) return false;
        written += static_cast<std::size_t>(m);
    }
    if (pieces.failed()) return false;
    if (!out.KeepFirst(dst, written)) {
        result = Converted::kTooLong;
        return true;
    }
    result = Converted::kDone;
    return true;
}

bool IsLeadByte(UINT cp, char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (cp == 932) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

// Where the piece of code-page text that starts at start (which starts a
// character) ends: at most kPieceLength bytes on, between two characters,
// so that the pieces convert to what the whole text gives.  An ASCII byte
// is never a lead byte, so it ends a character whether it is read by
// itself or as the second byte of two: the cut goes after the last one.
// A piece with none is walked from its start, a lead byte taking the byte
// after it whatever that is, as the platform reads them.
std::size_t CodePagePieceEnd(UINT cp, const char* text, std::size_t start, std::size_t len) {
    if (len - start <= kPieceLength) return len;
    const std::size_t end = start + kPieceLength;
    if (IsSingleByteAbove(cp)) return end;
    for (std::size_t cut = end; cut > start; --cut)
        if (static_cast<unsigned char>(text[cut - 1]) < 0x80) return cut;
    std::size_t i = start;
    while (i < end) i += IsLeadByte(cp, text[i]) ? 2 : 1;
    return i > end ? end - 1 : end;
}

// The bytes of the len bytes at text that are no ASCII.
std::size_t CountHighBytes(const char* text, std::size_t len) {
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        n += static_cast<std::size_t>(__builtin_popcountll(w & 0x8080808080808080ull));
    }
    for (; i < len; ++i) n += static_cast<unsigned char>(text[i]) >> 7;
    return n;
}

// The bytes of UTF-8 that the platform writes for n units of UTF-16: one,
// two or three a unit, a lone surrogate included (the replacement
// character), and four for a surrogate pair, counted as its two units less
// two.  Without a branch a unit, since text that mixes ASCII and ideographs
// would mispredict most of them.
std::uint64_t Utf8Length(const WCHAR* wide, int n) {
    std::uint64_t bytes = 0;
    unsigned previous = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned u = wide[i];
        bytes += 1u + (u >= 0x80) + (u >= 0x800);
        bytes -= 2u * (((u & 0xFC00) == 0xDC00) & ((previous & 0xFC00) == 0xD800));
        // A high surrogate that took a low one pairs with no other.
        previous = ((u & 0xFC00) == 0xDC00) ? 0 : u;
    }
    return bytes;
}

// Long text of a single-byte or ANSI double-byte code page into UTF-8, a
// piece at a time, without the whole text in UTF-16 and without the
// platform sizing anything: one call each way per piece.  Where every byte
// is known to make at most three bytes and the room for that bound stays
// within the result and the input together (single-byte text always, since
// its high bytes make two at least; double-byte text with no more high
// bytes than ASCII), the pieces are written straight into that room.
// Other double-byte text (mostly two bytes a character, about half its
// length in units) is held in UTF-16, up to the input's own size, and
// sized on the way in by counting; pieces past what that holds are made
// UTF-16 again.  False where a call fails or the room turns out short: the
// caller then converts the text the general way, with its result.
bool CodePageToUtf8(const CodePageCalls& calls, const char* text, std::size_t len, UINT from,
                    TextOut& out, Converted& result) {
    const std::size_t high = CountHighBytes(text, len);
    StackOrHeapBuffer<WCHAR, 1> piece;
    if (IsSingleByteAbove(from) || high <= len - high) {
        // A byte more, as for UTF-8 into room above.
        const std::size_t bound = len + 2 * high + 1;
        char* dst = out.Room(bound);
        if (!dst) return false;
        std::size_t written = 0;
        for (std::size_t pos = 0; pos < len;) {
            const std::size_t end = CodePagePieceEnd(from, text, pos, len);
            const int bytes = static_cast<int>(end - pos);
            // A byte or two of these code pages makes one UTF-16 unit.
            WCHAR* wide = piece.Get(static_cast<std::size_t>(bytes));
            const int n = calls.multi_byte_to_wide_char(from, 0, text + pos, bytes, wide, bytes);
            if (n <= 0) return false;
            const std::size_t left = bound - written;
            const int room =
                left < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(left) : INT_MAX;
            const int m = calls.wide_char_to_multi_byte(CP_UTF8, 0, wide, n, dst + written, room);
            if (m <= 0 || m >= room) return false;
            written += static_cast<std::size_t>(m);
            pos = end;
        }
        if (!out.KeepFirst(dst, written)) {
            result = Converted::kTooLong;
            return true;
        }
        result = Converted::kDone;
        return true;
    }

    const std::size_t capacity = len / 2;
    std::unique_ptr<WCHAR[]> held(new WCHAR[capacity]);
    std::size_t held_units = 0;
    std::size_t held_end = 0;  // the bytes of text held in UTF-16
    std::uint64_t total = 0;
    bool holding = true;
    for (std::size_t pos = 0; pos < len;) {
        const std::size_t end = CodePagePieceEnd(from, text, pos, len);
        const int bytes = static_cast<int>(end - pos);
        int n = 0;
        WCHAR* wide = nullptr;
        if (holding && capacity - held_units >= static_cast<std::size_t>(bytes) / 2) {
            wide = held.get() + held_units;
            const std::size_t left = capacity - held_units;
            const int room =
                left < static_cast<std::size_t>(bytes) ? static_cast<int>(left) : bytes;
            n = calls.multi_byte_to_wide_char(from, 0, text + pos, bytes, wide, room);
            if (n <= 0 && calls.get_last_error() != ERROR_INSUFFICIENT_BUFFER) return false;
        }
        if (n > 0) {
            held_units += static_cast<std::size_t>(n);
            held_end = end;
        } else {
            holding = false;
            wide = piece.Get(static_cast<std::size_t>(bytes));
            n = calls.multi_byte_to_wide_char(from, 0, text + pos, bytes, wide, bytes);
            if (n <= 0) return false;
        }
        total += Utf8Length(wide, n);
        pos = end;
    }
    // A byte more than the count, so that a count short of what the
    // platform writes shows as a room filled to its end.
    if (total >= SIZE_MAX) return false;
    char* dst = out.Room(static_cast<std::size_t>(total) + 1);
    if (!dst) return false;
    std::uint64_t written = 0;
    WideSlices slices(held.get(), held_units);
    const WCHAR* wide;
    int units;
    auto write = [&](const WCHAR* w, int n) {
        const std::uint64_t left = total + 1 - written;
        const int room =
            left < static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(left) : INT_MAX;
        const int m = calls.wide_char_to_multi_byte(CP_UTF8, 0, w, n, dst + written, room);
        if (m <= 0 || m >= room) return false;
        written += static_cast<std::uint64_t>(m);
        return true;
    };
    while (slices.Next(wide, units))
        if (!write(wide, units)) return false;
    held.reset();
    for (std::size_t pos = held_end; pos < len;) {
        const std::size_t end = CodePagePieceEnd(from, text, pos, len);
        const int bytes = static_cast<int>(end - pos);
        WCHAR* w = piece.Get(static_cast<std::size_t>(bytes));
        const int n = calls.multi_byte_to_wide_char(from, 0, text + pos, bytes, w, bytes);
        if (n <= 0 || !write(w, n)) return false;
        pos = end;
    }
    if (written != total) return false;
    result = out.KeepFirst(dst, static_cast<std::size_t>(total)) ? Converted::kDone
                                                                 : Converted::kTooLong;
    return true;
}

// Texts up to this long are converted directly into room on the stack.
constexpr std::size_t kShortDirect = 256;

// The platform's direct conversion: room for what it asks, then what it
// wrote kept.  Where that room turns out short (malformed text, mostly),
// the room is asked again for the exact length, and the text converted
// again.  False when the platform declines the pair of code pages, which
// then goes through UTF-16; the platform may also decline the text itself
// while it writes or counts it (text its tables hold no answer for), and
// then the room already asked for is asked again on that path, or the
// result taken whole instead.
bool ConvertDirect(const CodePageCalls& calls, const char* text, std::size_t len, UINT from,
                   UINT to, TextOut& out, Converted& result) {
    if (len <= kShortDirect) {
        // A short text is written in one call into room on the stack for
        // three bytes a byte, which no code page's conversion to or from
        // UTF-8 exceeds, and then copied: asking for the room first would
        // cost a second call, which resolves the code pages again and
        // costs more than the copy.
        char room[3 * kShortDirect];
        const long long m = calls.narrow_to_narrow(from, to, text, len, room, 3 * len);
        if (m == platform::kDeclined) return false;
        if (m >= 0 && static_cast<unsigned long long>(m) <= 3 * len) {
            result = out.Take(room, static_cast<std::size_t>(m)) ? Converted::kDone
                                                                 : Converted::kTooLong;
            return true;
        }
        // Short after all: sized as a longer text is.
    }
    long long need = calls.narrow_to_narrow(from, to, text, len, nullptr, 0);
    if (need < 0) return false;
    result = Converted::kTooLong;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (static_cast<unsigned long long>(need) > SIZE_MAX) return true;
        const std::size_t room = static_cast<std::size_t>(need);
        char* dst = out.Room(room);
        if (!dst) return true;
        const long long m = calls.narrow_to_narrow(from, to, text, len, dst, room);
        if (m == platform::kDeclined) return false;
        if (m == platform::kNoRoom && attempt == 0) {
            need = calls.narrow_to_narrow(from, to, text, len, nullptr, platform::kExactSize);
            if (need == platform::kDeclined) return false;
            if (need >= 0) continue;
        }
        if (m < 0 || static_cast<unsigned long long>(m) > room) {
            result = Converted::kFailed;
        } else if (static_cast<std::size_t>(m) == room) {
            out.Keep();
            result = Converted::kDone;
        } else if (out.KeepFirst(dst, static_cast<std::size_t>(m))) {
            result = Converted::kDone;
        }
        return true;
    }
    result = Converted::kFailed;
    return true;
}

Converted Convert(const CodePageCalls& calls, const char* text, std::size_t len, UINT from, UINT to,
                  Sizing sizing, TextOut& out) {
    if (IsAsciiTransparent(from) && IsAsciiTransparent(to)) {
        // ASCII text is its own conversion: handed on without a copy.
        const TextOut::Ascii taken = out.TakeIfAscii(text, len);
        if (taken != TextOut::Ascii::kNotAscii)
            return taken == TextOut::Ascii::kTaken ? Converted::kDone : Converted::kTooLong;
    }
    Converted direct;
    if (calls.narrow_to_narrow && ConvertDirect(calls, text, len, from, to, out, direct))
        return direct;
    const bool in_pieces = IsStateless(to);
    if (from == CP_UTF8 && len > kPieceLength && in_pieces) {
        Utf8Pieces pieces(calls, text, len);
        // GB18030 writes four bytes for many characters of two.
        Converted into_room;
        if (to != 54936 && NarrowIntoUtf8Room(calls, pieces, to, len, out, into_room))
            return into_room;
        pieces.Rewind();
        return NarrowInPieces(calls, pieces, to, out);
    }
    Converted to_utf8;
    if (to == CP_UTF8 && len > kPieceLength &&
        (IsSingleByteAbove(from) || IsAnsiDoubleByte(from)) &&
        CodePageToUtf8(calls, text, len, from, out, to_utf8))
        return to_utf8;
    // One call from here on: the platform counts in ints.
    if (len >= static_cast<std::size_t>(INT_MAX)) return Converted::kTooLong;

    // UTF-8 never needs more UTF-16 units than it has bytes, so it is
    // converted straight into room for len + 1; other code pages are asked.
    StackOrHeapBuffer<WCHAR, 1024> wide_store;
    WCHAR* wide = nullptr;
    int n = 0;
    // The length is passed with the NUL counted, which converts exactly what
    // -1 would without the platform measuring the text again.
    const int with_nul = static_cast<int>(len + 1);
    if (from == CP_UTF8) {
        wide = wide_store.Get(len + 1);
        n = calls.multi_byte_to_wide_char(from, 0, text, with_nul, wide, with_nul);
    } else {
        n = calls.multi_byte_to_wide_char(from, 0, text, with_nul, nullptr, 0);
        if (n > 0) {
            wide = wide_store.Get(static_cast<std::size_t>(n) + 1);
            n = calls.multi_byte_to_wide_char(from, 0, text, with_nul, wide, n);
        }
    }
    if (n <= 0) return Converted::kFailed;
    if (static_cast<std::size_t>(n) - 1 > kPieceLength && in_pieces) {
        WideSlices pieces(wide, static_cast<std::size_t>(n) - 1);
        return NarrowInPieces(calls, pieces, to, out);
    }

    const DWORD flags = NoBestFitFlags(to);
    StackOrHeapBuffer<char, 4096> narrow_store;
    int m = 0;
    char* narrow = nullptr;
    const std::size_t room = 4 * static_cast<std::size_t>(n);
    if (room <= static_cast<std::size_t>(INT_MAX)) {
        narrow = narrow_store.Get(room);
        m = Narrow(calls, to, flags, wide, n, narrow, static_cast<int>(room));
    }
    if (m <= 0 && sizing == Sizing::kQuery) {
        // Code pages with longer forms (UTF-7), or texts too long for the
        // four-per-unit room: ask for the size.
        int size = Narrow(calls, to, flags, wide, n, nullptr, 0);
        if (size > 0) {
            narrow = narrow_store.Get(static_cast<std::size_t>(size));
            m = Narrow(calls, to, flags, wide, n, narrow, size);
        } else if (calls.get_last_error() == ERROR_INSUFFICIENT_BUFFER) {
            // The count itself does not fit the platform's int.
            return Converted::kTooLong;
        }
    }
    if (m <= 0) return out.Take("", 0) ? Converted::kDone : Converted::kTooLong;
    // m counts the NUL; no NUL comes earlier, since the UTF-16 text has none.
    return out.Take(narrow, platform::TextLengthWithin(narrow, static_cast<std::size_t>(m)))
               ? Converted::kDone
               : Converted::kTooLong;
}

// The pieces that a conversion in room reads at a time, through a buffer on
// the stack that stays in the first-level cache; long enough that a call
// per piece costs next to nothing.
constexpr std::size_t kRoomPieceLength = 8192;

// A result given back in a room with at least this much left over, and
// more than the result itself, is moved into a block of its own length: a
// text of escaped ideographs decodes to a third of its length, and its
// result in a double-byte code page is two thirds of that again.
constexpr std::size_t kShortenSpare = std::size_t(16) << 10;

// A result held apart, for a conversion in room that could not finish there.
class HeldOut : public TextOut {
public:
    bool Take(const char* text, std::size_t len) override {
        held.assign(text, len);
        return true;
    }
    char* Room(std::size_t len) override {
        held.assign(len, '\0');
        return &held[0];
    }
    void Keep() override {}
    bool KeepFirst(char*, std::size_t len) override {
        held.resize(len);
        return true;
    }

    std::string held;
};

// The piece of p bytes at piece, through UTF-16, into the space bytes at dst;
// -1 where it does not fit or a call fails.  A call that fills the space to
// its end is asked for the size as well, since some platforms write what
// fits and say nothing else.
long long PieceThroughUtf16(const CodePageCalls& calls, UINT to, DWORD flags, const char* piece,
                            std::size_t p, StackOrHeapBuffer<WCHAR, 1>& wide, char* dst,
                            std::size_t space) {
    if (IsAscii(piece, p)) {
        // The room never holds less than the piece.
        std::memcpy(dst, piece, p);
        return static_cast<long long>(p);
    }
    WCHAR* units = wide.Get(p);
    const int n = calls.multi_byte_to_wide_char(CP_UTF8, 0, piece, static_cast<int>(p), units,
                                                static_cast<int>(p));
    if (n <= 0) return -1;
    const int room = space < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(space) : INT_MAX;
    const int m = Narrow(calls, to, flags, units, n, dst, room);
    if (m <= 0) return -1;
    if (m == room && Narrow(calls, to, flags, units, n, nullptr, 0) != m) return -1;
    return m;
}

// Where a conversion in room stops short: the first w bytes at room are
// converted, the piece of p bytes at piece is in hand, and the bytes of room
// from end to len are still to read.  What is left is laid end to end after
// the converted bytes, converted apart as the whole text would be, and the
// result handed over whole.
Converted FinishApart(const CodePageCalls& calls, char* room, std::size_t w, const char* piece,
                      std::size_t p, std::size_t end, std::size_t len, UINT to, Sizing sizing,
                      TextOut& out) {
    // w + p <= end: the converted bytes never pass the bytes read.
    std::memmove(room + w + p, room + end, len - end);
    if (p != 0) std::memcpy(room + w, piece, p);
    const std::size_t rest = p + (len - end);
    room[w + rest] = '\0';
    HeldOut apart;
    const Converted converted = Convert(calls, room + w, rest, CP_UTF8, to, sizing, apart);
    if (converted != Converted::kDone) return converted;
    if (w != 0) apart.held.insert(0, room, w);
    return out.Take(apart.held.data(), apart.held.size()) ? Converted::kDone : Converted::kTooLong;
}

}  // namespace

Converted ConvertUtf8InRoom(char* room, std::size_t len, std::size_t capacity, UINT to,
                            Sizing sizing, TextOut& out, const CodePageCalls& calls) {
    TOOLBELT_DEBUG_ASSERT(len <= capacity && room[len] == '\0');
    auto keep = [&](std::size_t n) {
        const std::size_t spare = capacity - n;
        const bool kept = spare > n && spare >= kShortenSpare ? out.KeepShortened(room, n)
                                                              : out.KeepFirst(room, n);
        return kept ? Converted::kDone : Converted::kTooLong;
    };
    // A code page with shifts, or one that does not keep ASCII, is not
    // converted a piece at a time.
    if (!IsAsciiTransparent(to) || !IsStateless(to))
        return FinishApart(calls, room, 0, nullptr, 0, 0, len, to, sizing, out);
    if (IsAscii(room, len)) return keep(len);
    const DWORD flags = NoBestFitFlags(to);
    char piece[kRoomPieceLength + 1];
    StackOrHeapBuffer<WCHAR, 1> wide;
    bool direct = calls.narrow_to_narrow != nullptr;
    std::size_t w = 0;
    for (std::size_t r = 0; r < len;) {
        const std::size_t gap = r - w;
        if (direct && gap >= kRoomPieceLength) {
            // The bytes written lag the bytes read by a piece's length at
            // least: a piece as long as that gap is converted where it is,
            // into the gap, which it does not overlap.  A text that shrinks
            // (escaped ideographs, a third of its length decoded) gets there
            // after a few pieces, and then takes a call for most of it.
            const std::size_t end = Utf8PieceEnd(room, r, len, gap);
            const long long m =
                calls.narrow_to_narrow(CP_UTF8, to, room + r, end - r, room + w, gap);
            if (m < 0 || static_cast<unsigned long long>(m) > gap)
                return FinishApart(calls, room, w, nullptr, 0, r, len, to, sizing, out);
            w += static_cast<std::size_t>(m);
            r = end;
            continue;
        }
        const std::size_t end = Utf8PieceEnd(room, r, len, kRoomPieceLength);
        const std::size_t p = end - r;
        std::memcpy(piece, room + r, p);
        piece[p] = '\0';
        // The bytes read less the bytes written: never less than the piece,
        // which is the room that either way needs for a piece of UTF-8.
        const std::size_t space = end - w;
        long long m = -1;
        if (direct) {
            m = calls.narrow_to_narrow(CP_UTF8, to, piece, p, room + w, space);
            // The platform converts this pair through UTF-16 only.
            if (m == -1 && w == 0 && r == 0) direct = false;
        }
        if (!direct) m = PieceThroughUtf16(calls, to, flags, piece, p, wide, room + w, space);
        if (m < 0 || static_cast<unsigned long long>(m) > space)
            return FinishApart(calls, room, w, piece, p, end, len, to, sizing, out);
        w += static_cast<std::size_t>(m);
        r = end;
    }
    return keep(w);
}

Converted ConvertCodePage(const char* text, std::size_t len, UINT from, UINT to, TextOut& out,
                          const CodePageCalls& calls) {
    return Convert(calls, text, len, from, to, Sizing::kQuery, out);
}

Converted Utf8ToThreadCodePage(const char* text, std::size_t len, TextOut& out,
                               const CodePageCalls& calls) {
    return Convert(calls, text, len, CP_UTF8, CP_THREAD_ACP, Sizing::kFourPerUnit, out);
}

CStringT Utf8ToThreadCodePage(const char* text, std::size_t len) {
    CStringOut out;
    return CStringOrThrow(Utf8ToThreadCodePage(text, len, out), out);
}

std::int64_t Utf16Length(const char* text, std::size_t len, DWORD flags,
                         const CodePageCalls& calls) {
    std::int64_t units = 0;
    for (std::size_t pos = 0; pos < len;) {
        const std::size_t end = Utf8PieceEnd(text, pos, len);
        const int bytes = static_cast<int>(end - pos);
        const int n = calls.multi_byte_to_wide_char(CP_UTF8, flags, text + pos, bytes, nullptr, 0);
        if (n <= 0) return -1;
        units += n;
        pos = end;
    }
    return units;
}

}  // namespace toolbelt

using toolbelt::Converted;
using toolbelt::CStringOut;

CStringT Utf8ToStringT(char* text) {
    if (!text) return CStringT();
    return toolbelt::Utf8ToThreadCodePage(text, toolbelt::platform::TextLength(text));
}

CStringT UTF8Convert(CStringT source, int from, int to) {
    const char* text = source.GetString();
    CStringOut out;
    const Converted converted =
        toolbelt::ConvertCodePage(text, toolbelt::platform::TextLength(text),
                                  static_cast<UINT>(from), static_cast<UINT>(to), out);
    return toolbelt::CStringOrThrow(converted, out);
}
