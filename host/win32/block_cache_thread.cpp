// Where a windows thread's block lists live, how they end with it, and the
// one large block the process keeps (host/win32/block_cache_thread.h).
//
// The lists hang from a TLS slot of the host library's own, not from a
// compiler thread_local: mingw's thread_locals are emulated, and the
// emulation's storage for a thread can be freed before the thread's last
// C++ destructors run, which drop strings too.  The slot lives as long as
// the thread.  The loader tells the library of a thread's end
// (DLL_THREAD_DETACH, whatever thread it is and whenever the library was
// loaded): its lists are freed there and the slot then points at lists
// that are kGone for good, so that what drops a string later in the
// thread's end (another module's thread-end hooks, in whatever order the
// loader runs them) frees it at once, and what makes one takes it from
// malloc.
#include "block_cache.h"

#include <windows.h>
#include <winternl.h>

#include <cstdlib>

#include "dll_main.h"
#include "kept_block.h"

#if !defined(TOOLBELT_HOST_EXACT_BLOCKS)

namespace toolbelt_host {
namespace block_cache {

namespace {

DWORD g_slot = TLS_OUT_OF_INDEXES;

// The lists of every thread that is ending: their heads stay null and
// their state kGone; nothing writes to them.
Lists g_gone = {{}, 0, kGone};

void EndThread() noexcept {
    if (g_slot == TLS_OUT_OF_INDEXES) return;
    Lists* lists = ThreadLists();
    if (lists == &g_gone) return;
    TlsSetValue(g_slot, &g_gone);
    if (lists) {
        FreeLists(*lists);
        std::free(lists);
    }
}

// The thread's environment block.  On x86 it is read from its own Self field
// (NT_TIB) by hand: gcc takes the address mingw's NtCurrentTeb reads at for
// an array out of bounds, and warns.
TEB* ThreadBlock() noexcept {
#  if defined(__i386__)
    TEB* teb;
    __asm__("movl %%fs:0x18, %0" : "=r"(teb));
    return teb;
#  else
    return NtCurrentTeb();
#  endif
}

}  // namespace

Lists* ThreadLists() noexcept {
    // The first 64 slots are read from the thread's own environment block,
    // as TlsGetValue reads them, without the call and without clearing the
    // thread's last error, which making a string between a failed call and
    // the caller's GetLastError must not do.
    if (g_slot < TLS_MINIMUM_AVAILABLE) return static_cast<Lists*>(ThreadBlock()->TlsSlots[g_slot]);
    if (g_slot == TLS_OUT_OF_INDEXES) return nullptr;
    const DWORD error = GetLastError();
    void* lists = TlsGetValue(g_slot);
    SetLastError(error);
    return static_cast<Lists*>(lists);
}

void GiveToFirstList(void* block, std::size_t bytes) noexcept {
    Lists* lists = nullptr;
    if (g_slot != TLS_OUT_OF_INDEXES) {
        const DWORD error = GetLastError();
        lists = static_cast<Lists*>(std::calloc(1, sizeof(Lists)));
        if (lists && !TlsSetValue(g_slot, lists)) {
            std::free(lists);
            lists = nullptr;
        }
        SetLastError(error);
    }
    if (!lists) return std::free(block);
    lists->state = kLive;
    GiveBlock(block, bytes);
}

}  // namespace block_cache

namespace {

// The last large block let go (kept_block.h).
KeptBlock g_kept;

}  // namespace

void* TakeLargeBlock(std::size_t bytes) noexcept { return g_kept.Take(bytes); }

void GiveLargeBlock(void* block, std::size_t bytes) noexcept { g_kept.Give(block, bytes); }

}  // namespace toolbelt_host

namespace toolbelt_host {
namespace dll {

void BlockCacheAttach() noexcept { block_cache::g_slot = TlsAlloc(); }

void BlockCacheThreadEnd() noexcept { block_cache::EndThread(); }

void BlockCacheDetach(bool unloading) noexcept {
    block_cache::EndThread();
    // Unloaded by FreeLibrary, the slot goes back; at the process's end it
    // stays, so that the library's own static destructors, which run after
    // this, find the thread's lists gone.
    if (unloading && block_cache::g_slot != TLS_OUT_OF_INDEXES) {
        const DWORD slot = block_cache::g_slot;
        block_cache::g_slot = TLS_OUT_OF_INDEXES;
        TlsFree(slot);
    }
    g_kept.Free();
}

}  // namespace dll
}  // namespace toolbelt_host

#else

namespace toolbelt_host {
namespace dll {

void BlockCacheAttach() noexcept {}
void BlockCacheThreadEnd() noexcept {}
void BlockCacheDetach(bool) noexcept {}

}  // namespace dll
}  // namespace toolbelt_host

#endif
