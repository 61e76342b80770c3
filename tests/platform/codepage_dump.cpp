// Writes the conversion tables of the system's code pages, as
// MultiByteToWideChar and WideCharToMultiByte give them, one file per code
// page, for the linux stand-ins to be compared with (codepage_tables_test).
//
//   codepage_dump DIR
//
// DIR/CP.txt holds, in hex:
//   cp CP
//   unsupported                (instead of the rest: the system lacks CP)
//   lead B B ...               the lead bytes GetCPInfo reports (GB18030's
//                              where the system does not describe it)
//   d BYTES UNITS[!]           what BYTES decode to alone (flags 0), as UTF-16
//                              units joined by ','; '!' when the same call
//                              with MB_ERR_INVALID_CHARS fails; 'x' when the
//                              call fails.  Every single byte, every lead
//                              byte with every trail byte, and for 54936
//                              every four-byte code of a BMP character.
//   e CHAR NOBESTFIT PLAIN     what a BMP character encodes to with
//                              WC_NO_BEST_FIT_CHARS ('.' where the code page
//                              takes no flags) and with flags 0; '-' where
//                              the default character was used.  Characters
//                              that give the default both ways are left out.
#include <cstdio>
#include <string>

#include "platform/code_pages.h"
#include "platform/win32.h"

namespace {

std::string HexBytes(const unsigned char* b, int n) {
    std::string s;
    char cell[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, "%02X", b[i]);
        s += cell;
    }
    return s;
}

void Decode(std::FILE* f, UINT cp, const unsigned char* bytes, int n) {
    WCHAR out[8];
    const char* in = reinterpret_cast<const char*>(bytes);
    int units = MultiByteToWideChar(cp, 0, in, n, out, 8);
    std::string line = "d " + HexBytes(bytes, n) + " ";
    if (units <= 0) {
        line += "x";
    } else {
        char cell[8];
        for (int i = 0; i < units; ++i) {
            std::snprintf(cell, sizeof cell, i ? ",%04X" : "%04X", static_cast<unsigned>(out[i]));
            line += cell;
        }
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in, n, out, 8) == 0) line += "!";
    }
    std::fprintf(f, "%s\n", line.c_str());
}

// The bytes of ch with flags, or "-" when the default character was used.
std::string Encode(UINT cp, DWORD flags, WCHAR ch) {
    unsigned char out[8];
    BOOL used = FALSE;
    SetLastError(0);
    int n = WideCharToMultiByte(cp, flags, &ch, 1, reinterpret_cast<char*>(out), 8, nullptr, &used);
    if (n == 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
        // Code pages that take no used-default flag: '?' for anything but
        // '?' itself is the default.
        n = WideCharToMultiByte(cp, flags, &ch, 1, reinterpret_cast<char*>(out), 8, nullptr,
                                nullptr);
        used = n == 1 && out[0] == '?' && ch != u'?';
    }
    if (n <= 0) return "x";
    if (used) return "-";
    return HexBytes(out, n);
}

bool Dump(const std::string& dir, UINT cp) {
    const std::string path = dir + "/" + std::to_string(cp) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    WCHAR probe[2];
    if (MultiByteToWideChar(cp, 0, "a", 2, probe, 2) != 2) {
        // Wine has no GB18030, for one; the comparison says so.
        std::fprintf(f, "cp %u\nunsupported\n", cp);
        return std::fclose(f) == 0;
    }
    bool lead[256] = {};
    CPINFO info;
    if (GetCPInfo(cp, &info)) {
        for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
            for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead[b] = true;
    } else if (cp == 54936) {
        // Wine converts GB18030 without describing it; its lead bytes are
        // the standard's.
        for (unsigned b = 0x81; b <= 0xFE; ++b) lead[b] = true;
    }

    std::fprintf(f, "cp %u\nlead", cp);
    for (unsigned b = 0; b < 256; ++b)
        if (lead[b]) std::fprintf(f, " %02X", b);
    std::fprintf(f, "\n");

    for (unsigned b = 0; b < 256; ++b) {
        unsigned char one = static_cast<unsigned char>(b);
        Decode(f, cp, &one, 1);
    }
    for (unsigned b = 0; b < 256; ++b) {
        if (!lead[b]) continue;
        for (unsigned t = 0; t < 256; ++t) {
            if (cp == 54936 && t >= 0x30 && t <= 0x39) continue;
            unsigned char two[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(t)};
            Decode(f, cp, two, 2);
        }
    }
    if (cp == 54936) {
        // 0x81308130 and on, in order: the BMP's four-byte codes.
        for (unsigned i = 0; i < 39420; ++i) {
            unsigned char four[4] = {static_cast<unsigned char>(0x81 + i / 12600),
                                     static_cast<unsigned char>(0x30 + i / 1260 % 10),
                                     static_cast<unsigned char>(0x81 + i / 10 % 126),
                                     static_cast<unsigned char>(0x30 + i % 10)};
            Decode(f, cp, four, 4);
        }
    }

    const bool takes_flags = cp != 54936;
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const WCHAR ch = static_cast<WCHAR>(c);
        const std::string plain = Encode(cp, 0, ch);
        const std::string strict = takes_flags ? Encode(cp, WC_NO_BEST_FIT_CHARS, ch) : ".";
        if (plain == "-" && (strict == "-" || strict == ".")) continue;
        std::fprintf(f, "e %04X %s %s\n", c, strict.c_str(), plain.c_str());
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: codepage_dump DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    CreateDirectoryA(dir.c_str(), nullptr);
    int failed = 0;
    for (unsigned cp : toolbelt_test::kTableCodePages)
        if (!Dump(dir, cp)) ++failed;
    return failed ? 1 : 0;
}
