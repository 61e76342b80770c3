// Split against the rule written out plainly and against the steps of the
// host's own string operations (GetLength, Find, Mid), on any bytes and any
// separator, into an array that held elements before, with the input taken
// from that array itself as often as not.
//
// Input:
//   [0]   the separator
//   [1]   how the call is made: bits 0-1 where the input comes from (0 a
//         string of its own, 1 one of the array's elements, 2 a copy of one,
//         3 an element that a string outside also shares); bit 2 a second
//         split into the same array, of the text's second half; bit 3 a copy
//         of one piece kept across that second split
//   [2]   the number of elements the array holds first (modulo 8), and in
//         its high bits which one the input is
//   rest  the text, NULs included
#include <algorithm>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Pieces = std::vector<std::string>;

// Every separator ends a piece; the end of the text ends one more unless the
// text is empty or its last byte is a separator.
Pieces Rule(const std::string& text, char separator) {
    Pieces pieces;
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!text.empty() && text.back() != separator) pieces.push_back(piece);
    return pieces;
}

// The same by the host's string operations, one Find and one Mid a piece.
Pieces Steps(const CStringT& text, char separator) {
    Pieces pieces;
    const int length = text.GetLength();
    int start = 0;
    for (;;) {
        const int at = text.Find(separator, start);
        if (at < 0) break;
        pieces.push_back(fuzz::Str(text.Mid(start, at - start)));
        start = at + 1;
        if (start == length) return pieces;
    }
    if (start != length) pieces.push_back(fuzz::Str(text.Mid(start, length - start)));
    return pieces;
}

CStringT Host(const std::string& s) { return CStringT(s.data(), static_cast<int>(s.size())); }

void RequirePieces(const CStringArray& a, int given, const Pieces& expected) {
    FUZZ_REQUIRE(given == static_cast<int>(expected.size()), "another number of pieces");
    FUZZ_REQUIRE(a.GetSize() == given, "the array's size is not the number given");
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        fuzz::SetContext("piece %d of %d", static_cast<int>(i), given);
        FUZZ_REQUIRE(fuzz::Str(a[i]) == expected[static_cast<std::size_t>(i)], "another piece");
        FUZZ_REQUIRE(a[i].GetString()[a[i].GetLength()] == '\0', "a piece without its NUL");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const char separator = static_cast<char>(data[0]);
    const unsigned mode = data[1];
    const INT_PTR held = data[2] % 8;
    const INT_PTR which = (data[2] >> 3) % (held + 1);
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    fuzz::SetContext("mode %u, %d elements held, separator %02X", mode, static_cast<int>(held),
                     static_cast<unsigned char>(separator));

    const Pieces expected = Rule(text, separator);
    FUZZ_REQUIRE(Steps(Host(text), separator) == expected, "the rule and the steps disagree");

    // Elements of all lengths, so that pieces land in blocks with and
    // without room for them.
    CStringArray a;
    for (INT_PTR i = 0; i < held; ++i) {
        const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(i), text.size());
        a.Add(Host(text.substr(from, static_cast<std::size_t>(7 * i))));
    }
    CStringT own;
    CStringT outside;
    const CStringT* input = &own;
    switch (mode & 3) {
    case 0: own = Host(text); break;
    default:
        a.SetAtGrow(which, Host(text));
        if ((mode & 3) == 2) {
            own = a[which];
        } else {
            if ((mode & 3) == 3) outside = a[which];
            input = &a.GetAt(which);
        }
    }
    const int given = Split(*input, a, separator);
    RequirePieces(a, given, expected);
    if ((mode & 3) == 0 || (mode & 3) == 2)
        FUZZ_REQUIRE(fuzz::Str(own) == text, "the caller's string changed");
    if ((mode & 3) == 3)
        FUZZ_REQUIRE(fuzz::Str(outside) == text, "a string sharing the input changed");

    if (mode & 4) {
        // Into the same array again: its elements' blocks are written over,
        // but never one that a string outside shares.
        CStringT kept;
        std::string kept_text;
        if ((mode & 8) && a.GetSize() > 0) {
            kept = a[a.GetSize() / 2];
            kept_text = fuzz::Str(kept);
        }
        const std::string half = text.substr(text.size() / 2);
        const int again = Split(Host(half), a, separator);
        RequirePieces(a, again, Rule(half, separator));
        FUZZ_REQUIRE(fuzz::Str(kept) == kept_text, "a copy of a piece changed with the array");
    }
    return 0;
}
