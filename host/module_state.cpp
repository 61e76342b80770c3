// The host's module state and the chain of registered extension libraries.
#include "afx.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Constant-initialised, so that it is ready before any extension library's
// load hooks run.
AFX_MODULE_STATE g_state = {nullptr, nullptr, nullptr, nullptr, nullptr};
std::mutex g_chain_lock;
std::atomic<int> g_refuse{0};

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() { return &g_state; }

void AfxHostRefuseExtensionModules(int refuse) { g_refuse.store(refuse != 0); }

int AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    if (g_refuse.load()) {
        // The refused module's early attach hook has parked the host's lists
        // too: give them back, or the host loses its classes with the load.
        std::lock_guard<std::mutex> lock(g_chain_lock);
        g_state.m_classList = g_state.m_pClassInit;
        g_state.m_factoryList = g_state.m_pFactoryInit;
        return 0;
    }
    if (state.bInitialized) return 1;
    std::lock_guard<std::mutex> lock(g_chain_lock);
    state.bInitialized = 1;
    state.hModule = hModule;
    state.hResource = hModule;
    // The module's own classes were parked in the init slots by its early
    // attach hook; hand them to the record and restore the host's lists.
    state.pFirstSharedClass = g_state.m_classList;
    state.pFirstSharedFactory = g_state.m_factoryList;
    g_state.m_classList = g_state.m_pClassInit;
    g_state.m_factoryList = g_state.m_pFactoryInit;
    return 1;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, int bAll) {
    if (!state.bInitialized) return;
    CDynLinkLibrary* doomed = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_chain_lock);
        CDynLinkLibrary** link = &g_state.m_libraryList;
        while (*link) {
            CDynLinkLibrary* lib = *link;
            if (bAll || lib->m_hModule == state.hModule) {
                *link = lib->m_pNextDLL;
                lib->m_pNextDLL = doomed;
                doomed = lib;
            } else {
                link = &lib->m_pNextDLL;
            }
        }
    }
    while (doomed) {
        CDynLinkLibrary* next = doomed->m_pNextDLL;
        doomed->m_pNextDLL = nullptr;  // already unlinked
        delete doomed;
        doomed = next;
    }
    std::memset(&state, 0, sizeof state);
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, int bSystem)
    : m_hModule(state.hModule),
      m_hResource(state.hResource),
      m_bSystem(bSystem),
      m_pNextDLL(nullptr) {
    std::lock_guard<std::mutex> lock(g_chain_lock);
    m_pNextDLL = g_state.m_libraryList;
    g_state.m_libraryList = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
    // A host that deletes a registered library itself unlinks it here.
    std::lock_guard<std::mutex> lock(g_chain_lock);
    for (CDynLinkLibrary** link = &g_state.m_libraryList; *link; link = &(*link)->m_pNextDLL)
        if (*link == this) {
            *link = m_pNextDLL;
            break;
        }
}

void* CDynLinkLibrary::operator new(std::size_t size) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* CDynLinkLibrary::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size);
}

void CDynLinkLibrary::operator delete(void* block) noexcept { std::free(block); }

void CDynLinkLibrary::operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
