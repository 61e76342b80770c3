// POSIX streams are bytes already.
#include "io.h"

namespace toolbelt_cli {

void UseBinaryStdio() {}

}  // namespace toolbelt_cli
