// Inside the application-path queries: the cache each of them keeps, and the
// platform call that fills it, taken through a table so that tests can stand
// in for the platform.
#ifndef TOOLBELT_PATHS_APP_PATHS_H
#define TOOLBELT_PATHS_APP_PATHS_H

#include <atomic>
#include <mutex>

#include "afx.h"
#include "platform/win32.h"

namespace toolbelt {

// The platform call behind the caches.  module_file_name has
// GetModuleFileNameA's contract.
struct ModuleCalls {
    DWORD (*module_file_name)(HMODULE module, char* buffer, DWORD size);
};

// The platform's own call.
extern const ModuleCalls kPlatformModuleCalls;

// Which part of the executable's path a cache keeps.
enum class AppPathPart {
    kDirectory,  // up to and including the last backslash
    kFileName,   // after the last backslash; the whole path without one
    kFullPath,   // the whole path
};

// path reduced to part.
CStringT AppPathPartOf(const CStringT& path, AppPathPart part);

// One process-wide answer: empty until a query gives a non-empty part, then
// that text for good.
//
// The first fill is guarded, so that concurrent first calls make one query
// and all see the same text; once filled, a call reads without a lock (the
// text never changes again) and hands out a copy, which for CStringT is a
// reference-count increment.  An empty part is returned without being kept,
// and the next call asks the platform again.
class AppPathCache {
public:
    explicit AppPathCache(AppPathPart part) noexcept : part_(part) {}
    AppPathCache(const AppPathCache&) = delete;
    AppPathCache& operator=(const AppPathCache&) = delete;

    // The cache's part of the executable's path, asked of calls until it is
    // known.
    CStringT Get(const ModuleCalls& calls) {
        // Filled: the text is final, and the acquire pairs with the release
        // in Fill so that a reader sees it whole.
        if (filled_.load(std::memory_order_acquire)) return text_;
        return Fill(calls);
    }

private:
    CStringT Fill(const ModuleCalls& calls);

    const AppPathPart part_;
    std::atomic<bool> filled_{false};
    std::mutex fill_;
    CStringT text_;
};

}  // namespace toolbelt

#endif
