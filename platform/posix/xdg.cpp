// The home folder and the XDG base directories.
#include "platform/posix/xdg.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace toolbelt::posix {

namespace {

bool HomeDirectory(std::string& home) {
    const char* env = getenv("HOME");
    if (env != nullptr && env[0] != '\0') {
        home = env;
        return true;
    }
    // A process started without HOME (a service, a cron job) still has a
    // user whose home the password database knows.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return false;
    home = found->pw_dir;
    return true;
}

}  // namespace

bool HomeFolder(std::string& home) {
    if (!HomeDirectory(home)) return false;
    while (!home.empty() && home.back() == '/') home.pop_back();
    return true;
}

std::string ConfigHome(const std::string& home) {
    // The base-directory rules ignore a relative XDG_CONFIG_HOME.
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config);
    // (home is empty for a home of "/".)
    return home + "/.config";
}

std::string DataHome(const std::string& home) {
    const char* data = getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data);
    return home + "/.local/share";
}

std::string UserDirsFile(const std::string& home) { return ConfigHome(home) + "/user-dirs.dirs"; }

}  // namespace toolbelt::posix
