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
#else
#  include <cstdint>
#  define AFX_HOST_API __attribute__((visibility("default")))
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

#endif
