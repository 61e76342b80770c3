// The Shell Link binary format, read back: the header, the link info with
// its volume and local base path, the string data and the terminal block,
// with nothing left over.
#include "shell/shell_link_reader.h"

#include "support/utf8_append.h"

namespace toolbelt_test {

namespace {

// Bounds-aware view of the file's bytes. It keeps a reference, not a copy, so the string must
// outlive it. U16 and U32 check nothing themselves: callers first prove the range with Has or with
// an end already checked.
class Bytes {
public:
    explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
    // Testing at first keeps the subtraction from wrapping. With 80 bytes, at 76 and n 4 pass,
    // while at 81 fails before 80 - 81 is computed.
    bool Has(std::size_t at, std::size_t n) const {
        return at <= bytes_.size() && n <= bytes_.size() - at;
    }
    // Little-endian. Going through uint8_t stops a byte of 0x80 or more from being sign-extended
    // into the upper bits.
    std::uint32_t U16(std::size_t at) const {
        return static_cast<std::uint8_t>(bytes_[at]) | static_cast<std::uint8_t>(bytes_[at + 1])
                                                           << 8;
    }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    // A NUL-terminated narrow text at at, within end.
    bool Narrow(std::size_t at, std::size_t end, std::string* text) const {
        // An offset at or past end never enters the loop, so a wild offset from the file ends in
        // false without a read. *text is then left as it was.
        for (std::size_t i = at; i < end; ++i)
            if (bytes_[i] == '\0') {
                *text = bytes_.substr(at, i - at);
                return true;
            }
        return false;
    }
    bool Wide(std::size_t at, std::size_t end, std::u16string* text) const {
        text->clear();
        // Both bytes of a unit must lie before end, so an odd last byte is not read.
        for (std::size_t i = at; i + 1 < end; i += 2) {
            const char16_t unit = static_cast<char16_t>(U16(i));
            if (unit == 0) return true;
            *text += unit;
        }
        return false;
    }
    const std::string& bytes_;
};

const unsigned char kClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

}  // namespace

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A high and a low surrogate make one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. A surrogate without its partner goes on as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        toolbelt_test::AppendUtf8(out, c);
    }
    return out;
}

// at moves through the parts in file order, each range checked before it is read. On failure *link
// may already hold the fields read so far.
bool ReadShellLink(const std::string& data, ShellLinkFile* link, std::string* error) {
    const Bytes b(data);
    const auto fail = [error](const std::string& what) {
        *error = what;
        return false;
    };
    if (!b.Has(0, 0x4C) || b.U32(0) != 0x4C) return fail("no 76-byte header");
    for (int i = 0; i < 16; ++i)
        if (static_cast<unsigned char>(data[4 + i]) != kClassId[i])
            return fail("not the shell-link class id");
    link->flags = b.U32(0x14);
    link->icon_index = static_cast<std::int32_t>(b.U32(0x38));
    link->show_command = b.U32(0x3C);
    std::size_t at = 0x4C;
    if (link->flags & 0x01) {  // an ID list: not written here
        if (!b.Has(at, 2)) return fail("cut in the ID list");
        // The new position may lie past the end of the data; the next Has catches that.
        at += 2 + b.U16(at);
    }
    if (link->flags & 0x02) {
        if (!b.Has(at, 0x1C)) return fail("cut in the link info header");
        const std::size_t size = b.U32(at), header = b.U32(at + 4);
        // These bounds make the fixed offsets up to 0x1C readable and keep every later read inside
        // this block.
        if (!b.Has(at, size) || header < 0x1C || header > size) return fail("link info sizes");
        const std::size_t end = at + size;
        if ((b.U32(at + 8) & 1) == 0) return fail("link info without a local base path");
        // Offsets in the link info count from its own start, not from the start of the file.
        const std::size_t volume = at + b.U32(at + 12);
        // The first test must come first: it puts the volume's size field inside the block before
        // that field is read.
        if (volume + 0x10 > end || b.U32(volume) < 0x10 || volume + b.U32(volume) > end)
            return fail("volume id");
        if (!b.Narrow(at + b.U32(at + 16), end, &link->local_base_path))
            return fail("local base path");
        // Read only to check that it is terminated in the block; the text is dropped.
        std::string suffix;
        if (!b.Narrow(at + b.U32(at + 24), end, &suffix)) return fail("common path suffix");
        // Only a header of 0x24 bytes or more has room for the two UTF-16 offsets. With a shorter
        // one local_base_path_wide keeps its earlier value.
        if (header >= 0x24) {
            if (!b.Wide(at + b.U32(at + 28), end, &link->local_base_path_wide))
                return fail("local base path in UTF-16");
            std::u16string wide_suffix;
            if (!b.Wide(at + b.U32(at + 32), end, &wide_suffix))
                return fail("common path suffix in UTF-16");
        }
        at = end;
    }
    // The order matters twice: it is the order of the strings in the file and that of their flag
    // bits, 0x04 to 0x40. Entry 3, the arguments, goes with 0x04 << 3 = 0x20.
    std::u16string* const strings[] = {&link->description, &link->relative_path,
                                       &link->working_directory, &link->arguments,
                                       &link->icon_location};
    for (int i = 0; i < 5; ++i) {
        // Cleared before the flag is tested, so a reused *link keeps no text from an earlier file.
        strings[i]->clear();
        if ((link->flags & (0x04u << i)) == 0) continue;
        if (!(link->flags & 0x80)) return fail("narrow string data");
        if (!b.Has(at, 2)) return fail("cut in the string data");
        // The count is in UTF-16 units and no terminator follows: three characters take 2 + 6 = 8
        // bytes.
        const std::size_t count = b.U16(at);
        if (!b.Has(at + 2, 2 * count)) return fail("cut in a string");
        for (std::size_t k = 0; k < count; ++k)
            *strings[i] += static_cast<char16_t>(b.U16(at + 2 + 2 * k));
        at += 2 + 2 * count;
    }
    if (!b.Has(at, 4) || b.U32(at) != 0) return fail("no terminal block");
    if (at + 4 != data.size()) return fail("bytes after the terminal block");
    return true;
}

}  // namespace toolbelt_test
