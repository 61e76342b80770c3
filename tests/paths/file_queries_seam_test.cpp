// GetFileVersion's steps with its version calls stood in for: which calls it
// makes with what, and what it does with each answer, failures included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "paths/file_version.h"
#include "support/host_text.h"
#include "support/seam_fake.h"

using toolbelt::ReadFileVersion;
using toolbelt::VersionCalls;
using toolbelt_test::FakeScope;
using toolbelt_test::S;

namespace {

// What the version calls answer and what they saw.
struct FakeVersion {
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
    toolbelt_test::CallLog log;
    DWORD info_handle = 99, info_length = 0;
    bool zeroed = false;
    std::string sub_block;

    static DWORD Size(LPCSTR file, LPDWORD handle) {
        FakeVersion& self = FakeScope<FakeVersion>::Current();
        self.log.Add(std::string("size ") + file);
        *handle = self.handle;
        return self.size;
    }

    static BOOL Info(LPCSTR file, DWORD handle, DWORD length, LPVOID data) {
        FakeVersion& self = FakeScope<FakeVersion>::Current();
        self.log.Add(std::string("info ") + file);
        self.info_handle = handle;
        self.info_length = length;
        auto* bytes = static_cast<unsigned char*>(data);
        self.zeroed = true;
        for (DWORD i = 0; i < length; ++i) self.zeroed = self.zeroed && bytes[i] == 0;
        if (!self.info_ok) return FALSE;
        // Every byte it was told of is written, so that a buffer smaller than
        // that is overrun where a sanitizer sees it.
        std::memset(bytes, 0xAB, length);
        if (self.fixed_at >= 0 &&
            std::uint64_t(self.fixed_at) + sizeof(VS_FIXEDFILEINFO) <= length) {
            VS_FIXEDFILEINFO fixed = {};
            fixed.dwSignature = 0xFEEF04BD;
            fixed.dwFileVersionMS = self.ms;
            fixed.dwFileVersionLS = self.ls;
            std::memcpy(bytes + self.fixed_at, &fixed, sizeof fixed);
        }
        return TRUE;
    }

    static BOOL Query(LPCVOID block, LPCSTR sub_block, LPVOID* value, PUINT length) {
        FakeVersion& self = FakeScope<FakeVersion>::Current();
        self.log.Add("query");
        self.sub_block = sub_block;
        if (!self.query_ok) return FALSE;
        if (self.null_pointer)
            *value = nullptr;
        else if (self.fixed_pointer)
            *value = const_cast<void*>(self.fixed_pointer);
        else  // as an address: the offset may lead out of the buffer
            *value = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) +
                                             static_cast<std::uintptr_t>(self.fixed_at));
        *length = self.query_length;
        return TRUE;
    }
};

const VersionCalls kFake = {FakeVersion::Size, FakeVersion::Info, FakeVersion::Query};

// ReadFileVersion of a file through the fake in place: the answer, with
// the text's value after it.
std::string ReadThroughFake() {
    CStringT version("x");
    const int answer = ReadFileVersion("C:\\dir\\file.dll", version, kFake);
    return std::to_string(answer) + " " + S(version);
}

}  // namespace

TEST(ReadFileVersionSteps, AllCallsSucceed) {
    FakeVersion fake;
    FakeScope<FakeVersion> scope(fake);
    EXPECT_EQ(ReadThroughFake(), "1 1.0.0.1");
    EXPECT_EQ(fake.log.Calls(), (std::vector<std::string>{"size C:\\dir\\file.dll",
                                                          "info C:\\dir\\file.dll", "query"}));
    EXPECT_EQ(fake.info_handle, 0u) << "the handle the size call gave is not used";
    EXPECT_EQ(fake.info_length, 100u) << "the size the platform reported";
    EXPECT_TRUE(fake.zeroed) << "a zeroed buffer";
    EXPECT_EQ(fake.sub_block, "\\");
}

TEST(ReadFileVersionSteps, PartsAreUnsigned16BitNumbers) {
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
        FakeVersion fake;
        fake.ms = c.ms;
        fake.ls = c.ls;
        FakeScope<FakeVersion> scope(fake);
        EXPECT_EQ(ReadThroughFake(), std::string("1 ") + c.text);
    }
}

TEST(ReadFileVersionSteps, EachFailureLeavesTheText) {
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
        FakeVersion fake;
        fake.size = c.size;
        fake.info_ok = c.info_ok;
        fake.query_ok = c.query_ok;
        FakeScope<FakeVersion> scope(fake);
        EXPECT_EQ(ReadThroughFake(), "0 x");
        EXPECT_EQ(fake.log.Calls().size(), c.calls) << "stops at the failure";
    }
}

TEST(ReadFileVersionSteps, InformationLargerThanTheFixedBuffer) {
    // The whole of it is read, into a buffer of its own size; a fixed one of
    // 8192 bytes would be overrun (the fake writes every byte it is told of).
    FakeVersion fake;
    fake.size = 20000;
    fake.fixed_at = 19000;
    FakeScope<FakeVersion> scope(fake);
    EXPECT_EQ(ReadThroughFake(), "1 1.0.0.1");
    EXPECT_EQ(fake.info_length, 20000u);
    EXPECT_TRUE(fake.zeroed);
}

TEST(ReadFileVersionSteps, TheAnswersLengthIsNotExamined) {
    FakeVersion fake;
    fake.query_length = 0;
    FakeScope<FakeVersion> scope(fake);
    EXPECT_EQ(ReadThroughFake(), "1 1.0.0.1");
}

TEST(ReadFileVersionSteps, ThePointerMustLeaveTheWordsInTheBuffer) {
    // A tiny reported size still gets the fixed buffer's 8192 zeroed bytes,
    // in which the query may point anywhere; past them, nothing is read.
    static const VS_FIXEDFILEINFO elsewhere = {0xFEEF04BD, 0, 0x00090000, 0, 0, 0, 0,
                                               0,          0, 0,          0, 0, 0};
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
        FakeVersion fake;
        fake.size = c.size;
        fake.fixed_at = c.at;
        fake.fixed_pointer = c.pointer;
        fake.null_pointer = c.null_pointer;
        FakeScope<FakeVersion> scope(fake);
        EXPECT_EQ(ReadThroughFake(), c.expected);
    }
}

TEST(ReadFileVersion, NullFileAsksNothing) {
    FakeVersion fake;
    FakeScope<FakeVersion> scope(fake);
    CStringT version("x");
    EXPECT_EQ(ReadFileVersion(nullptr, version, kFake), 0);
    EXPECT_EQ(S(version), "x");
    EXPECT_EQ(fake.log.Calls(), std::vector<std::string>{});
}
