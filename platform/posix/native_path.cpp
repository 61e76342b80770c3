// Separator conversion between the library's path texts and the system's.
#include "platform/posix/native_path.h"

#include <algorithm>

namespace toolbelt::posix {

namespace {

std::string Replaced(const char* path, char from, char to) {
    if (path == nullptr) return std::string();
    std::string text(path);
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

}  // namespace

std::string ToNativePath(const char* path) { return Replaced(path, '\\', '/'); }

std::string FromNativePath(const char* path) { return Replaced(path, '/', '\\'); }

}  // namespace toolbelt::posix
