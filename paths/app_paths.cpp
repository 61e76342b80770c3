// GetAppExePath, GetAppExeFileName and GetAppExePathName: where the host's
// executable lies, asked of the platform once per function.
#include "paths/app_paths.h"

#include "Toolbelt.h"
#include "module/lifetime.h"

namespace toolbelt {

namespace {

DWORD PlatformModuleFileName(HMODULE module, char* buffer, DWORD size) {
    return GetModuleFileNameA(module, buffer, size);
}

}  // namespace

const ModuleCalls kPlatformModuleCalls = {PlatformModuleFileName};

CStringT AppPathPartOf(const CStringT& path, AppPathPart part) {
    const int last = path.ReverseFind('\\');
    switch (part) {
    case AppPathPart::kDirectory: return path.Left(last + 1);
    case AppPathPart::kFileName: return path.Right(path.GetLength() - last - 1);
    case AppPathPart::kFullPath: break;
    }
    return path;
}

CStringT AppPathCache::Fill(const ModuleCalls& calls) {
    std::lock_guard<std::mutex> lock(fill_);
    if (!filled_.load(std::memory_order_relaxed)) {
        // A null module is the process's executable, never this library.
        // A path that does not fit comes back cut, with the buffer's size as
        // the answer: its directory would be a folder above the real one and
        // its file name part of a folder's, so it counts as no answer, as a
        // failed query does.  Neither is kept, and the next call asks again.
        char buffer[MAX_PATH] = {};
        const DWORD length = calls.module_file_name(nullptr, buffer, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return CStringT();
        buffer[MAX_PATH - 1] = '\0';
        CStringT reduced = AppPathPartOf(CStringT(buffer), part_);
        if (reduced.IsEmpty()) return reduced;
        text_ = reduced;
        filled_.store(true, std::memory_order_release);
    }
    return text_;
}

}  // namespace toolbelt

// Each cache is made on its function's first call (a cache whose function is
// never called never exists) and destroyed by the library's detach step,
// after its registration is undone.
CStringT GetAppExePath() {
    static toolbelt::AppPathCache* const cache =
        toolbelt::NewModuleObject<toolbelt::AppPathCache>(toolbelt::AppPathPart::kDirectory);
    return cache->Get(toolbelt::kPlatformModuleCalls);
}

CStringT GetAppExeFileName() {
    static toolbelt::AppPathCache* const cache =
        toolbelt::NewModuleObject<toolbelt::AppPathCache>(toolbelt::AppPathPart::kFileName);
    return cache->Get(toolbelt::kPlatformModuleCalls);
}

CStringT GetAppExePathName() {
    static toolbelt::AppPathCache* const cache =
        toolbelt::NewModuleObject<toolbelt::AppPathCache>(toolbelt::AppPathPart::kFullPath);
    return cache->Get(toolbelt::kPlatformModuleCalls);
}
