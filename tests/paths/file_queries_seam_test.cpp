// GetFileVersion's steps with its version calls stood in for: which calls it
// makes with what, and what it does with each answer, failures included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "paths/file_version.h"
#include "support/host_text.h"

using toolbelt::ReadFileVersion;
using toolbelt::VersionCalls;
using toolbelt_test::S;

namespace {

// What the fakes answer and what they saw.
struct Fake {
    // Answers.
    DWORD size = 100;
    DWORD handle = 7;
    bool info_ok = true;
    bool query_ok = true;
    DWORD ms = 0x00010000, ls = 0x00000001;
    // Where the query points, relative to the buffer; a negative offset
    // points before it.
    long long fixed_at = 0;
    // Or, when set, this pointer exactly (null_pointer: null).
    const void* fixed_pointer = nullptr;
    bool null_pointer = false;
    UINT query_length = sizeof(VS_FIXEDFILEINFO);

    // Seen.
    std::vector<std::string> calls;
    DWORD info_handle = 99, info_length = 0;
    bool zeroed = false;
    std::string sub_block;
};

Fake* g_fake = nullptr;

DWORD FakeSize(LPCSTR file, LPDWORD handle) {
    g_fake->calls.push_back(std::string("size ") + file);
    *handle = g_fake->handle;
    return g_fake->size;
}

BOOL FakeInfo(LPCSTR file, DWORD handle, DWORD length, LPVOID data) {
    g_fake->calls.push_back(std::string("info ") + file);
    g_fake->info_handle = handle;
    g_fake->info_length = length;
    auto* bytes = static_cast<unsigned char*>(data);
    g_fake->zeroed = true;
    for (DWORD i = 0; i < length; ++i) g_fake->zeroed = g_fake->zeroed && bytes[i] == 0;
    if (!g_fake->info_ok) return FALSE;
    // Every byte it was told of is written, so that a buffer smaller than
    // that is overrun where a sanitizer sees it.
    std::memset(bytes, 0xAB, length);
    if (g_fake->fixed_at >= 0 && std::uint64_t(g_fake->fixed_at) + sizeof(VS_FIXEDFILEINFO) <= length) {
        VS_FIXEDFILEINFO fixed = {};
        fixed.dwSignature = 0xFEEF04BD;
        fixed.dwFileVersionMS = g_fake->ms;
        fixed.dwFileVersionLS = g_fake->ls;
        std::memcpy(bytes + g_fake->fixed_at, &fixed, sizeof fixed);
    }
    return TRUE;
}

BOOL FakeQuery(LPCVOID block, LPCSTR sub_block, LPVOID* value, PUINT length) {
    g_fake->calls.push_back("query");
    g_fake->sub_block = sub_block;
    if (!g_fake->query_ok) return FALSE;
    if (g_fake->null_pointer)
        *value = nullptr;
    else if (g_fake->fixed_pointer)
        *value = const_cast<void*>(g_fake->fixed_pointer);
    else  // as an address: the offset may lead out of the buffer
        *value = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) + static_cast<std::uintptr_t>(g_fake->fixed_at));
    *length = g_fake->query_length;
    return TRUE;
}

const VersionCalls kFakes = {FakeSize, FakeInfo, FakeQuery};

class ReadFileVersionSteps : public ::testing::Test {
protected:
    void SetUp() override { g_fake = &fake_; }
    void TearDown() override { g_fake = nullptr; }

    // The answer, with the text's value after it.
    std::string Run() {
        CStringT version("x");
        const int answer = ReadFileVersion("C:\\dir\\file.dll", version, kFakes);
        return std::to_string(answer) + " " + S(version);
    }

    Fake fake_;
};

}  // namespace

TEST_F(ReadFileVersionSteps, AllCallsSucceed) {
    EXPECT_EQ(Run(), "1 1.0.0.1");
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"size C:\\dir\\file.dll", "info C:\\dir\\file.dll", "query"}));
    EXPECT_EQ(fake_.info_handle, 0u) << "the handle the size call gave is not used";
    EXPECT_EQ(fake_.info_length, 100u) << "the size the platform reported";
    EXPECT_TRUE(fake_.zeroed) << "a zeroed buffer";
    EXPECT_EQ(fake_.sub_block, "\\");
}

TEST_F(ReadFileVersionSteps, PartsAreUnsigned16BitNumbers) {
    struct Case {
        DWORD ms, ls;
        const char* text;
    };
    const Case cases[] = {
        {0x00060001, 0x1DB1FFFF, "6.1.7601.65535"},
        {0xFFFFFFFF, 0xFFFFFFFF, "65535.65535.65535.65535"},
        {0x80008000, 0x80008000, "32768.32768.32768.32768"},
        {0, 0, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fake_.ms = c.ms;
        fake_.ls = c.ls;
        EXPECT_EQ(Run(), std::string("1 ") + c.text);
    }
}

TEST_F(ReadFileVersionSteps, EachFailureLeavesTheText) {
    struct Case {
        const char* name;
        DWORD size;
        bool info_ok, query_ok;
        std::size_t calls;
    };
    const Case cases[] = {
        {"no version information", 0, true, true, 1},
        {"read fails", 100, false, true, 2},
        {"query fails", 100, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_ = Fake();
        fake_.size = c.size;
        fake_.info_ok = c.info_ok;
        fake_.query_ok = c.query_ok;
        EXPECT_EQ(Run(), "0 x");
        EXPECT_EQ(fake_.calls.size(), c.calls) << "stops at the failure";
    }
}

TEST_F(ReadFileVersionSteps, InformationLargerThanTheFixedBuffer) {
    // The whole of it is read, into a buffer of its own size; a fixed one of
    // 8192 bytes would be overrun (the fake writes every byte it is told of).
    fake_.size = 20000;
    fake_.fixed_at = 19000;
    EXPECT_EQ(Run(), "1 1.0.0.1");
    EXPECT_EQ(fake_.info_length, 20000u);
    EXPECT_TRUE(fake_.zeroed);
}

TEST_F(ReadFileVersionSteps, TheAnswersLengthIsNotExamined) {
    fake_.query_length = 0;
    EXPECT_EQ(Run(), "1 1.0.0.1");
}

TEST_F(ReadFileVersionSteps, ThePointerMustLeaveTheWordsInTheBuffer) {
    // A tiny reported size still gets the fixed buffer's 8192 zeroed bytes,
    // in which the query may point anywhere; past them, nothing is read.
    static const VS_FIXEDFILEINFO elsewhere = {0xFEEF04BD, 0, 0x00090000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        DWORD size;
        long long at;
        const void* pointer;
        bool null_pointer;
        const char* expected;
    };
    const Case cases[] = {
        {"inside the reported size", 100, 0, nullptr, false, "1 1.0.0.1"},
        {"past a reported size of 4, in the zeros", 4, 40, nullptr, false, "1 0.0.0.0"},
        {"the words end at the buffer's end", 100, 8192 - 16, nullptr, false, "1 0.0.0.0"},
        {"one byte past the buffer's end", 100, 8192 - 15, nullptr, false, "0 x"},
        {"before the buffer", 100, -4, nullptr, false, "0 x"},
        {"another block altogether", 100, 0, &elsewhere, false, "0 x"},
        {"null", 100, 0, nullptr, true, "0 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_ = Fake();
        fake_.size = c.size;
        fake_.fixed_at = c.at;
        fake_.fixed_pointer = c.pointer;
        fake_.null_pointer = c.null_pointer;
        EXPECT_EQ(Run(), c.expected);
    }
}

TEST(ReadFileVersion, NullFileAsksNothing) {
    Fake fake;
    g_fake = &fake;
    CStringT version("x");
    EXPECT_EQ(ReadFileVersion(nullptr, version, kFakes), 0);
    EXPECT_EQ(S(version), "x");
    EXPECT_TRUE(fake.calls.empty());
    g_fake = nullptr;
}
