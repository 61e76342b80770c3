// The conversion pipeline shared by the text functions: narrow text of one
// code page to narrow text of another, through UTF-16.
#ifndef TOOLBELT_TEXT_CONVERT_H
#define TOOLBELT_TEXT_CONVERT_H

#include <cstddef>

#include "afx.h"
#include "platform/win32.h"

namespace toolbelt {

// Converts the len bytes at text (no NUL among them, text[len] == 0) from
// code page from to code page to.  On success fills out and gives true; when
// the platform cannot convert (an unknown code page, a failed service) gives
// false and leaves out alone.  Characters the target lacks become the code
// page's default character, never a best-fit look-alike.
bool ConvertCodePage(const char* text, std::size_t len, UINT from, UINT to, CStringT& out);

// Receives a conversion's result: len bytes at text, no NUL among them,
// valid only during the call.  Text the conversion leaves unchanged (ASCII)
// is the caller's own input.
using TextSink = void (*)(void* context, const char* text, std::size_t len);

// ConvertCodePage handing the result to sink instead (once, when it gives
// true), for callers that build their result string themselves.
bool ConvertCodePage(const char* text, std::size_t len, UINT from, UINT to, TextSink sink, void* context);

// The len bytes of UTF-8 at text (text[len] == 0) in the calling thread's
// ANSI code page, converted in a single call into room for four bytes per
// UTF-16 unit; empty when that conversion fails.
CStringT Utf8ToThreadCodePage(const char* text, std::size_t len);

// The same, handing the result to sink (once, empty text on failure), for
// callers whose result is not a CStringT: the text is copied once, into the
// caller's own string.
void Utf8ToThreadCodePage(const char* text, std::size_t len, TextSink sink, void* context);

// True when the len bytes at text are all ASCII (below 0x80).
bool IsAscii(const char* text, std::size_t len) noexcept;

// The flags that forbid best-fit mappings for code page cp, or 0 where the
// platform accepts no flags (UTF-8, UTF-7, GB18030, the ISO-2022 family, ...).
DWORD NoBestFitFlags(UINT cp) noexcept;

// True when code page cp reads and writes the 128 ASCII bytes as themselves,
// so that ASCII text converts to itself without asking the platform.
bool IsAsciiTransparent(UINT cp) noexcept;

}  // namespace toolbelt

#endif
