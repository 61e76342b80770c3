#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "io.h"

// The mingw start-up code expands wildcards in the arguments when this is
// non-zero; a text such as "*" must reach the command as itself.
int _dowildcard = 0;

namespace toolbelt_cli {

void UseBinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace toolbelt_cli
