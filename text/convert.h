// The conversion pipeline shared by the text functions: narrow text of one
// code page to narrow text of another, through UTF-16.
#ifndef TOOLBELT_TEXT_CONVERT_H
#define TOOLBELT_TEXT_CONVERT_H

#include <cstddef>
#include <cstdint>

#include "afx.h"
#include "platform/win32.h"

namespace toolbelt {

// The longest text the library gives as a CStringT: 2 GiB less 64 bytes.
// The host's string counts its length in an int and keeps a header in the
// same block, so INT_MAX itself is out of reach; 64 bytes leave room for
// any header, and a result within this limit is never refused for its
// length alone.  Every CStringT result the library makes is checked
// against it before anything is allocated.
constexpr std::size_t kMaxStringLength = 0x7FFFFFC0;

// Texts longer than this (bytes of UTF-8, or UTF-16 units) are converted in
// pieces of at most this length, each cut between characters, sized first
// and then written straight into the result.  The platform counts in ints,
// and the UTF-16 of one piece (64 KiB) stays below the size from which the
// C library maps every block afresh, so a long text costs its result and
// one small reused buffer, not its whole UTF-16 and four bytes a unit of
// room besides; texts up to this length are converted in one call.
constexpr std::size_t kPieceLength = std::size_t(1) << 15;

// The platform's code-page calls that a conversion makes, taken through a
// table so that tests can stand in for them: a code page that refuses a
// flag, a conversion that fails where the platform's would not.  The
// contracts are those of MultiByteToWideChar, WideCharToMultiByte (always
// without a default character) and GetLastError.
struct CodePageCalls {
    int (*multi_byte_to_wide_char)(UINT cp, DWORD flags, const char* text, int bytes, WCHAR* wide,
                                   int units);
    int (*wide_char_to_multi_byte)(UINT cp, DWORD flags, const WCHAR* wide, int units, char* text,
                                   int bytes);
    DWORD (*get_last_error)();
    // Narrow text straight to narrow text, for the pairs of code pages the
    // platform converts without UTF-16 (the contract of
    // platform/narrow_conversion.h): the same result, without the whole
    // text in UTF-16 and without a copy.  Null: always through UTF-16.
    long long (*narrow_to_narrow)(UINT from, UINT to, const char* text, std::size_t len, char* out,
                                  std::size_t room);
};

// The platform's own calls, the default of every conversion below.
extern const CodePageCalls kPlatformCodePageCalls;

// Where a conversion puts its result.  It is handed over once: whole
// (Take), or written into room the destination gives (Room, then Keep).
class TextOut {
public:
    // The result: len bytes at text, no NUL among them, valid only during
    // the call (the caller's own input when the conversion changes
    // nothing).  False when the destination cannot hold len bytes.
    virtual bool Take(const char* text, std::size_t len) = 0;
    // Room for a result of exactly len bytes, for the conversion to write;
    // null when the destination cannot hold len bytes.  Keep() then makes
    // them the result.  A conversion that fails after Room leaves the
    // destination's text unspecified.  A conversion whose room turned out
    // short asks once more, for more, before it keeps anything.
    virtual char* Room(std::size_t len) = 0;
    virtual void Keep() = 0;
    // After Room(), for a conversion that wrote into room for a bound: the
    // first len bytes at room (what Room() gave) are the result.  False
    // when the destination cannot hold them.  By default they are taken as
    // a copy; a destination that can keep them in place says so.
    virtual bool KeepFirst(char* room, std::size_t len) { return Take(room, len); }
    // As KeepFirst, for a result much shorter than its room: a destination
    // that can moves the len bytes into a block of their own length, so
    // that the caller does not hold the rest of the room for the result's
    // lifetime.  By default they are kept as KeepFirst keeps them.
    virtual bool KeepShortened(char* room, std::size_t len) { return KeepFirst(room, len); }
    // For a conversion that gives ASCII text as it is: when the len bytes
    // at text are all ASCII, they are the result, as Take would have them
    // (kTooLong: the destination cannot hold them); kNotAscii, and the
    // destination as it was before, when they are not.  By default they
    // are checked, then taken.
    enum class Ascii { kTaken, kNotAscii, kTooLong };
    virtual Ascii TakeIfAscii(const char* text, std::size_t len);

protected:
    ~TextOut() = default;
};

// A result as a new CStringT, up to kMaxStringLength bytes.
class CStringOut : public TextOut {
public:
    bool Take(const char* text, std::size_t len) override;
    char* Room(std::size_t len) override;
    void Keep() override;
    bool KeepFirst(char* room, std::size_t len) override;
    bool KeepShortened(char* room, std::size_t len) override;
    Ascii TakeIfAscii(const char* text, std::size_t len) override;

    CStringT result;

private:
    int length_ = 0;
};

// ASCII texts from this length on, which no cache holds, are copied into
// their string in the pass that checks them: checked first and then copied,
// they would be read from memory twice.
constexpr std::size_t kCopiedWhileChecked = std::size_t(4) << 20;

// TakeIfAscii into result for a text of kCopiedWhileChecked bytes or more,
// every '+' made a blank on the way with plus_as_blank: its first bytes
// checked, then the whole copied while it is checked, into result's block,
// which a text that is not ASCII after all gives back.
TextOut::Ascii TakeLongIfAscii(CStringT& result, const char* text, std::size_t len,
                               bool plus_as_blank);

// A conversion's outcome.  kTooLong: the result, or a step on the way to
// it, is longer than the destination or the platform can hold.
enum class Converted { kDone, kFailed, kTooLong };

// Converts the len bytes at text (no NUL among them, text[len] == 0) from
// code page from to code page to, into out.  kFailed when the platform
// cannot convert (an unknown code page, a failed service), with out left
// alone.  Characters the target lacks become the code page's default
// character, never a best-fit look-alike.
Converted ConvertCodePage(const char* text, std::size_t len, UINT from, UINT to, TextOut& out,
                          const CodePageCalls& calls = kPlatformCodePageCalls);

// How a one-call conversion sizes its narrow step when the room of four
// bytes per UTF-16 unit turns out short: kQuery asks the platform for the
// size (ConvertCodePage), kFourPerUnit gives empty text
// (Utf8ToThreadCodePage).
enum class Sizing { kQuery, kFourPerUnit };

// Converts the len bytes of UTF-8 at room (room[len] == 0) into code page
// to, where they already are in the destination's own room: room is what
// out.Room(capacity) gave, capacity >= len.  The decoders decode into their
// result and convert it there, so that a call holds one block of its
// input's length and nothing else of that size.  The text is taken a piece
// at a time into a small buffer and each piece's conversion written over
// the bytes already read, which a conversion from UTF-8 into an ANSI code
// page never outgrows; where one would after all (malformed UTF-8 into
// UTF-8, a platform that declines), the text left is converted as
// ConvertCodePage converts it, with sizing, and the result handed over
// whole.  The result is what ConvertCodePage (kQuery) or
// Utf8ToThreadCodePage (kFourPerUnit) gives for the same text.
Converted ConvertUtf8InRoom(char* room, std::size_t len, std::size_t capacity, UINT to,
                            Sizing sizing, TextOut& out,
                            const CodePageCalls& calls = kPlatformCodePageCalls);

// The len bytes of UTF-8 at text (text[len] == 0) in the calling thread's
// ANSI code page.  Texts up to kPieceLength bytes are converted in a single
// call into room for four bytes per UTF-16 unit, the most any ANSI code
// page needs (GB18030), without a size query.
Converted Utf8ToThreadCodePage(const char* text, std::size_t len, TextOut& out,
                               const CodePageCalls& calls = kPlatformCodePageCalls);

// The same as a CStringT: empty when the conversion fails, std::bad_alloc
// (as when the host's string cannot grow) when it is too long for one.
CStringT Utf8ToThreadCodePage(const char* text, std::size_t len);

// What a CStringT result of the conversion becomes: kFailed empty text,
// kTooLong std::bad_alloc, the way the host's string reports a text it
// cannot hold.  For exports without a failure value of their own.
CStringT CStringOrThrow(Converted converted, CStringOut& out);

// The number of UTF-16 units that the len bytes of UTF-8 at text make (no
// NUL among them), in 64 bits; -1 when flags holds MB_ERR_INVALID_CHARS and
// the text is not strictly valid, or when the platform fails.
std::int64_t Utf16Length(const char* text, std::size_t len, DWORD flags,
                         const CodePageCalls& calls = kPlatformCodePageCalls);

// True when the len bytes at text are all ASCII (below 0x80).
bool IsAscii(const char* text, std::size_t len) noexcept;

// The flags that forbid best-fit mappings for code page cp, or 0 where the
// platform accepts no flags (UTF-8, UTF-7, GB18030, the ISO-2022 family, ...).
DWORD NoBestFitFlags(UINT cp) noexcept;

// True when code page cp reads and writes the 128 ASCII bytes as themselves,
// so that ASCII text converts to itself without asking the platform.
bool IsAsciiTransparent(UINT cp) noexcept;

// True when code page cp writes every character by itself, without a state
// carried from one to the next (shifts, escapes), so that UTF-16 text can
// be written in pieces that join into what one call would give.
bool IsStateless(UINT cp) noexcept;

}  // namespace toolbelt

#endif
