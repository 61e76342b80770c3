// What every host-library header needs: the export macro and, where the
// system headers do not provide them, the handful of Windows base types that
// the host library's and Toolbelt's signatures use.
#ifndef TOOLBELT_HOST_AFXHOST_H
#define TOOLBELT_HOST_AFXHOST_H

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  if defined(TOOLBELT_HOST_BUILDING)
#    define AFX_HOST_API __declspec(dllexport)
#  else
#    define AFX_HOST_API __declspec(dllimport)
#  endif
// The host library is built with libstdc++, which always makes the C
// runtime's printf family mingw-w64's own C99 one (its os_defines.h sets
// __USE_MINGW_ANSI_STDIO), never msvcrt's, whatever the calling program's
// own setting: Format's calls are checked by GNU's rules (%lld, %zu).  For
// gcc on this target plain "printf" means msvcrt's rules; clang knows no
// gnu_printf, and its printf rules are C99's.
#  if defined(__clang__)
#    define AFX_HOST_PRINTF_STYLE printf
#  else
#    define AFX_HOST_PRINTF_STYLE gnu_printf
#  endif
#else
#  include <cstdint>
#  define AFX_HOST_API __attribute__((visibility("default")))
#  define AFX_HOST_PRINTF_STYLE printf
// Windows' sizes: DWORD and LONG are 32 bits wide, INT_PTR as wide as a
// pointer.  Handles are opaque pointers.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef int LONG;
typedef unsigned int UINT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef void* HANDLE;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
#  ifndef TRUE
#    define TRUE 1
#    define FALSE 0
#  endif
#endif

// Marks a member function taking a printf format (argument format_index,
// counting the object as 1) and its arguments from first_arg on, so that
// the compiler checks every call's arguments against its format.
#if defined(__GNUC__)
#  define AFX_HOST_PRINTF(format_index, first_arg) \
    __attribute__((format(AFX_HOST_PRINTF_STYLE, format_index, first_arg)))
#else
#  define AFX_HOST_PRINTF(format_index, first_arg)
#endif

#endif
