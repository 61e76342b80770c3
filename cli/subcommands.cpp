// The table of subcommands: a new one is defined beside its family's
// handlers, declared in subcommands.h and listed here.
#include "subcommands.h"

namespace toolbelt_cli {

const Subcommand* const kSubcommands[] = {
    &kUrlEncode, &kUrlDecode, &kIsUtf8,  &kConvert, &kExePath,     &kFolders,  &kTempName,
    &kWorkdir,   &kMkdir,     &kExists,  &kSize,    &kFileVersion, &kShortcut, &kRegisterType,
    &kQueryType, &kMac,       &kIsStack, &kSplit,   &kRoundRect,
};
const std::size_t kSubcommandCount = sizeof kSubcommands / sizeof kSubcommands[0];

}  // namespace toolbelt_cli
