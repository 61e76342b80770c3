// GetMAC and IsStackPointer: an adapter's hardware address through NetBIOS,
// and whether an address lies in the calling thread's stack.
#include "shell/probes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Toolbelt.h"

namespace toolbelt {

namespace {

UCHAR PlatformNetbios(PNCB ncb) { return Netbios(ncb); }

SIZE_T PlatformQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    return VirtualQuery(address, info, length);
}

}  // namespace

const NetbiosCalls kPlatformNetbiosCalls = {PlatformNetbios};
const MemoryCalls kPlatformMemoryCalls = {PlatformQuery};

static_assert(sizeof(AdapterStatusBuffer) == 600, "the status and 30 names, as NetBIOS lays them");

int ReadAdapterAddress(char* text, const NetbiosCalls& calls) {
    // One control block serves every call: the resets run on what the
    // enumeration and the earlier resets left in it, and only the status
    // query starts from a cleared one.
    NCB ncb;
    std::memset(&ncb, 0, sizeof ncb);
    // The whole LANA_ENUM, count and MAX_LANA + 1 numbers: NetBIOS refuses
    // a shorter buffer with NRC_BUFLEN, even when few adapters would fill it.
    LANA_ENUM adapters;
    std::memset(&adapters, 0, sizeof adapters);
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&adapters);
    ncb.ncb_length = sizeof adapters;
    UCHAR code = calls.netbios(&ncb);
    if (code != NRC_GOODRET) return code;

    // The first adapter that takes the reset is the one asked; when every
    // one refuses, the last refusal's code is the answer, and with none
    // listed adapter 0 is asked.
    UCHAR lana = 0;
    for (int i = 0; i < adapters.length; ++i) {
        ncb.ncb_command = NCBRESET;
        ncb.ncb_lana_num = adapters.lana[i];
        code = calls.netbios(&ncb);
        if (code == NRC_GOODRET) {
            lana = adapters.lana[i];
            break;
        }
    }
    if (code != NRC_GOODRET) return code;

    // Not cleared: only the address at its start is read, and only after
    // the query has written it.
    AdapterStatusBuffer status;
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_callname[0] = '*';  // and 15 zero bytes: the local adapter itself
    ncb.ncb_lana_num = lana;
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&status);
    ncb.ncb_length = sizeof status;
    code = calls.netbios(&ncb);
    if (code != NRC_GOODRET) return code;

    // Unsigned, so that a byte of 0x80 or more gives two digits, not eight.
    const UCHAR* a = status.status.adapter_address;
    std::snprintf(text, kAdapterAddressTextSize, "%02X-%02X-%02X-%02X-%02X-%02X",
                  static_cast<unsigned>(a[0]), static_cast<unsigned>(a[1]),
                  static_cast<unsigned>(a[2]), static_cast<unsigned>(a[3]),
                  static_cast<unsigned>(a[4]), static_cast<unsigned>(a[5]));
    return 0;
}

int IsOnCallingStack(const void* p, const MemoryCalls& calls) {
    // A local of this frame lies in the calling thread's stack, so its
    // record names the stack's allocation, whose base is the stack's lowest
    // reserved address, and a region that ends at the stack's upper end:
    // together they bound every frame, the free part below this one and the
    // part not yet committed.  The record starts cleared, so a query that
    // fails (which a query of one's own frame does not) answers 0 rather
    // than from stale bytes.
    MEMORY_BASIC_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    calls.query(&info, &info, sizeof info);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
    // Pointer-sized unsigned arithmetic: a region that would end past the
    // top of the address space wraps, and then holds nothing.
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    return low <= address && address < end ? 1 : 0;
}

}  // namespace toolbelt

int GetMAC(char* text) {
    return toolbelt::ReadAdapterAddress(text, toolbelt::kPlatformNetbiosCalls);
}

int IsStackPointer(void* p) {
    return toolbelt::IsOnCallingStack(p, toolbelt::kPlatformMemoryCalls);
}
