// What the host library's parts do when the loader tells it of the
// process's and its threads' starts and ends (host/win32/dll_main.cpp).
#ifndef TOOLBELT_HOST_DLL_MAIN_H
#define TOOLBELT_HOST_DLL_MAIN_H

namespace toolbelt_host {
namespace dll {

// The block cache and the kept large block (host/win32/block_cache_thread.cpp).
void BlockCacheAttach() noexcept;
void BlockCacheThreadEnd() noexcept;
// unloading: by FreeLibrary, rather than at the process's end.
void BlockCacheDetach(bool unloading) noexcept;

// The threads' temporary drawing wrappers (host/win32/thread_temps.cpp).
void TempsAttach() noexcept;
void TempsThreadEnd() noexcept;
void TempsDetach(bool unloading) noexcept;

}  // namespace dll
}  // namespace toolbelt_host

#endif
