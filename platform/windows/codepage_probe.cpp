// The tables of the direct conversions (platform/codepage_direct.cpp) on
// windows, made once per process and code page by asking the system's own
// calls, so that the direct results are the ones MultiByteToWideChar and
// WideCharToMultiByte give, on whatever version of the system runs.
//
// The tables keep only what those calls answered unambiguously, and decline
// the rest (Table::declines):
// - a byte that is no lead byte, which the system reads alone whatever
//   follows it, as it decodes when asked alone (one unit);
// - a pair of bytes as the code of the one character that encodes to it,
//   checked to decode back to that character, or, where more than one
//   encode to it, as it decodes when asked alone;
// - a character as the code it encodes to with WC_NO_BEST_FIT_CHARS, which
//   is the code of a character that decodes back to it, or the code page's
//   default character (checked once with lpUsedDefaultChar), or otherwise
//   what the system writes for it alone.
// Every other pair (one with a trail byte no code has, a lead byte at the
// end) is declined, as are malformed UTF-8 and characters beyond the BMP:
// the system's answers there are its own (Wine reads a lead byte's next
// byte along, whatever it is) and the call goes to it.
//
// Asking costs one call to encode every BMP character, one to decode every
// code back, and one per byte: a few milliseconds under Wine, once.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/codepage_table.h"
#include "platform/win32.h"

namespace toolbelt::codepage {

namespace {

// The system's ANSI code pages: what CP_ACP and CP_THREAD_ACP stand for
// wherever text is not UTF-8, and what the decoders convert to.
constexpr UINT kPages[] = {874,  932,  936,  949,  950,  1250, 1251,
                           1252, 1253, 1254, 1255, 1256, 1257, 1258};
constexpr std::size_t kCount = sizeof kPages / sizeof kPages[0];

bool IsSurrogate(unsigned c) { return c >= 0xD800 && c <= 0xDFFF; }

// The character the len bytes at bytes decode to alone, or kUnmapped when
// they do not decode to exactly one unit that the tables can hold.
char16_t DecodeAlone(UINT cp, const char* bytes, int len) {
    WCHAR wide[4];
    if (MultiByteToWideChar(cp, 0, bytes, len, wide, 4) != 1) return kUnmapped;
    const char16_t ch = static_cast<char16_t>(wide[0]);
    return IsSurrogate(ch) || ch == kLead || ch == kUnmapped ? kUnmapped : ch;
}

// What the system writes for ch alone with WC_NO_BEST_FIT_CHARS, as a code
// (a byte, or lead << 8 | trail); kNoCode when it writes anything else.
std::uint16_t EncodeAlone(UINT cp, char16_t ch, const bool* lead, bool* used_default) {
    const WCHAR wide = static_cast<WCHAR>(ch);
    char bytes[4] = {};
    BOOL used = FALSE;
    const int m = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 4, nullptr,
                                      used_default ? &used : nullptr);
    if (used_default) *used_default = used != FALSE;
    const unsigned b0 = static_cast<unsigned char>(bytes[0]);
    if (m == 1 && !lead[b0]) return static_cast<std::uint16_t>(b0);
    if (m == 2 && lead[b0])
        return static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(bytes[1]));
    return kNoCode;
}

std::unique_ptr<Table> Probe(UINT cp) {
    CPINFO info;
    if (!GetCPInfo(cp, &info) || info.MaxCharSize < 1 || info.MaxCharSize > 2) return nullptr;
    bool lead[256] = {};
    bool any_lead = false;
    for (int k = 0; k + 1 < MAX_LEADBYTES && info.LeadByte[k]; k += 2)
        for (unsigned b = info.LeadByte[k]; b <= info.LeadByte[k + 1] && b < 256; ++b)
            lead[b] = any_lead = true;
    if ((info.MaxCharSize == 2) != any_lead) return nullptr;

    auto t = std::make_unique<Table>();
    t->code_page = cp;
    t->declines = true;

    // Every BMP character but the surrogates, encoded in one call.  The
    // system writes each alone, so the codes follow one another in the
    // characters' order and are told apart by their lead bytes; a text
    // that does not split into as many codes as there are characters
    // leaves the code page to the system altogether.
    std::vector<WCHAR> chars;
    chars.reserve(65536 - 2048);
    for (unsigned c = 0; c < 65536; ++c)
        if (!IsSurrogate(c)) chars.push_back(static_cast<WCHAR>(c));
    const int units = static_cast<int>(chars.size());
    std::vector<char> encoded(2 * chars.size());
    const int written =
        WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, chars.data(), units, encoded.data(),
                            static_cast<int>(encoded.size()), nullptr, nullptr);
    if (written <= 0) return nullptr;
    std::vector<std::uint16_t> code_of(65536, kNoCode);
    std::vector<std::uint8_t> owners(65536, 0);  // characters per code, up to 2
    {
        std::size_t pos = 0;
        const std::size_t end = static_cast<std::size_t>(written);
        for (const WCHAR ch : chars) {
            if (pos >= end) return nullptr;
            const unsigned b0 = static_cast<unsigned char>(encoded[pos]);
            unsigned code = b0;
            if (lead[b0]) {
                if (pos + 1 >= end) return nullptr;
                code = b0 << 8 | static_cast<unsigned char>(encoded[pos + 1]);
                pos += 2;
            } else {
                pos += 1;
            }
            code_of[ch] = static_cast<std::uint16_t>(code);
            if (owners[code] < 2) ++owners[code];
        }
        if (pos != end) return nullptr;
    }

    // Each byte that is no lead byte, decoded alone: the system reads it
    // alone wherever it stands.
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        t->single[b] = lead[b] ? kLead : DecodeAlone(cp, &byte, 1);
        t->placeholder[b] = false;
    }

    if (any_lead) {
        // The codes of exactly one character each, decoded in one call,
        // each checked to give that character back; codes of more than one
        // character (the default character's, mostly) are asked alone.
        t->pairs = new char16_t[65536];
        for (unsigned p = 0; p < 65536; ++p) t->pairs[p] = kUnmapped;
        std::vector<char> codes;
        std::vector<char16_t> owner;
        for (const WCHAR ch : chars) {
            const unsigned code = code_of[ch];
            if (code < 0x100 || (code & 0xFF) == 0 || owners[code] != 1) continue;
            codes.push_back(static_cast<char>(code >> 8));
            codes.push_back(static_cast<char>(code & 0xFF));
            owner.push_back(static_cast<char16_t>(ch));
        }
        std::vector<WCHAR> decoded(owner.size() + 1);
        const int n = codes.empty()
                          ? 0
                          : MultiByteToWideChar(cp, 0, codes.data(), static_cast<int>(codes.size()),
                                                decoded.data(), static_cast<int>(decoded.size()));
        if (n == static_cast<int>(owner.size())) {
            for (std::size_t k = 0; k < owner.size(); ++k) {
                if (static_cast<char16_t>(decoded[k]) != owner[k]) continue;
                const unsigned code = static_cast<unsigned char>(codes[2 * k]) << 8 |
                                      static_cast<unsigned char>(codes[2 * k + 1]);
                t->pairs[code] = owner[k];
            }
        }
        for (unsigned code = 0x100; code < 65536; ++code) {
            if (owners[code] < 2 || (code & 0xFF) == 0 || !lead[code >> 8]) continue;
            const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            t->pairs[code] = DecodeAlone(cp, bytes, 2);
        }
    }

    // Each character's code, where it decodes back to the character; the
    // rest are the ones that take the default character, which the system
    // confirms for one of them, and the few it writes some other code for,
    // each confirmed alone.  Where any of that fails, UTF-8 to this code
    // page goes to the system.
    auto* encode = new std::uint16_t[65536];
    t->encode16 = encode;
    bool settled = true;
    unsigned default_code = kNoCode;
    bool default_confirmed = false;
    for (unsigned c = 0; c < 65536; ++c) {
        encode[c] = kNoCode;
        if (IsSurrogate(c)) continue;
        const unsigned code = code_of[c];
        const char16_t back = code < 0x100 ? t->single[code] : t->pairs[code];
        if (back == c) {
            encode[c] = static_cast<std::uint16_t>(code);
            continue;
        }
        if (default_confirmed && code == default_code) {
            encode[c] = static_cast<std::uint16_t>(code);
            continue;
        }
        bool used = false;
        if (EncodeAlone(cp, static_cast<char16_t>(c), lead, &used) != code) {
            settled = false;
            continue;
        }
        encode[c] = static_cast<std::uint16_t>(code);
        if (used && !default_confirmed) {
            default_code = code;
            default_confirmed = true;
        }
    }
    if (!settled) {
        delete[] t->encode16;
        t->encode16 = nullptr;
    }

    bool ascii = true;
    for (unsigned b = 0; b < 0x80; ++b)
        ascii = ascii && t->single[b] == b && (!t->encode16 || t->encode16[b] == b);
    t->ascii = ascii;
    if (t->encode16 && t->pairs) {
        // The codes as they lie in memory, lead byte first.
        t->encode_bytes = new std::uint16_t[65536];
        for (unsigned c = 0; c < 65536; ++c) {
            const unsigned code = t->encode16[c];
            const std::uint8_t bytes[2] = {
                static_cast<std::uint8_t>(code < 0x100 ? code : code >> 8),
                static_cast<std::uint8_t>(code < 0x100 ? 0 : code & 0xFF)};
            std::memcpy(&t->encode_bytes[c], bytes, 2);
            if (code == kNoCode) t->encode_bytes[c] = kNoCode;
        }
    }
    PrepareDirect(*t);
    return t;
}

// Never destroyed: a table may be in use by a thread still running while
// the process exits.
TableSlot g_slots[kCount];

int SlotOf(UINT cp) {
    for (std::size_t i = 0; i < kCount; ++i)
        if (kPages[i] == cp) return static_cast<int>(i);
    return -1;
}

}  // namespace

const Table* FindTable(UINT cp) {
    const int i = SlotOf(cp);
    if (i < 0) return nullptr;
    return g_slots[i].Get([&] { return Probe(cp).release(); });
}

UINT ProcessCodePage() { return GetACP(); }

UINT ThreadCodePage() {
    // As the system resolves CP_THREAD_ACP: the thread locale's ANSI code
    // page, the system's where that locale has none.  Utf8ToStringT asks on
    // every call, so the last locale asked for is kept with its code page,
    // both in one word that threads share: a thread of another locale only
    // asks again.  A thread_local would cost seven times as much here
    // (mingw's emulated TLS).
    static std::atomic<std::uint64_t> last{0};
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read on every conversion");
    const LCID locale = GetThreadLocale();
    const std::uint64_t known = last.load(std::memory_order_relaxed);
    if (known >> 32 == locale && static_cast<UINT>(known) != 0) return static_cast<UINT>(known);
    DWORD cp = 0;
    if (!GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&cp), sizeof cp / sizeof(WCHAR)) ||
        cp == 0)
        cp = GetACP();
    last.store(static_cast<std::uint64_t>(locale) << 32 | cp, std::memory_order_relaxed);
    return cp;
}

}  // namespace toolbelt::codepage
