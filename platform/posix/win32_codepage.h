// The code-page stand-ins (codepage*.cpp): conversions between a code
// page's bytes and UTF-16, and the process's ANSI code page.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_CODEPAGE_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_CODEPAGE_H

#include "platform/posix/win32_base.h"

#define ERROR_INVALID_FLAGS 1004
#define ERROR_NO_UNICODE_TRANSLATION 1113

// The values 0 to 3 are selectors, not code page numbers as 65000 and 65001 are.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// Lengths are UTF-16 units in, bytes out. AnswerString passes an explicit length and adds the NUL
// itself, so it offers one byte less than its space.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
// Counts 16-bit units; wcslen would not do where wchar_t has 32 bits.
int lstrlenW(LPCWSTR lpString);
UINT GetACP();

#endif
