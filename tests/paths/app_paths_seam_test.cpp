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

using toolbelt::AppPathCache;
using toolbelt::AppPathPart;
using toolbelt::ModuleCalls;
using toolbelt_test::S;

namespace {

// The executable path the fake platform reports, and what it was asked.
struct FakeModule {
    static std::string path;
    static std::atomic<int> queries;
    static std::atomic<int> bad_arguments;  // a module handle or size other than null, MAX_PATH
    static bool unterminated;                // fill the whole buffer and write no NUL
    static int delay_ms;                     // keep a query open this long

    static void Reset(const std::string& p) {
        path = p;
        queries = 0;
        bad_arguments = 0;
        unterminated = false;
        delay_ms = 0;
    }

    // Windows' contract: at most size - 1 characters and a NUL, and size as
    // the answer when the path does not fit.
    static DWORD Query(HMODULE module, char* buffer, DWORD size) {
        ++queries;
        if (module != nullptr || size != MAX_PATH) ++bad_arguments;
        if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        if (unterminated) {
            // What the oldest systems do with a path that does not fit.
            std::memset(buffer, 'x', size);
            return size;
        }
        const std::size_t n = path.size() < size ? path.size() : size - 1;
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
        return n == path.size() ? static_cast<DWORD>(n) : size;
    }
};

std::string FakeModule::path;
std::atomic<int> FakeModule::queries{0};
std::atomic<int> FakeModule::bad_arguments{0};
bool FakeModule::unterminated = false;
int FakeModule::delay_ms = 0;

const ModuleCalls kFake = {FakeModule::Query};

const char* Name(AppPathPart part) {
    switch (part) {
    case AppPathPart::kDirectory: return "GetAppExePath";
    case AppPathPart::kFileName: return "GetAppExeFileName";
    case AppPathPart::kFullPath: return "GetAppExePathName";
    }
    return "?";
}

const AppPathPart kParts[] = {AppPathPart::kDirectory, AppPathPart::kFileName, AppPathPart::kFullPath};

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
            FakeModule::Reset(c.path);
            AppPathCache cache(part);
            const std::string expected = part == AppPathPart::kDirectory  ? c.directory
                                         : part == AppPathPart::kFileName ? c.file_name
                                                                          : c.path;
            EXPECT_EQ(S(cache.Get(kFake)), expected);
            EXPECT_EQ(FakeModule::bad_arguments, 0) << "the query is for the executable (null module), into MAX_PATH";
        }
    }
}

TEST(AppPathCache, FilledCacheMakesNoFurtherQuery) {
    for (AppPathPart part : kParts) {
        SCOPED_TRACE(Name(part));
        FakeModule::Reset("C:\\App\\host.exe");
        AppPathCache cache(part);
        const std::string first = S(cache.Get(kFake));
        // A later query would see another executable: the cache must not
        // ask.
        FakeModule::path = "D:\\Other\\other.exe";
        EXPECT_EQ(S(cache.Get(kFake)), first);
        EXPECT_EQ(S(cache.Get(kFake)), first);
        EXPECT_EQ(FakeModule::queries, 1);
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
        FakeModule::Reset(c.path);
        AppPathCache cache(c.part);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(S(cache.Get(kFake)), c.result);
        EXPECT_EQ(FakeModule::queries, c.queries_after_three_calls);
    }
}

TEST(AppPathCache, EmptyCacheFillsOnceTheQueryGivesText) {
    FakeModule::Reset("host.exe");
    AppPathCache cache(AppPathPart::kDirectory);
    EXPECT_EQ(S(cache.Get(kFake)), "");
    FakeModule::path = "C:\\App\\host.exe";
    EXPECT_EQ(S(cache.Get(kFake)), "C:\\App\\");
    FakeModule::path = "D:\\host.exe";
    EXPECT_EQ(S(cache.Get(kFake)), "C:\\App\\");
    EXPECT_EQ(FakeModule::queries, 2);
}

TEST(AppPathCache, ChangingAResultLeavesTheCacheAlone) {
    for (AppPathPart part : kParts) {
        SCOPED_TRACE(Name(part));
        FakeModule::Reset("C:\\App\\host.exe");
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
        EXPECT_EQ(FakeModule::queries, 1);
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
                SCOPED_TRACE(std::to_string(c.length) + (unterminated ? " no NUL " : " ") + Name(part));
                ASSERT_EQ(path.size(), c.length);
                FakeModule::Reset(path);
                FakeModule::unterminated = unterminated;
                AppPathCache cache(part);
                const std::string expected = S(toolbelt::AppPathPartOf(CStringT(path.c_str()), part));
                EXPECT_EQ(S(cache.Get(kFake)), c.fits ? expected : "");
                EXPECT_EQ(S(cache.Get(kFake)), c.fits ? expected : "");
                EXPECT_EQ(FakeModule::queries, c.fits ? 1 : 2) << "a path that does not fit is not kept";
                FakeModule::Reset("C:\\App\\host.exe");
                EXPECT_EQ(S(cache.Get(kFake)), c.fits ? expected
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
        FakeModule::Reset("C:\\Program Files\\App\\host.exe");
        FakeModule::delay_ms = 50;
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
        EXPECT_EQ(FakeModule::queries, 1);
        const std::string expected = S(toolbelt::AppPathPartOf(CStringT(FakeModule::path.c_str()), part));
        for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], expected) << "thread " << i;
    }
}
