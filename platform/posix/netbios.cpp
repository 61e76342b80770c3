// The NetBIOS stand-in: the adapter list, a reset and the adapter status,
// over the system's network interfaces.
//
// linux has no NetBIOS.  What the library asks of it is which adapters there
// are, whether one can be used, and its hardware address: the interfaces
// with an Ethernet-sized link-layer address answer all three (getifaddrs
// lists each with its AF_PACKET address and its flags).  Nothing is kept
// between calls, so an adapter's number is its place in the list at the
// time of the call.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace {

struct Adapter {
    int index;  // the interface index, which orders the list
    UCHAR address[6];
    bool up;
};

// The adapters, in interface-index order; at most MAX_LANA + 1 of them, the
// numbers a LANA_ENUM can hold.
bool Adapters(std::vector<Adapter>& adapters) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (link->sll_halen != 6) continue;
        Adapter adapter;
        adapter.index = link->sll_ifindex;
        std::memcpy(adapter.address, link->sll_addr, 6);
        adapter.up = (i->ifa_flags & IFF_UP) != 0;
        static const UCHAR kZero[6] = {};
        if (std::memcmp(adapter.address, kZero, 6) == 0) continue;
        adapters.push_back(adapter);
    }
    freeifaddrs(list);
    std::sort(adapters.begin(), adapters.end(),
              [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
    if (adapters.size() > MAX_LANA + 1) adapters.resize(MAX_LANA + 1);
    return true;
}

UCHAR Enumerate(NCB& ncb) {
    if (ncb.ncb_buffer == nullptr || ncb.ncb_length < sizeof(LANA_ENUM)) return NRC_BUFLEN;
    std::vector<Adapter> adapters;
    if (!Adapters(adapters)) return NRC_SYSTEM;
    LANA_ENUM list = {};
    list.length = static_cast<UCHAR>(adapters.size());
    for (std::size_t i = 0; i < adapters.size(); ++i) list.lana[i] = static_cast<UCHAR>(i);
    std::memcpy(ncb.ncb_buffer, &list, sizeof list);
    return NRC_GOODRET;
}

// The adapter numbered lana, or NRC_BRIDGE when there is none.
UCHAR Find(UCHAR lana, Adapter& adapter) {
    std::vector<Adapter> adapters;
    if (!Adapters(adapters)) return NRC_SYSTEM;
    if (lana >= adapters.size()) return NRC_BRIDGE;
    adapter = adapters[lana];
    return NRC_GOODRET;
}

UCHAR Reset(const NCB& ncb) {
    Adapter adapter;
    const UCHAR found = Find(ncb.ncb_lana_num, adapter);
    if (found != NRC_GOODRET) return found;
    // An interface that is down carries no traffic: it refuses the reset, so
    // that a caller goes on to the next adapter.
    return adapter.up ? NRC_GOODRET : NRC_SYSTEM;
}

UCHAR Status(NCB& ncb) {
    Adapter adapter;
    const UCHAR found = Find(ncb.ncb_lana_num, adapter);
    if (found != NRC_GOODRET) return found;
    // Only the local adapter answers: there is no NetBIOS name service here.
    if (ncb.ncb_callname[0] != '*') return NRC_CMDTMO;
    if (ncb.ncb_buffer == nullptr || ncb.ncb_length < sizeof(ADAPTER_STATUS)) return NRC_BUFLEN;
    ADAPTER_STATUS status = {};
    std::memcpy(status.adapter_address, adapter.address, 6);
    status.rev_major = 3;
    status.adapter_type = 0xFE;  // Ethernet
    std::memcpy(ncb.ncb_buffer, &status, sizeof status);
    return NRC_GOODRET;
}

}  // namespace

UCHAR Netbios(PNCB pncb) {
    if (pncb == nullptr) return NRC_INVADDRESS;
    UCHAR code;
    switch (pncb->ncb_command) {
    case NCBENUM: code = Enumerate(*pncb); break;
    case NCBRESET: code = Reset(*pncb); break;
    case NCBASTAT: code = Status(*pncb); break;
    // Among them the ASYNCH forms: no command runs in the background here.
    default: code = NRC_ILLCMD; break;
    }
    pncb->ncb_retcode = code;
    pncb->ncb_cmd_cplt = code;
    return code;
}
