// A 32-bit BMP file: the file header, a BITMAPINFOHEADER and the rows
// bottom-up, as every BMP reader takes them (a negative height, top-down,
// is refused by some).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image_file.h"

namespace toolbelt_cli {

const char kImageKind[] = "BMP";

namespace {

void Put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

bool WriteImageFile(HDC, const std::uint32_t* bits, int width, int height, const std::string& path,
                    std::string* why) {
    // GDI may still be drawing into the section in the background.
    GdiFlush();
    const std::uint32_t row_bytes = static_cast<std::uint32_t>(width) * 4;
    const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(height);
    const std::uint32_t offset = 14 + 40;
    std::vector<unsigned char> file;
    file.reserve(offset + pixel_bytes);
    file.push_back('B');
    file.push_back('M');
    Put32(file, offset + pixel_bytes);
    Put32(file, 0);
    Put32(file, offset);
    Put32(file, 40);
    Put32(file, static_cast<std::uint32_t>(width));
    Put32(file, static_cast<std::uint32_t>(height));
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, BI_RGB);
    Put32(file, pixel_bytes);
    Put32(file, 2835);  // 72 dots per inch, in pixels per metre
    Put32(file, 2835);
    Put32(file, 0);
    Put32(file, 0);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* row = bits + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) Put32(file, row[x] & 0x00FFFFFF);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *why = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    *why = std::strerror(errno);
    std::remove(path.c_str());
    return false;
}

}  // namespace toolbelt_cli
