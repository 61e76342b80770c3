// GDI, as the library's drawing calls use it: on linux the host library
// holds the stand-in (host/posix/), so that a host makes its device contexts
// with the same calls; this header only brings its declarations in.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_GDI_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_GDI_H

#include "afxhost_gdi.h"

#endif
