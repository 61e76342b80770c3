// The shell-link object of the stand-ins, made by CoCreateInstance (com.cpp).
#ifndef TOOLBELT_PLATFORM_POSIX_SHELL_LINK_H
#define TOOLBELT_PLATFORM_POSIX_SHELL_LINK_H

#include "platform/win32.h"

namespace toolbelt::posix {

// A new shell-link object with one reference, asked for riid: S_OK with
// *ppv set, or E_NOINTERFACE (or E_OUTOFMEMORY) with *ppv null.
HRESULT NewShellLink(REFIID riid, void** ppv);

}  // namespace toolbelt::posix

#endif
