// Where the user's own files are on a freedesktop system: the home folder
// and the XDG base directories, for every stand-in that keeps or reads the
// user's files (the special folders, the registry store and the desktop's
// side of file types).
//
// Paths here are in the system's form.  The environment is read on every
// call, so a caller that changes it sees the change at once.
#ifndef TOOLBELT_PLATFORM_POSIX_XDG_H
#define TOOLBELT_PLATFORM_POSIX_XDG_H

#include <string>

namespace toolbelt::posix {

// The user's home folder without a separator at its end ("/" becomes ""),
// so that the folders below it are joined with one: $HOME, else what the
// password database knows of the real user.  False when neither gives one.
bool HomeFolder(std::string& home);

// The folder of the user's configuration files: $XDG_CONFIG_HOME, else
// <home>/.config, where home is HomeFolder's answer.  A relative
// $XDG_CONFIG_HOME counts as unset, as the base-directory rules say.
std::string ConfigHome(const std::string& home);

// The folder of the user's data files: $XDG_DATA_HOME, else
// <home>/.local/share; a relative $XDG_DATA_HOME counts as unset.
std::string DataHome(const std::string& home);

// The file in which the desktop's user-dirs tool names the user's folders
// (XDG_DOCUMENTS_DIR="$HOME/Documents" and the like): user-dirs.dirs in
// ConfigHome(home).
std::string UserDirsFile(const std::string& home);

}  // namespace toolbelt::posix

#endif
