// Writing a memory DC's 32-bit bitmap to a file, the platform's way: a PNG
// through the linux host library's own call, a BMP on windows (which has no
// PNG writer in GDI), made here from the DIB section's pixels.
#ifndef TOOLBELT_CLI_IMAGE_FILE_H
#define TOOLBELT_CLI_IMAGE_FILE_H

#include <cstdint>
#include <string>

#include "Toolbelt.h"

namespace toolbelt_cli {

// The file's kind, for the help text: "PNG" or "BMP".
extern const char kImageKind[];

// Writes the bitmap selected into dc, a top-down 32-bit DIB section of
// width x height pixels at bits, to the file path (the system's form).
// False, with the system's reason in why, when the file cannot be written.
bool WriteImageFile(HDC dc, const std::uint32_t* bits, int width, int height,
                    const std::string& path, std::string* why);

}  // namespace toolbelt_cli

#endif
