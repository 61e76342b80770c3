/*
 * Retries reads and writes that a signal interrupts, and uses errno to tell a departed reader from
 * other failures. SetUpStdio must run first, or SIGPIPE would end the process before EPIPE is
 * seen.
 */
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <climits>

#include "io.h"

namespace toolbelt_cli {

void SetUpStdio() {
    // POSIX streams are bytes already.  A closed pipe now shows as EPIPE
    // from the write.
    signal(SIGPIPE, SIG_IGN);
}

long ReadStdin(char* buffer, std::size_t size) {
    if (size > SSIZE_MAX) size = SSIZE_MAX;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

Output WriteStdout(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(STDOUT_FILENO, data, size > SSIZE_MAX ? SSIZE_MAX : size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno == EPIPE ? Output::kReaderGone : Output::kFailed;
        }
        // A write may take fewer bytes than offered; the loop sends the rest.
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return Output::kWritten;
}

}  // namespace toolbelt_cli
