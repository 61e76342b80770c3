// The Shell Link binary format, written: every number little-endian, every
// structure with its size first.
#include "platform/posix/shell_link_format.h"

#include <utility>

namespace toolbelt::posix {

namespace {

// LinkFlags.
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasRelativePath = 0x08;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;

// LinkInfoFlags: a volume and a local base path follow.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t kDriveFixed = 3;

// {00021401-0000-0000-C000-000000000046}, as a GUID is stored.
constexpr std::uint8_t kShellLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutUtf16(std::string& out, const std::u16string& text) {
    for (char16_t unit : text) Put16(out, unit);
}

// The link info: a header whose size (0x24) says that the Unicode offsets
// are there, the volume (fixed drive, no serial, empty label), the narrow
// base path, the empty common path suffix, then both again in UTF-16.
std::string LinkInfo(const ShellLinkFields& fields) {
    constexpr std::uint32_t kHeaderSize = 0x24;
    constexpr std::uint32_t kVolumeIdSize = 0x11;  // four words and the empty label
    const std::uint32_t volume = kHeaderSize;
    const std::uint32_t base = volume + kVolumeIdSize;
    const std::uint32_t suffix = base + static_cast<std::uint32_t>(fields.target_ansi.size()) + 1;
    const std::uint32_t base_unicode = suffix + 1;
    const std::uint32_t suffix_unicode =
        base_unicode + 2 * static_cast<std::uint32_t>(fields.target.size() + 1);
    const std::uint32_t size = suffix_unicode + 2;

    std::string info;
    Put32(info, size);
    Put32(info, kHeaderSize);
    Put32(info, kVolumeIdAndLocalBasePath);
    Put32(info, volume);
    Put32(info, base);
    Put32(info, 0);  // no network location
    Put32(info, suffix);
    Put32(info, base_unicode);
    Put32(info, suffix_unicode);
    Put32(info, kVolumeIdSize);
    Put32(info, kDriveFixed);
    Put32(info, 0);     // serial number
    Put32(info, 0x10);  // the label's offset: right after these words
    info += '\0';
    info += fields.target_ansi;
    info += '\0';
    info += '\0';
    PutUtf16(info, fields.target);
    Put16(info, 0);
    Put16(info, 0);
    return info;
}

}  // namespace

bool ShellLinkBytes(const ShellLinkFields& fields, std::string* bytes) {
    const std::u16string* const strings[] = {&fields.description, &fields.relative_path,
                                             &fields.working_directory, &fields.arguments,
                                             &fields.icon_location};
    const std::uint32_t string_flags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments,
                                          kHasIconLocation};
    std::uint32_t flags = kIsUnicode;
    if (!fields.target.empty()) flags |= kHasLinkInfo;
    for (int i = 0; i < 5; ++i) {
        if (strings[i]->size() > 0xFFFF) return false;
        if (!strings[i]->empty()) flags |= string_flags[i];
    }
    // The link info's offsets are 32-bit and its texts come from one
    // caller's path: no path of a file system comes near the limit.
    if (fields.target.size() > 0xFFFFFF || fields.target_ansi.size() > 0xFFFFFF) return false;

    std::string out;
    Put32(out, 0x4C);  // HeaderSize
    out.append(reinterpret_cast<const char*>(kShellLinkClassId), sizeof kShellLinkClassId);
    Put32(out, flags);
    Put32(out, 0);         // FileAttributes: unknown
    out.append(24, '\0');  // creation, access and write times: unknown
    Put32(out, 0);         // FileSize: unknown
    Put32(out, static_cast<std::uint32_t>(fields.icon_index));
    Put32(out, fields.show_command);
    Put16(out, fields.hotkey);
    out.append(10, '\0');  // reserved
    if (flags & kHasLinkInfo) out += LinkInfo(fields);
    for (const std::u16string* text : strings) {
        if (text->empty()) continue;
        Put16(out, static_cast<std::uint32_t>(text->size()));
        PutUtf16(out, *text);
    }
    Put32(out, 0);  // the terminal block: no extra data
    *bytes = std::move(out);
    return true;
}

}  // namespace toolbelt::posix
