// Inside the code-page stand-ins: the codecs and tables that
// MultiByteToWideChar and WideCharToMultiByte (codepage.cpp) dispatch to.
//
// Every codec works on explicit lengths and has two modes: with out null it
// only counts (the size queries), otherwise it writes at most room units.
// A codec answers the count, or kInvalid (strict mode met malformed input or
// an unmappable character) or kNoRoom (out is too small).
#ifndef TOOLBELT_PLATFORM_POSIX_CODEPAGE_H
#define TOOLBELT_PLATFORM_POSIX_CODEPAGE_H

#include <cstddef>
#include <cstdint>

#include "platform/codepage_table.h"
#include "platform/win32.h"

namespace toolbelt::codepage {

constexpr long kInvalid = -1;
constexpr long kNoRoom = -2;

// GB18030's four-byte codes form a linear index, 0x81308130 being 0: the
// first kFourByteBmpCodes are BMP characters, and from kFourByteSupplementary
// on (0x90308130) they are U+10000 and up in order.
constexpr std::size_t kFourByteBmpCodes = 39420;
constexpr std::size_t kFourByteSupplementary = 189000;

inline std::size_t FourByteIndex(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
    return ((static_cast<std::size_t>(b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 +
           (b4 - 0x30);
}

// Builds the decode tables of Johab (1361), which ICU lacks, into t (single,
// pairs); false if the Korean table it is made from is missing.
bool BuildJohabDecode(Table& t);

// UTF-8 (code page 65001).  Malformed input decodes to one U+FFFD for each
// maximal ill-formed subsequence, or fails in strict mode.  Lone surrogates
// encode as U+FFFD, or fail in strict mode.
long Utf8ToUtf16(const unsigned char* in, std::size_t n, char16_t* out, std::size_t room,
                 bool strict);
long Utf16ToUtf8(const char16_t* in, std::size_t n, unsigned char* out, std::size_t room,
                 bool strict);

// A table code page.  Unmappable characters become default_char (one byte,
// or lead << 8 | trail), and *used_default, if given, is set when that
// happens; in strict mode they fail instead.
long TableToUtf16(const Table& t, const unsigned char* in, std::size_t n, char16_t* out,
                  std::size_t room, bool strict);
long Utf16ToTable(const Table& t, const char16_t* in, std::size_t n, unsigned char* out,
                  std::size_t room, unsigned default_char, bool strict, bool* used_default);

// The code page of a codeset name as nl_langinfo(CODESET) or a locale name
// gives it ("UTF-8", "GBK", "ISO-8859-15", "CP1252"), 0 for the C locale's
// ASCII, or 0xFFFFFFFF when it is not one the stand-ins support.
UINT CodePageOfCodeset(const char* codeset);

}  // namespace toolbelt::codepage

#endif
