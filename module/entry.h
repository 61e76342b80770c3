// The steps the platform's loader hooks take.
#ifndef TOOLBELT_MODULE_ENTRY_H
#define TOOLBELT_MODULE_ENTRY_H

#include "platform/win32.h"

namespace toolbelt {

// Before static initialisation: makes the host's class lists the module's.
void EarlyAttach();
// Registers the module with the host class library; false when refused.
bool Attach(HINSTANCE instance);
// Unregisters it.
void Detach();

}  // namespace toolbelt

#endif
