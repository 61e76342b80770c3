// GetFileVersion on PE files made by the test (support/pe_fixture.h): well
// formed, without a version, damaged, cut short.  On windows the real
// version API under Wine reads them, on linux the stand-ins' PE reader; the
// answers are the library's either way.  What the version calls themselves
// answer is in tests/platform/version_contract_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "support/pe_fixture.h"
#include "support/test_folder.h"
#include "support/version_text.h"

namespace pe = toolbelt_test::pe;
using toolbelt_test::VersionOf;

namespace {

// A test folder to write the fixtures into.
class PeFixtures : public toolbelt_test::InTestFolder {};

// Streamed into GTEST_SKIP in the Windows build of OffsetsOutsideTheFileGiveNoVersion; the linux
// build runs those cases instead.
const char kWineTrustsOffsets[] =
    "Windows' own reader trusts these offsets (Wine 8 faults on a data RVA outside the file, and "
    "reads a cut "
    "file as if zeros followed); these cases check the linux reader's bounds";

}  // namespace

// FixtureVersion takes the file version as two 32-bit numbers, each holding two parts, the high 16
// bits first: 0x00060001 and 0x1DB1FFFF give 6, 1, 0x1DB1 = 7601 and 65535. The expected texts
// keep that order, so swapped halves or a sign-extended part would show.
TEST_F(PeFixtures, FileVersionOfWellFormedFiles) {
    struct Case {
        const char* name;
        pe::Image image;
        const char* expected;
    };
    pe::ImageSpec own_section;
    own_section.resources.push_back({pe::kRtVersion, 1, u"", 0x0409,
                                     pe::VersionBlock(pe::FixtureVersion(0x00030002, 0x00010000))});
    own_section.data_in_own_section = true;
    pe::ImageSpec among_others;
    // Forty bytes of 'i' are no version block, so a reader that took the first resource whatever
    // its type would find no version here.
    among_others.resources.push_back({3 /* icon */, 1, u"", 0x0409, std::string(40, 'i')});
    among_others.resources.push_back(
        {pe::kRtVersion, 1, u"", 0x0409,
         pe::VersionBlock(pe::FixtureVersion(0x00070008, 0x00090000))});
    among_others.resources.push_back({pe::kRtManifest, 2, u"", 0x0409, "<assembly/>"});
    pe::ImageSpec among_ids;
    among_ids.resources.push_back(
        {pe::kRtVersion, 0, u"NAMED", 0x0409, pe::VersionBlock(pe::FixtureVersion(0x00090000, 0))});
    among_ids.resources.push_back(
        {pe::kRtVersion, 1, u"", 0x0409, pe::VersionBlock(pe::FixtureVersion(0x00040000, 0))});
    among_ids.resources.push_back(
        {pe::kRtVersion, 2, u"", 0x0409, pe::VersionBlock(pe::FixtureVersion(0x00050000, 0))});
    const Case cases[] = {
        // The file version, not the product version.
        {"1.0.0.1", pe::WithVersion(pe::FixtureVersion(0x00010000, 0x00000001, 0x00020000, 0)),
         "1.0.0.1"},
        // No part printed as negative.
        {"6.1.7601.65535", pe::WithVersion(pe::FixtureVersion(0x00060001, 0x1DB1FFFF)),
         "6.1.7601.65535"},
        {"all-ones", pe::WithVersion(pe::FixtureVersion(0xFFFFFFFF, 0xFFFFFFFF)),
         "65535.65535.65535.65535"},
        {"zeros", pe::WithVersion(pe::FixtureVersion(0, 0)), "0.0.0.0"},
        {"pe32plus", pe::WithVersion(pe::FixtureVersion(0x00060001, 0x1DB1FFFF), true),
         "6.1.7601.65535"},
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

TEST_F(PeFixtures, NoVersionResource) {
    for (const auto& [name, spec] : pe::WithoutVersionResource()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VersionOf(Write(name + ".dll", pe::Build(spec).bytes)), "-");
    }
}

TEST_F(PeFixtures, VersionInformationLargerThan8192Bytes) {
    // Read whole into a buffer of its own size: the fixed buffer of 8192
    // bytes would be written past its end.
    pe::VersionSpec spec = pe::FixtureVersion(0x00010000, 0x00000001);
    // The extra length goes into the strings and leaves the version numbers alone, so the answer
    // must still be 1.0.0.1.
    spec.strings = pe::LongStrings(9000);
    EXPECT_EQ(VersionOf(Write("large.dll", pe::WithVersion(spec).bytes)), "1.0.0.1");
}

TEST_F(PeFixtures, LanguageOfSeveral) {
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
        // Passes over this row alone; the rows that do not depend on the user's language still
        // run.
        if (c.needs_english_user && GetUserDefaultLangID() != 0x0409) continue;
#endif
        pe::ImageSpec spec;
        // Both resources have the same type and id and differ only in language, which leaves the
        // choice to the language rule.
        spec.resources.push_back(
            {pe::kRtVersion, 1, u"", c.first, pe::VersionBlock(pe::FixtureVersion(0x00020000, 0))});
        spec.resources.push_back({pe::kRtVersion, 1, u"", c.second,
                                  pe::VersionBlock(pe::FixtureVersion(0x00030000, 0))});
        EXPECT_EQ(VersionOf(Write("languages.dll", pe::Build(spec).bytes)), c.expected);
    }
}

TEST_F(PeFixtures, FixedInformationMissingOrUnsigned) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows' VerQueryValueA answers \"\\\" of such a block with whatever lies "
                    "there (length 0 "
                    "without fixed information, the words as they are without the signature), and "
                    "GetFileVersion does not examine the answer; the linux reader refuses both";
#else
    pe::VersionSpec missing = pe::FixtureVersion(0x00010000, 1);
    missing.fixed_info = false;
    pe::VersionSpec unsigned_info = pe::FixtureVersion(0x00010000, 1);
    unsigned_info.signature = 0x12345678;
    EXPECT_EQ(VersionOf(Write("missing.dll", pe::WithVersion(missing).bytes)), "-");
    EXPECT_EQ(VersionOf(Write("unsigned.dll", pe::WithVersion(unsigned_info).bytes)), "-");
#endif
}

TEST_F(PeFixtures, DamagedHeadersGiveNoVersion) {
    // Damage that both readers see before they follow any offset into the
    // file's data.
    const pe::Image image = pe::WithVersion(pe::FixtureVersion(0x00010000, 1));
    // A section header is 40 bytes long. In it, offset 16 holds the size of the raw data and
    // offset 20 its place in the file.
    const std::size_t rsrc_header = image.section_table + 40;  // the second section's header
    // Each patch is a name, a file offset, a width in bytes and the value put there.
    // directory_entries 0, 1 and 2 are the type, id and language levels of the tree; at +4 each
    // holds an offset whose top bit marks a directory, so 0x80000000 leads back to the root at
    // offset 0. With two data directories the resource one, third in the table, is not there. The
    // write at resource_section + 12 sets both 16-bit entry counts of the root at once.
    const pe::Patch cases[] = {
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
    // image is const and each patch starts from it, so damage never adds up from case to case.
    for (const pe::Patch& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VersionOf(Write("damaged.dll", pe::Patched(image.bytes, c))), "-");
    }
}

TEST_F(PeFixtures, OffsetsOutsideTheFileGiveNoVersion) {
#if defined(_WIN32)
    GTEST_SKIP() << kWineTrustsOffsets;
#else
    const pe::Image image = pe::WithVersion(pe::FixtureVersion(0x00010000, 1));
    // A data entry begins with the RVA of the data, followed at +4 by its size.
    const std::size_t entry = image.data_entries[0];
    const std::size_t block = image.data[0];
    const std::size_t rsrc_header = image.section_table + 40;
    // The block starts with its own length in 16 bits; the mask drops the next field, which Get32
    // reads along with it.
    const std::uint32_t block_length =
        static_cast<std::uint32_t>(pe::Get32(image.bytes, block) & 0xFFFF);
    // These values point or reach outside what the file holds, or make lengths disagree. A block
    // length of 2 covers just the length field itself, and raw data of 0x10 bytes holds the root
    // directory's 16-byte header but none of its entries. 0x80001000 names a directory at offset
    // 0x1000, while 0x00000FF8, without the top bit, names a data entry. An optional header size
    // of 0xFFFF moves the section table, which follows that header, past the end.
    const pe::Patch cases[] = {
        {"data RVA outside every section", entry, 4, 0x7FFFFFF0},
        {"data RVA at the end of the section", entry, 4, image.resource_rva + 0x200 - 2},
        {"data size past the file", entry + 4, 4, 0x7FFFFFF0},
        {"data size shorter than the block", entry + 4, 4, block_length - 4},
        {"data size below a header", entry + 4, 4, 4},
        {"block length 0", block, 2, 0},
        {"block length 2", block, 2, 2},
        {"block length past the data", block, 2, 0xFFFF},
        {"raw data shorter than the tree", rsrc_header + 16, 4, 0x10},
        {"raw data past the file", rsrc_header + 20, 4,
         static_cast<std::uint32_t>(image.bytes.size() - 0x100)},
        {"resource directory shorter than its tree", image.resource_directory + 4, 4, 0x20},
        {"directory offset past the section", image.directory_entries[0] + 4, 4, 0x80001000},
        {"data entry past the section", image.directory_entries[2] + 4, 4, 0x00000FF8},
        {"section table past the file", image.pe_header + 20, 2, 0xFFFF},
    };
    for (const pe::Patch& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VersionOf(Write("damaged.dll", pe::Patched(image.bytes, c))), "-");
    }
#endif
}

TEST_F(PeFixtures, TruncatedFiles) {
    for (bool pe32_plus : {false, true}) {
        SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
        const pe::Image image = pe::WithVersion(pe::FixtureVersion(0x00010000, 1), pe32_plus);
        const std::string whole = Write("whole.dll", image.bytes);
        // The uncut file must give its version first, or a "-" below would prove nothing about the
        // cut.
        ASSERT_EQ(VersionOf(whole), "1.0.0.1");
#if defined(_WIN32)
        // Windows' reader is only checked where it has read nothing yet: every
        // cut inside the headers, and every 16th up to the resources.
        const std::size_t checked = image.resource_section;
        // Reaches past the second header, the resource section's, so every cut through it is
        // tried.
        const std::size_t headers = image.section_table + 3 * 40;
#else
        // With both limits at the file's size the step below is always 1, and every length from 0
        // to one byte short of the whole is tried.
        const std::size_t checked = image.bytes.size();
        const std::size_t headers = checked;
#endif
        for (std::size_t cut = 0; cut < checked; cut += cut < headers ? 1 : 16) {
            // needed_end is the shortest length that still gives the version: one byte less must
            // give "-", and from there on the missing tail must not matter.
            const std::string expected = cut < image.needed_end ? "-" : "1.0.0.1";
            const std::string got = VersionOf(Write("cut.dll", image.bytes.substr(0, cut)));
            if (got != expected) {
                ADD_FAILURE() << "cut at " << cut << " of " << image.bytes.size() << ": " << got
                              << ", expected " << expected;
                // Stops at the first wrong cut instead of reporting each one after it. Only the
                // loop over cuts ends, so PE32+ is still tried when PE32 fails.
                break;
            }
        }
    }
}
