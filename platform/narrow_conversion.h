// Conversions between two code pages without UTF-16 between them, where the
// platform has them: between UTF-8 and the table code pages, on flat tables
// (platform/codepage_direct.cpp), with the results the two calls through
// UTF-16 give.  The linux stand-ins build those tables from their own data;
// the windows build asks the system's calls for them once per code page
// (platform/windows/codepage_probe.cpp), and declines each text they hold
// no answer for.
#ifndef TOOLBELT_PLATFORM_NARROW_CONVERSION_H
#define TOOLBELT_PLATFORM_NARROW_CONVERSION_H

#include <cstddef>

#include "platform/codepage_table.h"
#include "platform/win32.h"

namespace toolbelt::platform {

// Converting the len bytes at text from code page from to code page to.
// With out null and room 0: the room to write the result into, at most the
// result's length plus len; it holds nearly every text, but may turn out
// short.  With out null and room kExactSize: the result's exact length.
// Else: the bytes written into out, at most room, or -2 when they did not
// fit (never into room for the exact length).  -1 when the platform converts
// this pair through UTF-16, or, from any of these calls, this text: a call
// that wrote into room may decline as well, and leave what it wrote there.
constexpr std::size_t kExactSize = static_cast<std::size_t>(-1);
constexpr long long kDeclined = -1;
constexpr long long kNoRoom = -2;

using NarrowConversion = long long (*)(UINT from, UINT to, const char* text, std::size_t len,
                                       char* out, std::size_t room);

constexpr NarrowConversion kNarrowConversion = &toolbelt::codepage::ConvertNarrow;

}  // namespace toolbelt::platform

#endif
