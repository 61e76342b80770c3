/*
 * Builds small PE images in memory, field by field, around resources given as plain data, version
 * blocks above all. Build lays out the resource tree with offsets relative to its own start, then
 * places the sections, and only then can fill in the RVAs that the tree's data entries need. The
 * headers are written from that placement and the section bytes follow them. The returned Image
 * also records where the header fields, tree entries and data ended up, so that a caller can
 * overwrite or cut a chosen spot. Numbers are stored low byte first throughout.
 */
#include "support/pe_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace toolbelt_test::pe {

namespace {

// Every section starts in the file at a multiple of this and is zero-filled up to the next one.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// One file-alignment unit, and exactly enough for the largest case here: PE32+ with three sections
// ends its section table at 0x80 + 4 + 20 + 240 + 3 * 40 = 0x200. A fourth section header would
// not fit.
constexpr std::uint32_t kHeadersSize = 0x200;
constexpr std::size_t kPeHeader = 0x80;

// Rounds up to a multiple of to, which must not be zero but need not be a power of two. With to =
// 0x200, 0x201 gives 0x400, while 0 and 0x200 stay as they are.
std::size_t Align(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Only ever grows the string. The boundary is counted from the string's own start, so the string
// must itself be placed at such a boundary for the alignment to hold in the image.
void Pad(std::string& bytes, std::size_t to) { bytes.resize(Align(bytes.size(), to), '\0'); }

void Append16(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

void Append32(std::string& bytes, std::uint32_t value) {
    Append16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    Append16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// Adds neither a length nor a NUL, because the two uses differ: version strings end in a NUL,
// resource names have a length in front.
void AppendWide(std::string& bytes, const std::u16string& text) {
    for (char16_t c : text) Append16(bytes, static_cast<std::uint16_t>(c));
}

// Widens byte by byte without decoding, so the text has to be ASCII.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// One node of a version block: wLength, wValueLength, wType, the key with its
// NUL, padding to 32 bits, the value, then each child at a 32-bit boundary.
// wLength counts no padding after the last part.
std::string Node(const std::string& key, const std::string& value, std::uint16_t value_length,
                 std::uint16_t type, const std::vector<std::string>& children) {
    // Room for the three 16-bit header fields, which are filled in at the end, when the total
    // length is known.
    std::string out(6, '\0');
    AppendWide(out, Wide(key));
    Append16(out, 0);
    // The key "Translation" ends at 6 + 2 * 12 = 30, so its value starts at 32.
    Pad(out, 4);
    out += value;
    for (const std::string& child : children) {
        // Padding before a child instead of after it keeps it out of wLength when no child
        // follows. A child begins at a multiple of 4, so the alignment worked out inside it still
        // holds in its parent.
        Pad(out, 4);
        out += child;
    }
    // wLength has 16 bits; without this check the cast below would silently store a shortened
    // length.
    if (out.size() > 0xFFFF) throw std::length_error("version node longer than 64 KiB");
    Put16(out, 0, static_cast<std::uint16_t>(out.size()));
    // The caller supplies this because the unit depends on the type: characters with the NUL for
    // text (type 1), bytes for binary (type 0).
    Put16(out, 2, value_length);
    Put16(out, 4, type);
    return out;
}

}  // namespace

// Overwrites in place and never extends the string: at() throws std::out_of_range for a position
// past the end.
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<char>(value & 0xFF);
    bytes.at(at + 1) = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Works on its own copy, so one built image can serve many patches. Width 2 keeps the low 16 bits
// of the value; any other width writes all four bytes.
std::string Patched(std::string bytes, const Patch& patch) {
    if (patch.width == 2)
        Put16(bytes, patch.at, static_cast<std::uint16_t>(patch.value));
    else
        Put32(bytes, patch.at, patch.value);
    return bytes;
}

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Starts from the highest byte, so 78 56 34 12 reads as 0x12345678. The cast to unsigned char
    // keeps a byte of 0x80 or more from being sign-extended over the bytes already read.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Assembles the block from the leaves upwards, since Node takes its children as finished bytes. An
// empty string_table drops StringFileInfo together with the strings, and empty translations drop
// VarFileInfo.
std::string VersionBlock(const VersionSpec& spec) {
    std::string fixed;
    if (spec.fixed_info) {
        // The VS_FIXEDFILEINFO fields in order, 13 * 4 = 52 bytes. When fixed_info is false the
        // root's value is empty and its wValueLength is 0.
        const std::uint32_t words[13] = {spec.signature,
                                         0x00010000,
                                         spec.file_ms,
                                         spec.file_ls,
                                         spec.product_ms,
                                         spec.product_ls,
                                         0x3F,
                                         0,
                                         4 /* 32-bit Windows */,
                                         2 /* DLL */,
                                         0,
                                         0,
                                         0};
        for (std::uint32_t w : words) Append32(fixed, w);
    }
    std::vector<std::string> children;
    if (!spec.string_table.empty()) {
        std::vector<std::string> strings;
        for (const StringValue& s : spec.strings) {
            std::string value;
            AppendWide(value, s.value);
            Append16(value, 0);
            // The length is in characters and counts the NUL: "1, 0, 0, 1" has 10 characters, so
            // 11 is stored for 22 bytes of value.
            strings.push_back(
                Node(s.key, value, static_cast<std::uint16_t>(s.value.size() + 1), 1, {}));
        }
        children.push_back(
            Node("StringFileInfo", "", 0, 1, {Node(spec.string_table, "", 0, 1, strings)}));
    }
    if (!spec.translations.empty()) {
        std::string value;
        // The low half lands first in the file: 0x04B00409 becomes 09 04 B0 04.
        for (std::uint32_t t : spec.translations) Append32(value, t);
        children.push_back(
            Node("VarFileInfo", "", 0, 1,
                 {Node("Translation", value, static_cast<std::uint16_t>(value.size()), 0, {})}));
    }
    return Node(spec.root_key, fixed, static_cast<std::uint16_t>(fixed.size()), 0, children);
}

VersionSpec FixtureVersion(std::uint32_t file_ms, std::uint32_t file_ls, std::uint32_t product_ms,
                           std::uint32_t product_ls) {
    VersionSpec spec;
    spec.file_ms = file_ms;
    spec.file_ls = file_ls;
    spec.product_ms = product_ms;
    spec.product_ls = product_ls;
    // Replaces the spec's strings. The one with an empty value still holds its NUL, so its
    // wValueLength is 1, not 0.
    spec.strings = {
        {"FileDescription", u"Fixture"}, {"FileVersion", u"1, 0, 0, 1"}, {"Empty", u""}};
    return spec;
}

namespace {

// The resource section's contents before it is placed: the directory tree
// as three levels (type, name, language), then the names and the data
// entries; and the data, which goes after the tree or into a section of its
// own.  Offsets are inside the tree or inside the data.
struct ResourceLayout {
    std::string tree;
    std::string data;
    std::vector<std::size_t> directory_entries;  // every entry of the tree, in tree order
    // Index i is the same resource here, in data_at and in the list the layout was made from;
    // directory_entries has its own order and more entries.
    std::vector<std::size_t> data_entries;       // one for each resource, its RVA still 0
    std::vector<std::size_t> data_at;            // one for each resource
};

// Adjacent resources of one type share a type entry, and adjacent ones of
// one type and name a name entry; each resource is one language.
struct NameGroup {
    // Indices into the resource list, at least one; the layout reads members[0] for the id or name
    // of the whole group.
    std::vector<std::size_t> members;
};
struct TypeGroup {
    std::uint16_t type;
    std::vector<NameGroup> names;
};

// Compares each resource with the one before it only, and keeps the caller's order. Types 16, 24,
// 16 therefore give three type entries, the last repeating the first.
std::vector<TypeGroup> GroupResources(const std::vector<Resource>& resources) {
    std::vector<TypeGroup> types;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        if (types.empty() || types.back().type != r.type) types.push_back({r.type, {}});
        std::vector<NameGroup>& names = types.back().names;
        const Resource* last = names.empty() ? nullptr : &resources[names.back().members.back()];
        // Both id and name have to match, so a named resource never joins an unnamed one with the
        // same id.
        if (!last || last->id != r.id || last->name != r.name) names.push_back({});
        names.back().members.push_back(i);
    }
    return types;
}

// These 16 bytes are followed by named + ids entries of 8 bytes each, the named ones counted
// first.
void AppendDirectoryHeader(std::string& tree, std::size_t named, std::size_t ids) {
    Append32(tree, 0);  // characteristics
    Append32(tree, 0);  // time stamp
    Append32(tree, 4);  // version 4.0
    Append16(tree, static_cast<std::uint16_t>(named));
    Append16(tree, static_cast<std::uint16_t>(ids));
}

// Works in two passes because directory entries point forwards: the first computes every offset,
// the second appends the parts in the same order. For one unnamed resource the root is at 0, its
// names directory at 24, its languages directory at 48 and its data entry at 72, and the tree ends
// at 88. A change to one pass needs the same change in the other.
ResourceLayout LayOutResources(const std::vector<Resource>& resources) {
    const std::size_t n = resources.size();
    const std::vector<TypeGroup> types = GroupResources(resources);

    // Offsets first: the root, each type's directory of names, each name's
    // directory of languages, the names, the data entries.
    std::size_t at = 16 + 8 * types.size();
    std::vector<std::size_t> names_dir, langs_dir;
    for (const TypeGroup& t : types) {
        names_dir.push_back(at);
        at += 16 + 8 * t.names.size();
    }
    for (const TypeGroup& t : types)
        for (const NameGroup& g : t.names) {
            langs_dir.push_back(at);
            at += 16 + 8 * g.members.size();
        }
    std::vector<std::size_t> name_string(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Recorded for unnamed resources too, to keep the indices matching, but used only for
        // named ones. A name takes a 16-bit length and its characters without a NUL: "VERSION"
        // needs 2 + 14 = 16 bytes.
        name_string[i] = at;
        if (!resources[i].name.empty()) at += 2 + 2 * resources[i].name.size();
    }
    at = Align(at, 4);
    ResourceLayout layout;
    for (std::size_t i = 0; i < n; ++i) {
        layout.data_entries.push_back(at);
        at += 16;
    }
    // Rounded to 8 so that data placed directly behind the tree keeps the 8-byte alignment it has
    // in its own string.
    const std::size_t tree_end = Align(at, 8);

    std::string& tree = layout.tree;
    AppendDirectoryHeader(tree, 0, types.size());
    for (std::size_t t = 0; t < types.size(); ++t) {
        layout.directory_entries.push_back(tree.size());
        Append32(tree, types[t].type);
        // The high bit says that the offset, counted from the start of the tree, leads to another
        // directory and not to a data entry.
        Append32(tree, 0x80000000u | static_cast<std::uint32_t>(names_dir[t]));
    }
    // langs_dir is one flat list over all types, so this index must run on from type to type in
    // the order the list was filled.
    std::size_t name_index = 0;
    for (const TypeGroup& t : types) {
        std::size_t named = 0;
        for (const NameGroup& g : t.names) named += !resources[g.members[0]].name.empty();
        AppendDirectoryHeader(tree, named, t.names.size() - named);
        for (const NameGroup& g : t.names) {
            layout.directory_entries.push_back(tree.size());
            const std::size_t i = g.members[0];
            const Resource& r = resources[i];
            // In an entry's first word the high bit marks the offset of a name string; without it
            // the word is a plain id. The group's first member supplies either.
            Append32(tree, r.name.empty()
                               ? r.id
                               : 0x80000000u | static_cast<std::uint32_t>(name_string[i]));
            Append32(tree, 0x80000000u | static_cast<std::uint32_t>(langs_dir[name_index++]));
        }
    }
    for (const TypeGroup& t : types)
        for (const NameGroup& g : t.names) {
            AppendDirectoryHeader(tree, 0, g.members.size());
            for (std::size_t i : g.members) {
                layout.directory_entries.push_back(tree.size());
                Append32(tree, resources[i].language);
                // No high bit here: a language entry is a leaf and points at its data entry.
                Append32(tree, static_cast<std::uint32_t>(layout.data_entries[i]));
            }
        }
    for (const Resource& r : resources) {
        if (r.name.empty()) continue;
        Append16(tree, static_cast<std::uint16_t>(r.name.size()));
        AppendWide(tree, r.name);
    }
    Pad(tree, 4);
    for (const Resource& r : resources) {
        Append32(tree, 0);  // the data's RVA, once the sections are placed
        Append32(tree, static_cast<std::uint32_t>(r.data.size()));
        Append32(tree, 0);  // code page
        Append32(tree, 0);
    }
    Pad(tree, 8);
    // Checks that both passes agree on the total size. It catches a part left out or added in one
    // of them, but not two parts of equal size swapped.
    if (tree.size() != tree_end) throw std::logic_error("resource tree layout");

    for (const Resource& r : resources) {
        Pad(layout.data, 8);
        // Taken after the padding, so it is the first byte of the data itself; the last resource's
        // data gets no padding behind it.
        layout.data_at.push_back(layout.data.size());
        layout.data += r.data;
    }
    return layout;
}

// raw is kept without padding and virtual_size is that same length. The last two fields stay 0
// until LayOutSections places the section.
struct Section {
    const char* name;
    std::string raw;
    std::uint32_t virtual_size;
    std::uint32_t rva = 0;
    std::uint32_t raw_at = 0;  // file offset
};

// The sections in file order, placed: a first one that holds nothing of
// interest, so that every RVA is mapped through a section other than the
// first; the resource section (always the second); and the data's own
// section when the image description (ImageSpec) asks for one.  The
// resources' data entries get their RVAs here.
struct SectionLayout {
    std::vector<Section> sections;
    std::size_t data_section = 1;  // the section holding the resources' data
    std::size_t data_base = 0;     // where the data starts in it
    std::uint32_t image_size = 0;  // the next free RVA
    std::uint32_t file_size = 0;   // the next free file offset
};

constexpr std::size_t kResourceSection = 1;

SectionLayout LayOutSections(const ResourceLayout& resources, bool data_in_own_section) {
    SectionLayout layout;
    std::vector<Section>& sections = layout.sections;
    // Takes RVA 0x1000 and file offset 0x200, which puts .rsrc at RVA 0x2000 and file offset
    // 0x400. The two differ by 0xE00 in the first section and 0x1C00 in the second, so using the
    // wrong section gives a wrong offset.
    sections.push_back({".text", std::string(0x10, '\xC3'), 0x10});
    if (data_in_own_section) {
        sections.push_back(
            {".rsrc", resources.tree, static_cast<std::uint32_t>(resources.tree.size())});
        sections.push_back(
            {".rdata", resources.data, static_cast<std::uint32_t>(resources.data.size())});
        layout.data_base = 0;
        layout.data_section = 2;
    } else {
        sections.push_back(
            {".rsrc", resources.tree + resources.data,
             static_cast<std::uint32_t>(resources.tree.size() + resources.data.size())});
        layout.data_base = resources.tree.size();
        layout.data_section = kResourceSection;
    }
    std::uint32_t next_rva = kSectionAlignment, next_raw = kHeadersSize;
    for (Section& s : sections) {
        s.rva = next_rva;
        s.raw_at = next_raw;
        // An empty section, such as .rdata when the resources hold no data, still takes a page, so
        // that no two sections share an RVA. In the file it takes no space.
        next_rva += static_cast<std::uint32_t>(
            Align(std::max<std::size_t>(s.virtual_size, 1), kSectionAlignment));
        next_raw += static_cast<std::uint32_t>(Align(s.raw.size(), kFileAlignment));
    }
    layout.image_size = next_rva;
    layout.file_size = next_raw;
    const std::uint32_t data_rva =
        sections[layout.data_section].rva + static_cast<std::uint32_t>(layout.data_base);
    // The tree starts its section, so offsets in the tree are also offsets in raw. With one
    // unnamed resource behind its 0x58-byte tree, the RVA stored is 0x2000 + 0x58 = 0x2058.
    for (std::size_t i = 0; i < resources.data_entries.size(); ++i)
        Put32(sections[kResourceSection].raw, resources.data_entries[i],
              data_rva + static_cast<std::uint32_t>(resources.data_at[i]));
    return layout;
}

// The MZ stub, the PE signature, the COFF and optional headers with their
// data directories, and the section table, in the image's first
// kHeadersSize bytes; the header offsets go into image.
void WriteHeaders(const ImageSpec& spec, const SectionLayout& layout, Image& image) {
    const std::vector<Section>& sections = layout.sections;
    std::string& b = image.bytes;
    // Zeroes the whole header area, so a field not written below reads as 0.
    b.assign(kHeadersSize, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kPeHeader);
    image.pe_header = kPeHeader;
    // The length is given because the text contains NULs; without it the string would end after
    // "PE".
    b.replace(kPeHeader, 4, std::string("PE\0\0", 4));
    const std::size_t coff = kPeHeader + 4;
    // The fixed part plus sixteen directories of 8 bytes: 112 + 128 for PE32+, 96 + 128 for PE32.
    const std::uint16_t optional_size = spec.pe32_plus ? 240 : 224;
    Put16(b, coff + 0, spec.pe32_plus ? 0x8664 : 0x014C);
    Put16(b, coff + 2, static_cast<std::uint16_t>(sections.size()));
    Put16(b, coff + 16, optional_size);
    // Executable image, DLL; 32-bit machine or large-address aware.
    Put16(b, coff + 18, spec.pe32_plus ? 0x2022 : 0x2102);
    const std::size_t opt = coff + 20;
    image.optional_header = opt;
    Put16(b, opt + 0, spec.pe32_plus ? 0x20B : 0x10B);
    b[opt + 2] = 2;                                                       // linker version
    Put32(b, opt + 4, kFileAlignment);                                    // size of code
    // All of the file except the headers and .text, whose 0x10 bytes fill one alignment unit.
    Put32(b, opt + 8, layout.file_size - kHeadersSize - kFileAlignment);  // initialised data
    Put32(b, opt + 20, sections[0].rva);                                  // base of code
    // PE32+ has no base-of-data field; its 64-bit image base takes up both words, here
    // 0x180000000.
    if (spec.pe32_plus) {
        Put32(b, opt + 24, 0x80000000);  // image base, low half
        Put32(b, opt + 28, 0x1);         // and high
    } else {
        Put32(b, opt + 24, sections[kResourceSection].rva);  // base of data
        Put32(b, opt + 28, 0x10000000);                      // image base
    }
    Put32(b, opt + 32, kSectionAlignment);
    Put32(b, opt + 36, kFileAlignment);
    Put16(b, opt + 40, 5);  // operating-system version 5.1
    Put16(b, opt + 42, 1);
    Put16(b, opt + 48, 5);  // subsystem version 5.1
    Put16(b, opt + 50, 1);
    Put32(b, opt + 56, layout.image_size);
    Put32(b, opt + 60, kHeadersSize);
    Put16(b, opt + 68, 2);  // Windows GUI
    std::size_t directories;
    if (spec.pe32_plus) {
        // These four sizes are 64 bits wide in PE32+, and the high halves stay zero. That is why
        // the fields after them lie 16 bytes further on than in PE32.
        Put32(b, opt + 72, 0x100000);  // stack reserve
        Put32(b, opt + 80, 0x1000);    // stack commit
        Put32(b, opt + 88, 0x100000);  // heap reserve
        Put32(b, opt + 96, 0x1000);    // heap commit
        image.number_of_rva_and_sizes = opt + 108;
        directories = opt + 112;
    } else {
        Put32(b, opt + 72, 0x100000);
        Put32(b, opt + 76, 0x1000);
        Put32(b, opt + 80, 0x100000);
        Put32(b, opt + 84, 0x1000);
        image.number_of_rva_and_sizes = opt + 92;
        directories = opt + 96;
    }
    Put32(b, image.number_of_rva_and_sizes, 16);
    // The resource directory is the third entry, index 2, of 8 bytes each.
    image.resource_directory = directories + 2 * 8;
    // Without resources the .rsrc section still exists and holds an empty root directory, but the
    // headers do not point to it.
    if (!spec.resources.empty()) {
        Put32(b, image.resource_directory, sections[kResourceSection].rva);
        Put32(b, image.resource_directory + 4, sections[kResourceSection].virtual_size);
    }
    image.section_table = opt + optional_size;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const std::size_t h = image.section_table + 40 * s;
        // Copies the name without its NUL; the rest of the 8-byte field is already zero. A name
        // longer than 8 would be overwritten by the virtual size.
        b.replace(h, std::char_traits<char>::length(sections[s].name), sections[s].name);
        Put32(b, h + 8, sections[s].virtual_size);
        Put32(b, h + 12, sections[s].rva);
        // Has to be the padded length, equal to what Build appends for the section.
        Put32(b, h + 16, static_cast<std::uint32_t>(Align(sections[s].raw.size(), kFileAlignment)));
        Put32(b, h + 20, sections[s].raw_at);
        // Code (execute, read) for the first, initialised data (read) else.
        Put32(b, h + 36, s == 0 ? 0x60000020 : 0x40000040);
    }
}

}  // namespace

Image Build(const ImageSpec& spec) {
    const ResourceLayout resources = LayOutResources(spec.resources);
    const SectionLayout layout = LayOutSections(resources, spec.data_in_own_section);
    Image image;
    WriteHeaders(spec, layout, image);
    // Must follow the order and rounding of LayOutSections, or the bytes would not sit at the
    // raw_at offsets already written to the headers. Padding from the start of the image works
    // because the headers fill exactly one unit.
    for (const Section& s : layout.sections) {
        image.bytes += s.raw;
        Pad(image.bytes, kFileAlignment);
    }

    // Where the resource parts landed in the file.
    const Section& rsrc = layout.sections[kResourceSection];
    // The same section as rsrc unless the data has one of its own; data_base then skips the tree
    // in front of it.
    const Section& data = layout.sections[layout.data_section];
    image.resource_section = rsrc.raw_at;
    image.resource_rva = rsrc.rva;
    for (std::size_t e : resources.directory_entries)
        image.directory_entries.push_back(rsrc.raw_at + e);
    for (std::size_t i = 0; i < spec.resources.size(); ++i) {
        image.data_entries.push_back(rsrc.raw_at + resources.data_entries[i]);
        image.data.push_back(data.raw_at + layout.data_base + resources.data_at[i]);
    }
    // One past the last byte of the last resource's data, before the section padding. Data is laid
    // out in resource order, so nothing needed lies beyond it.
    image.needed_end =
        spec.resources.empty() ? 0 : image.data.back() + spec.resources.back().data.size();
    return image;
}

Image WithVersion(const VersionSpec& version, bool pe32_plus) {
    ImageSpec spec;
    spec.pe32_plus = pe32_plus;
    spec.resources.push_back({kRtVersion, 1, u"", 0x0409, VersionBlock(version)});
    return Build(spec);
}

// Images in which no resource has both the version type and the id 1: there is none at all, only
// another type, a name in place of the id, or the id 2.
std::vector<std::pair<std::string, ImageSpec>> WithoutVersionResource() {
    ImageSpec manifest;
    manifest.resources.push_back({kRtManifest, 1, u"", 0x0409, "<assembly/>"});
    ImageSpec named;
    // The id 0 is not written to the tree, because a resource with a name is entered by that name.
    named.resources.push_back(
        {kRtVersion, 0, u"VS_VERSION_INFO", 0x0409, VersionBlock(FixtureVersion(1, 0))});
    ImageSpec other_id;
    other_id.resources.push_back({kRtVersion, 2, u"", 0x0409, VersionBlock(FixtureVersion(1, 0))});
    return {{"no-resources", ImageSpec()},
            {"manifest-only", manifest},
            {"named-version", named},
            {"version-id-2", other_id}};
}

std::vector<StringValue> LongStrings(std::size_t limit) {
    std::vector<StringValue> strings;
    std::size_t total = 0;
    // Each round counts 2 * 240 + 40 = 520, so a limit of 9000 gives 18 strings, 17 reaching only
    // 8840. A limit of 0 still gives one.
    for (int i = 0; total <= limit; ++i) {
        std::u16string value;
        // Starting one letter later in each string makes neighbouring values differ, so that a
        // mix-up between them shows.
        for (int j = 0; j < 240; ++j) value.push_back(static_cast<char16_t>(u'a' + (i + j) % 26));
        strings.push_back({"Comment" + std::to_string(i), value});
        total += 2 * value.size() + 40;
    }
    return strings;
}

std::vector<std::pair<std::string, std::string>> SeedFixtures() {
    std::vector<std::pair<std::string, std::string>> out;
    VersionSpec basic;
    basic.strings = {{"FileDescription", u"Fixture"}, {"FileVersion", u"1, 0, 0, 1"}};
    out.push_back({"pe32-version", WithVersion(basic).bytes});
    out.push_back({"pe32plus-version", WithVersion(basic, true).bytes});
    VersionSpec seven;
    seven.file_ms = 0x00060001;
    // 0x1DB1 is 7601 and 0xFFFF is 65535; together with 0x00060001 this is version 6.1.7601.65535.
    seven.file_ls = 0x1DB1FFFF;
    out.push_back({"pe32-6.1.7601.65535", WithVersion(seven).bytes});
    VersionSpec large;
    large.strings = LongStrings(9000);
    out.push_back({"pe32-large-version", WithVersion(large).bytes});
    ImageSpec manifest_only;
    manifest_only.resources.push_back({kRtManifest, 1, u"", 0x0409, "<assembly/>"});
    out.push_back({"pe32-no-version", Build(manifest_only).bytes});
    ImageSpec named;
    named.resources.push_back({kRtManifest, 2, u"", 0x0409, "<assembly/>"});
    // The version resource comes second and its data lies in .rdata, outside the range the
    // resource directory entry covers.
    named.resources.push_back({kRtVersion, 0, u"VERSION", 0x0804, VersionBlock(basic)});
    named.data_in_own_section = true;
    out.push_back({"pe32-named-own-section", Build(named).bytes});
    ImageSpec languages;
    // Same type and id, so both share one type entry and one name entry, and the tree divides only
    // at the language level.
    languages.resources.push_back({kRtVersion, 1, u"", 0x0407, VersionBlock(basic)});
    languages.resources.push_back({kRtVersion, 1, u"", 0x0409, VersionBlock(seven)});
    out.push_back({"pe32-two-languages", Build(languages).bytes});
    const Image whole = WithVersion(basic);
    // Drops the section padding and the last byte of the version block, while the headers still
    // state the full sizes.
    out.push_back({"pe32-cut-in-the-block", whole.bytes.substr(0, whole.needed_end - 1)});
    return out;
}

}  // namespace toolbelt_test::pe
