// The flat tables of a code page that the direct conversions between UTF-8
// and that code page read (platform/codepage_direct.cpp), and the entry of
// those conversions.  Each platform builds the tables its own way: the
// linux stand-ins from ICU's data (platform/posix/), the windows build by
// asking the system's own calls once (platform/windows/).
#ifndef TOOLBELT_PLATFORM_CODEPAGE_TABLE_H
#define TOOLBELT_PLATFORM_CODEPAGE_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/win32.h"

namespace toolbelt::codepage {

// Markers in the decode tables.  Neither is a character that any code page
// decodes to: both are Unicode noncharacters.
constexpr char16_t kUnmapped = 0xFFFF;  // no character: one U+FFFD for the unit
constexpr char16_t kLead =
    0xFFFE;  // single[]: a lead byte; pairs[]: the second byte does not belong
constexpr std::uint16_t kNoCode = 0xFFFF;        // encode16[]: the character has no code
constexpr std::uint32_t kNoCode32 = 0xFFFFFFFF;  // encode32[]

// A code page's conversion tables, built once per process and never changed
// after.  Only round-trip mappings are encodable: a character encodes to a
// code only when that code decodes to it again, which is what Windows calls
// "no best fit".
struct Table {
    Table() = default;
    ~Table() {
        delete[] pairs;
        delete[] four;
        delete[] encode16;
        delete[] encode_bytes;
        delete[] encode32;
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    UINT code_page = 0;
    // Bytes 0x00-0x7F are ASCII both ways, so ASCII runs can be copied.
    bool ascii = false;
    // Characters below U+0080, and with latin_high also U+00A0-U+00FF,
    // encode to their own number: whole runs of them can be narrowed at once.
    bool identity_runs = false;
    bool latin_high = false;
    // GB18030: two- and four-byte codes, encode32 instead of encode16.
    bool gb18030 = false;
    // What each byte decodes to when it stands alone, or kLead, or kUnmapped.
    char16_t single[256];
    // Bytes that Windows leaves undefined but decodes to a private-use
    // placeholder, which encodes back to the byte, and which
    // MB_ERR_INVALID_CHARS rejects.
    bool placeholder[256];
    // Double-byte code pages: pairs[lead << 8 | trail] is the character,
    // kUnmapped (a well-formed pair without a character: both bytes give
    // one U+FFFD) or kLead (trail cannot follow lead: the lead alone gives
    // U+FFFD and the trail byte is read again).  Null for single-byte pages.
    char16_t* pairs = nullptr;
    // GB18030's four-byte BMP codes by their linear index, 0 where a code
    // has no character (U+0000 is never one; U+FFFE and U+FFFF are).
    char16_t* four = nullptr;
    // Code of each BMP character: a byte below 0x100, else lead << 8 | trail;
    // kNoCode where the character has none.
    std::uint16_t* encode16 = nullptr;
    // Double-byte code pages: encode16's codes with their bytes in memory
    // order (lead byte first), to be stored two bytes at once.
    std::uint16_t* encode_bytes = nullptr;
    // GB18030: as encode16, with four-byte codes as 0x10000 + linear index.
    std::uint32_t* encode32 = nullptr;

    // For the direct conversions to UTF-8 (codepage_direct.cpp): the UTF-8
    // of what each byte gives when it stands alone (U+FFFD for kUnmapped
    // and for a lead byte without its trail), its bytes in memory order so
    // that they are stored whole, and their number.
    std::uint32_t utf8[256];
    std::uint8_t utf8_len[256];
    // No byte or pair decodes to a surrogate, so that no two characters
    // of the code page can make a pair in UTF-16 that UTF-8 would join.
    bool surrogate_free = false;
    // Double-byte code pages whose UTF-8 is at most one byte longer than
    // the text for each byte above 0x7F, but for malformed text and rare
    // single bytes: the room written into first, and counted exactly only
    // when it turns out short.
    bool bounded_to_utf8 = false;
    // For the direct conversions from UTF-8: no character but NUL has the
    // code 0, and none below U+0080, nor U+FFFD, has two bytes.
    bool narrow_from_utf8 = false;
    // Where these tables hold no answer of their own (a byte or pair marked
    // kUnmapped or kLead, malformed UTF-8, a character beyond the BMP), the
    // direct conversions decline the call instead of writing U+FFFD or the
    // default character, and the text goes through UTF-16 and the
    // platform's own calls.  The windows tables hold only what the system
    // answered unambiguously, and the system's answers to the rest differ
    // from the stand-ins' (Wine takes a lead byte's next byte along, for one).
    bool declines = false;
};

// The tables of code page cp (an explicit number, not CP_ACP or
// CP_THREAD_ACP), built on first use; null when the platform's tables do not
// cover it.  Thread-safe.
const Table* FindTable(UINT cp);

// Where FindTable keeps one code page's tables: made by the first call
// that needs them, by make (which gives a Table* or null), and read
// without a lock after.  A slot is never destroyed, because a table may
// be in use by a thread still running while the process exits.
struct TableSlot {
    std::once_flag once;
    std::atomic<const Table*> table{nullptr};

    template <class Make>
    const Table* Get(Make make) {
        if (const Table* t = table.load(std::memory_order_acquire)) return t;
        std::call_once(once, [&] { table.store(make(), std::memory_order_release); });
        return table.load(std::memory_order_acquire);
    }
};

// Fills the fields of t that the direct conversions read, once its decode
// tables are final.
void PrepareDirect(Table& t);

// Narrow text of code page from straight to code page to, as
// MultiByteToWideChar without flags followed by WideCharToMultiByte with
// WC_NO_BEST_FIT_CHARS where it is taken and the code page's default
// character would give it, without the UTF-16 between.  The protocol of
// platform/narrow_conversion.h: with out null and room 0 the room to write
// into first, with out null and room kExactSize the result's exact length,
// else the bytes written into out, or -2 when they did not fit.  -1 for the
// pairs of code pages not converted directly (unknown ones included):
// those go through UTF-16.
constexpr std::size_t kExactSize = static_cast<std::size_t>(-1);
long long ConvertNarrow(UINT from, UINT to, const char* text, std::size_t n, char* out,
                        std::size_t room);
// The same with the word-at-a-time ASCII runs that CPUs without SSE2 take,
// for the tests of that path on the CPUs that have it.
long long ConvertNarrowPortable(UINT from, UINT to, const char* text, std::size_t n, char* out,
                                std::size_t room);
// And with the SSE2 runs alone, as on CPUs without AVX2, for the tests of
// that path on the CPUs that have it.
long long ConvertNarrowSse2(UINT from, UINT to, const char* text, std::size_t n, char* out,
                            std::size_t room);

// What CP_ACP stands for: on linux the code page of the process's locale
// environment, read once; on windows the system's ANSI code page.
UINT ProcessCodePage();
// What CP_THREAD_ACP stands for: on linux the code page of the calling
// thread's C locale when one other than C or POSIX is in force, else
// ProcessCodePage(); on windows the ANSI code page of the thread's locale.
UINT ThreadCodePage();

}  // namespace toolbelt::codepage

#endif
