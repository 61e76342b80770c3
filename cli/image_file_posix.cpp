// The linux host library writes a DC's bitmap as PNG itself.
#include <cerrno>
#include <cstring>

#include "image_file.h"

namespace toolbelt_cli {

const char kImageKind[] = "PNG";

bool WriteImageFile(HDC dc, const std::uint32_t*, int, int, const std::string& path,
                    std::string* why) {
    errno = 0;
    if (AfxHostWriteDCBitmapPng(dc, path.c_str())) return true;
    *why = errno != 0 ? std::strerror(errno) : "the PNG could not be written";
    return false;
}

}  // namespace toolbelt_cli
