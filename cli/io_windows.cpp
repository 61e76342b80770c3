#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "io.h"

// The mingw start-up code expands wildcards in the arguments when this is
// non-zero; a text such as "*" must reach the command as itself.
int _dowildcard = 0;

namespace toolbelt_cli {

void SetUpStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

long ReadStdin(char* buffer, std::size_t size) {
    // _read counts in unsigned int and answers in int; a pipe whose writer
    // has gone is the end of input.
    const std::size_t kMost = 1u << 30;
    return _read(_fileno(stdin), buffer, static_cast<unsigned>(size < kMost ? size : kMost));
}

Output WriteStdout(const char* data, std::size_t size) {
    // WriteFile itself, not the C runtime's _write: a pipe whose reader goes
    // away during a write takes part of it and reports success, which
    // _write turns into a failure without the system's error (EINVAL).
    // Written piece by piece, the next piece then fails with the reason:
    // ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED under Wine.
    const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    const std::size_t kMost = 1u << 30;
    while (size > 0) {
        DWORD put = 0;
        if (!WriteFile(out, data, static_cast<DWORD>(size < kMost ? size : kMost), &put, nullptr)) {
            const DWORD error = GetLastError();
            return error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED ||
                           error == ERROR_BROKEN_PIPE
                       ? Output::kReaderGone
                       : Output::kFailed;
        }
        // A device that takes nothing and reports no error would loop here
        // for ever.
        if (put == 0) return Output::kFailed;
        data += put;
        size -= put;
    }
    return Output::kWritten;
}

}  // namespace toolbelt_cli
