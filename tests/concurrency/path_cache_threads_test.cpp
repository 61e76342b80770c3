// The library's path answers from many threads at once, through the real
// library as a host calls it.  The executable's paths are cached on each
// function's first call: here that first call is made by several threads
// together (each linux case is a process of its own, so nothing has filled
// the caches yet), and every thread must get the one answer the later calls
// give.  Run under ThreadSanitizer by the linux-tsan preset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolbelt.h"
#include "concurrency/run_together.h"
#include "support/host_text.h"

namespace {

using toolbelt_test::RunTogether;
using toolbelt_test::S;

constexpr int kThreads = 8;

struct PathFunction {
    const char* name;
    CStringT (*get)();
};

const PathFunction kCached[] = {
    {"GetAppExePath", GetAppExePath},
    {"GetAppExeFileName", GetAppExeFileName},
    {"GetAppExePathName", GetAppExePathName},
};

const PathFunction kAskedEachTime[] = {
    {"GetMyDocumentsPath", GetMyDocumentsPath},
    {"GetDesktopPath", GetDesktopPath},
    {"GetCacheDirectory", GetCacheDirectory},
};

// Every thread calls every function of the table, each thread starting at
// another one, and keeps what it got; then the answers are compared with
// one call made afterwards.
template <std::size_t N>
void ExpectAllThreadsAgree(const PathFunction (&functions)[N]) {
    std::vector<std::vector<std::string>> seen(kThreads, std::vector<std::string>(N));
    RunTogether(kThreads, [&](int t) {
        for (std::size_t k = 0; k < N; ++k) {
            const std::size_t f = (static_cast<std::size_t>(t) + k) % N;
            seen[t][f] = S(functions[f].get());
        }
    });
    for (std::size_t f = 0; f < N; ++f) {
        const std::string after = S(functions[f].get());
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[t][f], after) << functions[f].name << ", thread " << t;
    }
}

TEST(PathCacheThreads, ConcurrentFirstCallsOfTheExecutablePaths) {
    ExpectAllThreadsAgree(kCached);
    EXPECT_FALSE(GetAppExePathName().IsEmpty());
}

TEST(PathCacheThreads, ConcurrentCallsOfTheFolders) { ExpectAllThreadsAgree(kAskedEachTime); }

TEST(PathCacheThreads, ConcurrentCallsWhileTheCachesFill) {
    // Threads of both kinds at once: the caches fill while the folder
    // queries (and their platform calls) run beside them.
    std::vector<std::string> exe(kThreads), cache(kThreads);
    RunTogether(kThreads, [&](int t) {
        if (t % 2) {
            exe[t] = S(GetAppExePathName());
        } else {
            cache[t] = S(GetCacheDirectory());
        }
    });
    const std::string exe_after = S(GetAppExePathName()), cache_after = S(GetCacheDirectory());
    for (int t = 0; t < kThreads; ++t) {
        if (t % 2) {
            EXPECT_EQ(exe[t], exe_after) << "thread " << t;
        } else {
            EXPECT_EQ(cache[t], cache_after) << "thread " << t;
        }
    }
}

}  // namespace
