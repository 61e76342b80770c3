// The code-page services, MultiByteToWideChar and WideCharToMultiByte, and
// UTF8Convert on top of them.
//
// Input: four bytes of choices, then the text.
//   [0] code page of the two services    [1] flags and length mode
//   [2] UTF8Convert's from-code page      [3] its to-code page
// The text is converted as bytes by MultiByteToWideChar, as little-endian
// UTF-16 units by WideCharToMultiByte, and as bytes by UTF8Convert.
//
// What the library relies on, checked for every code page: a size query and
// the conversion into exactly that many units agree; one unit less fails
// with ERROR_INSUFFICIENT_BUFFER; a failed query is a failed conversion, with
// the same error; a NUL-terminated input gives a NUL-terminated output with
// no NUL before it; without flags every input converts.  For UTF-8 the
// results are compared with the readers of support.h, and for every code
// page a character that comes back from the round trip is either itself or
// '?' (no best-fit look-alikes).
#include <climits>
#include <iterator>

#include "support.h"

namespace {

const UINT kCodePages[] = {
    65001, 0,     3,     437,   850,   852,   855,   857,   860,   861,   862,   863,
    864,   865,   866,   869,   874,   932,   936,   949,   950,   1250,  1251,  1252,
    1253,  1254,  1255,  1256,  1257,  1258,  1361,  20127, 20866, 21866, 28591, 28592,
    28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 54936,
};
constexpr std::size_t kSupported = std::size(kCodePages);

// Numbers the services may refuse; they must refuse them consistently.
const UINT kOthers[] = {1,     2,     42,    1200,  1201,       12000,
                        50220, 65000, 65002, 99999, 0x7FFFFFFF, 0xFFFFFFFF};

// Which of the listed code pages the platform converts at all.  One it lacks
// is still fuzzed, for consistent failures; the contract tests say whether
// it should be there.
bool g_converts[kSupported];

UINT PickCodePage(std::uint8_t choice, bool& supported) {
    const std::size_t i = choice % (kSupported + std::size(kOthers));
    supported = i < kSupported && g_converts[i];
    return i < kSupported ? kCodePages[i] : kOthers[i - kSupported];
}

// Code pages whose bytes 0x00 to 0x7F are ASCII both ways.  864 has an
// Arabic percent sign at 0x25 and 1361 the won sign at 0x5C.
bool IsAsciiTransparent(UINT cp) { return cp != 864 && cp != 1361; }

bool IsKnownFailure(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FLAGS ||
           error == ERROR_NO_UNICODE_TRANSLATION;
}

constexpr DWORD kUnset = 0xDEADBEEF;

// One service, seen through the two calls the library makes: the size query
// and the conversion into a given capacity.
template <class Out, class Convert>
std::basic_string<Out> CheckCounts(Convert convert, int ample, bool& ok, DWORD& error) {
    SetLastError(kUnset);
    const int needed = convert(static_cast<Out*>(nullptr), 0);
    error = GetLastError();
    FUZZ_REQUIRE(needed >= 0, "a negative count");
    ok = needed > 0;
    if (!ok) {
        FUZZ_REQUIRE(IsKnownFailure(error), "a failed size query without its reason");
        // Room for any result: the conversion fails as well, for the same reason.
        std::unique_ptr<Out[]> room(new Out[static_cast<std::size_t>(ample)]);
        SetLastError(kUnset);
        FUZZ_REQUIRE(convert(room.get(), ample) == 0,
                     "the conversion succeeded after a failed size query");
        FUZZ_REQUIRE(GetLastError() == error,
                     "the conversion failed for another reason than the query");
        return {};
    }

    // Blocks of exactly the capacity passed, so that ASan sees a unit written
    // beyond it.
    std::unique_ptr<Out[]> exact(new Out[static_cast<std::size_t>(needed)]);
    SetLastError(kUnset);
    FUZZ_REQUIRE(convert(exact.get(), needed) == needed,
                 "the conversion into the queried size gave another count");
    if (needed > 1) {
        // A capacity of 0 would be a size query again.
        std::unique_ptr<Out[]> short_by_one(new Out[static_cast<std::size_t>(needed - 1)]);
        SetLastError(kUnset);
        FUZZ_REQUIRE(convert(short_by_one.get(), needed - 1) == 0,
                     "the conversion fit into one unit less");
        FUZZ_REQUIRE(GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                     "one unit less is not ERROR_INSUFFICIENT_BUFFER");
    }
    return std::basic_string<Out>(exact.get(), static_cast<std::size_t>(needed));
}

template <class Unit>
void CheckTerminated(const std::basic_string<Unit>& out) {
    FUZZ_REQUIRE(!out.empty() && out.back() == 0, "a NUL-terminated input gave no NUL at the end");
    FUZZ_REQUIRE(out.find(Unit(0)) == out.size() - 1,
                 "a NUL-terminated input gave a NUL before the end");
}

void CheckMultiByte(UINT cp, bool supported, DWORD flags, bool terminated,
                    const std::string& bytes) {
    // With -1 the service reads up to the first NUL, otherwise exactly length
    // bytes; the block ends there, so that ASan sees a read beyond.
    const std::string used = terminated ? fuzz::UpToNul(bytes) : bytes;
    const std::size_t block = used.size() + (terminated ? 1 : 0);
    std::unique_ptr<char[]> in(new char[block]);
    std::memcpy(in.get(), used.data(), used.size());
    if (terminated) in[used.size()] = '\0';
    const int length = terminated ? -1 : static_cast<int>(used.size());
    fuzz::SetContext("MultiByteToWideChar(%u, %#x, %zu bytes, %d)", cp, flags, used.size(), length);

    bool ok = false;
    DWORD error = 0;
    const std::u16string wide = CheckCounts<WCHAR>(
        [&](WCHAR* out, int capacity) {
            return MultiByteToWideChar(cp, flags, in.get(), length, out, capacity);
        },
        static_cast<int>(used.size()) + 2, ok, error);
    if (supported && flags == 0 && (terminated || !used.empty()))
        FUZZ_REQUIRE(ok, "a lenient conversion from a known code page failed");
    if (cp == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS) && (terminated || !used.empty())) {
        const bool well_formed = fuzz::ReadUtf8(used).well_formed;
        if (well_formed)
            FUZZ_REQUIRE(ok, "well-formed UTF-8 refused with MB_ERR_INVALID_CHARS");
        else
            FUZZ_REQUIRE(!ok && error == ERROR_NO_UNICODE_TRANSLATION,
                         "ill-formed UTF-8 accepted with MB_ERR_INVALID_CHARS");
    }
    if (!ok) return;
    if (terminated) CheckTerminated(wide);
    const std::u16string text = terminated ? wide.substr(0, wide.size() - 1) : wide;

    if (IsAsciiTransparent(cp) && fuzz::IsAsciiText(used))
        FUZZ_REQUIRE(text == std::u16string(used.begin(), used.end()),
                     "ASCII bytes did not give ASCII characters");
    if (cp == CP_UTF8)
        FUZZ_REQUIRE(text == fuzz::ToUtf16(fuzz::ReadUtf8(used).chars),
                     "UTF-8 read otherwise than by the standard's rules");
}

// Whether every unit is a character of its own, which a round trip must
// keep in its place: no surrogates, and no NUL to end the text early.
bool IsPlainBmp(const std::u16string& units) {
    for (char16_t u : units)
        if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) return false;
    return true;
}

void CheckWideChar(UINT cp, bool supported, DWORD flags, bool terminated,
                   const std::string& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    const std::u16string used = terminated ? units.substr(0, units.find(u'\0')) : units;
    const std::size_t block = used.size() + (terminated ? 1 : 0);
    std::unique_ptr<WCHAR[]> in(new WCHAR[block]);
    std::memcpy(in.get(), used.data(), used.size() * sizeof(WCHAR));
    if (terminated) in[used.size()] = 0;
    const int length = terminated ? -1 : static_cast<int>(used.size());
    fuzz::SetContext("WideCharToMultiByte(%u, %#x, %zu units, %d)", cp, flags, used.size(), length);

    bool ok = false;
    DWORD error = 0;
    // Four bytes per unit is the most any code page needs (GB18030).
    const std::string narrow = CheckCounts<char>(
        [&](char* out, int capacity) {
            return WideCharToMultiByte(cp, flags, in.get(), length, out, capacity, nullptr,
                                       nullptr);
        },
        4 * static_cast<int>(used.size()) + 4, ok, error);
    if (supported && flags == 0 && (terminated || !used.empty()))
        FUZZ_REQUIRE(ok, "a conversion to a known code page without flags failed");
    if (!ok) return;
    if (terminated) CheckTerminated(narrow);
    const std::string text = terminated ? narrow.substr(0, narrow.size() - 1) : narrow;

    bool ascii = true;
    for (char16_t u : used) ascii = ascii && u < 0x80;
    if (IsAsciiTransparent(cp) && ascii)
        FUZZ_REQUIRE(text == std::string(used.begin(), used.end()),
                     "ASCII characters did not give ASCII bytes");
    if (cp == CP_UTF8)
        FUZZ_REQUIRE(text == fuzz::ToUtf8(fuzz::ReadUtf16(used)),
                     "UTF-16 written otherwise than as UTF-8");

    // Back again: each character is itself or the default character '?', never
    // a look-alike.  Without WC_NO_BEST_FIT_CHARS only the code pages that have
    // no best-fit mappings (they hold every character) are held to it.
    const bool complete = cp == CP_UTF8 || cp == 54936;
    if (!supported || used.empty() || !IsPlainBmp(used) ||
        !((flags & WC_NO_BEST_FIT_CHARS) || complete))
        return;
    fuzz::SetContext("the round trip of %zu units through code page %u", used.size(), cp);
    const fuzz::CText back_in(text);
    SetLastError(kUnset);
    const int n = MultiByteToWideChar(cp, 0, back_in.c_str(), -1, nullptr, 0);
    FUZZ_REQUIRE(n > 0, "the code page's own bytes did not convert back");
    std::unique_ptr<WCHAR[]> back(new WCHAR[static_cast<std::size_t>(n)]);
    FUZZ_REQUIRE(MultiByteToWideChar(cp, 0, back_in.c_str(), -1, back.get(), n) == n,
                 "the round trip's counts differ");
    FUZZ_REQUIRE(static_cast<std::size_t>(n) == used.size() + 1,
                 "the round trip changed the number of characters");
    for (std::size_t i = 0; i < used.size(); ++i)
        FUZZ_REQUIRE(back[i] == used[i] || (back[i] == u'?' && !complete),
                     "a character came back as another one");
}

void CheckConvert(UINT from, UINT to, const std::string& bytes) {
    fuzz::SetContext("UTF8Convert(%zu bytes, %u, %u)", bytes.size(), from, to);
    const CStringT source(bytes.data(), static_cast<int>(bytes.size()));
    const CStringT result = UTF8Convert(source, static_cast<int>(from), static_cast<int>(to));
    FUZZ_REQUIRE(fuzz::HasNoInnerNul(result), "UTF8Convert gave a NUL inside its text");
    FUZZ_REQUIRE(fuzz::Str(source) == bytes, "UTF8Convert changed the caller's string");
    // Only the text before the first NUL is converted.
    const std::string text = fuzz::UpToNul(bytes);
    if (from == CP_UTF8 && to == CP_UTF8)
        FUZZ_REQUIRE(fuzz::Str(result) == fuzz::CleanUtf8(text),
                     "UTF-8 to UTF-8 is not the cleaned text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Converters are opened once per thread and kept: open them all here, so
    // that the first input to meet one is not taken for a leak.
    const char sample[] = "a\xE9\x81\x40";
    const WCHAR wide[] = {u'a', 0xE9, 0x4E2D, 0};
    char narrow[32];
    WCHAR units[32];
    for (std::size_t i = 0; i < kSupported; ++i) {
        g_converts[i] =
            MultiByteToWideChar(kCodePages[i], 0, sample, -1, units, 32) > 0 &&
            WideCharToMultiByte(kCodePages[i], 0, wide, -1, narrow, 32, nullptr, nullptr) > 0;
        if (!g_converts[i])
            std::fprintf(stderr, "note: the platform does not convert code page %u\n",
                         kCodePages[i]);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > static_cast<std::size_t>(INT_MAX / 8)) return 0;
    bool supported = false;
    const UINT cp = PickCodePage(data[0], supported);
    const std::uint8_t mode = data[1];
    const bool terminated = mode & 1;
    const DWORD mb_flags = (mode & 2) ? MB_ERR_INVALID_CHARS : 0;
    const DWORD wc_flags = (mode & 4) ? WC_NO_BEST_FIT_CHARS : 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);

    CheckMultiByte(cp, supported, mb_flags, terminated, bytes);
    CheckWideChar(cp, supported, wc_flags, terminated, bytes);

    bool from_supported = false, to_supported = false;
    const UINT from = PickCodePage(data[2], from_supported);
    const UINT to = PickCodePage(data[3], to_supported);
    CheckConvert(from, to, bytes);
    return 0;
}
