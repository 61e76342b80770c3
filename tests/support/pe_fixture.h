// Small PE files made on the spot, for the file-version tests and the fuzz
// seeds: 32- or 64-bit DLL images whose only content is a resource section,
// with version blocks laid out as a resource compiler writes them.
//
// Each image comes with the file offsets of its parts, so that a test can
// damage exactly one field and know which bytes a reader needs.
#ifndef TOOLBELT_TESTS_SUPPORT_PE_FIXTURE_H
#define TOOLBELT_TESTS_SUPPORT_PE_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolbelt_test::pe {

constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;

struct StringValue {
    std::string key;       // ASCII
    std::u16string value;  // stored with one terminating NUL
};

// A version block: the fixed information, one string table and one
// translation list.
struct VersionSpec {
    std::uint32_t file_ms = 0x00010000, file_ls = 0x00000001;
    std::uint32_t product_ms = 0x00010000, product_ls = 0x00000001;
    std::uint32_t signature = kFixedSignature;
    bool fixed_info = true;  // false: the root has no value at all
    std::string root_key = "VS_VERSION_INFO";
    std::string string_table = "040904B0";  // empty: no StringFileInfo
    std::vector<StringValue> strings;
    std::vector<std::uint32_t> translations = {0x04B00409};  // empty: no VarFileInfo
};

// The version block's bytes.
std::string VersionBlock(const VersionSpec& spec);

// The version block the version tests start from: the file version given,
// the product version apart from it, and three strings, one of them empty.
VersionSpec FixtureVersion(std::uint32_t file_ms, std::uint32_t file_ls,
                           std::uint32_t product_ms = 0x00020000, std::uint32_t product_ls = 0);

struct Resource {
    std::uint16_t type = kRtVersion;
    std::uint16_t id = 1;
    std::u16string name;  // when not empty, the resource is named instead
    std::uint16_t language = 0x0409;
    std::string data;
};

struct ImageSpec {
    bool pe32_plus = false;
    // In the order the resource tree lists them: the builder sorts nothing,
    // so a test can make an unsorted tree.
    std::vector<Resource> resources;
    // When set, the resources' data lie in a section of their own after the
    // one holding the directory tree.
    bool data_in_own_section = false;
};

// Where the parts of an image are, as file offsets.
struct Image {
    std::string bytes;
    std::size_t pe_header = 0;  // "PE\0\0"
    std::size_t optional_header = 0;
    std::size_t number_of_rva_and_sizes = 0;
    std::size_t resource_directory = 0;  // the data-directory entry (RVA, size)
    std::size_t section_table = 0;
    std::size_t resource_section = 0;  // the tree's section, raw data
    std::uint32_t resource_rva = 0;
    std::vector<std::size_t> directory_entries;  // every entry of the tree, in file order
    std::vector<std::size_t> data_entries;       // one for each resource
    std::vector<std::size_t> data;               // one for each resource
    std::size_t needed_end = 0;  // one past the last byte that the last resource's data needs
};

Image Build(const ImageSpec& spec);

// Images that hold no resource the version API takes for the version, by
// name: no resources, a manifest alone, a named version resource, one of
// id 2.
std::vector<std::pair<std::string, ImageSpec>> WithoutVersionResource();

// A 32-bit DLL image with one version resource (id 1, language 0x0409).
Image WithVersion(const VersionSpec& version, bool pe32_plus = false);

// One field of an image changed, for damaging it: the 2- or 4-byte
// little-endian field at file offset `at` set to value.
struct Patch {
    const char* name;
    std::size_t at;
    int width;  // 2 or 4 bytes
    std::uint32_t value;
};
std::string Patched(std::string bytes, const Patch& patch);

// Little-endian stores into bytes, for damaging an image.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value);
void Put32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint32_t Get32(const std::string& bytes, std::size_t at);

// Strings long enough to make the version block larger than limit bytes.
std::vector<StringValue> LongStrings(std::size_t limit);

// Every fixture the tests use by name, for the fuzz seeds: name and bytes.
std::vector<std::pair<std::string, std::string>> SeedFixtures();

}  // namespace toolbelt_test::pe

#endif
