// The memory stand-in (memory.cpp): what a region of the process's address
// space is.
#ifndef TOOLBELT_PLATFORM_POSIX_WIN32_MEMORY_H
#define TOOLBELT_PLATFORM_POSIX_WIN32_MEMORY_H

#include <cstddef>

#include "platform/posix/win32_base.h"

typedef std::size_t SIZE_T;
typedef void* PVOID;

#define ERROR_BAD_LENGTH 24
#define ERROR_NOACCESS 998

#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
#define MEM_FREE 0x10000
#define MEM_PRIVATE 0x20000
#define MEM_MAPPED 0x40000

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40

// In Windows' layout: 28 bytes on 32-bit systems, 48 on 64-bit ones.
typedef struct _MEMORY_BASIC_INFORMATION {
    PVOID BaseAddress;
    PVOID AllocationBase;
    DWORD AllocationProtect;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

// Describes the region from the page that holds lpAddress up to the end of
// the pages like it, as Windows does, and answers the record's size; a
// dwLength smaller than the record is ERROR_BAD_LENGTH and 0, no record at
// all ERROR_NOACCESS and 0.
//   The calling thread's stack is one allocation, as a Windows stack is:
//   AllocationBase is its lowest reserved address (its guard included), and
//   a page in use reaches up to the stack's upper end (MEM_COMMIT,
//   read-write).  The part the stack has not grown into yet, and its guard,
//   are MEM_RESERVE, with no access, up to the pages in use.
//   Anything else is what the system maps there (/proc/self/maps): a mapping
//   is one allocation of committed pages (MEM_MAPPED when a file backs it,
//   else MEM_PRIVATE; one with no access at all is MEM_RESERVE), and an
//   address nothing maps is MEM_FREE up to the next mapping.
SIZE_T VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);

#endif
