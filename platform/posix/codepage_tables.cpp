// The table code pages: flat decode and encode tables, made once per process
// from ICU's conversion data and then read without locks (the codecs that
// run on them are in codepage_codec.cpp).
//
// ICU's generic converters are several times slower than a table lookup per
// character, and a converter is per-thread state; the tables are neither.
// They are filled by asking ICU about every byte, every lead and trail byte
// pair and every BMP character once, with fallbacks off, and are then
// corrected where ICU's table is not Windows' (kOverrides).
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include "platform/posix/codepage.h"

namespace toolbelt::codepage {

namespace {

// Code pages by their number, with the ICU converter their tables come from.
// Windows' names where ICU has them (never the cpNNN aliases, which give
// IBM's tables for 874, 949 and 950); IBM's where ICU has no windows-NNN
// name and IBM's table is the one Windows ships.
struct Source {
    UINT code_page;
    const char* icu_name;  // null: built by code of ours
};

constexpr Source kSources[] = {
    {437, "windows-437"},       {850, "windows-850"},
    {852, "windows-852"},       {855, "windows-855"},
    {857, "windows-857"},       {860, "ibm-860_P100-1995"},
    {861, "windows-861"},       {862, "windows-862"},
    {863, "ibm-863_P100-1995"}, {864, "ibm-864_X110-1999"},
    {865, "ibm-865_P100-1995"}, {866, "windows-866"},
    {869, "windows-869"},       {874, "windows-874"},
    {932, "windows-932"},       {936, "windows-936"},
    {949, "windows-949"},       {950, "windows-950"},
    {1250, "windows-1250"},     {1251, "windows-1251"},
    {1252, "windows-1252"},     {1253, "windows-1253"},
    {1254, "windows-1254"},     {1255, "windows-1255"},
    {1256, "windows-1256"},     {1257, "windows-1257"},
    {1258, "windows-1258"},     {1361, nullptr},
    {20127, "US-ASCII"},        {20866, "windows-20866"},
    {21866, "windows-21866"},   {28591, "ISO-8859-1"},
    {28592, "windows-28592"},   {28593, "windows-28593"},
    {28594, "windows-28594"},   {28595, "windows-28595"},
    {28596, "windows-28596"},   {28597, "windows-28597"},
    {28598, "windows-28598"},   {28599, "windows-28599"},
    {28603, "windows-28603"},   {28605, "windows-28605"},
    {54936, "gb18030"},
};
constexpr std::size_t kCount = sizeof kSources / sizeof kSources[0];

// Where Windows' table differs from ICU's (the platform tests compare the
// two, byte by byte and character by character).  Each entry is a round
// trip: code decodes to ch and ch encodes to code (a byte below 0x100, else
// lead << 8 | trail).  kUnmapped as ch takes away ICU's mapping of a code
// that Windows leaves undefined.
struct Override {
    UINT code_page;
    std::uint16_t code;
    char16_t ch;
};

constexpr Override kOverrides[] = {
    // IBM's tables rotate the controls 1A, 1C and 7F (IBM's picture
    // characters); Windows keeps them as they are.
    {437, 0x1A, 0x1A},
    {437, 0x1C, 0x1C},
    {437, 0x7F, 0x7F},
    {850, 0x1A, 0x1A},
    {850, 0x1C, 0x1C},
    {850, 0x7F, 0x7F},
    {852, 0x1A, 0x1A},
    {852, 0x1C, 0x1C},
    {852, 0x7F, 0x7F},
    {855, 0x1A, 0x1A},
    {855, 0x1C, 0x1C},
    {855, 0x7F, 0x7F},
    {857, 0x1A, 0x1A},
    {857, 0x1C, 0x1C},
    {857, 0x7F, 0x7F},
    {860, 0x1A, 0x1A},
    {860, 0x1C, 0x1C},
    {860, 0x7F, 0x7F},
    {861, 0x1A, 0x1A},
    {861, 0x1C, 0x1C},
    {861, 0x7F, 0x7F},
    {862, 0x1A, 0x1A},
    {862, 0x1C, 0x1C},
    {862, 0x7F, 0x7F},
    {863, 0x1A, 0x1A},
    {863, 0x1C, 0x1C},
    {863, 0x7F, 0x7F},
    {864, 0x1A, 0x1A},
    {864, 0x1C, 0x1C},
    {864, 0x7F, 0x7F},
    {865, 0x1A, 0x1A},
    {865, 0x1C, 0x1C},
    {865, 0x7F, 0x7F},
    {866, 0x1A, 0x1A},
    {866, 0x1C, 0x1C},
    {866, 0x7F, 0x7F},
    {869, 0x1A, 0x1A},
    {869, 0x1C, 0x1C},
    {869, 0x7F, 0x7F},
    {932, 0x1A, 0x1A},
    {932, 0x1C, 0x1C},
    {932, 0x7F, 0x7F},
    // Windows' E6 is the micro sign, IBM's the Greek letter mu.
    {437, 0xE6, 0x00B5},
    {860, 0xE6, 0x00B5},
    {861, 0xE6, 0x00B5},
    {862, 0xE6, 0x00B5},
    {863, 0xE6, 0x00B5},
    {865, 0xE6, 0x00B5},
    {852, 0xAA, 0x00AC},
    // Arabic DOS: Windows' table is older than IBM's.
    {864, 0x9B, 0x009B},
    {864, 0x9C, 0x009C},
    {864, 0x9F, 0x009F},
    {864, 0xD7, 0xFEC1},
    {864, 0xD8, 0xFEC5},
    {864, 0xF1, 0x0651},
    // Greek DOS: Windows keeps the C1 controls where IBM has nothing.
    {869, 0x80, 0x0080},
    {869, 0x81, 0x0081},
    {869, 0x82, 0x0082},
    {869, 0x83, 0x0083},
    {869, 0x84, 0x0084},
    {869, 0x85, 0x0085},
    {869, 0x87, 0x0087},
    {869, 0x93, 0x0093},
    {869, 0x94, 0x0094},
    {869, 0x88, 0x00B7},
    {869, 0xEF, 0x0384},
    {932, 0x80, 0x0080},
    {1253, 0xAA, kUnmapped},
    {1255, 0xCA, 0x05BA},
    // Johab's Hangul filler is the initial-consonant filler, where Unicode
    // decomposes the compatibility filler to the vowel filler; three
    // archaic jamo are initial consonants where Unicode has finals or
    // another initial.
    {1361, 0xDAD4, 0x115F},
    {1361, 0xDAE7, 0x1128},
    {1361, 0xDAF2, 0x1145},
    {1361, 0xDAF3, 0x1146},
    // KOI8-U: Windows has the Ukrainian short U where ICU has box drawing.
    {21866, 0xAE, 0x045E},
    {21866, 0xBE, 0x040E},
    // ISO 8859-7 as of 1987: modifier-letter apostrophes, no euro or drachma.
    {28597, 0xA1, 0x02BD},
    {28597, 0xA2, 0x02BC},
    {28597, 0xA4, kUnmapped},
    {28597, 0xA5, kUnmapped},
    {28597, 0xAA, kUnmapped},
    // ISO 8859-8: overline, no direction marks.
    {28598, 0xAF, 0x203E},
    {28598, 0xFD, kUnmapped},
    {28598, 0xFE, kUnmapped},
};

// Windows decodes the undefined single bytes of these code pages to
// private-use placeholders, from base on, one for each undefined byte in
// byte order.
struct Placeholders {
    UINT code_page;
    char16_t base;
};

constexpr Placeholders kPlaceholders[] = {
    {857, 0xF8BB},  {864, 0xF8BE},   {874, 0xF8C1},   {932, 0xF8F0},   {936, 0xF8F5},
    {949, 0xF8F7},  {950, 0xF8F8},   {1253, 0xF8F9},  {1255, 0xF88D},  {1257, 0xF8FC},
    {1361, 0xF8EC}, {28593, 0xF7F5}, {28596, 0xF7C8}, {28597, 0xF7C2}, {28598, 0xF79C},
};

// The range that Windows' placeholders come from; no defined byte of a
// table code page decodes into it.
constexpr char16_t kPlaceholderFirst = 0xF700;
constexpr char16_t kPlaceholderLast = 0xF8FF;

class Converter {
public:
    explicit Converter(const char* name) {
        UErrorCode error = U_ZERO_ERROR;
        cnv_ = ucnv_open(name, &error);
        if (U_FAILURE(error)) {
            cnv_ = nullptr;
            return;
        }
        // A stopped conversion tells apart the unassigned (a whole sequence
        // without a character) from the illegal (a byte that cannot follow),
        // which the decode tables keep apart.
        ucnv_setFallback(cnv_, false);
        ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    }
    ~Converter() {
        if (cnv_) ucnv_close(cnv_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    explicit operator bool() const { return cnv_ != nullptr; }

    // The outcome of decoding the len bytes at in as one whole text.
    enum class Result { kChar, kTruncated, kUnassigned, kIllegal };
    Result Decode(const char* in, int len, char16_t& ch) {
        ucnv_resetToUnicode(cnv_);
        UChar buffer[4];
        UChar* target = buffer;
        const char* source = in;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(cnv_, &target, buffer + 4, &source, in + len, nullptr, true, &error);
        if (error == U_TRUNCATED_CHAR_FOUND) return Result::kTruncated;
        if (U_FAILURE(error)) {
            // How much ICU took as the bad sequence: all of it, or the
            // first byte alone, the rest to be read again.
            char bad[8];
            int8_t bad_len = sizeof bad;
            UErrorCode e2 = U_ZERO_ERROR;
            ucnv_getInvalidChars(cnv_, bad, &bad_len, &e2);
            return (U_SUCCESS(e2) && bad_len >= len) ? Result::kUnassigned : Result::kIllegal;
        }
        if (target - buffer != 1) return Result::kUnassigned;
        ch = buffer[0];
        return Result::kChar;
    }

    // The bytes of BMP character ch, or 0 bytes when it has none.
    int Encode(char16_t ch, unsigned char* out) {
        ucnv_resetFromUnicode(cnv_);
        char* target = reinterpret_cast<char*>(out);
        const UChar* source = reinterpret_cast<const UChar*>(&ch);
        UErrorCode error = U_ZERO_ERROR;
        ucnv_fromUnicode(cnv_, &target, reinterpret_cast<char*>(out) + 8, &source, source + 1,
                         nullptr, true, &error);
        if (U_FAILURE(error)) return 0;
        return static_cast<int>(target - reinterpret_cast<char*>(out));
    }

private:
    UConverter* cnv_ = nullptr;
};

// Whether code decodes to ch with the tables built so far.
bool DecodesTo(const Table& t, std::uint32_t code, char16_t ch) {
    if (code < 0x100) return t.single[code] == ch;
    if (code < 0x10000) return t.pairs && t.single[code >> 8] == kLead && t.pairs[code] == ch;
    return t.four && code - 0x10000 < kFourByteBmpCodes && t.four[code - 0x10000] == ch;
}

bool IsSurrogate(unsigned c) { return c >= 0xD800 && c <= 0xDFFF; }

void DecodeFromIcu(Converter& cnv, Table& t) {
    bool any_lead = false;
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        char16_t ch = 0;
        switch (cnv.Decode(&byte, 1, ch)) {
        case Converter::Result::kChar: t.single[b] = ch; break;
        case Converter::Result::kTruncated:
            t.single[b] = kLead;
            any_lead = true;
            break;
        default: t.single[b] = kUnmapped; break;
        }
    }

    if (any_lead) {
        t.pairs = new char16_t[65536];
        for (unsigned i = 0; i < 65536; ++i) t.pairs[i] = kLead;
        for (unsigned lead = 0; lead < 256; ++lead) {
            if (t.single[lead] != kLead) continue;
            for (unsigned trail = 1; trail < 256; ++trail) {
                // GB18030's four-byte codes start with a digit second byte.
                if (t.gb18030 && trail >= 0x30 && trail <= 0x39) continue;
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char16_t ch = 0;
                switch (cnv.Decode(bytes, 2, ch)) {
                case Converter::Result::kChar: t.pairs[lead << 8 | trail] = ch; break;
                case Converter::Result::kUnassigned: t.pairs[lead << 8 | trail] = kUnmapped; break;
                default: break;
                }
            }
        }
    }

    if (t.gb18030) {
        t.four = new char16_t[kFourByteBmpCodes];
        for (std::size_t i = 0; i < kFourByteBmpCodes; ++i) {
            const char bytes[4] = {
                static_cast<char>(0x81 + i / 12600), static_cast<char>(0x30 + i / 1260 % 10),
                static_cast<char>(0x81 + i / 10 % 126), static_cast<char>(0x30 + i % 10)};
            char16_t ch = 0;
            t.four[i] = cnv.Decode(bytes, 4, ch) == Converter::Result::kChar ? ch : 0;
        }
    }
}

// ICU's choice among several codes of one character, kept only where that
// code decodes back to the character: that leaves out ICU's one-way
// (fallback) mappings and the codes the overrides took away.
void EncodeFromIcu(Converter& cnv, Table& t) {
    if (t.gb18030)
        t.encode32 = new std::uint32_t[65536];
    else
        t.encode16 = new std::uint16_t[65536];
    for (unsigned c = 0; c < 65536; ++c) {
        const char16_t ch = static_cast<char16_t>(c);
        std::uint32_t code = kNoCode32;
        unsigned char bytes[8];
        if (!IsSurrogate(c)) {
            switch (cnv.Encode(ch, bytes)) {
            case 1: code = bytes[0]; break;
            case 2: code = static_cast<std::uint32_t>(bytes[0]) << 8 | bytes[1]; break;
            case 4:
                if (t.gb18030)
                    code = 0x10000 + FourByteIndex(bytes[0], bytes[1], bytes[2], bytes[3]);
                break;
            default: break;
            }
            if (code != kNoCode32 && !DecodesTo(t, code, ch)) code = kNoCode32;
        }
        if (t.encode32)
            t.encode32[c] = code;
        else
            t.encode16[c] = code == kNoCode32 ? kNoCode : static_cast<std::uint16_t>(code);
    }
}

// Every code encodes from what it decodes to, the lowest code first.
void EncodeByInversion(Table& t) {
    t.encode16 = new std::uint16_t[65536];
    for (unsigned c = 0; c < 65536; ++c) t.encode16[c] = kNoCode;
    auto take = [&](unsigned code, char16_t ch) {
        if (ch != kUnmapped && ch != kLead && !IsSurrogate(ch) && t.encode16[ch] == kNoCode)
            t.encode16[ch] = static_cast<std::uint16_t>(code);
    };
    for (unsigned b = 0; b < 256; ++b) take(b, t.single[b]);
    if (t.pairs)
        for (unsigned code = 0x100; code < 65536; ++code)
            if (t.single[code >> 8] == kLead) take(code, t.pairs[code]);
}

void OverrideDecoding(Table& t) {
    for (const Override& o : kOverrides) {
        if (o.code_page != t.code_page) continue;
        if (o.code < 0x100)
            t.single[o.code] = o.ch;
        else if (t.pairs)
            t.pairs[o.code] = o.ch;
    }
    for (const Placeholders& p : kPlaceholders) {
        if (p.code_page != t.code_page) continue;
        char16_t next = p.base;
        for (unsigned b = 0; b < 256; ++b)
            if (t.single[b] == kUnmapped) t.single[b] = next++;
    }
    for (unsigned b = 0; b < 256; ++b)
        t.placeholder[b] = t.single[b] >= kPlaceholderFirst && t.single[b] <= kPlaceholderLast;
}

void OverrideEncoding(Table& t) {
    auto set = [&](char16_t ch, std::uint32_t code) {
        if (t.encode16)
            t.encode16[ch] = static_cast<std::uint16_t>(code);
        else
            t.encode32[ch] = code;
    };
    for (const Override& o : kOverrides)
        if (o.code_page == t.code_page && o.ch != kUnmapped) set(o.ch, o.code);
    for (unsigned b = 0; b < 256; ++b)
        if (t.placeholder[b]) set(t.single[b], b);
}

bool IsAsciiBothWays(const Table& t) {
    for (unsigned b = 0; b < 0x80; ++b) {
        if (t.single[b] != b) return false;
        const std::uint32_t code = t.encode16 ? t.encode16[b] : t.encode32[b];
        if (code != b) return false;
    }
    return true;
}

// Constant-initialised and never destroyed: a table may be in use by a
// thread still running while the process exits.
TableSlot g_slots[kCount];

const Table* Build(const Source& source) {
    // Owned by the slot for the rest of the process once built.
    auto t = std::make_unique<Table>();
    t->code_page = source.code_page;
    t->gb18030 = source.code_page == 54936;
    if (source.icu_name) {
        Converter cnv(source.icu_name);
        if (!cnv) return nullptr;
        DecodeFromIcu(cnv, *t);
        OverrideDecoding(*t);
        EncodeFromIcu(cnv, *t);
    } else {
        if (!BuildJohabDecode(*t)) return nullptr;
        OverrideDecoding(*t);
        EncodeByInversion(*t);
    }
    OverrideEncoding(*t);
    t->ascii = IsAsciiBothWays(*t);
    if (t->encode16 && t->pairs) {
        t->encode_bytes = new std::uint16_t[65536];
        for (unsigned c = 0; c < 65536; ++c) {
            const unsigned code = t->encode16[c];
            const unsigned first = code < 0x100 ? code : code >> 8;
            const unsigned second = code < 0x100 ? 0 : code & 0xFF;
            std::uint8_t bytes[2] = {static_cast<std::uint8_t>(first),
                                     static_cast<std::uint8_t>(second)};
            std::memcpy(&t->encode_bytes[c], bytes, 2);
            if (code == kNoCode) t->encode_bytes[c] = kNoCode;
        }
    }
    if (t->encode16 && !t->pairs) {
        bool high = true;
        for (unsigned c = 0xA0; c < 0x100; ++c) high = high && t->encode16[c] == c;
        t->identity_runs = t->ascii;
        t->latin_high = t->ascii && high;
    }
    PrepareDirect(*t);
    return t.release();
}

// Every conversion looks its code page up, so the slot of a number is read
// from arrays indexed by it (the numbers lie in four clusters).
struct SlotIndex {
    signed char low[1400];  // 0-1399
    signed char us[2000];   // 20000-21999
    signed char iso[16];    // 28590-28605
    signed char gb18030;    // 54936
};

constexpr SlotIndex MakeSlotIndex() {
    SlotIndex index{};
    for (auto& i : index.low) i = -1;
    for (auto& i : index.us) i = -1;
    for (auto& i : index.iso) i = -1;
    index.gb18030 = -1;
    for (std::size_t i = 0; i < kCount; ++i) {
        const UINT cp = kSources[i].code_page;
        const auto slot = static_cast<signed char>(i);
        if (cp < 1400)
            index.low[cp] = slot;
        else if (cp - 20000 < 2000)
            index.us[cp - 20000] = slot;
        else if (cp - 28590 < 16)
            index.iso[cp - 28590] = slot;
        else if (cp == 54936)
            index.gb18030 = slot;
    }
    return index;
}

constexpr SlotIndex kSlotIndex = MakeSlotIndex();
static_assert(kCount < 128, "slots are numbered in a signed char");

int SlotOf(UINT cp) {
    if (cp < 1400) return kSlotIndex.low[cp];
    if (cp - 20000 < 2000) return kSlotIndex.us[cp - 20000];
    if (cp - 28590 < 16) return kSlotIndex.iso[cp - 28590];
    return cp == 54936 ? kSlotIndex.gb18030 : -1;
}

}  // namespace

const Table* FindTable(UINT cp) {
    const int i = SlotOf(cp);
    if (i < 0) return nullptr;
    return g_slots[i].Get([&] { return Build(kSources[i]); });
}

}  // namespace toolbelt::codepage
