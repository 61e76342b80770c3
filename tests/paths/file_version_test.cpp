// GetFileVersion and the version calls it makes, on PE files made by the
// test (pe_fixture.h): on windows the real API under Wine reads them, on
// linux the stand-ins' PE reader, and both must agree with the tables here.
// On linux the reader is also compared with Wine's answers for every file
// of Wine's own 32-bit library folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Toolbelt.h"
#include "platform/win32.h"
#include "support/files.h"
#include "support/host_text.h"
#include "support/pe_fixture.h"
#include "support/test_folder.h"

using toolbelt_test::S;

namespace pe = toolbelt_test::pe;

namespace {

// The version text of a file, or "-" when GetFileVersion gives 0 (after
// checking that it left the text alone).
std::string VersionOf(const std::string& path) {
    CStringT version("x");
    if (GetFileVersion(path.c_str(), version) == 1) return S(version);
    return S(version) == "x" ? "-" : "changed on failure: " + S(version);
}

// A test folder to write fixtures into.
using Fixtures = toolbelt_test::InTestFolder;

// A file's version buffer, read as a host reads it.
class VersionBuffer {
public:
    explicit VersionBuffer(const std::string& path) {
        DWORD handle = 7;
        SetLastError(0);
        size_ = GetFileVersionInfoSizeA(path.c_str(), &handle);
        size_error_ = GetLastError();
        handle_ = handle;
        if (size_ == 0) return;
        data_.assign(size_, 0);
        ok_ = GetFileVersionInfoA(path.c_str(), 0, size_, data_.data()) != 0;
    }

    bool ok() const { return ok_; }
    DWORD size() const { return size_; }
    DWORD size_error() const { return size_error_; }
    DWORD handle() const { return handle_; }
    unsigned block_length() const { return static_cast<unsigned char>(data_[0]) | static_cast<unsigned char>(data_[1]) << 8; }

    bool Query(const char* sub_block, const void** value, UINT* length) {
        LPVOID found = nullptr;
        *length = 12345;
        const bool ok = VerQueryValueA(data_.data(), sub_block, &found, length) != 0;
        *value = found;
        return ok;
    }

    // A narrow string value, or "(none)".
    std::string Text(const char* sub_block, UINT* length = nullptr) {
        const void* value;
        UINT n;
        if (!Query(sub_block, &value, &n)) return "(none)";
        if (length) *length = n;
        return static_cast<const char*>(value);
    }

    bool Fixed(VS_FIXEDFILEINFO* fixed) {
        const void* value;
        UINT n;
        if (!Query("\\", &value, &n) || n < sizeof *fixed) return false;
        std::memcpy(fixed, value, sizeof *fixed);
        return true;
    }

private:
    std::vector<char> data_;
    DWORD size_ = 0, size_error_ = 0, handle_ = 0;
    bool ok_ = false;
};

pe::VersionSpec Versions(std::uint32_t file_ms, std::uint32_t file_ls, std::uint32_t product_ms = 0x00020000,
                         std::uint32_t product_ls = 0) {
    pe::VersionSpec spec;
    spec.file_ms = file_ms;
    spec.file_ls = file_ls;
    spec.product_ms = product_ms;
    spec.product_ls = product_ls;
    spec.strings = {{"FileDescription", u"Fixture"}, {"FileVersion", u"1, 0, 0, 1"}, {"Empty", u""}};
    return spec;
}

const char kWineTrustsOffsets[] =
    "Windows' own reader trusts these offsets (Wine 8 faults on a data RVA outside the file, and reads a cut "
    "file as if zeros followed); these cases check the linux reader's bounds";

}  // namespace

TEST_F(Fixtures, FileVersionOfWellFormedFiles) {
    struct Case {
        const char* name;
        pe::Image image;
        const char* expected;
    };
    pe::ImageSpec own_section;
    own_section.resources.push_back({pe::kRtVersion, 1, u"", 0x0409, pe::VersionBlock(Versions(0x00030002, 0x00010000))});
    own_section.data_in_own_section = true;
    pe::ImageSpec among_others;
    among_others.resources.push_back({3 /* icon */, 1, u"", 0x0409, std::string(40, 'i')});
    among_others.resources.push_back({pe::kRtVersion, 1, u"", 0x0409, pe::VersionBlock(Versions(0x00070008, 0x00090000))});
    among_others.resources.push_back({pe::kRtManifest, 2, u"", 0x0409, "<assembly/>"});
    pe::ImageSpec among_ids;
    among_ids.resources.push_back({pe::kRtVersion, 0, u"NAMED", 0x0409, pe::VersionBlock(Versions(0x00090000, 0))});
    among_ids.resources.push_back({pe::kRtVersion, 1, u"", 0x0409, pe::VersionBlock(Versions(0x00040000, 0))});
    among_ids.resources.push_back({pe::kRtVersion, 2, u"", 0x0409, pe::VersionBlock(Versions(0x00050000, 0))});
    const Case cases[] = {
        // The file version, not the product version.
        {"1.0.0.1", pe::WithVersion(Versions(0x00010000, 0x00000001, 0x00020000, 0)), "1.0.0.1"},
        // No part printed as negative.
        {"6.1.7601.65535", pe::WithVersion(Versions(0x00060001, 0x1DB1FFFF)), "6.1.7601.65535"},
        {"all-ones", pe::WithVersion(Versions(0xFFFFFFFF, 0xFFFFFFFF)), "65535.65535.65535.65535"},
        {"zeros", pe::WithVersion(Versions(0, 0)), "0.0.0.0"},
        {"pe32plus", pe::WithVersion(Versions(0x00060001, 0x1DB1FFFF), true), "6.1.7601.65535"},
        {"data-in-own-section", pe::Build(own_section), "3.2.1.0"},
        {"among-other-types", pe::Build(among_others), "7.8.9.0"},
        // Only id 1 is the version resource, as the version API looks it up.
        {"among-other-ids", pe::Build(among_ids), "4.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VersionOf(Write(std::string(c.name) + ".dll", c.image.bytes)), c.expected);
    }
}

TEST_F(Fixtures, NoVersionResource) {
    struct Case {
        const char* name;
        pe::ImageSpec spec;
    };
    pe::ImageSpec none;
    pe::ImageSpec manifest;
    manifest.resources.push_back({pe::kRtManifest, 1, u"", 0x0409, "<assembly/>"});
    pe::ImageSpec named;
    named.resources.push_back({pe::kRtVersion, 0, u"VS_VERSION_INFO", 0x0409, pe::VersionBlock(Versions(1, 0))});
    pe::ImageSpec other_id;
    other_id.resources.push_back({pe::kRtVersion, 2, u"", 0x0409, pe::VersionBlock(Versions(1, 0))});
    const Case cases[] = {
        {"no-resources", none},
        {"manifest-only", manifest},
        {"named-version", named},
        {"version-id-2", other_id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".dll", pe::Build(c.spec).bytes);
        EXPECT_EQ(VersionOf(path), "-");
        VersionBuffer buffer(path);
        EXPECT_EQ(buffer.size(), 0u);
        EXPECT_EQ(buffer.size_error(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
        EXPECT_EQ(buffer.handle(), 0u);
    }
}

TEST_F(Fixtures, SizeErrorsOfFilesWithoutVersions) {
    struct Case {
        const char* name;
        std::string path;
        DWORD error;
    };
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

TEST_F(Fixtures, QueriesOfAVersionBuffer) {
    const std::string path = Write("queries.dll", pe::WithVersion(Versions(0x00010000, 0x00000001)).bytes);
    VersionBuffer buffer(path);
    ASSERT_TRUE(buffer.ok());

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
    EXPECT_EQ(std::string(static_cast<const char*>(translation), 4), std::string("\x09\x04\xB0\x04", 4));

    struct Text {
        const char* sub_block;
        const char* text;
    };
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
            EXPECT_EQ(n, text.size() + 1);
        }
    }
}

TEST_F(Fixtures, NarrowStringsInTheAnsiCodePage) {
    // The value of every string is given in the ANSI code page, however many
    // bytes that takes; the last one of the block as well.
    const std::u16string wide = u"\u4e2d\u6587\u00e9";
    std::u16string many;
    for (int i = 0; i < 300; ++i) many += u"\u4e2d";
    pe::VersionSpec spec = Versions(0x00010000, 1);
    spec.strings = {{"Mixed", wide}, {"Last", many}};
    spec.translations.clear();
    VersionBuffer buffer(Write("narrow.dll", pe::WithVersion(spec).bytes));
    ASSERT_TRUE(buffer.ok());
    for (const auto& [name, value] : {std::pair<const char*, std::u16string>{"Mixed", wide}, {"Last", many}}) {
        SCOPED_TRACE(name);
        std::vector<char> expected(value.size() * 4 + 1, '\0');
        const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(value.data()), static_cast<int>(value.size()),
                                          expected.data(), static_cast<int>(expected.size()), nullptr, nullptr);
        ASSERT_GT(n, 0);
        UINT length = 0;
        EXPECT_EQ(buffer.Text((std::string("\\StringFileInfo\\040904B0\\") + name).c_str(), &length),
                  std::string(expected.data(), static_cast<std::size_t>(n)));
        EXPECT_EQ(length, static_cast<UINT>(n + 1));
    }
}

TEST_F(Fixtures, VersionInformationLargerThan8192Bytes) {
    // Read whole into a buffer of its own size: the fixed buffer of 8192
    // bytes would be written past its end.
    pe::VersionSpec spec = Versions(0x00010000, 0x00000001);
    spec.strings = pe::LongStrings(9000);
    const std::string path = Write("large.dll", pe::WithVersion(spec).bytes);
    VersionBuffer buffer(path);
    ASSERT_TRUE(buffer.ok());
    EXPECT_GT(buffer.block_length(), 8192u);
    EXPECT_GT(buffer.size(), 8192u);
    EXPECT_EQ(VersionOf(path), "1.0.0.1");
    // The last string, far past 8192 bytes, is there too.
    const pe::StringValue& last = spec.strings.back();
    EXPECT_EQ(buffer.Text(("\\StringFileInfo\\040904B0\\" + last.key).c_str()),
              std::string(last.value.begin(), last.value.end()));
}

TEST_F(Fixtures, LanguageOfSeveral) {
    // Neutral first, then U.S. English, then the first listed: Windows asks
    // for the user's language before the last two, so the English rows hold
    // there only for an English user.
    struct Case {
        const char* name;
        std::uint16_t first, second;
        const char* expected;
        bool needs_english_user;
    };
    const Case cases[] = {
        {"neither is English", 0x0804, 0x0407, "2.0.0.0", false},
        {"English second", 0x0407, 0x0409, "3.0.0.0", true},
        {"British and Australian English", 0x0809, 0x0C09, "2.0.0.0", true},
        {"neutral first", 0x0000, 0x0409, "2.0.0.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(_WIN32)
        if (c.needs_english_user && GetUserDefaultLangID() != 0x0409) continue;
#endif
        pe::ImageSpec spec;
        spec.resources.push_back({pe::kRtVersion, 1, u"", c.first, pe::VersionBlock(Versions(0x00020000, 0))});
        spec.resources.push_back({pe::kRtVersion, 1, u"", c.second, pe::VersionBlock(Versions(0x00030000, 0))});
        EXPECT_EQ(VersionOf(Write("languages.dll", pe::Build(spec).bytes)), c.expected);
    }
}

TEST_F(Fixtures, FixedInformationMissingOrUnsigned) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows' VerQueryValueA answers \"\\\" of such a block with whatever lies there (length 0 "
                    "without fixed information, the words as they are without the signature), and "
                    "GetFileVersion does not examine the answer; the linux reader refuses both";
#else
    pe::VersionSpec missing = Versions(0x00010000, 1);
    missing.fixed_info = false;
    pe::VersionSpec unsigned_info = Versions(0x00010000, 1);
    unsigned_info.signature = 0x12345678;
    EXPECT_EQ(VersionOf(Write("missing.dll", pe::WithVersion(missing).bytes)), "-");
    EXPECT_EQ(VersionOf(Write("unsigned.dll", pe::WithVersion(unsigned_info).bytes)), "-");
#endif
}

TEST_F(Fixtures, DamagedHeadersGiveNoVersion) {
    // Damage that both readers see before they follow any offset into the
    // file's data.
    const pe::Image image = pe::WithVersion(Versions(0x00010000, 1));
    struct Case {
        const char* name;
        std::size_t at;
        int width;  // 2 or 4 bytes
        std::uint32_t value;
    };
    const std::size_t rsrc_header = image.section_table + 40;  // the second section's header
    const Case cases[] = {
        {"no MZ", 0, 2, 0x5A4E},
        {"PE header past the end", 0x3C, 4, static_cast<std::uint32_t>(image.bytes.size())},
        {"PE header far past the end", 0x3C, 4, 0xFFFFFFF0},
        {"no PE signature", image.pe_header, 4, 0x00004550 + 1},
        {"no sections", image.pe_header + 6, 2, 0},
        {"65535 sections", image.pe_header + 6, 2, 0xFFFF},
        {"unknown optional-header magic", image.optional_header, 2, 0x0107},
        {"optional header too short", image.pe_header + 20, 2, 96},
        {"two data directories", image.number_of_rva_and_sizes, 4, 2},
        {"resource directory at 0", image.resource_directory, 4, 0},
        {"resource directory empty", image.resource_directory + 4, 4, 0},
        {"resource section far past the end", rsrc_header + 20, 4, 0x7FFFFE00},
        {"a type that names the root", image.directory_entries[0] + 4, 4, 0x80000000},
        {"a language that is a directory", image.directory_entries[2] + 4, 4, 0x80000000},
        {"65535 and 65535 entries", image.resource_section + 12, 4, 0xFFFFFFFF},
        {"no version type", image.directory_entries[0], 4, 17},
        {"no id 1", image.directory_entries[1], 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = image.bytes;
        if (c.width == 2)
            pe::Put16(bytes, c.at, static_cast<std::uint16_t>(c.value));
        else
            pe::Put32(bytes, c.at, c.value);
        EXPECT_EQ(VersionOf(Write("damaged.dll", bytes)), "-");
    }
}

TEST_F(Fixtures, OffsetsOutsideTheFileGiveNoVersion) {
#if defined(_WIN32)
    GTEST_SKIP() << kWineTrustsOffsets;
#else
    const pe::Image image = pe::WithVersion(Versions(0x00010000, 1));
    const std::size_t entry = image.data_entries[0];
    const std::size_t block = image.data[0];
    const std::size_t rsrc_header = image.section_table + 40;
    const std::uint32_t block_length = static_cast<std::uint32_t>(pe::Get32(image.bytes, block) & 0xFFFF);
    struct Case {
        const char* name;
        std::size_t at;
        int width;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"data RVA outside every section", entry, 4, 0x7FFFFFF0},
        {"data RVA at the end of the section", entry, 4, image.resource_rva + 0x200 - 2},
        {"data size past the file", entry + 4, 4, 0x7FFFFFF0},
        {"data size shorter than the block", entry + 4, 4, block_length - 4},
        {"data size below a header", entry + 4, 4, 4},
        {"block length 0", block, 2, 0},
        {"block length 2", block, 2, 2},
        {"block length past the data", block, 2, 0xFFFF},
        {"raw data shorter than the tree", rsrc_header + 16, 4, 0x10},
        {"raw data past the file", rsrc_header + 20, 4, static_cast<std::uint32_t>(image.bytes.size() - 0x100)},
        {"resource directory shorter than its tree", image.resource_directory + 4, 4, 0x20},
        {"directory offset past the section", image.directory_entries[0] + 4, 4, 0x80001000},
        {"data entry past the section", image.directory_entries[2] + 4, 4, 0x00000FF8},
        {"section table past the file", image.pe_header + 20, 2, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = image.bytes;
        if (c.width == 2)
            pe::Put16(bytes, c.at, static_cast<std::uint16_t>(c.value));
        else
            pe::Put32(bytes, c.at, c.value);
        EXPECT_EQ(VersionOf(Write("damaged.dll", bytes)), "-");
    }
#endif
}

TEST_F(Fixtures, TruncatedFiles) {
    for (bool pe32_plus : {false, true}) {
        SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
        const pe::Image image = pe::WithVersion(Versions(0x00010000, 1), pe32_plus);
        const std::string whole = Write("whole.dll", image.bytes);
        ASSERT_EQ(VersionOf(whole), "1.0.0.1");
#if defined(_WIN32)
        // Windows' reader is only checked where it has read nothing yet: every
        // cut inside the headers, and every 16th up to the resources.
        const std::size_t checked = image.resource_section;
        const std::size_t headers = image.section_table + 3 * 40;
#else
        const std::size_t checked = image.bytes.size();
        const std::size_t headers = checked;
#endif
        for (std::size_t cut = 0; cut < checked; cut += cut < headers ? 1 : 16) {
            const std::string expected = cut < image.needed_end ? "-" : "1.0.0.1";
            const std::string got = VersionOf(Write("cut.dll", image.bytes.substr(0, cut)));
            if (got != expected) {
                ADD_FAILURE() << "cut at " << cut << " of " << image.bytes.size() << ": " << got << ", expected "
                              << expected;
                break;
            }
        }
    }
}

TEST_F(Fixtures, ShortBufferGetsThePartThatFits) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows copies the bytes that fit and leaves the block's length as it was, so that the "
                    "query reads and writes past a short buffer; the linux reader cuts the block to fit";
#else
    const std::string path = Write("short.dll", pe::WithVersion(Versions(0x00010000, 1)).bytes);
    const DWORD full = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(full, 200u);
    struct Case {
        DWORD length;
        bool ok;
        bool fixed;    // the fixed information still fits
        bool strings;  // and the string table
    };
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
            continue;
        }
        const unsigned length = static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[1]) << 8;
        EXPECT_LE(length + 4, c.length);
        LPVOID value;
        UINT n;
        EXPECT_EQ(VerQueryValueA(data.data(), "\\", &value, &n) != 0, c.fixed);
        EXPECT_EQ(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &n) != 0, c.strings);
        EXPECT_EQ(data[c.length], '#');
    }
#endif
}

// ---- Wine's own libraries --------------------------------------------------

#if !defined(_WIN32)
namespace {

// A line of the windows build's dump (file_version_dump.cpp): a file of
// Wine's library folder and what Wine's version API said about it, as
// name, GetFileVersion's text, product version, first translation and that
// table's FileVersion string.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace
#endif

TEST(WineLibraries, SameVersionsAsWinesOwnReader) {
#if defined(_WIN32)
    GTEST_SKIP() << "here Wine's reader is the one being asked: file_versions.dump records its answers";
#else
    std::ifstream dump(TOOLBELT_WINE_FILE_VERSIONS);
    if (!dump)
        GTEST_SKIP() << TOOLBELT_WINE_FILE_VERSIONS
                     << " is missing: the windows build's tests write it under Wine (scripts/test runs them first)";
    std::string line, folder;
    std::map<std::string, std::vector<std::string>> answers;
    while (std::getline(dump, line)) {
        if (line.rfind("# folder\t", 0) == 0) {
            folder = line.substr(9);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 5u) << line;
        answers[f[0]] = f;
    }
    ASSERT_FALSE(folder.empty()) << "no folder line in the dump";
    if (!toolbelt_test::IsDirectory(toolbelt_test::FromNative(folder))) GTEST_SKIP() << folder << " is not here";
    // Every file of the folder was asked about, and nothing else.
    std::vector<std::string> files;
    for (const std::string& name : toolbelt_test::List(toolbelt_test::FromNative(folder)))
        if (toolbelt_test::IsFile(toolbelt_test::FromNative(folder + "/" + name))) files.push_back(name);
    std::vector<std::string> dumped;
    for (const auto& a : answers) dumped.push_back(a.first);
    ASSERT_EQ(files, dumped) << "the folder changed since the dump was made";

    int versions = 0;
    for (const auto& [name, wine] : answers) {
        SCOPED_TRACE(name);
        const std::string path = toolbelt_test::FromNative(folder + "/" + name);
        const std::string ours = VersionOf(path);
        EXPECT_EQ(ours, wine[1]);
        if (ours == "-") continue;
        ++versions;
        VersionBuffer buffer(path);
        ASSERT_TRUE(buffer.ok());
        VS_FIXEDFILEINFO fixed;
        ASSERT_TRUE(buffer.Fixed(&fixed));
        char product[64];
        std::snprintf(product, sizeof product, "%u.%u.%u.%u", fixed.dwProductVersionMS >> 16,
                      fixed.dwProductVersionMS & 0xFFFF, fixed.dwProductVersionLS >> 16, fixed.dwProductVersionLS & 0xFFFF);
        EXPECT_EQ(product, wine[2]);
        const void* value;
        UINT length;
        std::string translation = "-";
        if (buffer.Query("\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
            const auto* w = static_cast<const unsigned char*>(value);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04X%04X", w[0] | w[1] << 8, w[2] | w[3] << 8);
            translation = hex;
        }
        EXPECT_EQ(translation, wine[3]);
        if (translation != "-") {
            const std::string text = buffer.Text(("\\StringFileInfo\\" + translation + "\\FileVersion").c_str());
            const std::string ours_text = text == "(none)" ? "-" : text;
            // Wine's ANSI code page need not be this one: only ASCII texts
            // compare.
            if (IsAscii(ours_text) && IsAscii(wine[4])) {
                EXPECT_EQ(ours_text, wine[4]);
            }
        }
    }
    EXPECT_GT(versions, 0) << "no file of " << folder << " has a version";
    std::printf("%zu files of %s, %d with versions, compared\n", answers.size(), folder.c_str(), versions);
#endif
}
