// Inside GetMAC and IsStackPointer: the NetBIOS and memory calls they make,
// taken through tables so that tests can make each of them answer as they
// need.
#ifndef TOOLBELT_SHELL_PROBES_H
#define TOOLBELT_SHELL_PROBES_H

#include "platform/win32.h"

namespace toolbelt {

// The contract of Netbios: carries out the command in the control block at
// once and answers its return code, 0 on success.
struct NetbiosCalls {
    UCHAR (*netbios)(PNCB ncb);
};

// The platform's own calls.
extern const NetbiosCalls kPlatformNetbiosCalls;

// The adapter status buffer: one ADAPTER_STATUS and room for 30 names.
struct AdapterStatusBuffer {
    ADAPTER_STATUS status;
    NAME_BUFFER names[30];
};

// Room for the address text, "00-1A-2B-3C-4D-5E" and its NUL.
constexpr int kAdapterAddressTextSize = 18;

// GetMAC with the given calls.
int ReadAdapterAddress(char* text, const NetbiosCalls& calls);

// The contract of VirtualQuery: fills the record for the region that holds
// the address and answers the record's size, 0 on failure.
struct MemoryCalls {
    SIZE_T (*query)(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length);
};

// The platform's own calls.
extern const MemoryCalls kPlatformMemoryCalls;

// IsStackPointer with the given calls.
int IsOnCallingStack(const void* p, const MemoryCalls& calls);

}  // namespace toolbelt

#endif
