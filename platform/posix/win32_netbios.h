// The NetBIOS stand-in (netbios.cpp): the three commands the library gives
// Netbios, over the system's network interfaces.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_NETBIOS_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_NETBIOS_H

#include "platform/posix/win32_base.h"

typedef unsigned char UCHAR;
typedef UCHAR* PUCHAR;

#define NCBNAMSZ 16
#define MAX_LANA 254

// The control block in Windows' layout: 64 bytes on 32-bit systems, 96 on
// 64-bit ones, whose reserved field is longer.
typedef struct _NCB {
    UCHAR ncb_command;
    UCHAR ncb_retcode;
    UCHAR ncb_lsn;
    UCHAR ncb_num;
    PUCHAR ncb_buffer;
    WORD ncb_length;
    UCHAR ncb_callname[NCBNAMSZ];
    UCHAR ncb_name[NCBNAMSZ];
    UCHAR ncb_rto;
    UCHAR ncb_sto;
    void (*ncb_post)(struct _NCB*);
    UCHAR ncb_lana_num;
    UCHAR ncb_cmd_cplt;
    UCHAR ncb_reserve[sizeof(void*) == 8 ? 18 : 10];
    HANDLE ncb_event;
} NCB, *PNCB;

// The answer to NCBENUM: the number of adapters, then their numbers.
typedef struct _LANA_ENUM {
    UCHAR length;
    UCHAR lana[MAX_LANA + 1];
} LANA_ENUM, *PLANA_ENUM;

// The answer to NCBASTAT, which NAME_BUFFER records follow.
typedef struct _ADAPTER_STATUS {
    UCHAR adapter_address[6];
    UCHAR rev_major;
    UCHAR reserved0;
    UCHAR adapter_type;
    UCHAR rev_minor;
    WORD duration;
    WORD frmr_recv;
    WORD frmr_xmit;
    WORD iframe_recv_err;
    WORD xmit_aborts;
    DWORD xmit_success;
    DWORD recv_success;
    WORD iframe_xmit_err;
    WORD recv_buff_unavail;
    WORD t1_timeouts;
    WORD ti_timeouts;
    DWORD reserved1;
    WORD free_ncbs;
    WORD max_cfg_ncbs;
    WORD max_ncbs;
    WORD xmit_buf_unavail;
    WORD max_dgram_size;
    WORD pending_sess;
    WORD max_cfg_sess;
    WORD max_sess;
    WORD max_sess_pkt_size;
    WORD name_count;
} ADAPTER_STATUS, *PADAPTER_STATUS;

typedef struct _NAME_BUFFER {
    UCHAR name[NCBNAMSZ];
    UCHAR name_num;
    UCHAR name_flags;
} NAME_BUFFER, *PNAME_BUFFER;

#define NCBRESET 0x32
#define NCBASTAT 0x33
#define NCBENUM 0x37
#define ASYNCH 0x80

// Return codes, with Windows' values.
#define NRC_GOODRET 0x00
#define NRC_BUFLEN 0x01
#define NRC_ILLCMD 0x03
#define NRC_CMDTMO 0x05
#define NRC_BRIDGE 0x23
#define NRC_INVADDRESS 0x39
#define NRC_SYSTEM 0x40

// The adapters are the network interfaces with a six-byte hardware address
// that is not all zero (so not the loopback), in the order of their
// interface index; an adapter's number is its place in that order, asked
// afresh on every call.  The command runs at once (ASYNCH is refused) and its
// return code is also stored in ncb_retcode and ncb_cmd_cplt; ncb_length is
// left as it was.
//   NCBENUM   fills the LANA_ENUM in ncb_buffer; a buffer smaller than one
//             (or none) is NRC_BUFLEN, as Windows answers it.
//   NCBRESET  succeeds for an adapter whose interface is up, and fails with
//             NRC_SYSTEM for one that is down.  Nothing is kept.
//   NCBASTAT  of the local adapter (ncb_callname "*"): an ADAPTER_STATUS with
//             the interface's address, an Ethernet adapter of NetBIOS 3.0
//             with no names; NRC_BUFLEN when ncb_length cannot hold it.  Any
//             other name is a station that does not answer (NRC_CMDTMO).
// A number that is no adapter's is NRC_BRIDGE, any other command
// NRC_ILLCMD, and a null control block NRC_INVADDRESS.
UCHAR Netbios(PNCB pncb);

#endif
