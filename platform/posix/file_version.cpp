// The version-information stand-ins: a reader of PE version resources and
// the query of a version buffer.
//
// Every number read from the file is distrusted: offsets and sizes are
// checked in 64-bit arithmetic against the file and against the structure
// that holds them before anything is read, the resource tree is walked to
// its fixed depth of three without recursion, and every scan is bounded by a
// count or a length read from the file.
#include "platform/posix/file_version.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/errors.h"
#include "platform/posix/native_path.h"
#include "platform/posix/regular_file.h"

namespace toolbelt::posix {

namespace {

constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint32_t kVsVersionInfo = 1;
constexpr std::uint32_t kLangNeutral = 0x0000;
constexpr std::uint32_t kLangEnglishUs = 0x0409;
constexpr std::uint32_t kHighBit = 0x80000000u;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t(3); }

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
    ResourceTree(const ByteSource& file, const SectionMap& sections, std::uint32_t rva, std::uint32_t size)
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
            if (!Read(std::uint64_t(dir) + 16 + 8 * std::uint64_t(i), entry, sizeof entry)) return false;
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

// A file of the system, read with pread.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t n) const override {
        if (offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<std::uint8_t*>(out);
        while (n != 0) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// An open regular file, closed with the object.
class OpenFile {
public:
    explicit OpenFile(const char* path) {
        if (path == nullptr) {
            error_ = ERROR_INVALID_PARAMETER;
            return;
        }
        // Only regular files have offsets to read at; a directory, FIFO,
        // device or socket holds no version information, and is never
        // waited on to find that out.
        fd_ = OpenRegularFile(ToNativePath(path), O_RDONLY);
        if (fd_ < 0) {
            // What is not a file has no version resource; a name the file
            // system refuses names no file.
            error_ = ErrorFromErrno(errno, {{EISDIR, ERROR_RESOURCE_DATA_NOT_FOUND},
                                            {ENXIO, ERROR_RESOURCE_DATA_NOT_FOUND},
                                            {EINVAL, ERROR_FILE_NOT_FOUND}});
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0) {
            error_ = ERROR_FILE_NOT_FOUND;
            return;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
        ok_ = true;
    }
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool ok() const { return ok_; }
    DWORD error() const { return error_; }
    FileSource source() const { return FileSource(fd_, size_); }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool ok_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

// Opens path and finds its version block; the last error is set on failure.
bool Locate(const OpenFile& file, VersionBlockPlace* place) {
    if (!file.ok()) {
        SetLastError(file.error());
        return false;
    }
    if (!FindVersionBlock(file.source(), place)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

// ---- the version buffer ----------------------------------------------------

// One node of a version block: wLength, wValueLength, wType, the key with
// its NUL, padding to 32 bits, the value, padding, the children.
struct Node {
    std::uint64_t start = 0, end = 0;  // block offsets
    std::uint64_t key = 0, key_units = 0;
    std::uint64_t value = 0, value_bytes = 0;  // as declared; may run past end
    std::uint16_t value_length = 0, type = 0;
    std::uint64_t children = 0;
};

// Parses the node at start, which must end by limit.
bool ParseNode(const std::uint8_t* block, std::uint64_t start, std::uint64_t limit, Node* node) {
    if (start > limit || limit - start < 6) return false;
    const std::uint16_t length = Le16(block + start);
    if (length < 6 || length > limit - start) return false;
    node->start = start;
    node->end = start + length;
    node->value_length = Le16(block + start + 2);
    node->type = Le16(block + start + 4);
    node->key = start + 6;
    std::uint64_t at = node->key;
    for (;;) {
        if (node->end - at < 2) return false;  // a key without its NUL
        if (Le16(block + at) == 0) break;
        at += 2;
    }
    node->key_units = (at - node->key) / 2;
    node->value = Align4(at + 2);
    // wType 1: the length counts UTF-16 units; else bytes.
    node->value_bytes = node->type == 1 ? 2 * std::uint64_t(node->value_length) : node->value_length;
    node->children = Align4(node->value + node->value_bytes);
    return true;
}

// ASCII letters compare without regard to case, as names of the version
// block do on Windows; other characters compare exactly.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool KeyIs(const std::uint8_t* block, const Node& node, const std::u16string& name) {
    if (node.key_units != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (Fold(static_cast<char16_t>(Le16(block + node.key + 2 * i))) != Fold(name[i])) return false;
    return true;
}

// The sub-block's path components in UTF-16, read in the ANSI code page.
std::vector<std::u16string> Components(const char* sub_block) {
    std::vector<std::u16string> parts;
    const char* p = sub_block;
    while (*p) {
        while (*p == '\\') ++p;
        const char* q = p;
        while (*q && *q != '\\') ++q;
        if (q == p) break;
        const int n = static_cast<int>(q - p);
        std::u16string wide(static_cast<std::size_t>(n), u'\0');
        const int units = MultiByteToWideChar(CP_ACP, 0, p, n, reinterpret_cast<LPWSTR>(&wide[0]), n);
        wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
        parts.push_back(wide);
        p = q;
    }
    return parts;
}

}  // namespace

bool MemorySource::Read(std::uint64_t offset, void* out, std::size_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    if (n != 0) std::memcpy(out, data_ + offset, n);
    return true;
}

bool FindVersionBlock(const ByteSource& file, VersionBlockPlace* place) {
    std::uint8_t dos[64];
    if (!file.Read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const std::uint64_t pe = Le32(dos + 0x3C);
    std::uint8_t coff[24];
    if (!file.Read(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
    const std::uint16_t section_count = Le16(coff + 6);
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
    if (optional_size < directories_at + 3 * 8 || !Read32(file, optional + count_at, &directory_count) ||
        directory_count < 3)
        return false;
    std::uint32_t resource_rva, resource_size;
    if (!Read32(file, optional + directories_at + 16, &resource_rva) ||
        !Read32(file, optional + directories_at + 20, &resource_size) || resource_rva == 0 || resource_size == 0)
        return false;

    SectionMap sections;
    if (!sections.Load(file, optional + optional_size, section_count)) return false;
    const ResourceTree tree(file, sections, resource_rva, resource_size);

    // Type, then name, then language; each level below the root is a
    // subdirectory, and the language's entry is a data entry.
    std::uint32_t names, languages, data_entry;
    auto by_id = [](std::uint32_t want) {
        return [want](std::uint32_t name, std::uint32_t) { return name == want; };
    };
    if (!tree.Find(0, by_id(kRtVersion), &names) || !(names & kHighBit)) return false;
    if (!tree.Find(names & ~kHighBit, by_id(kVsVersionInfo), &languages) || !(languages & kHighBit)) return false;
    // Of several languages, the one Windows falls back to when the user's
    // own is not there: neutral, then U.S. English, then the first listed.
    auto first = [](std::uint32_t, std::uint32_t index) { return index == 0; };
    const std::uint32_t in = languages & ~kHighBit;
    if (!tree.Find(in, by_id(kLangNeutral), &data_entry) && !tree.Find(in, by_id(kLangEnglishUs), &data_entry) &&
        !tree.Find(in, first, &data_entry))
        return false;
    if (data_entry & kHighBit) return false;

    std::uint8_t entry[16];
    if (!tree.Read(data_entry, entry, sizeof entry)) return false;
    const std::uint32_t data_rva = Le32(entry), data_size = Le32(entry + 4);
    std::uint64_t data;
    std::uint16_t length;
    // The block's own length may not claim more than the resource holds.
    if (data_size < 6 || !sections.Map(data_rva, data_size, &data) || !Read16(file, data, &length) ||
        length < 6 || length > data_size || data + length > file.Size())
        return false;
    place->offset = data;
    place->length = length;
    return true;
}

DWORD VersionBufferSize(std::uint16_t length) {
    const DWORD padded = static_cast<DWORD>(Align4(length));
    return padded + 4 + (2 * padded + 4);
}

bool FillVersionBuffer(const ByteSource& file, const VersionBlockPlace& place, DWORD len, void* data) {
    // A short buffer takes the part of the block that fits before the
    // count, whole 32-bit words of it, with its length word saying so.
    std::uint64_t length = place.length;
    if (len < Align4(length) + 4) length = len < 4 ? 0 : (std::uint64_t(len) - 4) & ~std::uint64_t(3);
    if (length < 6) return false;
    auto* out = static_cast<std::uint8_t*>(data);
    if (!file.Read(place.offset, out, static_cast<std::size_t>(length))) return false;
    if (length < place.length) {
        out[0] = static_cast<std::uint8_t>(length & 0xFF);
        out[1] = static_cast<std::uint8_t>(length >> 8);
    }
    const std::uint64_t padded = Align4(length);
    std::memset(out + length, 0, static_cast<std::size_t>(padded - length));
    const std::uint64_t room = std::min<std::uint64_t>(2 * Align4(place.length) + 4, len - padded - 4);
    const std::uint32_t room32 = static_cast<std::uint32_t>(room);
    const std::uint8_t count[4] = {static_cast<std::uint8_t>(room32), static_cast<std::uint8_t>(room32 >> 8),
                                   static_cast<std::uint8_t>(room32 >> 16), static_cast<std::uint8_t>(room32 >> 24)};
    std::memcpy(out + padded, count, 4);
    std::memset(out + padded + 4, 0, static_cast<std::size_t>(room));
    return true;
}

}  // namespace toolbelt::posix

using namespace toolbelt::posix;

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle) *lpdwHandle = 0;
    const OpenFile file(lptstrFilename);
    VersionBlockPlace place;
    if (!Locate(file, &place)) return 0;
    SetLastError(ERROR_SUCCESS);
    return VersionBufferSize(place.length);
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
    (void)dwHandle;
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const OpenFile file(lptstrFilename);
    VersionBlockPlace place;
    if (!Locate(file, &place)) return FALSE;
    if (!FillVersionBuffer(file.source(), place, dwLen, lpData)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* block = static_cast<std::uint8_t*>(const_cast<void*>(pBlock));
    const std::uint16_t length = Le16(block);
    Node node;
    if (!ParseNode(block, 0, length, &node)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    const std::vector<std::u16string> path = Components(lpSubBlock);
    for (const std::u16string& name : path) {
        // Children follow each other at 32-bit boundaries; each is at least
        // six bytes long, so the scan ends within the node.
        bool found = false;
        for (std::uint64_t at = node.children; at < node.end;) {
            Node child;
            if (!ParseNode(block, at, node.end, &child)) break;
            if (KeyIs(block, child, name)) {
                node = child;
                found = true;
                break;
            }
            at = Align4(child.end);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
    }

    const std::uint64_t value_end = std::min(node.value + node.value_bytes, node.end);
    const std::uint64_t value = std::min(node.value, node.end);
    if (path.empty()) {
        // The root's value is the fixed information, signed.
        if (value_end - value < sizeof(VS_FIXEDFILEINFO) || Le32(block + value) != VS_FFI_SIGNATURE) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        *lplpBuffer = block + value;
        if (puLen) *puLen = static_cast<UINT>(value_end - value);
        return TRUE;
    }
    if (value_end == value) {
        *lplpBuffer = block + value;
        if (puLen) *puLen = 0;
        return TRUE;
    }
    if (node.type != 1) {
        *lplpBuffer = block + value;
        if (puLen) *puLen = static_cast<UINT>(value_end - value);
        return TRUE;
    }

    // A string: its units up to the first NUL, written narrow into the room.
    std::u16string units;
    for (std::uint64_t at = value; at + 2 <= value_end; at += 2) {
        const char16_t c = static_cast<char16_t>(Le16(block + at));
        if (c == 0) break;
        units.push_back(c);
    }
    const std::uint64_t padded = Align4(length);
    const std::uint32_t room = Le32(block + padded);
    std::uint8_t* const room_start = block + padded + 4;
    if (2 * value >= room) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    char* const text = reinterpret_cast<char*>(room_start + 2 * value);
    const std::uint64_t space = room - 2 * value;
    int written = 0;
    if (!units.empty()) {
        written = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(units.data()), static_cast<int>(units.size()),
                                      text, static_cast<int>(std::min<std::uint64_t>(space - 1, 0x7FFFFFFF)), nullptr,
                                      nullptr);
        if (written <= 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
    }
    text[written] = '\0';
    *lplpBuffer = text;
    if (puLen) *puLen = static_cast<UINT>(written + 1);
    return TRUE;
}
