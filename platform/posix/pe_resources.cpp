// The PE reader behind the version stand-ins: from the DOS header to the
// version block, through the section table and the resource tree.
#include "platform/posix/pe_resources.h"

#include <cstring>
#include <vector>

#include "platform/posix/little_endian.h"

namespace toolbelt::posix {

namespace {

constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint32_t kVsVersionInfo = 1;
constexpr std::uint32_t kLangNeutral = 0x0000;
constexpr std::uint32_t kLangEnglishUs = 0x0409;
constexpr std::uint32_t kHighBit = 0x80000000u;

bool Read16(const ByteSource& file, std::uint64_t at, std::uint16_t* value) {
    std::uint8_t b[2];
    if (!file.Read(at, b, sizeof b)) return false;
    *value = Le16(b);
    return true;
}

bool Read32(const ByteSource& file, std::uint64_t at, std::uint32_t* value) {
    std::uint8_t b[4];
    if (!file.Read(at, b, sizeof b)) return false;
    *value = Le32(b);
    return true;
}

struct Section {
    std::uint32_t rva, raw_size, raw_offset;
};

// The image's sections, for turning RVAs into file offsets.
class SectionMap {
public:
    bool Load(const ByteSource& file, std::uint64_t table, std::uint16_t count) {
        // A table that the file cannot hold is refused before anything is
        // allocated for it.
        if (table > file.Size() || std::uint64_t(count) * 40 > file.Size() - table) return false;
        std::vector<std::uint8_t> raw(std::size_t(count) * 40);
        if (count != 0 && !file.Read(table, raw.data(), raw.size())) return false;
        sections_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* h = raw.data() + 40 * i;
            sections_.push_back({Le32(h + 12), Le32(h + 16), Le32(h + 20)});
        }
        return true;
    }

    // The file offset of the length bytes at rva, when they all lie in one
    // section's raw data.  What lies past the raw data is zeros in a loaded
    // image, not bytes of the file, so it is not read.
    bool Map(std::uint64_t rva, std::uint64_t length, std::uint64_t* offset) const {
        for (const Section& s : sections_) {
            if (rva < s.rva) continue;
            const std::uint64_t into = rva - s.rva;
            if (into >= s.raw_size || length > s.raw_size - into) continue;
            *offset = std::uint64_t(s.raw_offset) + into;
            return true;
        }
        return false;
    }

private:
    std::vector<Section> sections_;
};

// The resource tree: offsets inside it are relative to its start and must
// stay inside the resource directory that the optional header declares.
class ResourceTree {
public:
    ResourceTree(const ByteSource& file, const SectionMap& sections, std::uint32_t rva,
                 std::uint32_t size)
        : file_(file), sections_(sections), rva_(rva), size_(size) {}

    // True when the n bytes at offset at lie in the resource directory, in
    // one section's raw data.
    bool Holds(std::uint64_t at, std::uint64_t n, std::uint64_t* offset) const {
        return at <= size_ && n <= size_ - at && sections_.Map(std::uint64_t(rva_) + at, n, offset);
    }

    bool Read(std::uint64_t at, void* out, std::size_t n) const {
        std::uint64_t offset;
        return Holds(at, n, &offset) && file_.Read(offset, out, n);
    }

    // The OffsetToData word of the directory entry at dir chosen by pick
    // (called with each entry's name word and index, in order); false when
    // none is chosen or the directory cannot be read.
    template <typename Pick>
    bool Find(std::uint32_t dir, Pick pick, std::uint32_t* target) const {
        std::uint8_t header[16];
        if (!Read(dir, header, sizeof header)) return false;
        const std::uint32_t count = std::uint32_t(Le16(header + 12)) + Le16(header + 14);
        // A directory whose entries run past the resource directory is
        // damaged, even where the entry sought comes first.
        std::uint64_t offset;
        if (!Holds(std::uint64_t(dir) + 16, 8 * std::uint64_t(count), &offset)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t entry[8];
            if (!Read(std::uint64_t(dir) + 16 + 8 * std::uint64_t(i), entry, sizeof entry))
                return false;
            if (pick(Le32(entry), i)) {
                *target = Le32(entry + 4);
                return true;
            }
        }
        return false;
    }

private:
    const ByteSource& file_;
    const SectionMap& sections_;
    std::uint32_t rva_, size_;
};

// What the image's headers say about where its resources are.
struct ImageLayout {
    std::uint64_t section_table = 0;  // file offset
    std::uint16_t section_count = 0;
    std::uint32_t resource_rva = 0, resource_size = 0;
};

// The DOS header's pointer to the PE signature, then the COFF header and the
// optional header: false when they are not there or declare no resources.
bool ReadImageLayout(const ByteSource& file, ImageLayout* image) {
    std::uint8_t dos[64];
    if (!file.Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const std::uint64_t pe = Le32(dos + 0x3C);
    std::uint8_t coff[24];
    if (!file.Read(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
    const std::uint16_t optional_size = Le16(coff + 20);
    const std::uint64_t optional = pe + 24;

    // PE32 and PE32+ differ in where the data directories begin.
    std::uint16_t magic;
    if (!Read16(file, optional, &magic)) return false;
    std::uint64_t count_at, directories_at;
    if (magic == 0x10B) {
        count_at = 92;
        directories_at = 96;
    } else if (magic == 0x20B) {
        count_at = 108;
        directories_at = 112;
    } else {
        return false;
    }
    // The resource directory is entry 2, and must lie inside the optional
    // header as well as inside the count of entries it declares.
    std::uint32_t directory_count;
    if (optional_size < directories_at + 3 * 8 ||
        !Read32(file, optional + count_at, &directory_count) || directory_count < 3)
        return false;
    if (!Read32(file, optional + directories_at + 16, &image->resource_rva) ||
        !Read32(file, optional + directories_at + 20, &image->resource_size) ||
        image->resource_rva == 0 || image->resource_size == 0)
        return false;
    image->section_table = optional + optional_size;
    image->section_count = Le16(coff + 6);
    return true;
}

// The tree's data entry for the version block: type, then name, then
// language; each level below the root is a subdirectory, and the language's
// entry is a data entry.
bool FindVersionDataEntry(const ResourceTree& tree, std::uint32_t* data_entry) {
    std::uint32_t names, languages;
    auto by_id = [](std::uint32_t want) {
        return [want](std::uint32_t name, std::uint32_t) { return name == want; };
    };
    if (!tree.Find(0, by_id(kRtVersion), &names) || !(names & kHighBit)) return false;
    if (!tree.Find(names & ~kHighBit, by_id(kVsVersionInfo), &languages) || !(languages & kHighBit))
        return false;
    // Of several languages, the one Windows falls back to when the user's
    // own is not there: neutral, then U.S. English, then the first listed.
    auto first = [](std::uint32_t, std::uint32_t index) { return index == 0; };
    const std::uint32_t in = languages & ~kHighBit;
    if (!tree.Find(in, by_id(kLangNeutral), data_entry) &&
        !tree.Find(in, by_id(kLangEnglishUs), data_entry) && !tree.Find(in, first, data_entry))
        return false;
    return !(*data_entry & kHighBit);
}

// The block that the data entry at data_entry describes, in the file.
bool PlaceOfDataEntry(const ByteSource& file, const SectionMap& sections, const ResourceTree& tree,
                      std::uint32_t data_entry, VersionBlockPlace* place) {
    std::uint8_t entry[16];
    if (!tree.Read(data_entry, entry, sizeof entry)) return false;
    const std::uint32_t data_rva = Le32(entry), data_size = Le32(entry + 4);
    std::uint64_t data;
    std::uint16_t length;
    // The block's own length may not claim more than the resource holds.
    if (data_size < 6 || !sections.Map(data_rva, data_size, &data) ||
        !Read16(file, data, &length) || length < 6 || length > data_size ||
        data + length > file.Size())
        return false;
    place->offset = data;
    place->length = length;
    return true;
}

}  // namespace

bool MemorySource::Read(std::uint64_t offset, void* out, std::size_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    if (n != 0) std::memcpy(out, data_ + offset, n);
    return true;
}

bool FindVersionBlock(const ByteSource& file, VersionBlockPlace* place) {
    ImageLayout image;
    if (!ReadImageLayout(file, &image)) return false;
    SectionMap sections;
    if (!sections.Load(file, image.section_table, image.section_count)) return false;
    const ResourceTree tree(file, sections, image.resource_rva, image.resource_size);
    std::uint32_t data_entry;
    return FindVersionDataEntry(tree, &data_entry) &&
           PlaceOfDataEntry(file, sections, tree, data_entry, place);
}

}  // namespace toolbelt::posix
