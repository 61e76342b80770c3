// The subcommands of `toolbelt`, one family to a source file.
#ifndef TOOLBELT_CLI_SUBCOMMANDS_H
#define TOOLBELT_CLI_SUBCOMMANDS_H

#include "command.h"

namespace toolbelt_cli {

// text_commands.cpp: the URL codec, the code-page conversion and splitting.
extern const Subcommand kUrlEncode;
extern const Subcommand kUrlDecode;
extern const Subcommand kIsUtf8;
extern const Subcommand kConvert;
extern const Subcommand kSplit;

// path_commands.cpp: the executable's place, folders, temporary names,
// directories.
extern const Subcommand kExePath;
extern const Subcommand kFolders;
extern const Subcommand kTempName;
extern const Subcommand kWorkdir;
extern const Subcommand kMkdir;

// file_commands.cpp: existence, size and file version of a file.
extern const Subcommand kExists;
extern const Subcommand kSize;
extern const Subcommand kFileVersion;

// shell_commands.cpp: shortcut files.
extern const Subcommand kShortcut;

// probe_commands.cpp: the system probes.
extern const Subcommand kMac;
extern const Subcommand kIsStack;

// shell_commands.cpp: file-type registration.
extern const Subcommand kRegisterType;
extern const Subcommand kQueryType;

// ui_commands.cpp: drawing.
extern const Subcommand kRoundRect;

}  // namespace toolbelt_cli

#endif
