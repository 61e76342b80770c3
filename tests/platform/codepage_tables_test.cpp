// The linux stand-ins' conversion tables against Windows' own, as the
// windows build's codepage_dump wrote them under Wine (its format is
// described there).  Every round trip (a code that decodes to a character
// that encodes back to that code) must agree; the differences that remain
// are listed below per code page, each with its reason, and the test fails
// as well when a listed difference no longer occurs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/no_best_fit.h"
#include "platform/win32.h"
#include "support/test_support.h"
#include "support/windows_build.h"

namespace {

using toolbelt_test::Hex;

struct Decoded {
    std::string bytes;
    std::u16string units;  // empty: the call failed
    bool strict_fails = false;
};

struct Encoded {
    std::string no_best_fit;  // bytes, "-" for the default character, "." when not asked
    std::string plain;
};

struct Dump {
    bool supported = true;
    std::vector<Decoded> decoded;
    std::map<unsigned, Encoded> encoded;  // characters left out give the default both ways
};

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

bool ReadDump(unsigned cp, Dump& dump, std::string& error) {
    const std::string path =
        std::string(TOOLBELT_CODEPAGE_TABLES) + "/" + std::to_string(cp) + ".txt";
    std::ifstream in(path);
    if (!in) {
        error = "no table dump at " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "unsupported") {
            dump.supported = false;
        } else if (kind == "d") {
            std::string bytes, units;
            fields >> bytes >> units;
            Decoded d;
            d.bytes = FromHex(bytes);
            if (!units.empty() && units.back() == '!') {
                d.strict_fails = true;
                units.pop_back();
            }
            if (units != "x") {
                std::istringstream list(units);
                std::string unit;
                while (std::getline(list, unit, ','))
                    d.units.push_back(static_cast<char16_t>(std::stoul(unit, nullptr, 16)));
            }
            dump.decoded.push_back(d);
        } else if (kind == "e") {
            std::string ch;
            Encoded e;
            fields >> ch >> e.no_best_fit >> e.plain;
            dump.encoded[static_cast<unsigned>(std::stoul(ch, nullptr, 16))] = e;
        }
    }
    return true;
}

std::string Units(const std::u16string& units) {
    std::string s;
    char cell[8];
    for (char16_t u : units) {
        std::snprintf(cell, sizeof cell, s.empty() ? "%04X" : ",%04X", static_cast<unsigned>(u));
        s += cell;
    }
    return s.empty() ? "x" : s;
}

// What the stand-in makes of the same calls.
Decoded StandInDecode(unsigned cp, const std::string& bytes) {
    Decoded d;
    d.bytes = bytes;
    WCHAR out[8];
    const int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), out, 8);
    if (n > 0) d.units.assign(out, out + n);
    d.strict_fails = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), out, 8) == 0;
    return d;
}

std::string StandInEncode(unsigned cp, WCHAR ch) {
    char out[8];
    BOOL used = FALSE;
    const DWORD flags = toolbelt::TakesNoBestFitFlag(cp) ? WC_NO_BEST_FIT_CHARS : 0;
    const int n = WideCharToMultiByte(cp, flags, &ch, 1, out, 8, nullptr, &used);
    if (n <= 0) return "x";
    if (used) return "-";
    std::string hex;
    char cell[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, "%02X", static_cast<unsigned char>(out[i]));
        hex += cell;
    }
    return hex;
}

// The differences that remain between the stand-ins and Windows, with the
// number of byte sequences each covers in Windows' dump.
enum class Difference {
    // Windows decodes an undefined or ill-formed multibyte sequence to its
    // default character (U+30FB for 932, '?' elsewhere), taking the lead
    // and the next byte together whatever that byte is.  The stand-ins give
    // U+FFFD, and a byte that cannot be a trail byte is read again on its
    // own, so that a quote or backslash after a stray lead byte survives.
    kUndefinedSequence,
    // Windows decodes the bytes 80-FF of US-ASCII as the ASCII character of
    // their low seven bits (one way: those characters encode to 00-7F).
    // The stand-ins give U+FFFD: such a byte is not ASCII, and stripping
    // it would make look-alikes of '/', '\\' and '"'.
    kHighBitStripped,
};

struct Known {
    unsigned code_page;
    Difference kind;
    int sequences;
};

constexpr Known kKnown[] = {
    {932, Difference::kUndefinedSequence, 5816},   {936, Difference::kUndefinedSequence, 8442},
    {949, Difference::kUndefinedSequence, 15146},  {950, Difference::kUndefinedSequence, 12662},
    {1361, Difference::kUndefinedSequence, 11789}, {20127, Difference::kHighBitStripped, 128},
};

int Expected(unsigned cp, Difference kind) {
    for (const Known& k : kKnown)
        if (k.code_page == cp && k.kind == kind) return k.sequences;
    return 0;
}

char16_t WindowsDefaultChar(unsigned cp) { return cp == 932 ? 0x30FB : u'?'; }

bool IsUndefinedSequence(unsigned cp, const Decoded& windows, const Decoded& ours) {
    return windows.strict_fails && ours.strict_fails && !windows.units.empty() &&
           !ours.units.empty() && windows.units[0] == WindowsDefaultChar(cp) &&
           ours.units[0] == 0xFFFD;
}

bool IsHighBitStripped(const Decoded& windows, const Decoded& ours) {
    if (windows.bytes.size() != 1) return false;
    const unsigned char b = static_cast<unsigned char>(windows.bytes[0]);
    return b >= 0x80 && windows.units == std::u16string(1, static_cast<char16_t>(b & 0x7F)) &&
           ours.units == u"\uFFFD" && ours.strict_fails;
}

std::string Char(unsigned c) {
    char cell[8];
    std::snprintf(cell, sizeof cell, "U+%04X", c);
    return cell;
}

class CodePageTables : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "compares the linux stand-ins with the dumps of Windows' tables made on "
                        "this platform";
#endif
        std::string error;
        if (!ReadDump(GetParam(), dump_, error))
            GTEST_SKIP() << error << ": " << toolbelt_test::kTestWindowsFirst;
        if (!dump_.supported)
            GTEST_SKIP() << "the Windows side (Wine) does not support code page " << GetParam();
    }

    Dump dump_;
};

TEST_P(CodePageTables, EncodingWithoutBestFitAgrees) {
    // Windows' WC_NO_BEST_FIT_CHARS keeps exactly the round trips; the
    // stand-ins have no other mappings.
    const unsigned cp = GetParam();
    int differences = 0;
    for (unsigned c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        auto it = dump_.encoded.find(c);
        std::string windows = "-";
        if (it != dump_.encoded.end())
            windows = it->second.no_best_fit == "." ? it->second.plain : it->second.no_best_fit;
        const std::string ours = StandInEncode(cp, static_cast<WCHAR>(c));
        if (windows != ours && ++differences <= 20)
            ADD_FAILURE() << Char(c) << " encodes to " << windows << " on Windows, " << ours
                          << " here";
    }
    EXPECT_EQ(differences, 0);
}

TEST_P(CodePageTables, BestFitEntriesGiveTheDefaultHere) {
    // Windows without flags turns characters it lacks into look-alikes
    // (fullwidth forms to ASCII, accented letters to plain ones); the
    // stand-ins give '?' instead, with or without flags.
    const unsigned cp = GetParam();
    int best_fits = 0;
    for (const auto& [c, e] : dump_.encoded) {
        if (e.plain == "-" || e.no_best_fit != "-") continue;
        ++best_fits;
        char out[8];
        BOOL used = FALSE;
        const WCHAR ch = static_cast<WCHAR>(c);
        const int n = WideCharToMultiByte(cp, 0, &ch, 1, out, 8, nullptr, &used);
        EXPECT_TRUE(n == 1 && out[0] == '?' && used)
            << Char(c) << " (Windows' best fit " << e.plain << ")";
    }
    RecordProperty("best_fit_entries", best_fits);
}

TEST_P(CodePageTables, DecodingAgreesButForTheListedDifferences) {
    const unsigned cp = GetParam();
    int undefined = 0, stripped = 0, unexplained = 0;
    for (const Decoded& w : dump_.decoded) {
        const Decoded ours = StandInDecode(cp, w.bytes);
        if (ours.units == w.units && ours.strict_fails == w.strict_fails) continue;
        if (cp == 20127 && IsHighBitStripped(w, ours)) {
            ++stripped;
        } else if (IsUndefinedSequence(cp, w, ours)) {
            ++undefined;
        } else if (++unexplained <= 20) {
            ADD_FAILURE() << Hex(w.bytes) << " decodes to " << Units(w.units)
                          << (w.strict_fails ? "!" : "") << " on Windows, " << Units(ours.units)
                          << (ours.strict_fails ? "!" : "") << " here";
        }
    }
    EXPECT_EQ(unexplained, 0);
    EXPECT_EQ(undefined, Expected(cp, Difference::kUndefinedSequence));
    EXPECT_EQ(stripped, Expected(cp, Difference::kHighBitStripped));
}

INSTANTIATE_TEST_SUITE_P(All, CodePageTables, ::testing::ValuesIn(toolbelt_test::kTableCodePages),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return "cp" + std::to_string(param.param);
                         });

}  // namespace
