// Declarations of the Win32 services that the library uses, as provided by
// the stand-ins in this folder: one header per service, each beside the
// types and errors they share (win32_base.h).  The library includes only
// platform/win32.h, which includes this one.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_POSIX_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_POSIX_H

#include "platform/posix/win32_base.h"
#include "platform/posix/win32_codepage.h"
#include "platform/posix/win32_com.h"
#include "platform/posix/win32_files.h"
#include "platform/posix/win32_folders.h"
#include "platform/posix/win32_gdi.h"
#include "platform/posix/win32_memory.h"
#include "platform/posix/win32_module.h"
#include "platform/posix/win32_netbios.h"
#include "platform/posix/win32_registry.h"
#include "platform/posix/win32_version.h"

#endif
