#!/usr/bin/env python3
"""Checks the export table of the built Toolbelt library.

The table is read from the library file itself (objdump -p for the PE DLL,
nm -D for the ELF library) and compared with module/exports.txt, the one
list of the exports, from which the build also makes the module definition
file and the version script.  Both sides are demangled with c++filt, so a
difference reads as the export a reader knows ("missing: GetFileSize(char
const*)").  That the decorated names in the list are the functions meant
(their parameters, and their results, which the names do not carry) is
checked against Toolbelt.h by tests/module/signature_test.cpp.

A constructor or destructor has several decorated variants that demangle to
the same text; the variant is added in brackets ("[complete]", "[base]",
"[deleting]") from the name's constructor/destructor code.

On the PE DLL the ordinals must also be 1..N in the order of the decorated
names, and the table may hold nothing else (no entries by ordinal only).

  export_table_test.py --format pe|elf --library FILE --exports exports.txt
                       --reader TOOL --demangler C++FILT
"""

import argparse
import re
import subprocess
import sys

MODULE_NAME = "Toolbelt.dll"

VARIANTS = {"C1": "complete", "C2": "base", "C3": "allocating",
            "D0": "deleting", "D1": "complete", "D2": "base"}


def run(command, stdin=None):
    done = subprocess.run(command, input=stdin, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
    return done.stdout


def variant(mangled):
    """The constructor/destructor variant of a nested name, or None.

    Walks _ZN [qualifiers] <length><name>... and looks at what follows the
    last name component."""
    m = re.match(r"_ZN[rVK]*", mangled)
    if not m:
        return None
    pos = m.end()
    while pos < len(mangled) and mangled[pos].isdigit():
        digits = re.match(r"\d+", mangled[pos:]).group()
        pos += len(digits) + int(digits)
    return VARIANTS.get(mangled[pos:pos + 2])


def demangle(names, demangler):
    lines = run([demangler], "".join(n + "\n" for n in names)).splitlines()
    if len(lines) != len(names):
        sys.exit("%s gave %d lines for %d names" % (demangler, len(lines), len(names)))
    readable = []
    for name, text in zip(names, lines):
        v = variant(name)
        readable.append("%s [%s]" % (text, v) if v else text)
    return readable


def read_pe(library, objdump):
    """Returns [(ordinal, name)] and the number of address-table entries."""
    text = run([objdump, "-p", library])
    if "There is an export table" not in text:
        sys.exit("%s has no export table" % library)

    def number(pattern, base=10):
        m = re.search(pattern, text, re.M)
        if not m:
            sys.exit("objdump output without %r" % pattern)
        return int(m.group(1), base)

    ordinal_base = number(r"^Ordinal Base\s+(\d+)")
    addresses = number(r"^\s*Export Address Table\s+([0-9a-fA-F]+)\s*$", 16)
    name_count = number(r"^\s*\[Name Pointer/Ordinal\] Table\s+([0-9a-fA-F]+)\s*$", 16)
    dll = re.search(r"^Name\s+[0-9a-fA-F]+\s+(\S+)\s*$", text, re.M)
    if not dll or dll.group(1) != MODULE_NAME:
        sys.exit("export table names the module %r, not %r" % (dll and dll.group(1), MODULE_NAME))

    # "[Ordinal/Name Pointer] Table": one line per name, in name-pointer
    # order.  binutils prints the unbiased ordinal, newer releases the
    # biased one as well ("[   0] +base[   1] ...").
    section = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    entries = []
    for line in section.splitlines()[1:]:
        if not line.strip():
            break
        m = re.match(r"\s*\[\s*(\d+)\]\s+(?:\+base\[\s*(\d+)\]\s+[0-9a-fA-F]+\s+)?(\S+)\s*$", line)
        if not m:
            sys.exit("unexpected objdump line: %r" % line)
        ordinal = int(m.group(2)) if m.group(2) else int(m.group(1)) + ordinal_base
        entries.append((ordinal, m.group(3)))
    if len(entries) != name_count:
        sys.exit("objdump listed %d names of %d" % (len(entries), name_count))
    return entries, addresses


def read_elf(library, nm):
    names = []
    for line in run([nm, "-D", "--defined-only", library]).splitlines():
        fields = line.split()
        if len(fields) == 3:
            names.append(fields[2])
        elif line.strip():
            sys.exit("unexpected nm line: %r" % line)
    return names


def read_exports(path):
    """The decorated names of the export list: one a line, # comments."""
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                names.append(line)
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--format", choices=["pe", "elf"], required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--exports", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--demangler", required=True)
    args = parser.parse_args()

    failures = []
    listed = read_exports(args.exports)
    expected = demangle(listed, args.demangler)
    for text in sorted(set(t for t in expected if expected.count(t) > 1)):
        failures.append("%s lists an export twice: %s" % (args.exports, text))

    if args.format == "pe":
        entries, addresses = read_pe(args.library, args.reader)
        names = [name for _, name in entries]
        if addresses != len(entries):
            failures.append("address table holds %d entries for %d names: something is exported "
                            "by ordinal only" % (addresses, len(entries)))
        # Ordinals follow the sorted decorated names, from 1.
        ordinal_of = {name: ordinal for ordinal, name in entries}
        for want, name in enumerate(sorted(names), start=1):
            if ordinal_of[name] != want:
                failures.append("%s has ordinal %d, expected %d" % (name, ordinal_of[name], want))
    else:
        names = read_elf(args.library, args.reader)

    readable = demangle(names, args.demangler)
    exported = {}
    for mangled, text in zip(names, readable):
        if text in exported:
            failures.append("exported twice: %s (%s, %s)" % (text, exported[text], mangled))
        exported[text] = mangled
    for text in expected:
        if text not in exported:
            failures.append("missing: %s" % text)
    for text in sorted(set(exported) - set(expected)):
        failures.append("not expected: %s (%s)" % (text, exported[text]))

    for line in failures:
        print(line)
    print("%d exports read from %s, %d listed in %s" % (len(names), args.library, len(expected), args.exports))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
