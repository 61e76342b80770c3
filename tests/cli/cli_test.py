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
separator, {root} the root of a path, {tmp} a temporary folder made for the
case (under Wine through its Z: drive) and removed after it, {uid} the
effective user's number, {usertmp} the temporary directory the library
gives when $TMPDIR (on Windows TMP and TEMP) is {tmp}: on linux the user's
folder {tmp}/toolbelt-{uid}, on Windows {tmp} itself, and {pad250} a
folder's name that makes {tmp}/{pad250}/toolbelt-{uid}/ 250 characters
long.  Such a case can also
name files to make in the temporary folder first (empty, with the bytes
given, or unreadable), FIFOs and directories (with their modes), set
environment variables, and name directories that must, or must not, exist
there afterwards.  In an output pattern the placeholders stand for their
text, not for patterns.  Expected output may also hold {version} (the version the
build passes in TOOLBELT_EXPECTED_VERSION), {system} (windows or linux) and
{arch} (read from the program file's own header).

Some cases set the stage differently: standard input typed at a
pseudo-terminal, standard output a pipe closed after a few bytes, or the
output compared with that of other arguments.  A case that cannot apply on
a platform exits 77 with its reason, which CTest counts as skipped.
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


SKIPPED = 77


class Case:
    def __init__(self, name, args, stdin=b"", out=b"", status=0, out_pattern=None, err=None,
                 tmp_dir=False, files=(), dirs=(), absent=(), contents=None, unreadable=(),
                 terminal=False, close_after=None, like=None, skip_windows=None, env=None, fifos=(),
                 made_dirs=None, out_any=None, netns=None, written=None, classes=(), linux_out=b"",
                 images=None):
        self.name = name
        self.args = args
        self.stdin = stdin
        self.out = out
        self.status = status
        self.out_pattern = out_pattern
        self.err = err
        self.tmp_dir = tmp_dir
        self.files = files    # made in the temporary folder first ("/"-separated)
        self.dirs = dirs      # directories that exist there afterwards
        self.absent = absent  # names that do not
        self.contents = contents or {}  # files made there first with these bytes
        self.unreadable = unreadable  # of those, the ones made unreadable
        self.terminal = terminal  # stdin is typed at a pseudo-terminal
        self.close_after = close_after  # stdout is closed after this many bytes
        self.like = like      # arguments whose output (and status 0) this case's must equal
        self.skip_windows = skip_windows  # why the case cannot apply on Windows (under Wine)
        self.env = env or {}  # environment variables set for the run (values filled in)
        self.fifos = fifos    # FIFOs made in the temporary folder first (linux)
        self.made_dirs = made_dirs or {}  # directories made there first, name: mode
        # Or: a function of windows (True under Wine) giving the outputs any of
        # which may come out, and the reason to skip the case when there is none.
        self.out_any = out_any
        # Or: the command runs in a network namespace of its own (linux), made
        # with these `ip` commands first.
        self.netns = netns
        # Files there afterwards, name: their bytes on linux, or a function of
        # the placeholders giving them; on Windows the platform's shell-link
        # object writes its own bytes, and only the file is looked for.
        self.written = written or {}
        self.classes = classes  # keys under HKEY_CLASSES_ROOT it writes, deleted afterwards under Wine
        self.linux_out = linux_out  # what standard output holds after out on linux alone
        # Image files there afterwards, name: a function of their pixels (rows
        # of "RRGGBB" texts) giving what is wrong with them.
        self.images = images or {}


HELP = "usage: toolbelt {}"
BACKSLASH_REFUSED_SHORTCUT = r"cannot pass '[^']*a\\b' to the library"
USER_TEMP = ("the user's own folder in a shared $TMPDIR is the linux stand-in's; Windows gives each user a "
             "temporary directory of their own")
NO_FIFOS = "a FIFO is a POSIX file kind: Windows has named pipes, which live outside its file system"
NO_PTY = ("a pseudo-terminal is a POSIX device and Windows has none: its consoles end input with Ctrl-Z, "
          "and what Wine makes of a Unix terminal is not what Windows does")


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

def mac_addresses(windows):
    """The outputs `toolbelt mac` may give, from /sys/class/net: on linux the
    address of the first interface in index order with a six-byte address
    other than all zeros that is up; under Wine, whose adapters are the
    host's interfaces, the address of any of them.  Gives the reason to skip
    instead when there is none."""
    net = "/sys/class/net"
    if not os.path.isdir(net):
        return None, "no /sys/class/net to tell the network interfaces"
    found = []
    for name in os.listdir(net):
        def read(field):
            try:
                with open(os.path.join(net, name, field)) as f:
                    return f.read().strip()
            except OSError:
                return ""
        address = read("address")
        if read("addr_len") != "6" or len(address) != 17 or address == "00:00:00:00:00:00":
            continue
        up = int(read("flags") or "0", 16) & 0x1  # IFF_UP
        found.append((int(read("ifindex") or "0"), up, (address.upper().replace(":", "-") + "\n").encode()))
    found.sort()
    choices = [text for _, up, text in found if windows or up]
    if not windows:
        choices = choices[:1]
    if not choices:
        return None, "this machine has no network interface that is up with a hardware address"
    return choices, None


def shell_link(target, arguments="", working_directory="", description="", icon="", index=0):
    """The Shell Link file the linux stand-in writes, made here from the
    published format (apart from the C++ tests' reader): the header, the link
    info with the target as local base path, the non-empty texts in UTF-16,
    the terminal block.  Paths in the library's form (backslashes)."""
    texts = [description, "", working_directory, arguments, icon]
    flags = 0x80 | (0x02 if target else 0)
    for bit, text in zip((0x04, 0x08, 0x10, 0x20, 0x40), texts):
        if text:
            flags |= bit
    class_id = bytes([0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])
    header = struct.pack("<I", 0x4C) + class_id + struct.pack("<II24xIiIH10x", flags, 0, 0, index, 1, 0)
    body = b""
    if target:
        ansi, wide = target.encode("utf-8"), target.encode("utf-16-le")
        volume = struct.pack("<IIII", 0x11, 3, 0, 0x10) + b"\0"
        base = 0x24 + len(volume)
        suffix = base + len(ansi) + 1
        base_wide = suffix + 1
        suffix_wide = base_wide + len(wide) + 2
        body += struct.pack("<9I", suffix_wide + 2, 0x24, 1, 0x24, base, 0, suffix, base_wide, suffix_wide)
        body += volume + ansi + b"\0\0" + wide + b"\0\0\0\0"
    for text in texts:
        if text:
            body += struct.pack("<H", len(text.encode("utf-16-le")) // 2) + text.encode("utf-16-le")
    return header + body + b"\0\0\0\0"


def library_path(path):
    return path.replace("/", "\\")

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
    # Valid UTF-8 that the library's test does not take, and what ends it.
    Case("is-utf8.four-byte", ["is-utf8", "%F0%9F%98%80"], out=b"no"),
    Case("is-utf8.ascii-alone", ["is-utf8", "abc"], out=b"no"),
    Case("is-utf8.surrogate", ["is-utf8", "%ED%A0%80"], out=b"no"),
    Case("is-utf8.cut-short", ["is-utf8", "%E4%B8%AD%C3%A9%E4"], out=b"no"),
    Case("is-utf8.decoded-nul-ends", ["is-utf8", "%E4%B8%AD%00caf%C3%A9"], out=b"yes"),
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
    # Code-page names: known answers, spelt as users do (the whole table is
    # checked against the numbers below).
    Case("convert.shift-jis", ["convert", "--from", "Shift-JIS", "--to", "utf8"], stdin=b"\x93\xfa\x96\x7b",
         out="\u65e5\u672c".encode()),
    Case("convert.big5", ["convert", "--from", "BIG5", "--to", "utf8"], stdin=b"\xa4\xa4", out=ZHONG_UTF8),
    Case("convert.euc-kr", ["convert", "--from", "EUC_KR", "--to", "utf8"], stdin=b"\xc7\xd1", out="\ud55c".encode()),
    Case("convert.koi8-r", ["convert", "--from", "KOI8-R", "--to", "utf8"], stdin=b"\xf6", out="\u0416".encode()),
    Case("convert.to-windows-1251", ["convert", "--from", "utf8", "--to", "Windows-1251"],
         stdin="\u0416".encode(), out=b"\xc6"),
    # latin1 is ISO-8859-1: 0x80 is U+0080, where 1252 has the euro sign.
    Case("convert.latin1-is-not-1252", ["convert", "--from", "Latin1", "--to", "utf8"], stdin=b"\x80\xe9",
         out=b"\xc2\x80\xc3\xa9"),
    Case("convert.unknown-name", ["convert", "--from", "klingon", "--to", "utf8", "abc"],
         status=2, err=r"bad code page 'klingon' for --from"),
    Case("convert.unknown-name-to", ["convert", "--from", "utf8", "--to", "latin-9", "abc"],
         status=2, err=r"bad code page 'latin-9' for --to"),
    # Only the names listed: cpNNNN is not read as a number.
    Case("convert.cp-unlisted", ["convert", "--from", "cp1200", "--to", "utf8", "abc"],
         status=2, err=r"bad code page 'cp1200'"),
    Case("convert.name-with-blank", ["convert", "--from", "utf8 ", "--to", "gbk", "abc"],
         status=2, err=r"bad code page 'utf8 '"),
    # split: one piece a line, each with its newline
    Case("split.pieces", ["split", ",", "a,,b"], stdin=b"not read", out=b"a\n\nb\n"),
    Case("split.comma-table-count", ["split", "--count", ",", "a,,"], out=b"2\n"),
    # A separator at the very end gives no empty last piece; an empty text no piece.
    Case("split.trailing-separator", ["split", ",", "a,"], out=b"a\n"),
    Case("split.separator-alone", ["split", ",", ","], out=b"\n"),
    Case("split.empty-text", ["split", ",", ""], stdin=b"x,y", out=b""),
    Case("split.empty-text-count", ["split", ",", "--count", ""], out=b"0\n"),
    Case("split.case-sensitive", ["split", "A", "aAa"], out=b"a\na\n"),
    Case("split.dash-separator", ["split", "--", "-", "a-b"], out=b"a\nb\n"),
    # Standard input whole: its line end stays in the last piece, its NULs in theirs.
    Case("split.stdin", ["split", ";"], stdin=b"x;y\n", out=b"x\ny\n\n"),
    Case("split.stdin-nul", ["split", ","], stdin=b"a\0b,c", out=b"a\0b\nc\n"),
    # 95 5C is one character of code page 936 whose second byte is a backslash.
    Case("split.trail-byte", ["split", "\\"], stdin=b"a\x95\x5cb", out=b"a\x95\nb\n"),
    Case("split.no-separator", ["split"], status=2, err=r"toolbelt split: needs SEP"),
    Case("split.separator-too-long", ["split", ",,", "a"], status=2, err=r"SEP must be exactly one character"),
    Case("split.separator-empty", ["split", "", "a"], status=2, err=r"SEP must be exactly one character"),
    Case("split.count-takes-no-value", ["split", "--count=1", ",", "a"], status=2,
         err=r"option --count takes no value"),
    Case("split.too-many", ["split", ",", "a", "b"], status=2, err=r"too many arguments: 'b'"),
    # help
    Case("help.overview", ["--help"], out=None,
         out_pattern=r"(?s)usage: toolbelt COMMAND.*toolbelt --version.*url-encode.*url-decode.*is-utf8.*convert"),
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
    # --version: the version CMake built with, and what for
    Case("version", ["--version"], out=b"toolbelt {version} ({system} {arch})\n"),
    Case("version.extra-argument", ["--version", "x"], status=2, err=r"--version takes no argument: 'x'"),
    # Standard input at a terminal ends at the first Ctrl-D, as for cat, and
    # not at the end of the first line.
    Case("stdin.terminal-one-ctrl-d", ["url-encode"], stdin=b"abc\n\x04", terminal=True, out=b"abc+",
         skip_windows=NO_PTY),
    Case("stdin.terminal-lines", ["url-encode"], stdin=b"ab\ncd\n\x04", terminal=True, out=b"ab+cd+",
         skip_windows=NO_PTY),
    # A reader that stops early is no failure: 3 MiB of output, read 1 byte.
    Case("stdout.reader-gone", ["url-encode"], stdin=b"\xff" * (1 << 20), close_after=1, out=b"%"),
    # paths: directory, file name and full path of the command itself; the
    # user's folders, the cache directory two separators below the temporary
    # directory, which comes last
    Case("exe-path.parts", ["exe-path"], out=None,
         out_pattern=r"\A(.*[\\/])\n(toolbelt(?:\.exe)?)\n\1\2\n\Z"),
    # (Documents and desktop: full paths, with no separator at their end.)
    Case("folders.cache-below-temp", ["folders"], out=None,
         out_pattern=r"\A(?:(?:/|[A-Za-z]:\\)[^\n]*[^\\/\n]\n){2}(.*[\\/])[\\/]Dedeviz_Ozeruv\n\1\n\Z"),
    # The temporary directory is the user's own folder in $TMPDIR, made
    # private; one someone else could have made, or one too long for the
    # library's paths, is none, and the command says why.
    # With a home of the case's own and no user-dirs file, every line is known.
    Case("folders.temp-is-the-users-own", ["folders"], tmp_dir=True,
         env={"TMPDIR": "{tmp}", "HOME": "{tmp}", "XDG_CONFIG_HOME": "{tmp}/config"},
         out=b"{tmp}/Documents\n{tmp}/Desktop\n{usertmp}//Dedeviz_Ozeruv\n{usertmp}/\n", dirs=["toolbelt-{uid}"],
         absent=["toolbelt-{uid}/Dedeviz_Ozeruv"], skip_windows=USER_TEMP),
    Case("folders.temp-open-to-others", ["folders"], tmp_dir=True, env={"TMPDIR": "{tmp}"},
         made_dirs={"toolbelt-{uid}": 0o755}, out=None, out_pattern=r"\A.+\n.+\n\n\n\Z",
         err=r"no temporary directory: '[^']*toolbelt-\d+' is open to other users \(mode 755\)",
         skip_windows=USER_TEMP),
    Case("folders.temp-too-long", ["folders"], tmp_dir=True, env={"TMPDIR": "{tmp}/" + "d" * 250}, out=None,
         out_pattern=r"\A.+\n.+\n\n\n\Z", err=r"no temporary directory: .* characters long, and the library's "
         r"paths hold 259", skip_windows=USER_TEMP),
    Case("temp-name.in-the-users-own-folder", ["temp-name"], tmp_dir=True, env={"TMPDIR": "{tmp}"}, out=None,
         out_pattern=r"\A{usertmp}/[0-9A-F]+\.tmp\.apk\n\Z", skip_windows=USER_TEMP),
    Case("temp-name.no-room-for-a-name", ["temp-name"], tmp_dir=True, env={"TMPDIR": "{tmp}/{pad250}"},
         made_dirs={"{pad250}": 0o700}, status=1, err=r"is 250 characters long, and leaves no room for a name",
         skip_windows=USER_TEMP),
    Case("temp-name.temp-not-a-directory", ["temp-name"], tmp_dir=True, env={"TMPDIR": "{tmp}"},
         files=["toolbelt-{uid}"], status=1,
         err=r"no temporary directory: '[^']*toolbelt-\d+' is not a directory", skip_windows=USER_TEMP),
    # workdir: the text alone
    Case("workdir.file", ["workdir", "{root}dir{sep}file.txt"], out=b"{root}dir{sep}\n"),
    Case("workdir.directory-stays", ["workdir", "{root}dir{sep}"], out=b"{root}dir{sep}\n"),
    Case("workdir.blanks", ["workdir", "{root}a b{sep}c d{sep}e f.txt"], out=b"{root}a b{sep}c d{sep}\n"),
    Case("workdir.no-separator", ["workdir", "file.txt"], out=b"\n"),
    Case("workdir.missing-path", ["workdir"], status=2, err=r"a PATH is required"),
    # mkdir, in a temporary folder
    Case("mkdir.chain", ["mkdir", "{tmp}{sep}a{sep}b c{sep}d"], tmp_dir=True, dirs=["a", "a/b c", "a/b c/d"]),
    Case("mkdir.trailing-separator", ["mkdir", "{tmp}{sep}a{sep}b{sep}"], tmp_dir=True, dirs=["a/b"]),
    Case("mkdir.existing", ["mkdir", "{tmp}"], tmp_dir=True),
    Case("mkdir.file-in-the-way", ["mkdir", "{tmp}{sep}f{sep}g"], tmp_dir=True, files=["f"], status=1,
         err=r"'[^']*f' is a file, not a directory, so '[^']*g' cannot be made under it", absent=["f/g"]),
    Case("mkdir.file-further-up", ["mkdir", "{tmp}{sep}f{sep}g{sep}h{sep}"], tmp_dir=True, files=["f"], status=1,
         err=r"'[^']*f' is a file, not a directory, so"),
    Case("mkdir.path-is-a-file", ["mkdir", "{tmp}{sep}f"], tmp_dir=True, files=["f"], status=1,
         err=r"'[^']*f' is a file, not a directory\r?\n"),
    Case("mkdir.missing-path", ["mkdir"], status=2, err=r"a PATH is required"),
    # exists: the three answers, for each kind of path
    Case("exists.directory", ["exists", "--dir", "{tmp}"], tmp_dir=True,
         out=b"IsPathExists 1\nFileExists 1\nFileExist yes\n"),
    Case("exists.directory-not-asked-for", ["exists", "{tmp}"], tmp_dir=True,
         out=b"IsPathExists 1\nFileExists 0\nFileExist yes\n"),
    # The C runtime's status query refuses the trailing separator.
    Case("exists.directory-trailing-separator", ["exists", "--dir", "{tmp}{sep}"], tmp_dir=True,
         out=b"IsPathExists 1\nFileExists 1\nFileExist no\n"),
    Case("exists.file", ["exists", "{tmp}{sep}f"], tmp_dir=True, files=["f"],
         out=b"IsPathExists 1\nFileExists 1\nFileExist yes\n"),
    Case("exists.file-not-a-directory", ["exists", "--dir", "{tmp}{sep}f"], tmp_dir=True, files=["f"],
         out=b"IsPathExists 1\nFileExists 0\nFileExist yes\n"),
    Case("exists.missing", ["exists", "{tmp}{sep}nothing"], tmp_dir=True,
         out=b"IsPathExists 0\nFileExists 0\nFileExist no\n"),
    Case("exists.missing-path", ["exists"], status=2, err=r"a PATH is required"),
    # File types.  On linux the class registry is a store file in the
    # scratch XDG folders (a level made on the way, Shell here, has the empty
    # value), and the desktop's side is read back too; under Wine it is
    # Wine's own, and what a case writes there is deleted after it.
    Case("register-type.sample", ["register-type", ".tbcli", "C:\\Tools\\viewer.exe", "TbCliFile",
                                  "C:\\Tools\\viewer.exe,0", "Sample document"], tmp_dir=True,
         env={"XDG_CONFIG_HOME": "{tmp}/config", "XDG_DATA_HOME": "{tmp}/data"},
         out=b"type TbCliFile\ndescription Sample document\nicon C:\\Tools\\viewer.exe,0\nverb Open\n"
             b"command C:\\Tools\\viewer.exe \"%1\"\n",
         linux_out=b"mime-type application/x-tbclifile\ndefault toolbelt-tbclifile.desktop\n",
         classes=[".tbcli", "TbCliFile"]),
    Case("query-type.from-the-store", ["query-type", ".TBCLI"], tmp_dir=True,
         env={"XDG_CONFIG_HOME": "{tmp}/config"}, made_dirs={"config": 0o700, "config/toolbelt": 0o700},
         contents={"config/toolbelt/classes.reg":
                   b'REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.tbcli]\n@="TbCliFile"\n\n'
                   b'[HKEY_CLASSES_ROOT\\TbCliFile]\n@="Say \\"hi\\""\n\n'
                   b'[HKEY_CLASSES_ROOT\\TbCliFile\\Shell\\Open\\Command]\n@="app \\"%1\\""\n'},
         out=b'type TbCliFile\ndescription Say "hi"\nicon (none)\nverb \ncommand app "%1"\n'
             b"mime-type (none)\ndefault (none)\n",
         skip_windows="the store file is the linux stand-in's class registry"),
    Case("query-type.none", ["query-type", ".tbcli-none-registered"], tmp_dir=True,
         env={"XDG_CONFIG_HOME": "{tmp}/config"}, status=1,
         err=r"no file type is registered for '\.tbcli-none-registered'"),
    Case("register-type.missing-operands", ["register-type", ".x", "app"], status=2,
         err=r"EXT, COMMAND, TYPE, ICON and DESCRIPTION are required"),
    Case("query-type.missing-operand", ["query-type"], status=2, err=r"an EXT is required"),
    # size
    Case("size.thousand", ["size", "{tmp}{sep}f"], tmp_dir=True, contents={"f": b"\r\n" * 500}, out=b"1000\n"),
    Case("size.empty", ["size", "{tmp}{sep}e"], tmp_dir=True, files=["e"], out=b"0\n"),
    Case("size.missing", ["size", "{tmp}{sep}nothing"], tmp_dir=True, status=1, err=r"'[^']*nothing' does not exist"),
    Case("size.directory", ["size", "{tmp}"], tmp_dir=True, status=1, err=r"is a directory, not a file"),
    # The library sizes a file it cannot open at 0, as an empty one.
    Case("size.unreadable", ["size", "{tmp}{sep}f"], tmp_dir=True, contents={"f": b"text"}, unreadable=["f"],
         status=1, err=r"'[^']*f' cannot be read"),
    # No regular file: answered at once (a FIFO nobody writes to would make
    # a plain open wait for ever), and said so.
    Case("size.fifo", ["size", "{tmp}{sep}p"], tmp_dir=True, fifos=["p"], status=1,
         err=r"'[^']*p' is a FIFO \(named pipe\), not a regular file", skip_windows=NO_FIFOS),
    Case("size.device", ["size", "/dev/zero"], status=1, err=r"'/dev/zero' is a character device, not a regular file",
         skip_windows="Windows' devices have reserved names (NUL), which its runtime's status query does not "
                      "report as devices"),
    # file-version
    Case("file-version.parts-unsigned", ["file-version", "{tmp}{sep}v.dll"], tmp_dir=True,
         contents={"v.dll": version_dll(0x00060001, 0x1DB1FFFF)}, out=b"6.1.7601.65535\n"),
    Case("file-version.none", ["file-version", "{tmp}{sep}t.txt"], tmp_dir=True, contents={"t.txt": b"text"},
         status=1, err=r"no version information in '.*t\.txt'"),
    Case("file-version.missing", ["file-version", "{tmp}{sep}nothing.dll"], tmp_dir=True, status=1,
         err=r"'[^']*nothing\.dll' does not exist"),
    Case("file-version.directory", ["file-version", "{tmp}"], tmp_dir=True, status=1,
         err=r"is a directory, not a file"),
    Case("file-version.fifo", ["file-version", "{tmp}{sep}p"], tmp_dir=True, fifos=["p"], status=1,
         err=r"'[^']*p' is a FIFO \(named pipe\), not a regular file", skip_windows=NO_FIFOS),
    Case("file-version.missing-file", ["file-version"], status=2, err=r"a FILE is required"),
    Case("help.exists", ["exists", "--help"], out=None, out_pattern=HELP.format(r"exists \[--dir\] PATH")),
    # shortcut
    Case("shortcut.desktop-entry",
         ["shortcut", "/usr/bin/app", "{tmp}{sep}App.desktop", "--args", '-x "a b" 100%', "--description",
          "line\nExec=evil", "--workdir", "{tmp}", "--icon", "{tmp}{sep}i.png,3"], tmp_dir=True,
         written={"App.desktop": b'[Desktop Entry]\nType=Application\nName=App\nComment=line\\nExec=evil\n'
                                 b'Exec=/usr/bin/app -x "a b" 100%%\nPath={tmp}\nIcon={tmp}/i.png\n'}),
    Case("shortcut.shell-link",
         ["shortcut", "{tmp}{sep}app.exe", "{tmp}{sep}App.lnk", "--args", '-x "a b"', "--description", "The app",
          "--workdir", "{tmp}", "--icon", "{tmp}{sep}app.exe,-2"], tmp_dir=True, files=["app.exe"],
         written={"App.lnk": lambda p: shell_link(library_path(p["tmp"] + "/app.exe"), '-x "a b"',
                                                   library_path(p["tmp"]), "The app",
                                                   library_path(p["tmp"] + "/app.exe"), -2)}),
    Case("shortcut.only-target", ["shortcut", "{tmp}{sep}app.exe", "{tmp}{sep}a,b.lnk", "--icon", "{tmp}{sep}x,y"],
         tmp_dir=True, files=["app.exe"],
         written={"a,b.lnk": lambda p: shell_link(library_path(p["tmp"] + "/app.exe"),
                                                   icon=library_path(p["tmp"] + "/x,y"))}),
    Case("shortcut.missing-folder", ["shortcut", "{tmp}{sep}app.exe", "{tmp}{sep}no{sep}App.lnk"], tmp_dir=True,
         files=["app.exe"], absent=["no"], status=1,
         err=r"cannot write the shortcut '[^']*App\.lnk': its folder does not exist \(0x80070003\)"),
    Case("shortcut.name-too-long", ["shortcut", "{tmp}{sep}app.exe", "{tmp}{sep}" + "n" * 250 + ".lnk"],
         tmp_dir=True, files=["app.exe"], absent=["n" * 250 + ".lnk"], status=1,
         err=r"the name is longer than 259 characters \(0x800700CE\)"),
    Case("shortcut.missing-link", ["shortcut", "/usr/bin/app"], status=2, err=r"a TARGET and a LINK are required"),
    Case("shortcut.bad-icon-index", ["shortcut", "a", "b.lnk", "--icon", "x,99999999999"], status=2,
         err=r"the icon index '99999999999' is out of range"),
    Case("shortcut.backslash-name", ["shortcut", "{tmp}/a\\b", "{tmp}/s.lnk"], tmp_dir=True, absent=["s.lnk"],
         status=2, err=BACKSLASH_REFUSED_SHORTCUT, skip_windows="on Windows '\\' is the separator itself"),
    Case("help.shortcut", ["shortcut", "--help"], out=None, out_pattern=HELP.format(r"shortcut TARGET LINK")),
    # mac: the address the system gives for the adapter GetMAC asks
    Case("mac.address", ["mac"], out=None, out_any=mac_addresses),
    # In a network namespace of the case's own, with interfaces it makes: the
    # loopback is no adapter, one that is down is passed over, and with no
    # adapter up, or none at all, the command fails with the NetBIOS code.
    Case("mac.netns.down-one-passed-over", ["mac"], netns=[
        "ip link set lo up",
        "ip link add t0 type bridge", "ip link set t0 address 00:1a:2b:3c:4d:5e",
        "ip link add t1 type bridge", "ip link set t1 address 0a:bc:de:f0:12:34", "ip link set t1 up",
        "ip link add t2 type bridge", "ip link set t2 address 02:00:00:00:00:02", "ip link set t2 up"],
        out=b"0A-BC-DE-F0-12-34\n"),
    Case("mac.netns.all-down", ["mac"], netns=["ip link add t0 type bridge", "ip link add t1 type bridge"],
         status=1, err=r"no adapter address: NetBIOS return code 64 \(NRC_SYSTEM: the adapter refused its "
         r"reset; on linux: it is down\)"),
    Case("mac.netns.none", ["mac"], netns=["ip link set lo up"], status=1,
         err=r"no adapter address: NetBIOS return code 35 \(NRC_BRIDGE: no such adapter; none is listed\)"),
    Case("mac.takes-no-argument", ["mac", "eth0"], status=2, err=r"takes no argument: 'eth0'"),
    Case("help.mac", ["mac", "--help"], out=None,
         out_pattern=r"(?s)usage: toolbelt mac\n.*upper-case.*one that is down is passed over"),
    # is-stack: what IsStackPointer says of the command's own addresses
    Case("is-stack.answers", ["is-stack"], out=b"local 1\nbelow 1\nglobal 0\nheap 0\nthread 0\nnull 0\n"),
    Case("is-stack.takes-no-argument", ["is-stack", "0x1000"], status=2, err=r"takes no argument: '0x1000'"),
]

# roundrect: the outline drawn on a white canvas, read back from the file
# (linux: a PNG, through Cairo; windows: a 32-bit BMP).
WHITE = "FFFFFF"


def square_outline(rect, pen, x, y):
    """'ink', 'white' or 'either' for a pixel of a square-cornered outline:
    columns left and right - 1, rows top and bottom - 1, widened by
    -pen//2 .. (pen-1)//2; from width 3 on, each corner's outermost pixel is
    left out and the rest of the corner squares is not pinned."""
    left, top, right, bottom = min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])
    w = max(1, pen)
    before, after = w // 2, (w - 1) // 2
    last_x, last_y = right - 1, bottom - 1
    near_left, near_right = left - before <= x <= left + after, last_x - before <= x <= last_x + after
    near_top, near_bottom = top - before <= y <= top + after, last_y - before <= y <= last_y + after
    in_columns, in_rows = left - before <= x <= last_x + after, top - before <= y <= last_y + after
    if not (((near_left or near_right) and in_rows) or ((near_top or near_bottom) and in_columns)):
        return "white"
    if w >= 3 and (near_left or near_right) and (near_top or near_bottom):
        outer = x in (left - before, last_x + after) and y in (top - before, last_y + after)
        return "white" if outer else "either"
    return "ink"


def square_image(size, rect, pen, ink):
    def check(rows):
        problems = []
        if (len(rows[0]) if rows else 0, len(rows)) != size:
            return ["the image is %dx%d, expected %dx%d" % (len(rows[0]) if rows else 0, len(rows), size[0], size[1])]
        for y, row in enumerate(rows):
            for x, got in enumerate(row):
                want = square_outline(rect, pen, x, y)
                if (want == "ink" and got != ink) or (want == "white" and got != WHITE) or \
                        (want == "either" and got not in (ink, WHITE)):
                    problems.append("pixel %d,%d is %s, expected %s" % (x, y, got, ink if want == "ink" else WHITE))
        return problems[:10]
    return check


def round_image(size, rect, pen, ink):
    """Round corners: only ink or white, the ink within the pen's reach, the
    middle of each side ink, the middle of the inside white."""
    def check(rows):
        if (len(rows[0]) if rows else 0, len(rows)) != size:
            return ["the image is %dx%d, expected %dx%d" % (len(rows[0]) if rows else 0, len(rows), size[0], size[1])]
        problems = []
        left, top, right, bottom = rect
        before, after = max(1, pen) // 2, (max(1, pen) - 1) // 2
        for y, row in enumerate(rows):
            for x, got in enumerate(row):
                reach = left - before <= x <= right - 1 + after and top - before <= y <= bottom - 1 + after
                if got not in (ink, WHITE) or (got == ink and not reach):
                    problems.append("pixel %d,%d is %s" % (x, y, got))
        mid_x, mid_y = (left + right) // 2, (top + bottom) // 2
        for x, y in ((mid_x, top), (mid_x, bottom - 1), (left, mid_y), (right - 1, mid_y)):
            if rows[y][x] != ink:
                problems.append("pixel %d,%d on the outline is %s" % (x, y, rows[y][x]))
        if rows[mid_y][mid_x] != WHITE:
            problems.append("the inside is %s" % rows[mid_y][mid_x])
        return problems[:10]
    return check


ROUNDRECT = ["roundrect", "--size", "40x30", "--rect", "5,4,35,26"]
CASES += [
    Case("roundrect.square", ROUNDRECT + ["--color", "1E90FF", "--out", "{tmp}{sep}r.img"], tmp_dir=True,
         images={"r.img": square_image((40, 30), (5, 4, 35, 26), 1, "1E90FF")}),
    Case("roundrect.defaults-black-one-pixel", ROUNDRECT + ["--out", "{tmp}{sep}r.img"], tmp_dir=True,
         images={"r.img": square_image((40, 30), (5, 4, 35, 26), 1, "000000")}),
    Case("roundrect.wide-pen", ROUNDRECT + ["--pen", "4", "--color", "#a01020", "--corner", "0,0",
                                            "--out", "{tmp}{sep}r.img"], tmp_dir=True,
         images={"r.img": square_image((40, 30), (5, 4, 35, 26), 4, "A01020")}),
    Case("roundrect.inverted", ["roundrect", "--size", "40x30", "--rect", "35,26,5,4", "--pen", "2",
                                "--out", "{tmp}{sep}r.img"], tmp_dir=True,
         images={"r.img": square_image((40, 30), (5, 4, 35, 26), 2, "000000")}),
    Case("roundrect.round-corners", ROUNDRECT + ["--pen", "2", "--color", "008000", "--corner", "12,10",
                                                 "--out", "{tmp}{sep}r.img"], tmp_dir=True,
         images={"r.img": round_image((40, 30), (5, 4, 35, 26), 2, "008000")}),
    Case("roundrect.past-the-canvas", ["roundrect", "--size", "20x10", "--rect", "-5,-5,100,100",
                                       "--out", "{tmp}{sep}r.img"], tmp_dir=True,
         images={"r.img": square_image((20, 10), (-5, -5, 100, 100), 1, "000000")}),
    Case("roundrect.unwritable", ROUNDRECT + ["--out", "{tmp}{sep}no{sep}r.img"], tmp_dir=True, absent=["no"],
         status=1, err=r"cannot write the (PNG|BMP) file '[^']*r\.img'"),
    Case("help.roundrect", ["roundrect", "--help"], out=None,
         out_pattern=r"(?s)usage: toolbelt roundrect --size WxH.*DrawNoFillRoundRect.*PNG on linux.*BMP on windows"),
]
for name, args, message in (
        ("no-size", ["roundrect", "--rect", "1,1,5,5", "--out", "x"], r"option --size is required"),
        ("no-rect", ["roundrect", "--size", "8x8", "--out", "x"], r"option --rect is required"),
        ("no-out", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5"], r"option --out is required"),
        ("size-one-number", ["roundrect", "--size", "40", "--rect", "1,1,5,5", "--out", "x"],
         r"size '40' is not WxH"),
        ("size-zero", ["roundrect", "--size", "0x30", "--rect", "1,1,5,5", "--out", "x"],
         r"size '0' is out of range \(1 to 16384\)"),
        ("size-too-large", ["roundrect", "--size", "20000x10", "--rect", "1,1,5,5", "--out", "x"],
         r"size '20000' is out of range"),
        ("size-not-a-number", ["roundrect", "--size", "4ax3", "--rect", "1,1,5,5", "--out", "x"],
         r"bad size '4a'"),
        ("rect-three", ["roundrect", "--size", "8x8", "--rect", "1,2,3", "--out", "x"],
         r"rectangle '1,2,3' is not L,T,R,B"),
        ("rect-five", ["roundrect", "--size", "8x8", "--rect", "1,2,3,4,5", "--out", "x"],
         r"rectangle '1,2,3,4,5' is not L,T,R,B"),
        ("rect-too-large", ["roundrect", "--size", "8x8", "--rect", "1,2,3,99999999999", "--out", "x"],
         r"rectangle '99999999999' is out of range"),
        ("pen-negative", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--pen", "-1", "--out", "x"],
         r"pen width '-1' is out of range \(0 to 10000\)"),
        ("color-not-hex", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--color", "GG0000", "--out", "x"],
         r"bad colour 'GG0000': six hex digits RRGGBB are needed"),
        ("color-short", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--color", "12345", "--out", "x"],
         r"bad colour '12345'"),
        ("corner-one", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--corner", "3", "--out", "x"],
         r"corner '3' is not W,H"),
        ("corner-negative", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--corner", "3,-1", "--out", "x"],
         r"corner '-1' is out of range"),
        ("out-empty", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--out", ""],
         r"--out needs a file name"),
        ("operand", ["roundrect", "--size", "8x8", "--rect", "1,1,5,5", "--out", "x", "extra"],
         r"takes no argument: 'extra'")):
    CASES.append(Case("roundrect.usage." + name, args, status=2, err=message))

# A backslash is a legal character of a linux file name, but the library's
# paths take it for their separator: every path operand holding one is
# refused before the library sees it, the file there or not, and nothing is
# made.
NO_BACKSLASH_NAMES = "on Windows '\\' is the separator itself, so no file name holds one"
BACKSLASH_REFUSED = (r"cannot pass '[^']*a\\b[^']*' to the library: on linux its paths use '\\' as the "
                     r"separator, so a file name holding '\\' cannot be named")
for command, extra in (("exists", []), ("exists", ["--dir"]), ("size", []), ("file-version", []),
                       ("workdir", []), ("mkdir", [])):
    CASES.append(Case("%s%s.backslash-name" % (command, "".join(extra)), [command] + extra + ["{tmp}/a\\b/c"],
                      tmp_dir=True, files=["a\\b"] if command != "mkdir" else (), absent=["a"], status=2,
                      err=BACKSLASH_REFUSED, skip_windows=NO_BACKSLASH_NAMES))

# The code-page names of `convert --help`, each checked against its number:
# the same output for all high bytes in, and for text of many scripts out.
CODE_PAGE_NAMES = [
    (65001, ["utf-8", "utf8"]), (936, ["gbk", "cp936"]), (54936, ["gb18030"]), (950, ["big5", "cp950"]),
    (932, ["shift_jis", "sjis", "cp932"]), (949, ["euc-kr", "cp949"]), (1361, ["johab"]),
    (874, ["cp874", "windows-874"]),
] + [(n, ["cp%d" % n, "windows-%d" % n]) for n in range(1250, 1259)] + [
    (n, ["cp%d" % n]) for n in (437, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869)] + [
    (20127, ["us-ascii", "ascii"]), (20866, ["koi8-r"]), (21866, ["koi8-u"]), (28591, ["iso-8859-1", "latin1"]),
] + [(28590 + n, ["iso-8859-%d" % n]) for n in range(2, 10)] + [
    (28603, ["iso-8859-13"]), (28605, ["iso-8859-15"]), (0, ["acp"]), (3, ["thread"]),
]
# (Not 0x80: Windows' 20127 reads it as U+0000, which would end the text.)
HIGH_BYTES = bytes(range(0x81, 0x100))
NO_GB18030 = "Wine has no code page 54936 (GB18030), which Windows has"
# Text of many scripts, for the way out.
MANY_SCRIPTS = "\u00e9\u00df\u0416\u03a9\u05d0\u0639\u0e01\u4e2d\u65e5\ud55c\u20ac\u0151\u0103".encode()
for number, names in CODE_PAGE_NAMES:
    for name in names:
        skip = NO_GB18030 if number == 54936 else None
        CASES.append(Case("convert.name.from-" + name, ["convert", "--from", name, "--to", "utf8"],
                          stdin=HIGH_BYTES, out=None, like=["convert", "--from", str(number), "--to", "utf8"],
                          skip_windows=skip))
        CASES.append(Case("convert.name.to-" + name, ["convert", "--from", "utf8", "--to", name.upper()],
                          stdin=MANY_SCRIPTS, out=None, like=["convert", "--from", "utf8", "--to", str(number)],
                          skip_windows=skip))
CASES.append(Case("help.convert-code-pages", ["convert", "--help"], out=None, out_pattern="(?s)" + "".join(
    r"(?=.*(?<![0-9])%d +%s(?![\w-]))" % (number, re.escape(", ".join(names))) for number, names in CODE_PAGE_NAMES)))

# What --help must say of behaviour that looks like a fault until read.
for command, pattern in (
        ("is-utf8", r"(?s)narrower than valid UTF-8.*three bytes long.*ends at its first NUL byte"),
        ("url-encode", r"ends at its first NUL byte"),
        ("url-decode", r"first NUL byte"),
        ("convert", r"ends at its first NUL byte"),
        ("split", r"(?s)at the very end gives no empty last piece.*NUL bytes included"),
        ("folders", r"(?s)two separators.*not tidied: callers of the library may compare"),
        ("temp-name", r"(?s)That file stays behind")):
    # The help texts are wrapped: a blank in the pattern is any white space.
    CASES.append(Case("help.%s-says" % command, [command, "--help"], out=None,
                      out_pattern=pattern.replace(" ", r"\s+")))


def netns_unavailable(windows):
    """Why a case cannot run in a network namespace of its own, or None."""
    if windows:
        return ("a network namespace is linux's; Wine asks its adapters of a service process that runs "
                "outside it")
    for tool, package in (("unshare", "util-linux"), ("ip", "iproute2")):
        if not shutil.which(tool):
            return "no %s to make a network namespace with (Debian package %s)" % (tool, package)
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--net", "ip", "link", "add", "t0", "type",
                            "bridge"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return ("this system makes no network namespace with a bridge interface for an unprivileged user: " +
                probe.stderr.decode("utf-8", "replace").strip())
    return None


def read_image(path, windows):
    """The pixels of the command's image file, rows of "RRGGBB", or a problem."""
    if windows:
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 54 or data[:2] != b"BM":
            return None, "not a BMP file"
        offset, header, width, height, planes, bits, compression = struct.unpack_from("<10xI I i i H H I", data, 0)
        if (header, planes, bits, compression) != (40, 1, 32, 0) or width <= 0 or height <= 0:
            return None, "not a bottom-up 32-bit BI_RGB BMP: header %d, planes %d, %d bits, compression %d, %dx%d" % (
                header, planes, bits, compression, width, height)
        if struct.unpack_from("<I", data, 2)[0] != len(data) or offset + width * height * 4 != len(data):
            return None, "the BMP's sizes do not add up to its %d bytes" % len(data)
        rows = []
        for y in range(height):
            row = offset + (height - 1 - y) * width * 4
            rows.append(["%02X%02X%02X" % (data[row + 4 * x + 2], data[row + 4 * x + 1], data[row + 4 * x])
                         for x in range(width)])
        return rows, None
    reader = os.environ.get("TOOLBELT_PNG_READER")
    if not reader:
        return None, "TOOLBELT_PNG_READER (the png_pixels program) is not set"
    proc = subprocess.run([reader, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        return None, "Cairo does not read it as PNG: " + proc.stderr.decode("utf-8", "replace").strip()
    lines = proc.stdout.decode().split("\n")
    width, height = (int(n) for n in lines[0].split())
    return [[line[i:i + 6] for i in range(0, 6 * width, 6)] for line in lines[1:1 + height]], None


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


def architecture(program):
    """What the program file is built for, from its ELF or PE header."""
    with open(program, "rb") as f:
        head = f.read(4096)
    if head[:4] == b"\x7fELF":
        machine = struct.unpack_from("<H", head, 18)[0]
        names = {62: "x86_64", 3: "x86", 183: "arm64", 40: "arm"}
    else:
        pe = struct.unpack_from("<I", head, 0x3C)[0]
        machine = struct.unpack_from("<H", head, pe + 4)[0]
        names = {0x8664: "x86_64", 0x14C: "x86", 0xAA64: "arm64", 0x1C4: "arm"}
    return names.get(machine, "machine %#x" % machine)


class Outcome:
    def __init__(self, returncode, stdout, stderr, problem=None):
        self.returncode, self.stdout, self.stderr, self.problem = returncode, stdout, stderr, problem


def at_terminal(argv, typed):
    """Runs argv with standard input a pseudo-terminal on which typed is
    typed; standard output and error stay pipes, so that they hold only what
    the program wrote."""
    master, slave = os.openpty()
    try:
        proc = subprocess.Popen(argv, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(slave)
        slave = None
        os.write(master, typed)
        try:
            out, err = proc.communicate(timeout=60)
            return Outcome(proc.returncode, out, err)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            return Outcome(proc.returncode, out, err, "still reading standard input after the Ctrl-D")
    finally:
        os.close(master)
        if slave is not None:
            os.close(slave)


def reader_gone(argv, stdin, count):
    """Runs argv with standard output a pipe that is closed after count bytes
    are read from it."""
    with tempfile.TemporaryFile() as source:
        # From a file, so that the program's input never waits on us.
        source.write(stdin)
        source.seek(0)
        proc = subprocess.Popen(argv, stdin=source, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = proc.stdout.read(count)
        proc.stdout.close()
        err = proc.stderr.read()
        proc.stderr.close()
        return Outcome(proc.wait(), out, err)


def run(case, command):
    windows = any(part.endswith(".exe") for part in command)
    tmp_dir = tempfile.mkdtemp(prefix="toolbelt-cli-") if case.tmp_dir else None
    try:
        return check(case, command, windows, tmp_dir)
    finally:
        if tmp_dir:
            shutil.rmtree(tmp_dir, ignore_errors=True)


def check(case, command, windows, tmp_dir):
    if windows and case.skip_windows:
        print("skipped on Windows: " + case.skip_windows)
        return SKIPPED
    places = {"sep": "\\" if windows else "/", "root": "C:\\" if windows else "/",
              "uid": str(os.geteuid()) if hasattr(os, "geteuid") else "0",
              "version": os.environ.get("TOOLBELT_EXPECTED_VERSION", "(TOOLBELT_EXPECTED_VERSION is not set)"),
              "system": "windows" if windows else "linux", "arch": architecture(command[-1])}
    if tmp_dir:
        # Wine's Z: drive is the root of the file system.
        places["tmp"] = "Z:" + tmp_dir.replace("/", "\\") if windows else tmp_dir
        places["usertmp"] = places["tmp"] if windows else "%s/toolbelt-%s" % (tmp_dir, places["uid"])
        # A folder's name that makes {tmp}/{pad250}/toolbelt-{uid}/ 250 characters long.
        places["pad250"] = "d" * (250 - len("%s//toolbelt-%s/" % (places["tmp"], places["uid"])))
        for name in case.fifos:
            os.mkfifo(os.path.join(tmp_dir, name), 0o600)
        for name, mode in case.made_dirs.items():
            os.mkdir(os.path.join(tmp_dir, fill(name, places)))
            os.chmod(os.path.join(tmp_dir, fill(name, places)), mode)
        for name in case.files:
            open(os.path.join(tmp_dir, fill(name, places)), "wb").close()
        for name, data in case.contents.items():
            with open(os.path.join(tmp_dir, name), "wb") as f:
                f.write(data)
        for name in case.unreadable:
            os.chmod(os.path.join(tmp_dir, name), 0)
            if os.access(os.path.join(tmp_dir, name), os.R_OK):
                print("skipped: this user reads every file (root), so none can be made unreadable")
                return SKIPPED
    args = [fill(a, places) for a in case.args]
    expected_out = fill(case.out, places) if case.out is not None else None
    if expected_out is not None and not windows:
        expected_out += case.linux_out
    out_pattern = case.out_pattern
    if out_pattern is not None:
        out_pattern = fill(out_pattern, {key: re.escape(value) for key, value in places.items()})
    if case.netns is not None:
        reason = netns_unavailable(windows)
        if reason:
            print("skipped: " + reason)
            return SKIPPED
        # The interfaces are made in the namespace, then the command runs there.
        command = ["unshare", "--user", "--map-root-user", "--net", "sh", "-c",
                   "set -e; %s; exec \"$@\"" % "; ".join(case.netns), "sh"] + command
    choices = None
    if case.out_any is not None:
        choices, reason = case.out_any(windows)
        if choices is None:
            print("skipped: " + reason)
            return SKIPPED
    env = dict(os.environ)
    env.update({name: fill(value, places) for name, value in case.env.items()})
    problems = []
    if case.terminal:
        proc = at_terminal(command + args, case.stdin)
    elif case.close_after is not None:
        proc = reader_gone(command + args, case.stdin, case.close_after)
    else:
        # No case may hang the run: one that waits (on a FIFO, say) fails.
        try:
            proc = subprocess.run(command + args, input=case.stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=env, timeout=120)
        except subprocess.TimeoutExpired as e:
            proc = Outcome(None, e.stdout or b"", e.stderr or b"", "still running after 120 s")
    if getattr(proc, "problem", None):
        problems.append(proc.problem)
    if case.like is not None:
        other = subprocess.run(command + case.like, input=case.stdin, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        if other.returncode != 0:
            problems.append("toolbelt %s: exit status %d" % (" ".join(case.like), other.returncode))
        expected_out = other.stdout
    stderr = proc.stderr.decode("utf-8", "replace")
    if windows:
        # Wine's own note, not the program's: its shell-link object asks for
        # the volume of a file it links to, and Wine cannot read the label of
        # the Z: drive (the host's root).
        stderr = re.sub(r"(?m)^wine: Read access denied for device .*, FS volume label and serial are not "
                        r"available\.\r?\n?", "", stderr)
    for name in case.dirs:
        if not os.path.isdir(os.path.join(tmp_dir, fill(name, places))):
            problems.append("no directory %s afterwards" % name)
    for name, data in case.written.items():
        path = os.path.join(tmp_dir, fill(name, places))
        if not os.path.isfile(path):
            problems.append("no file %s afterwards" % name)
        elif not windows:
            with open(path, "rb") as f:
                got = f.read()
            want = data(places) if callable(data) else fill(data, places)
            if got != want:
                problems.append("%s holds %s, expected %s" % (name, hexdump(got), hexdump(want)))
    for name, check_image in case.images.items():
        path = os.path.join(tmp_dir, fill(name, places))
        if not os.path.isfile(path):
            problems.append("no image %s afterwards" % name)
            continue
        rows, problem = read_image(path, windows)
        problems.extend(["%s: %s" % (name, p) for p in ([problem] if problem else check_image(rows))])
    for name in case.absent:
        if os.path.lexists(os.path.join(tmp_dir, fill(name, places))):
            problems.append("%s exists afterwards" % name)
    if proc.returncode != case.status:
        problems.append("exit status %s, expected %d" % (proc.returncode, case.status))
    if expected_out is not None and proc.stdout != expected_out:
        problems.append("standard output %s, expected %s" % (hexdump(proc.stdout), hexdump(expected_out)))
    if choices is not None and proc.stdout not in choices:
        problems.append("standard output %s, expected one of: %s" % (
            hexdump(proc.stdout), "; ".join(hexdump(c) for c in choices)))
    if out_pattern is not None and not re.search(out_pattern, proc.stdout.decode("utf-8", "replace")):
        problems.append("standard output does not match %r:\n%s" % (out_pattern, proc.stdout.decode("utf-8", "replace")))
    if case.err is not None:
        if not re.search(case.err, stderr):
            problems.append("standard error does not match %r" % case.err)
    elif stderr.strip():
        problems.append("unexpected standard error")
    # A usage error says so on standard error alone.
    if case.status != 0 and proc.stdout:
        problems.append("standard output not empty on failure: %s" % hexdump(proc.stdout))
    # Wine's class registry is the real one of its prefix: what a case wrote
    # there goes again, through Wine's own reg (command[:-1] is the emulator).
    if windows:
        for key in case.classes:
            subprocess.run(command[:-1] + ["reg", "delete", "HKCR\\" + key, "/f"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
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
