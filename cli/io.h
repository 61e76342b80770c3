// What the command needs from the platform's standard streams.  Standard
// input and output are read and written with the system's own calls, not
// through the C library's buffers, for the two reasons given below.
#ifndef TOOLBELT_CLI_IO_H
#define TOOLBELT_CLI_IO_H

#include <cstddef>

namespace toolbelt_cli {

// Makes standard input and output carry bytes unchanged, and a write into a
// pipe whose reader has gone fail instead of ending the process.  Windows'
// C runtime opens the streams in text mode, which turns CR LF into LF on
// reading and LF into CR LF on writing, and ends input at a 0x1A byte; POSIX
// kills a process that writes into a closed pipe (SIGPIPE).
void SetUpStdio();

// Reads what standard input has, at most size bytes: the first end of input
// the system reports ends it.  (fread goes on reading after a short count,
// so at a terminal it took a second Ctrl-D before it gave up.)  Returns the
// count, 0 at the end, or -1 when reading failed.
long ReadStdin(char* buffer, std::size_t size);

enum class Output { kWritten, kReaderGone, kFailed };

// Writes all of data to standard output, and tells a pipe whose reader has
// gone (`toolbelt ... | head -c1`) from every other failure.  The C
// library's streams cannot: after a failed flush the system's error is lost
// (on Windows the C runtime turns the closed pipe's error into EINVAL).
Output WriteStdout(const char* data, std::size_t size);

}  // namespace toolbelt_cli

#endif
