// Johab (code page 1361).
#include "platform/posix/codepage.h"

namespace toolbelt::codepage {

bool BuildJohab(Table&) { return false; }

}  // namespace toolbelt::codepage
