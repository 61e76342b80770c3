// The PE version reader of the linux stand-ins: FindVersionBlock on the input
// as a whole file, then the version buffer that GetFileVersionInfoA would
// fill, at its full size and cut short, and VerQueryValueA on it.  Then the
// same bytes as a file, through the calls a host makes: GetFileVersionInfoSizeA
// and GetFileVersionInfoA must read from the file what the reader found in
// memory, and GetFileVersion must give the fixed information's version.
//
// Input: the bytes of a file.  Every block and buffer is a heap block of
// exactly its size, so that AddressSanitizer reports any read or write
// beyond it.
//
// What is checked: a block found lies inside the file and keeps its length
// word; the buffer holds the block's bytes and the room's count; every node
// of the block (listed by the plain reader below) whose path is not
// ambiguous is found by its path; every answer points inside the buffer, a
// string's length counts its NUL, and the string is the node's value in the
// ANSI code page; the fixed information is answered only with its signature.
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/posix/file_version.h"
#include "support.h"

namespace {

using toolbelt::posix::MemorySource;
using toolbelt::posix::VersionBlockPlace;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// One node of a version block as a plain reader sees it.
struct Listed {
    std::string path;        // "\a\b", from the root
    bool ambiguous = false;  // a node before it on its path's levels has one of its names
    bool text = false;
    std::u16string value;  // a text value's units up to its first NUL
};

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Folded(std::string s) {
    for (char& c : s) c = Fold(c);
    return s;
}

// Lists the children of the node whose children start at `at` and which ends
// at `end`, to a depth of four.  Keys that are not plain printable ASCII
// without a backslash cannot be asked for by path and are passed over.
void List(const std::uint8_t* b, std::size_t at, std::size_t end, const std::string& prefix,
          bool ambiguous, int depth, std::vector<Listed>& out) {
    if (depth == 4) return;
    std::vector<std::string> seen;
    while (at + 6 <= end) {
        const std::size_t length = Le16(b + at);
        if (length < 6 || length > end - at) return;
        const std::size_t node_end = at + length;
        const std::uint16_t value_length = Le16(b + at + 2), type = Le16(b + at + 4);
        std::string key;
        bool plain = true, terminated = false;
        std::size_t k = at + 6;
        for (; k + 2 <= node_end; k += 2) {
            const std::uint16_t c = Le16(b + k);
            if (c == 0) {
                terminated = true;
                break;
            }
            if (c < 0x20 || c >= 0x7F || c == '\\') plain = false;
            key.push_back(static_cast<char>(c));
        }
        if (!terminated) return;
        const std::size_t value = Align4(k + 2);
        const std::size_t value_bytes = type == 1 ? 2 * std::size_t(value_length) : value_length;
        const std::string folded = Folded(key);
        bool repeated = false;
        for (const std::string& s : seen) repeated = repeated || s == folded;
        seen.push_back(folded);
        if (plain && !key.empty()) {
            Listed node;
            node.path = prefix + "\\" + key;
            node.ambiguous = ambiguous || repeated;
            node.text = type == 1 && value_bytes != 0 && value < node_end;
            for (std::size_t v = value; v + 2 <= std::min(value + value_bytes, node_end); v += 2) {
                const std::uint16_t c = Le16(b + v);
                if (c == 0) break;
                node.value.push_back(static_cast<char16_t>(c));
            }
            out.push_back(node);
            List(b, Align4(value + value_bytes), node_end, node.path, node.ambiguous, depth + 1,
                 out);
        }
        at = Align4(node_end);
    }
}

std::string Narrow(const std::u16string& units) {
    if (units.empty()) return std::string();
    std::vector<char> out(units.size() * 4 + 1);
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(units.data()),
                                      static_cast<int>(units.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    return std::string(out.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool Inside(const void* p, const std::uint8_t* begin, std::size_t size, std::size_t n) {
    const auto at = reinterpret_cast<std::uintptr_t>(p),
               lo = reinterpret_cast<std::uintptr_t>(begin);
    return at >= lo && at - lo <= size && n <= size - (at - lo);
}

// Queries every listed node and the fixed information in a buffer of size
// bytes that FillVersionBuffer filled.
void QueryAll(const std::uint8_t* buffer, std::size_t size, const std::vector<Listed>& nodes,
              bool whole) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(buffer, "\\", &value, &length)) {
        FUZZ_REQUIRE(length >= sizeof(VS_FIXEDFILEINFO) && Inside(value, buffer, size, length),
                     "fixed information outside the buffer or shorter than its record");
        FUZZ_REQUIRE(static_cast<const VS_FIXEDFILEINFO*>(value)->dwSignature == VS_FFI_SIGNATURE,
                     "fixed information without its signature");
    }
    for (const Listed& node : nodes) {
        fuzz::SetContext("sub-block %s of a %s buffer", node.path.c_str(),
                         whole ? "whole" : "short");
        value = nullptr;
        length = 0;
        const bool found = VerQueryValueA(buffer, node.path.c_str(), &value, &length) != 0;
        if (!found) {
            // A node is always found in a whole buffer, unless a string of
            // it finds no room (never in a whole one) or its path names an
            // earlier node too.
            FUZZ_REQUIRE(!whole || node.ambiguous, "a node of the block not found by its path");
            continue;
        }
        FUZZ_REQUIRE(value != nullptr, "found, without a pointer");
        if (node.text && !node.ambiguous && length != 0) {
            const char* text = static_cast<const char*>(value);
            FUZZ_REQUIRE(Inside(text, buffer, size, length), "a string outside the buffer");
            FUZZ_REQUIRE(std::strlen(text) + 1 == length, "a string's length not counting its NUL");
            FUZZ_REQUIRE(std::string(text) == Narrow(node.value), "a string that is not its value");
        } else {
            FUZZ_REQUIRE(Inside(value, buffer, size, length), "a value outside the buffer");
        }
    }
    fuzz::SetContext("%s", "");
}

// The input as a file: a memory file, named by its /proc/self/fd path, so
// that the file calls open, stat and read it as any other and no disk is
// written.
class InputFile {
public:
    InputFile() : fd_(memfd_create("fuzz_file_version", MFD_CLOEXEC)) {
        FUZZ_REQUIRE(fd_ >= 0, "no memory file");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const char* Write(const std::uint8_t* data, std::size_t size) {
        FUZZ_REQUIRE(ftruncate(fd_, 0) == 0, "the memory file could not be emptied");
        FUZZ_REQUIRE(size == 0 || pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size),
                     "the memory file could not be written");
        return path_.c_str();
    }

private:
    int fd_;
    std::string path_;
};

// What GetFileVersion gives for a file whose whole version buffer is buffer.
bool ExpectedVersion(const std::uint8_t* buffer, std::size_t size, std::string* version) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(buffer, "\\", &value, &length) ||
        !Inside(value, buffer, size, sizeof(VS_FIXEDFILEINFO)))
        return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const DWORD ms = fixed->dwFileVersionMS, ls = fixed->dwFileVersionLS;
    *version = std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
               std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
    return true;
}

// The file calls on the input as a file, against what the reader gave from
// memory: place is null when it found no version block.
void CheckFileCalls(const std::uint8_t* data, std::size_t size, const VersionBlockPlace* place,
                    const MemorySource& source) {
    static InputFile file;
    const char* const path = file.Write(data, size);
    CStringT version("unchanged");
    DWORD handle = 1;
    const DWORD full = GetFileVersionInfoSizeA(path, &handle);
    FUZZ_REQUIRE(handle == 0, "GetFileVersionInfoSizeA left its handle");
    if (!place) {
        FUZZ_REQUIRE(full == 0 && GetLastError() == ERROR_RESOURCE_DATA_NOT_FOUND,
                     "a size, or another error, for a file without a version block");
        std::uint8_t buffer[64];
        FUZZ_REQUIRE(!GetFileVersionInfoA(path, 0, sizeof buffer, buffer),
                     "a buffer for a file without a version block");
        FUZZ_REQUIRE(!GetFileVersion(path, version) && version == "unchanged",
                     "a version for a file without a version block");
        return;
    }
    FUZZ_REQUIRE(full == toolbelt::posix::VersionBufferSize(place->length),
                 "GetFileVersionInfoSizeA differs from the reader's size");
    const std::unique_ptr<std::uint8_t[]> expected(new std::uint8_t[full]),
        got(new std::uint8_t[full]);
    for (DWORD cut :
         {full, full - 1, full / 2, DWORD{place->length}, DWORD{16}, DWORD{9}, DWORD{4}}) {
        fuzz::SetContext("GetFileVersionInfoA for %u of %u bytes", static_cast<unsigned>(cut),
                         static_cast<unsigned>(full));
        const bool filled = toolbelt::posix::FillVersionBuffer(source, *place, cut, expected.get());
        FUZZ_REQUIRE(GetFileVersionInfoA(path, 0, cut, got.get()) == (filled ? TRUE : FALSE),
                     "GetFileVersionInfoA answers otherwise than the reader");
        if (filled) {
            FUZZ_REQUIRE(std::memcmp(got.get(), expected.get(), cut) == 0,
                         "GetFileVersionInfoA fills otherwise than the reader");
        } else {
            FUZZ_REQUIRE(GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                         "a short buffer refused with another error");
        }
    }
    fuzz::SetContext("%s", "GetFileVersion");
    toolbelt::posix::FillVersionBuffer(source, *place, full, expected.get());
    std::string want;
    if (ExpectedVersion(expected.get(), full, &want)) {
        FUZZ_REQUIRE(GetFileVersion(path, version) == 1 && fuzz::Str(version) == want,
                     "GetFileVersion differs from the fixed information");
    } else {
        FUZZ_REQUIRE(GetFileVersion(path, version) == 0 && version == "unchanged",
                     "a version from a block without fixed information");
    }
    fuzz::SetContext("%s", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(file.get(), data, size);
    const MemorySource source(file.get(), size);
    VersionBlockPlace place;
    if (!toolbelt::posix::FindVersionBlock(source, &place)) {
        CheckFileCalls(file.get(), size, nullptr, source);
        return 0;
    }
    FUZZ_REQUIRE(place.length >= 6 && place.offset <= size && place.length <= size - place.offset,
                 "a version block outside the file");
    FUZZ_REQUIRE(Le16(file.get() + place.offset) == place.length,
                 "a block whose length word is not its length");

    const DWORD full = toolbelt::posix::VersionBufferSize(place.length);
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[full]);
    FUZZ_REQUIRE(toolbelt::posix::FillVersionBuffer(source, place, full, buffer.get()),
                 "a whole buffer not filled");
    FUZZ_REQUIRE(std::memcmp(buffer.get(), file.get() + place.offset, place.length) == 0,
                 "the buffer does not hold the block");

    std::vector<Listed> nodes;
    const std::uint8_t* b = buffer.get();
    // The root's children, as the plain reader finds them.
    std::size_t k = 6;
    while (k + 2 <= place.length && Le16(b + k) != 0) k += 2;
    if (k + 2 <= place.length) {
        const std::uint16_t value_length = Le16(b + 2), type = Le16(b + 4);
        const std::size_t children =
            Align4(Align4(k + 2) + (type == 1 ? 2 * std::size_t(value_length) : value_length));
        List(b, children, place.length, "", false, 0, nodes);
    }
    QueryAll(buffer.get(), full, nodes, true);

    // Short buffers: the part of the block that fits, and no room beyond.
    for (DWORD cut :
         {full - 1, full / 2, DWORD{place.length}, DWORD{97}, DWORD{16}, DWORD{10}, DWORD{9}}) {
        if (cut >= full) continue;
        const std::unique_ptr<std::uint8_t[]> short_buffer(new std::uint8_t[cut ? cut : 1]);
        if (toolbelt::posix::FillVersionBuffer(source, place, cut, short_buffer.get()))
            QueryAll(short_buffer.get(), cut, nodes, false);
    }
    CheckFileCalls(file.get(), size, &place, source);
    return 0;
}
