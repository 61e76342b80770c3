#!/usr/bin/env python3
"""Runs the toolbelt command as a subprocess and checks its bytes.

  cli_test.py --list                     the case names, one a line
  cli_test.py --run NAME -- COMMAND...   runs one case; COMMAND is the
                                         program (under Wine: wine and the .exe)

Each case gives the arguments, what standard input holds, and what must come
out: the exact bytes of standard output (or a pattern, for help texts), the
exit status, and a pattern that standard error must match.  Arguments stay
ASCII: on Windows they reach the program through the ANSI code page, so
other bytes go through standard input.

Path cases write the system's paths with placeholders, filled in for the
platform the program is built for (Windows when it is an .exe): {sep} the
separator, {root} the root of a path, {tmp} a scratch directory made for the
case (under Wine through its Z: drive) and removed after it.  Such a case can
also name files to make in the scratch directory first (empty, or with the
bytes given), and directories that must, or must not, exist there
afterwards.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ZHONG_UTF8 = b"\xe4\xb8\xad"  # U+4E2D
ZHONG_GBK = b"\xd6\xd0"


class Case:
    def __init__(self, name, args, stdin=b"", out=b"", status=0, out_pattern=None, err=None,
                 scratch=False, files=(), dirs=(), absent=(), contents=None):
        self.name = name
        self.args = args
        self.stdin = stdin
        self.out = out
        self.status = status
        self.out_pattern = out_pattern
        self.err = err
        self.scratch = scratch
        self.files = files    # made in the scratch directory first ("/"-separated)
        self.dirs = dirs      # directories that exist there afterwards
        self.absent = absent  # names that do not
        self.contents = contents or {}  # files made there first with these bytes


HELP = "usage: toolbelt {}"


def version_dll(file_ms, file_ls):
    """A 32-bit DLL image whose one resource is a version block holding only
    the fixed information, with the file (and product) version words given.
    Made here, apart from the C++ tests' generator, so that the command is
    checked on a file that generator did not lay out."""
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x10000, file_ms, file_ls, file_ms, file_ls, 0x3F, 0, 4, 2, 0, 0, 0)
    pad = (-(6 + len(key))) % 4
    block = struct.pack("<3H", 6 + len(key) + pad + len(fixed), len(fixed), 0) + key + b"\0" * pad + fixed

    def directory(entries):  # (name or id, offset) pairs, all ids
        return struct.pack("<IIHHHH", 0, 0, 4, 0, 0, len(entries)) + b"".join(
            struct.pack("<II", name, offset) for name, offset in entries)

    rva, raw_at = 0x1000, 0x200
    tree = (directory([(16, 0x80000000 | 24)])       # RT_VERSION
            + directory([(1, 0x80000000 | 48)])      # VS_VERSION_INFO
            + directory([(0x0409, 72)])              # U.S. English: the data entry
            + struct.pack("<4I", rva + 88, len(block), 0, 0))
    rsrc = tree + block
    raw = rsrc + b"\0" * ((-len(rsrc)) % 0x200)
    optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
                           0x10B, 2, 0, 0, len(raw), 0, 0, 0, rva, 0x10000000, 0x1000, 0x200,
                           5, 1, 0, 0, 5, 1, 0, rva + 0x1000, raw_at, 0, 2, 0,
                           0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    directories = b"\0" * 16 + struct.pack("<II", rva, len(rsrc)) + b"\0" * (14 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), rva, len(raw), raw_at, 0, 0, 0, 0, 0x40000040)
    pe = (b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, len(optional) + len(directories), 0x2102)
          + optional + directories + section)
    headers = b"MZ" + b"\0" * 58 + struct.pack("<I", 0x40) + pe
    return headers + b"\0" * (raw_at - len(headers)) + raw

CASES = [
    # url-encode
    Case("url-encode.argument", ["url-encode", "a b&c"], stdin=b"not read", out=b"a+b%26c"),
    # CR LF and 0x1A come through standard input as bytes, not as a text
    # stream's line end and end of file.
    Case("url-encode.stdin-bytes", ["url-encode"], stdin=b"a\r\nb\x1a" + ZHONG_UTF8, out=b"a++b%1A%E4%B8%AD"),
    # An empty argument is the text; standard input is not read for it.
    Case("url-encode.empty-argument", ["url-encode", ""], stdin=b"abc", out=b""),
    # The build folder the test runs in is never empty, so a "*" expanded would
    # show.
    Case("url-encode.no-wildcards", ["url-encode", "*"], out=b"%2A"),
    Case("url-encode.quotes-backslashes", ["url-encode", 'C:\\dir "x" \\\\'], out=b"C%3A%5Cdir+%22x%22+%5C%5C"),
    Case("url-encode.dash-text", ["url-encode", "--", "-x"], out=b"%2Dx"),
    # url-decode: each decoder on a text that tells them apart
    Case("url-decode.default-is-cstring", ["url-decode", "a+b%2B%20c"], out=b"a b  c"),
    Case("url-decode.cstring", ["url-decode", "--as", "cstring", "a+b%20c"], out=b"a b c"),
    Case("url-decode.utf8", ["url-decode", "--as", "utf8", "a+b%20c"], out=b"a+b c"),
    Case("url-decode.free", ["url-decode", "--as", "free", "a+b%20c%zz"], out=b"a+b c%zz"),
    Case("url-decode.std", ["url-decode", "--as", "std", "a+b%20c%zz"], out=b"a b cs"),
    Case("url-decode.as-equals", ["url-decode", "--as=std", "a+b"], out=b"a b"),
    Case("url-decode.stdin", ["url-decode", "--as", "free"], stdin=b"%41%62c", out=b"Abc"),
    # Line ends written as bytes, not widened to CR CR LF.
    Case("url-decode.binary-out", ["url-decode", "--as", "std", "%0D%0A%0A"], out=b"\r\n\n"),
    Case("url-decode.bad-decoder", ["url-decode", "--as", "gbk", "x"], status=2, err=r"unknown decoder 'gbk'"),
    Case("url-decode.missing-value", ["url-decode", "--as"], status=2, err=r"--as needs a value"),
    # is-utf8
    Case("is-utf8.yes", ["is-utf8", "%E4%B8%AD"], out=b"yes"),
    Case("is-utf8.no", ["is-utf8", "caf%C3%A9"], out=b"no"),
    Case("is-utf8.raw-stdin", ["is-utf8"], stdin=b"a" + ZHONG_UTF8, out=b"yes"),
    # convert
    Case("convert.utf8-to-936", ["convert", "--from", "65001", "--to", "936"], stdin=ZHONG_UTF8, out=ZHONG_GBK),
    Case("convert.936-to-utf8", ["convert", "--from", "936", "--to", "utf8"], stdin=ZHONG_GBK, out=ZHONG_UTF8),
    Case("convert.names", ["convert", "--from=UTF-8", "--to=1252"], stdin=b"\xc3\xa9", out=b"\xe9"),
    Case("convert.unknown-code-page", ["convert", "--from", "12345", "--to", "65001", "abc"],
         status=1, err=r"nothing came out"),
    Case("convert.bad-number", ["convert", "--from", "12x", "--to", "65001", "abc"],
         status=2, err=r"bad code page '12x' for --from"),
    Case("convert.negative", ["convert", "--from", "65001", "--to", "-1", "abc"],
         status=2, err=r"bad code page '-1' for --to"),
    Case("convert.too-large", ["convert", "--from", "65001", "--to", "99999999999", "abc"],
         status=2, err=r"bad code page"),
    Case("convert.missing-to", ["convert", "--from", "65001", "abc"], status=2, err=r"--to is required"),
    # help
    Case("help.overview", ["--help"], out=None,
         out_pattern=r"(?s)usage: toolbelt COMMAND.*url-encode.*url-decode.*is-utf8.*convert"),
    Case("help.word", ["help"], out=None, out_pattern=r"usage: toolbelt COMMAND"),
    Case("help.of-subcommand", ["help", "convert"], out=None, out_pattern=HELP.format("convert --from")),
    Case("help.option", ["url-decode", "--help"], out=None, out_pattern=HELP.format("url-decode")),
    # Help wins over an option that is wrong, so that it is always reachable.
    Case("help.after-bad-option", ["convert", "--bogus", "-h"], out=None, out_pattern=HELP.format("convert")),
    Case("help.after-dashes-is-text", ["is-utf8", "--", "--help"], out=b"no"),
    # usage errors
    Case("usage.nothing", [], status=2, err=r"usage: toolbelt"),
    Case("usage.unknown-command", ["url-mangle"], status=2, err=r"unknown command 'url-mangle'"),
    Case("usage.unknown-option", ["url-encode", "--bogus", "x"], status=2,
         err=r"toolbelt url-encode: unknown option --bogus\s+Try 'toolbelt url-encode --help'"),
    Case("usage.too-many", ["is-utf8", "a", "b"], status=2, err=r"too many arguments: 'b'"),
    Case("usage.help-of-unknown", ["help", "url-mangle"], status=2, err=r"unknown command 'url-mangle'"),
    # paths: directory, file name and full path of the command itself; the
    # user's folders, the cache directory two separators below the temporary
    # directory, which comes last
    Case("exe-path.parts", ["exe-path"], out=None,
         out_pattern=r"\A(.*[\\/])\n(toolbelt(?:\.exe)?)\n\1\2\n\Z"),
    Case("folders.cache-below-temp", ["folders"], out=None,
         out_pattern=r"\A.+\n.+\n(.*[\\/])[\\/]Dedeviz_Ozeruv\n\1\n\Z"),
    # workdir: the text alone
    Case("workdir.file", ["workdir", "{root}dir{sep}file.txt"], out=b"{root}dir{sep}\n"),
    Case("workdir.directory-stays", ["workdir", "{root}dir{sep}"], out=b"{root}dir{sep}\n"),
    Case("workdir.blanks", ["workdir", "{root}a b{sep}c d{sep}e f.txt"], out=b"{root}a b{sep}c d{sep}\n"),
    Case("workdir.no-separator", ["workdir", "file.txt"], out=b"\n"),
    Case("workdir.missing-path", ["workdir"], status=2, err=r"a PATH is required"),
    # mkdir, in a scratch directory
    Case("mkdir.chain", ["mkdir", "{tmp}{sep}a{sep}b c{sep}d"], scratch=True, dirs=["a", "a/b c", "a/b c/d"]),
    Case("mkdir.trailing-separator", ["mkdir", "{tmp}{sep}a{sep}b{sep}"], scratch=True, dirs=["a/b"]),
    Case("mkdir.existing", ["mkdir", "{tmp}"], scratch=True),
    Case("mkdir.file-in-the-way", ["mkdir", "{tmp}{sep}f{sep}g"], scratch=True, files=["f"], status=1,
         err=r"is not a directory afterwards", absent=["f/g"]),
    Case("mkdir.missing-path", ["mkdir"], status=2, err=r"a PATH is required"),
    # exists: the three answers, for each kind of path
    Case("exists.directory", ["exists", "--dir", "{tmp}"], scratch=True,
         out=b"IsPathExists 1\nFileExists 1\nFileExist yes\n"),
    Case("exists.directory-not-asked-for", ["exists", "{tmp}"], scratch=True,
         out=b"IsPathExists 1\nFileExists 0\nFileExist yes\n"),
    # The C runtime's status query refuses the trailing separator.
    Case("exists.directory-trailing-separator", ["exists", "--dir", "{tmp}{sep}"], scratch=True,
         out=b"IsPathExists 1\nFileExists 1\nFileExist no\n"),
    Case("exists.file", ["exists", "{tmp}{sep}f"], scratch=True, files=["f"],
         out=b"IsPathExists 1\nFileExists 1\nFileExist yes\n"),
    Case("exists.file-not-a-directory", ["exists", "--dir", "{tmp}{sep}f"], scratch=True, files=["f"],
         out=b"IsPathExists 1\nFileExists 0\nFileExist yes\n"),
    Case("exists.missing", ["exists", "{tmp}{sep}nothing"], scratch=True,
         out=b"IsPathExists 0\nFileExists 0\nFileExist no\n"),
    Case("exists.missing-path", ["exists"], status=2, err=r"a PATH is required"),
    # size
    Case("size.thousand", ["size", "{tmp}{sep}f"], scratch=True, contents={"f": b"\r\n" * 500}, out=b"1000\n"),
    Case("size.empty", ["size", "{tmp}{sep}e"], scratch=True, files=["e"], out=b"0\n"),
    Case("size.missing", ["size", "{tmp}{sep}nothing"], scratch=True, status=1, err=r"is no file that can be read"),
    Case("size.directory", ["size", "{tmp}"], scratch=True, status=1, err=r"is no file that can be read"),
    # file-version
    Case("file-version.parts-unsigned", ["file-version", "{tmp}{sep}v.dll"], scratch=True,
         contents={"v.dll": version_dll(0x00060001, 0x1DB1FFFF)}, out=b"6.1.7601.65535\n"),
    Case("file-version.none", ["file-version", "{tmp}{sep}t.txt"], scratch=True, contents={"t.txt": b"text"},
         status=1, err=r"no version information in '.*t\.txt'"),
    Case("file-version.missing", ["file-version", "{tmp}{sep}nothing.dll"], scratch=True, status=1,
         err=r"no version information"),
    Case("file-version.missing-file", ["file-version"], status=2, err=r"a FILE is required"),
    Case("help.exists", ["exists", "--help"], out=None, out_pattern=HELP.format(r"exists \[--dir\] PATH")),
]


def hexdump(data):
    return " ".join("%02X" % b for b in data) or "(nothing)"


def fill(text, places):
    """text with the placeholders replaced; bytes stay bytes (and need not be UTF-8)."""
    for key, value in places.items():
        if isinstance(text, bytes):
            text = text.replace(b"{%s}" % key.encode(), value.encode("utf-8"))
        else:
            text = text.replace("{%s}" % key, value)
    return text


def run(case, command):
    windows = any(part.endswith(".exe") for part in command)
    scratch = tempfile.mkdtemp(prefix="toolbelt-cli-") if case.scratch else None
    try:
        return check(case, command, windows, scratch)
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


def check(case, command, windows, scratch):
    places = {"sep": "\\" if windows else "/", "root": "C:\\" if windows else "/"}
    if scratch:
        # Wine's Z: drive is the root of the file system.
        places["tmp"] = "Z:" + scratch.replace("/", "\\") if windows else scratch
        for name in case.files:
            open(os.path.join(scratch, name), "wb").close()
        for name, data in case.contents.items():
            with open(os.path.join(scratch, name), "wb") as f:
                f.write(data)
    args = [fill(a, places) for a in case.args]
    expected_out = fill(case.out, places) if case.out is not None else None
    proc = subprocess.run(command + args, input=case.stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stderr = proc.stderr.decode("utf-8", "replace")
    problems = []
    for name in case.dirs:
        if not os.path.isdir(os.path.join(scratch, name)):
            problems.append("no directory %s afterwards" % name)
    for name in case.absent:
        if os.path.lexists(os.path.join(scratch, name)):
            problems.append("%s exists afterwards" % name)
    if proc.returncode != case.status:
        problems.append("exit status %d, expected %d" % (proc.returncode, case.status))
    if expected_out is not None and proc.stdout != expected_out:
        problems.append("standard output %s, expected %s" % (hexdump(proc.stdout), hexdump(expected_out)))
    if case.out_pattern is not None and not re.search(case.out_pattern, proc.stdout.decode("utf-8", "replace")):
        problems.append("standard output does not match %r:\n%s" % (case.out_pattern, proc.stdout.decode("utf-8", "replace")))
    if case.err is not None:
        if not re.search(case.err, stderr):
            problems.append("standard error does not match %r" % case.err)
    elif stderr.strip():
        problems.append("unexpected standard error")
    # A usage error says so on standard error alone.
    if case.status != 0 and proc.stdout:
        problems.append("standard output not empty on failure: %s" % hexdump(proc.stdout))
    print("toolbelt %s" % " ".join(repr(a) for a in args))
    if stderr:
        print("standard error:\n" + stderr.rstrip())
    for p in problems:
        print("FAIL: " + p)
    return 1 if problems else 0


def main(argv):
    if argv[1:2] == ["--list"]:
        for case in CASES:
            print(case.name)
        return 0
    if len(argv) >= 5 and argv[1] == "--run" and argv[3] == "--":
        by_name = {case.name: case for case in CASES}
        if argv[2] not in by_name:
            print("no case named %r" % argv[2])
            return 1
        return run(by_name[argv[2]], argv[4:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
