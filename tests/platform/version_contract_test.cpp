// The version calls (GetFileVersionInfoSizeA, GetFileVersionInfoA,
// VerQueryValueA) as GetFileVersion and its hosts rely on them, on PE files
// made by the test (support/pe_fixture.h): under Wine the real API reads
// them, on linux the stand-ins' PE reader, and both must agree with the
// tables here.  The library's own answers for such files are in
// tests/paths/file_version_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "support/pe_fixture.h"
#include "support/test_folder.h"
#include "version_buffer.h"

namespace pe = toolbelt_test::pe;
using toolbelt_test::VersionBuffer;

namespace {

// A test folder to write the fixtures into.
class VersionInfo : public toolbelt_test::InTestFolder {};

}  // namespace

// Each fixture must give size 0 with the resource error, not merely a zero size. The handle check
// means something because VersionBuffer passes in 7, so 0 can only come from the call.
TEST_F(VersionInfo, NoVersionResource) {
    for (const auto& [name, spec] : pe::WithoutVersionResource()) {
        SCOPED_TRACE(name);
        VersionBuffer buffer(Write(name + ".dll", pe::Build(spec).bytes));
        EXPECT_EQ(buffer.size(), 0u);
        EXPECT_EQ(buffer.size_error(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
        EXPECT_EQ(buffer.handle(), 0u);
    }
}

// Tells a file that is not there from one that is there but holds no version: the first gives
// ERROR_FILE_NOT_FOUND, the others the same error as a PE file without the resource.
TEST_F(VersionInfo, SizeErrorsOfFilesWithoutVersions) {
    struct Case {
        const char* name;
        std::string path;
        DWORD error;
    };
    // The Write calls run while the table is built, so those files exist before the loop starts.
    // The missing one is only named, never written.
    const Case cases[] = {
        {"missing", folder_.path() + "missing.dll", ERROR_FILE_NOT_FOUND},
        {"text", Write("text.txt", "plain text\r\n"), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"empty", Write("empty.dll", ""), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"mz-only", Write("mz.dll", "MZ" + std::string(100, '\0')), ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionBuffer buffer(c.path);
        EXPECT_EQ(buffer.size(), 0u);
        EXPECT_EQ(buffer.size_error(), c.error);
        EXPECT_EQ(buffer.handle(), 0u);
    }
}

TEST_F(VersionInfo, QueriesOfAVersionBuffer) {
    const std::string path =
        Write("queries.dll", pe::WithVersion(pe::FixtureVersion(0x00010000, 0x00000001)).bytes);
    VersionBuffer buffer(path);
    ASSERT_TRUE(buffer.ok());

    // The fixture's two arguments come back as the high and low halves of the file version, here
    // 1.0.0.1. The product version, 2.0 in its high half, is the fixture's own, so a reader that
    // mixed the two up would fail.
    VS_FIXEDFILEINFO fixed;
    ASSERT_TRUE(buffer.Fixed(&fixed));
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00020000u);

    struct Case {
        const char* sub_block;
        bool found;
        UINT length;
    };
    // The root answers to a backslash and to the empty path alike, and names match in any case. A
    // path that goes on below a value, as Translation\More does, is not found.
    const Case binary[] = {
        {"\\", true, sizeof(VS_FIXEDFILEINFO)},
        {"", true, sizeof(VS_FIXEDFILEINFO)},
        {"\\VarFileInfo\\Translation", true, 4},
        {"\\varfileinfo\\TRANSLATION", true, 4},
        // A block with children and no value of its own.
        {"\\StringFileInfo", true, 0},
        {"\\StringFileInfo\\040904B0", true, 0},
        {"\\StringFileInfo\\080404B0", false, 0},
        {"\\Nothing", false, 0},
        {"\\VarFileInfo\\Translation\\More", false, 0},
    };
    for (const Case& c : binary) {
        SCOPED_TRACE(c.sub_block);
        const void* value;
        UINT length;
        // Cleared before each query, so that the error checked below can only be this query's and
        // not one left by an earlier row.
        SetLastError(0);
        ASSERT_EQ(buffer.Query(c.sub_block, &value, &length), c.found);
        if (c.found) {
            EXPECT_EQ(length, c.length);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
        }
    }
    const void* translation;
    UINT length;
    ASSERT_TRUE(buffer.Query("\\VarFileInfo\\Translation", &translation, &length));
    // Two 16-bit words, low byte first: 09 04 is 0x0409 and B0 04 is 0x04B0, which together spell
    // the string table's name, 040904B0.
    EXPECT_EQ(std::string(static_cast<const char*>(translation), 4),
              std::string("\x09\x04\xB0\x04", 4));

    struct Text {
        const char* sub_block;
        const char* text;
    };
    // Separators are forgiving: the leading one may be missing, and doubled or trailing ones are
    // passed over. Names are not: FileVersio, one letter short of a real key, must not match it.
    // Empty is found with an empty text, unlike Nope, which is not found at all.
    const Text texts[] = {
        {"\\StringFileInfo\\040904B0\\FileDescription", "Fixture"},
        {"\\StringFileInfo\\040904b0\\filedescription", "Fixture"},
        {"StringFileInfo\\040904B0\\FileVersion", "1, 0, 0, 1"},
        {"\\\\StringFileInfo\\\\040904B0\\FileVersion\\", "1, 0, 0, 1"},
        {"\\StringFileInfo\\040904B0\\Empty", ""},
        {"\\StringFileInfo\\040904B0\\Nope", "(none)"},
        {"\\StringFileInfo\\040904B0\\FileVersio", "(none)"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.sub_block);
        UINT n = 0;
        const std::string text = buffer.Text(t.sub_block, &n);
        EXPECT_EQ(text, t.text);
        // The length counts the narrow string's NUL.
        if (text != "(none)") {
            // "Fixture" gives 8, and the empty string gives 1 rather than 0.
            EXPECT_EQ(n, text.size() + 1);
        }
    }
}

TEST_F(VersionInfo, NarrowStringsInTheAnsiCodePage) {
    // The value of every string is given in the ANSI code page, however many
    // bytes that takes; the last one of the block as well.
    const std::u16string wide = u"\u4e2d\u6587\u00e9";
    std::u16string many;
    // 300 characters that may each take several bytes, so a reader that allowed one byte for each
    // would cut this string short.
    for (int i = 0; i < 300; ++i) many += u"\u4e2d";
    pe::VersionSpec spec = pe::FixtureVersion(0x00010000, 1);
    spec.strings = {{"Mixed", wide}, {"Last", many}};
    // The queries below name the table themselves, so they must work without a translation list.
    spec.translations.clear();
    VersionBuffer buffer(Write("narrow.dll", pe::WithVersion(spec).bytes));
    ASSERT_TRUE(buffer.ok());
    for (const auto& [name, value] :
         {std::pair<const char*, std::u16string>{"Mixed", wide}, {"Last", many}}) {
        SCOPED_TRACE(name);
        // Four bytes for each UTF-16 unit and one more: 1201 for the 300 characters, more than the
        // conversion needs.
        std::vector<char> expected(value.size() * 4 + 1, '\0');
        // The source length is passed without a NUL, so n counts only the text's bytes; that is
        // why the query's length must be n + 1. Where the ANSI code page is UTF-8, Mixed takes 3 +
        // 3 + 2 = 8 bytes and its length is 9.
        const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(value.data()),
                                          static_cast<int>(value.size()), expected.data(),
                                          static_cast<int>(expected.size()), nullptr, nullptr);
        ASSERT_GT(n, 0);
        UINT length = 0;
        EXPECT_EQ(
            buffer.Text((std::string("\\StringFileInfo\\040904B0\\") + name).c_str(), &length),
            std::string(expected.data(), static_cast<std::size_t>(n)));
        EXPECT_EQ(length, static_cast<UINT>(n + 1));
    }
}

TEST_F(VersionInfo, VersionInformationLargerThan8192Bytes) {
    // Sized and read whole, however long: the last string, far past 8192
    // bytes, is there too.
    pe::VersionSpec spec = pe::FixtureVersion(0x00010000, 0x00000001);
    spec.strings = pe::LongStrings(9000);
    VersionBuffer buffer(Write("large.dll", pe::WithVersion(spec).bytes));
    ASSERT_TRUE(buffer.ok());
    // The block's own length field is checked as well as the buffer's size, since the size alone
    // could be large around a short block.
    EXPECT_GT(buffer.block_length(), 8192u);
    EXPECT_GT(buffer.size(), 8192u);
    // The expected text is made by narrowing each UTF-16 unit to a char, which is right only while
    // the long strings are ASCII.
    const pe::StringValue& last = spec.strings.back();
    EXPECT_EQ(buffer.Text(("\\StringFileInfo\\040904B0\\" + last.key).c_str()),
              std::string(last.value.begin(), last.value.end()));
}

TEST_F(VersionInfo, ShortBufferGetsThePartThatFits) {
#if defined(_WIN32)
    GTEST_SKIP()
        << "Windows copies the bytes that fit and leaves the block's length as it was, so that the "
           "query reads and writes past a short buffer; the linux reader cuts the block to fit";
#else
    const std::string path =
        Write("short.dll", pe::WithVersion(pe::FixtureVersion(0x00010000, 1)).bytes);
    const DWORD full = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    // Keeps the row of 200 a real cut; with a smaller block its strings would fit and the table
    // would be wrong.
    ASSERT_GT(full, 200u);
    struct Case {
        DWORD length;
        bool ok;
        bool fixed;    // the fixed information still fits
        bool strings;  // and the string table
    };
    // The edge at 96 comes from the layout: a 40-byte header and the 52-byte fixed information
    // make 92, and the cut block stays 4 bytes short of the buffer. With 95 only 91 are left, so
    // the fixed information is gone although the read still succeeds. At 9 and 0 the read itself
    // fails.
    const Case cases[] = {
        {full, true, true, true}, {full - 1, true, true, true}, {200, true, true, false},
        {100, true, true, false}, {96, true, true, false},      {95, true, false, false},
        {12, true, false, false}, {9, false, false, false},     {0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // One guard byte past the buffer shows a write beyond it.
        std::vector<char> data(c.length + 1, '#');
        SetLastError(0);
        ASSERT_EQ(GetFileVersionInfoA(path.c_str(), 0, c.length, data.data()) != 0, c.ok);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            // A refused read leaves no block to query.
            continue;
        }
        // The two bytes exist here, since the shortest row that succeeds has 12.
        const unsigned length =
            static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8;
        // The length field must be cut along with the data, because the queries below go by it and
        // would otherwise run past the buffer.
        EXPECT_LE(length + 4, c.length);
        LPVOID value;
        UINT n;
        // The same cut block is asked for both: at 200 bytes the fixed information is found while
        // the string, which lies further on, is not.
        EXPECT_EQ(VerQueryValueA(data.data(), "\\", &value, &n) != 0, c.fixed);
        EXPECT_EQ(
            VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &n) != 0,
            c.strings);
        EXPECT_EQ(data[c.length], '#');
    }
#endif
}
