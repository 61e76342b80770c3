// What the command needs from the platform's standard streams.
#ifndef TOOLBELT_CLI_IO_H
#define TOOLBELT_CLI_IO_H

namespace toolbelt_cli {

// Makes standard input and output carry bytes unchanged.  Windows' C runtime
// opens them in text mode, which turns CR LF into LF on reading and LF into
// CR LF on writing, and ends input at a 0x1A byte.
void UseBinaryStdio();

}  // namespace toolbelt_cli

#endif
