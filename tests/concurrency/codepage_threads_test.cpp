// The code-page services from many threads at once.  On linux each code
// page's tables are built on its first use and read without a lock after,
// and CP_ACP is read from the locale environment once: every case here
// starts its threads together on a process that has converted nothing yet
// (each linux case is a process of its own), so those first steps overlap.
// On windows the same cases check the real API.  Run under ThreadSanitizer
// by the linux-tsan preset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolbelt.h"
#include "concurrency/run_together.h"
#include "platform/win32.h"
#include "support/host_text.h"
#include "support/test_support.h"

namespace {

using toolbelt_test::Bytes;
using toolbelt_test::Hex;
using toolbelt_test::RunTogether;
using toolbelt_test::S;

constexpr int kThreads = 8;

// A character of each code page's own, with its bytes there; none of them
// needs a table to be told (the published mappings).
struct Case {
    unsigned code_page;
    const char* utf8;   // hex
    const char* bytes;  // hex, in code_page
};

const Case kCases[] = {
    {936, "E4 B8 AD", "D6 D0"},  // 中
    {950, "E4 B8 AD", "A4 A4"},  // 中
    {932, "E3 81 82", "82 A0"},  // あ
    {949, "ED 95 9C", "C7 D1"},  // 한
    {1252, "E2 82 AC", "80"},    // €
    {1251, "D0 96", "C6"},       // Ж
    {1253, "CE A9", "D9"},       // Ω
    {874, "E0 B8 81", "A1"},     // ก
    {65001, "E4 B8 AD", "E4 B8 AD"},
};
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];

std::basic_string<WCHAR> Utf16Of(unsigned code_page, const std::string& bytes) {
    const int n =
        MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return std::basic_string<WCHAR>();
    std::basic_string<WCHAR> wide(static_cast<std::size_t>(n), 0);
    MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], n);
    return wide;
}

std::string BytesOf(unsigned code_page, const std::basic_string<WCHAR>& wide) {
    const int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0], n,
                        nullptr, nullptr);
    return bytes;
}

TEST(CodePageThreads, ConcurrentFirstUsesOfEachCodePage) {
    // Each thread goes through every code page from another starting
    // point, both ways, so that several build or read each table at once.
    std::vector<std::vector<std::string>> wrong(kThreads);
    RunTogether(kThreads, [&](int t) {
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < kCaseCount; ++k) {
                const Case& c = kCases[(t + k) % kCaseCount];
                const std::basic_string<WCHAR> wide = Utf16Of(CP_UTF8, Bytes(c.utf8));
                const std::string bytes = BytesOf(c.code_page, wide);
                if (bytes != Bytes(c.bytes))
                    wrong[t].push_back(std::to_string(c.code_page) + ": " + Hex(bytes));
                else if (Utf16Of(c.code_page, bytes) != wide)
                    wrong[t].push_back(std::to_string(c.code_page) + ": back to UTF-16 differs");
            }
        }
    });
    for (int t = 0; t < kThreads; ++t) {
        for (const std::string& line : wrong[t])
            ADD_FAILURE() << "thread " << t << ", code page " << line;
    }
}

TEST(CodePageThreads, ConcurrentConversionsThroughTheLibrary) {
    // UTF8Convert both ways on every code page, from all threads at once.
    std::vector<int> wrong(kThreads, 0);
    RunTogether(kThreads, [&](int t) {
        for (int round = 0; round < 20; ++round) {
            for (int k = 0; k < kCaseCount; ++k) {
                const Case& c = kCases[(t + k) % kCaseCount];
                const std::string utf8 = Bytes(c.utf8), bytes = Bytes(c.bytes);
                const int cp = static_cast<int>(c.code_page);
                if (S(UTF8Convert(CStringT(utf8.c_str()), CP_UTF8, cp)) != bytes) ++wrong[t];
                if (S(UTF8Convert(CStringT(bytes.c_str()), cp, CP_UTF8)) != utf8) ++wrong[t];
            }
        }
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(CodePageThreads, ConcurrentFirstReadsOfTheSystemCodePage) {
    // CP_ACP is read from the environment once, by whichever thread asks
    // first; every thread must see the one answer.
    std::vector<unsigned> seen(kThreads, 0);
    RunTogether(kThreads, [&](int t) { seen[t] = GetACP(); });
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(seen[t], toolbelt_test::SystemCodePage()) << "thread " << t;
}

TEST(CodePageThreads, ConcurrentThreadsWithTheirOwnCodePages) {
    // CP_THREAD_ACP is each thread's own: threads of 936 and of 1252
    // converting at the same time each get their own code page's bytes.
    { TOOLBELT_THREAD_CODE_PAGE(gbk, 936); }
    { TOOLBELT_THREAD_CODE_PAGE(latin, 1252); }
    const std::basic_string<WCHAR> wide = Utf16Of(CP_UTF8, Bytes("E4 B8 AD"));  // 中
    std::vector<std::string> wrong(kThreads);
    RunTogether(kThreads, [&](int t) {
        const unsigned cp = t % 2 ? 936 : 1252;
        toolbelt_test::ScopedThreadCodePage scoped(cp);
        if (!scoped.ok()) {
            wrong[t] = scoped.reason();
            return;
        }
        // 1252 has no 中.
        const std::string want = Bytes(cp == 936 ? "D6 D0" : "3F");
        for (int i = 0; i < 200; ++i) {
            const std::string bytes = BytesOf(CP_THREAD_ACP, wide);
            if (bytes != want) {
                wrong[t] = "code page " + std::to_string(cp) + " gave " + Hex(bytes);
                return;
            }
        }
    });
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], "") << "thread " << t;
}

}  // namespace
