// The application-path caches with the platform's module query stood in
// for: which queries a call makes, and what each cache keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "paths/app_paths.h"
#include "support/host_text.h"
#include "support/seam_fake.h"

using toolbelt::AppPathCache;
using toolbelt::AppPathPart;
using toolbelt::ModuleCalls;
using toolbelt_test::FakeScope;
using toolbelt_test::S;

namespace {

// The executable path the fake platform reports, and what it was asked.
// The counts are atomic: the concurrent test's threads query at once.
struct FakeModule {
    // Answers.
    std::string path;
    bool unterminated = false;  // fill the whole buffer and write no NUL
    int delay_ms = 0;           // keep a query open this long
    // Seen.
    std::atomic<int> queries{0};
    std::atomic<int> bad_arguments{0};  // a module handle or size other than null, MAX_PATH

    // Windows' contract: at most size - 1 characters and a NUL, and size as
    // the answer when the path does not fit.
    static DWORD Query(HMODULE module, char* buffer, DWORD size) {
        FakeModule& self = FakeScope<FakeModule>::Current();
        ++self.queries;
        if (module != nullptr || size != MAX_PATH) ++self.bad_arguments;
        if (self.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(self.delay_ms));
        if (self.unterminated) {
            // What the oldest systems do with a path that does not fit.
            std::memset(buffer, 'x', size);
            return size;
        }
        const std::string& path = self.path;
        const std::size_t n = path.size() < size ? path.size() : size - 1;
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
        return n == path.size() ? static_cast<DWORD>(n) : size;
    }
};

const ModuleCalls kFake = {FakeModule::Query};

const char* Name(AppPathPart part) {
    switch (part) {
    case AppPathPart::kDirectory: return "GetAppExePath";
    case AppPathPart::kFileName: return "GetAppExeFileName";
    case AppPathPart::kFullPath: return "GetAppExePathName";
    }
    return "?";
}

const AppPathPart kParts[] = {AppPathPart::kDirectory, AppPathPart::kFileName,
                              AppPathPart::kFullPath};

}  // namespace

TEST(AppPathCache, PartsOfTheExecutablePath) {
    struct Case {
        const char* path;
        const char* directory;
        const char* file_name;
    };
    const Case cases[] = {
        {"C:\\App\\host.exe", "C:\\App\\", "host.exe"},
        {"C:\\host.exe", "C:\\", "host.exe"},
        {"\\\\server\\share\\bin\\host.exe", "\\\\server\\share\\bin\\", "host.exe"},
        // The forward slash is an ordinary character.
        {"C:/App/host.exe", "", "C:/App/host.exe"},
        {"C:\\App/x\\host.exe", "C:\\App/x\\", "host.exe"},
        {"host.exe", "", "host.exe"},
    };
    for (const Case& c : cases) {
        for (AppPathPart part : kParts) {
            SCOPED_TRACE(std::string(c.path) + " " + Name(part));
            FakeModule module{c.path};
            FakeScope<FakeModule> scope(module);
            AppPathCache cache(part);
            const std::string expected = part == AppPathPart::kDirectory  ? c.directory
                                         : part == AppPathPart::kFileName ? c.file_name
                                                                          : c.path;
            EXPECT_EQ(S(cache.Get(kFake)), expected);
            EXPECT_EQ(module.bad_arguments, 0)
                << "the query is for the executable (null module), into MAX_PATH";
        }
    }
}

TEST(AppPathCache, FilledCacheMakesNoFurtherQuery) {
    for (AppPathPart part : kParts) {
        SCOPED_TRACE(Name(part));
        FakeModule module{"C:\\App\\host.exe"};
        FakeScope<FakeModule> scope(module);
        AppPathCache cache(part);
        const std::string first = S(cache.Get(kFake));
        // A later query would see another executable: the cache must not
        // ask.
        module.path = "D:\\Other\\other.exe";
        EXPECT_EQ(S(cache.Get(kFake)), first);
        EXPECT_EQ(S(cache.Get(kFake)), first);
        EXPECT_EQ(module.queries, 1);
    }
}

TEST(AppPathCache, EmptyPartIsNotKept) {
    // Attention: a path without a backslash leaves the directory cache empty,
    // so every call asks again; the other two keep 'host.exe'.
    struct Case {
        AppPathPart part;
        const char* path;
        const char* result;
        int queries_after_three_calls;
    };
    const Case cases[] = {
        {AppPathPart::kDirectory, "host.exe", "", 3},
        {AppPathPart::kFileName, "host.exe", "host.exe", 1},
        {AppPathPart::kFullPath, "host.exe", "host.exe", 1},
        // A path that ends in a backslash has no file name.
        {AppPathPart::kFileName, "C:\\App\\", "", 3},
        {AppPathPart::kDirectory, "C:\\App\\", "C:\\App\\", 1},
        // A failed query leaves nothing in the buffer.
        {AppPathPart::kFullPath, "", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + Name(c.part));
        FakeModule module{c.path};
        FakeScope<FakeModule> scope(module);
        AppPathCache cache(c.part);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(S(cache.Get(kFake)), c.result);
        EXPECT_EQ(module.queries, c.queries_after_three_calls);
    }
}

TEST(AppPathCache, EmptyCacheFillsOnceTheQueryGivesText) {
    FakeModule module{"host.exe"};
    FakeScope<FakeModule> scope(module);
    AppPathCache cache(AppPathPart::kDirectory);
    EXPECT_EQ(S(cache.Get(kFake)), "");
    module.path = "C:\\App\\host.exe";
    EXPECT_EQ(S(cache.Get(kFake)), "C:\\App\\");
    module.path = "D:\\host.exe";
    EXPECT_EQ(S(cache.Get(kFake)), "C:\\App\\");
    EXPECT_EQ(module.queries, 2);
}

TEST(AppPathCache, ChangingAResultLeavesTheCacheAlone) {
    for (AppPathPart part : kParts) {
        SCOPED_TRACE(Name(part));
        FakeModule module{"C:\\App\\host.exe"};
        FakeScope<FakeModule> scope(module);
        AppPathCache cache(part);
        CStringT first = cache.Get(kFake);
        const std::string kept = S(first);
        first += "changed";
        CStringT second = cache.Get(kFake);
        second.SetAt(0, 'Z');
        char* buffer = second.GetBuffer(4);
        buffer[1] = '\0';
        second.ReleaseBuffer();
        EXPECT_EQ(S(cache.Get(kFake)), kept);
        EXPECT_EQ(module.queries, 1);
    }
}

TEST(AppPathCache, PathThatDoesNotFitGivesNothingAndIsNotKept) {
    // Windows cuts a path that does not fit to 259 characters and a NUL and
    // answers the buffer's size; the oldest systems wrote all 260 and no
    // NUL.  A cut path's directory is a folder above the executable's, or
    // part of a folder's name: no answer is kept from it, and a later query
    // that fits fills the cache.
    struct Case {
        std::size_t length;
        bool fits;
    };
    const Case cases[] = {{258, true}, {259, true}, {260, false}, {4000, false}};
    for (const Case& c : cases) {
        for (bool unterminated : {false, true}) {
            if (unterminated && c.fits) continue;
            for (AppPathPart part : kParts) {
                // The file name ends the path and keeps its length; the
                // directory grows.
                const std::string path = "C:\\" + std::string(c.length - 3 - 9, 'd') + "\\host.exe";
                SCOPED_TRACE(std::to_string(c.length) + (unterminated ? " no NUL " : " ") +
                             Name(part));
                ASSERT_EQ(path.size(), c.length);
                FakeModule module{path};
                module.unterminated = unterminated;
                FakeScope<FakeModule> scope(module);
                AppPathCache cache(part);
                const std::string expected =
                    S(toolbelt::AppPathPartOf(CStringT(path.c_str()), part));
                EXPECT_EQ(S(cache.Get(kFake)), c.fits ? expected : "");
                EXPECT_EQ(S(cache.Get(kFake)), c.fits ? expected : "");
                EXPECT_EQ(module.queries, c.fits ? 1 : 2) << "a path that does not fit is not kept";
                module.path = "C:\\App\\host.exe";
                module.unterminated = false;
                EXPECT_EQ(S(cache.Get(kFake)),
                          c.fits ? expected
                                 : S(toolbelt::AppPathPartOf(CStringT("C:\\App\\host.exe"), part)));
            }
        }
    }
}

TEST(AppPathCache, ConcurrentFirstCallsQueryOnceAndAgree) {
    // Every thread waits at the start line, then all call at once; the
    // query is held open so that they all arrive while it runs.
    const int kThreads = 16;
    for (AppPathPart part : kParts) {
        SCOPED_TRACE(Name(part));
        FakeModule module{"C:\\Program Files\\App\\host.exe"};
        module.delay_ms = 50;
        FakeScope<FakeModule> scope(module);
        AppPathCache cache(part);
        std::atomic<int> waiting{0};
        std::atomic<bool> go{false};
        std::vector<std::string> results(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++waiting;
                while (!go) std::this_thread::yield();
                results[i] = S(cache.Get(kFake));
            });
        }
        while (waiting < kThreads) std::this_thread::yield();
        go = true;
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(module.queries, 1);
        const std::string expected =
            S(toolbelt::AppPathPartOf(CStringT(module.path.c_str()), part));
        for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], expected) << "thread " << i;
    }
}
