// The host library's CStringT and CStringArray against std::string and
// std::vector<std::string>.  The input is a program: four strings and one
// array, and a list of operations on them, each run on the library's
// objects and on the models; after every operation each string and element
// must equal its model byte for byte and end with a NUL, and every answer
// (an index, a count, a comparison, an exception) must be the model's.
//
// Strings share their blocks when copied, so a change to one that leaks
// into a copy shows as a model mismatch in the copy.  Arguments are drawn
// from the strings' own texts as often as from the input, to reach the
// cases where an argument lies in the block being changed.
//
// Input, read front to back (missing bytes read as 0):
//   operation  one byte, the operation's number modulo the number of
//              them (the string operations first, then the array's)
//   slot       one byte, its low two bits pick one of the four strings
//   integer    one byte: 0..239 itself, F0 -1, F1 INT_MIN, F2 INT_MAX,
//              F3 INT_MAX - 1, F4 -2, F5..FF a 16-bit value from the next
//              two bytes, low first
//   text       a length byte, then that many bytes (NULs included)
//   character  one byte
// The operations and their arguments are listed in Run below.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Texts longer than this are not grown further, so that doubling a text
// again and again does not turn the run into a memory test.
constexpr std::size_t kLongest = 1 << 15;
// Arrays are not grown past this many elements.
constexpr INT_PTR kMostElements = 1024;

class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ == end_; }

    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    char Char() { return static_cast<char>(Byte()); }
    int Slot() { return Byte() & 3; }
    int Integer() {
        const std::uint8_t b = Byte();
        if (b < 0xF0) return b;
        switch (b) {
        case 0xF0: return -1;
        case 0xF1: return INT_MIN;
        case 0xF2: return INT_MAX;
        case 0xF3: return INT_MAX - 1;
        case 0xF4: return -2;
        default: {
            const int low = Byte();
            return low | Byte() << 8;
        }
        }
    }
    std::string Text() {
        const std::size_t n = std::min<std::size_t>(Byte(), static_cast<std::size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

CStringT g_s[4];
std::string g_m[4];
CStringArray* g_a = nullptr;
std::vector<std::string> g_am;

// The text part of a model: what the C-string readers (strstr, strcmp) see.
std::string CPart(const std::string& s) { return fuzz::UpToNul(s); }

void CheckString(const CStringT& s, const std::string& model, const char* what) {
    FUZZ_REQUIRE(s.GetLength() >= 0 && static_cast<std::size_t>(s.GetLength()) == model.size(),
                 what);
    FUZZ_REQUIRE(std::memcmp(s.GetString(), model.data(), model.size()) == 0, what);
    FUZZ_REQUIRE(s.GetString()[model.size()] == '\0', "a text without its NUL");
    FUZZ_REQUIRE(s.IsEmpty() == model.empty(), "IsEmpty differs from the length");
}

void CheckAll() {
    for (int i = 0; i < 4; ++i) CheckString(g_s[i], g_m[i], "a string differs from its model");
    FUZZ_REQUIRE(g_a->GetSize() == static_cast<INT_PTR>(g_am.size()),
                 "the array's size differs from its model's");
    FUZZ_REQUIRE(g_a->GetCount() == g_a->GetSize() && g_a->GetUpperBound() == g_a->GetSize() - 1 &&
                     g_a->IsEmpty() == g_am.empty(),
                 "the array's sizes disagree");
    for (std::size_t i = 0; i < g_am.size(); ++i)
        CheckString(g_a->GetAt(static_cast<INT_PTR>(i)), g_am[i],
                    "an element differs from its model");
}

int Sign(int v) { return (v > 0) - (v < 0); }

// strcmp's order: unsigned bytes, up to the first NUL.
int ModelCompare(const std::string& a, const std::string& b) {
    const std::string x = CPart(a), y = CPart(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i])
            return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]) ? -1 : 1;
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

// A text argument: from the input, or (a pointer into) one of the strings,
// or null.  The pointer form is what makes an argument lie in the block the
// operation changes.
class TextArg {
public:
    static TextArg Null() { return TextArg(); }
    static TextArg Owned(std::string text) {
        TextArg t;
        t.kind_ = kOwned;
        t.value_ = std::move(text);
        return t;
    }
    static TextArg Into(const char* at, std::string value) {
        TextArg t;
        t.kind_ = kInto;
        t.into_ = at;
        t.value_ = std::move(value);
        return t;
    }

    const char* ptr() const {
        return kind_ == kNull ? nullptr : kind_ == kOwned ? value_.c_str() : into_;
    }
    // What ptr() reads as a C string ("" for null).
    const std::string& value() const { return value_; }

private:
    enum Kind { kNull, kOwned, kInto };
    Kind kind_ = kNull;
    const char* into_ = nullptr;
    std::string value_;
};

TextArg ReadTextArg(Program& in) {
    switch (in.Byte() % 4) {
    case 0: return TextArg::Null();
    case 1:
    case 2: return TextArg::Owned(CPart(in.Text()));
    default: {
        const int slot = in.Slot();
        const std::size_t at = std::min<std::size_t>(in.Byte(), g_m[slot].size());
        return TextArg::Into(g_s[slot].GetString() + at, CPart(g_m[slot].substr(at)));
    }
    }
}

// Where Replace finds old_text in s: left to right without overlap, in the
// text before the first NUL (the rest is kept as it is).
std::vector<std::size_t> ModelHits(const std::string& s, const std::string& old_text) {
    const std::size_t nul = std::min(s.find('\0'), s.size());
    std::vector<std::size_t> hits;
    for (std::size_t hit, at = 0;
         (hit = s.find(old_text, at)) != std::string::npos && hit + old_text.size() <= nul;
         at = hit + old_text.size())
        hits.push_back(hit);
    return hits;
}

std::string ModelReplace(const std::string& s, const std::vector<std::size_t>& hits,
                         std::size_t old_length, const std::string& new_text) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit : hits) {
        out.append(s, at, hit - at);
        out += new_text;
        at = hit + old_length;
    }
    out.append(s, at, std::string::npos);
    return out;
}

std::string ModelFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ModelFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, again);
    va_end(again);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

template <class Exception, class Call>
bool Throws(Call call) {
    try {
        call();
    } catch (const Exception&) {
        return true;
    }
    return false;
}

// The substring operations clamp as documented.
std::string ModelLeft(const std::string& s, int n) {
    return n <= 0 ? std::string() : s.substr(0, std::size_t(n));
}
std::string ModelRight(const std::string& s, int n) {
    if (n <= 0) return std::string();
    return static_cast<std::size_t>(n) >= s.size() ? s : s.substr(s.size() - std::size_t(n));
}
std::string ModelMid(const std::string& s, int start, int count) {
    const long long len = static_cast<long long>(s.size());
    long long b = std::min<long long>(std::max(start, 0), len);
    long long c = std::min<long long>(std::max(count, 0), len - b);
    return s.substr(std::size_t(b), std::size_t(c));
}

void RunStringOperation(int op, Program& in) {
    const int a = in.Slot();
    CStringT& s = g_s[a];
    std::string& m = g_m[a];
    switch (op) {
    case 0: {  // s = text
        const TextArg t = ReadTextArg(in);
        s = t.ptr();
        m = t.value();
        break;
    }
    case 1: {  // s = CStringT(bytes, length), NULs included
        const std::string bytes = in.Text();
        const int length = std::min<int>(in.Integer(), static_cast<int>(bytes.size()));
        s = CStringT(bytes.data(), length);
        m = length > 0 ? bytes.substr(0, std::size_t(length)) : std::string();
        break;
    }
    case 2: {  // copy, move, copy-construct from another string
        const int b = in.Slot();
        switch (in.Byte() % 3) {
        case 0:
            s = g_s[b];
            m = g_m[b];
            break;
        case 1:
            s = std::move(g_s[b]);
            if (a != b) {
                m = g_m[b];
                g_s[b] = "moved";  // the state of a moved-from string is not promised
                g_m[b] = "moved";
            }
            break;
        default: {
            CStringT copy(g_s[b]);
            s = copy;
            m = g_m[b];
        }
        }
        break;
    }
    case 3:  // Empty
        s.Empty();
        m.clear();
        break;
    case 4: {  // GetAt, operator[]
        const int i = in.Integer();
        if (i < 0 || static_cast<std::size_t>(i) > m.size()) {
            FUZZ_REQUIRE(Throws<std::out_of_range>([&] { (void)s.GetAt(i); }),
                         "GetAt outside the text did not throw");
        } else {
            const char expected =
                static_cast<std::size_t>(i) == m.size() ? '\0' : m[std::size_t(i)];
            FUZZ_REQUIRE(s.GetAt(i) == expected && s[i] == expected,
                         "GetAt gave another character");
        }
        break;
    }
    case 5: {  // SetAt
        const int i = in.Integer();
        const char ch = in.Char();
        if (i < 0 || static_cast<std::size_t>(i) >= m.size()) {
            FUZZ_REQUIRE(Throws<std::out_of_range>([&] { s.SetAt(i, ch); }),
                         "SetAt outside the text did not throw");
        } else {
            s.SetAt(i, ch);
            m[std::size_t(i)] = ch;
        }
        break;
    }
    case 6: {  // Left, Right, Mid of another string, into s
        const int b = in.Slot(), n = in.Integer(), count = in.Integer();
        const std::string from = g_m[b];
        switch (in.Byte() % 4) {
        case 0:
            s = g_s[b].Left(n);
            m = ModelLeft(from, n);
            break;
        case 1:
            s = g_s[b].Right(n);
            m = ModelRight(from, n);
            break;
        case 2:
            s = g_s[b].Mid(n, count);
            m = ModelMid(from, n, count);
            break;
        default: s = g_s[b].Mid(n); m = ModelMid(from, n, INT_MAX);
        }
        break;
    }
    case 7: {  // Find(char, start), ReverseFind
        const char ch = in.Char();
        const int start = in.Integer();
        const std::size_t from = static_cast<std::size_t>(std::max(start, 0));
        const std::size_t hit = from < m.size() ? m.find(ch, from) : std::string::npos;
        FUZZ_REQUIRE(s.Find(ch, start) == (hit == std::string::npos ? -1 : static_cast<int>(hit)),
                     "Find(char) gave another index");
        const std::size_t last = m.rfind(ch);
        FUZZ_REQUIRE(s.ReverseFind(ch) == (last == std::string::npos ? -1 : static_cast<int>(last)),
                     "ReverseFind gave another index");
        break;
    }
    case 8: {  // Find(text, start): a C-string search from start
        const TextArg t = ReadTextArg(in);
        const int start = in.Integer();
        int expected = -1;
        if (t.ptr() && start >= 0 && static_cast<std::size_t>(start) <= m.size()) {
            const std::size_t hit = CPart(m.substr(std::size_t(start))).find(t.value());
            if (hit != std::string::npos) expected = start + static_cast<int>(hit);
        }
        FUZZ_REQUIRE(s.Find(t.ptr(), start) == expected, "Find(text) gave another index");
        break;
    }
    case 9: {  // Compare and the comparison operators
        const TextArg t = ReadTextArg(in);
        const int expected = ModelCompare(m, t.value());
        FUZZ_REQUIRE(Sign(s.Compare(t.ptr())) == expected, "Compare gave another order");
        if (t.ptr())
            FUZZ_REQUIRE((s == t.ptr()) == (expected == 0) && (s != t.ptr()) == (expected != 0),
                         "== and != disagree");
        const int b = in.Slot();
        const int order = ModelCompare(m, g_m[b]);
        FUZZ_REQUIRE((s == g_s[b]) == (order == 0) && (s < g_s[b]) == (order < 0),
                     "== and < on strings disagree");
        break;
    }
    case 10: {  // Replace(text, text)
        const TextArg old_text = ReadTextArg(in), new_text = ReadTextArg(in);
        int expected = 0;
        std::string replaced = m;
        if (old_text.ptr() && !old_text.value().empty()) {
            const std::vector<std::size_t> hits = ModelHits(m, old_text.value());
            if (m.size() + hits.size() * new_text.value().size() > kLongest) break;
            replaced = ModelReplace(m, hits, old_text.value().size(), new_text.value());
            expected = static_cast<int>(hits.size());
        }
        FUZZ_REQUIRE(s.Replace(old_text.ptr(), new_text.ptr()) == expected,
                     "Replace(text) counted otherwise");
        m = replaced;
        break;
    }
    case 11: {  // Replace(char, char)
        const char old_ch = in.Char(), new_ch = in.Char();
        int expected = 0;
        if (old_ch != new_ch)
            for (char& c : m)
                if (c == old_ch) {
                    c = new_ch;
                    ++expected;
                }
        FUZZ_REQUIRE(s.Replace(old_ch, new_ch) == expected, "Replace(char) counted otherwise");
        break;
    }
    case 12: {  // Format, with this string's own text among the arguments
        const int b = in.Slot(), n = in.Integer();
        // Widths stay small: a huge one is a large allocation, not a case.
        const int width = std::max(-4096, std::min(in.Integer(), 4096));
        const std::string mine = CPart(m), other = CPart(g_m[b]);
        if (mine.size() + other.size() > kLongest) break;
        switch (in.Byte() % 4) {
        case 0: {
            const TextArg t = ReadTextArg(in);
            if (!t.ptr()) {
                FUZZ_REQUIRE(Throws<std::invalid_argument>(
                                 [&] { s.Format(static_cast<const char*>(nullptr)); }),
                             "Format without a format did not throw");
                break;
            }
            s.Format("%s", t.ptr());
            m = t.value();
            break;
        }
        case 1:
            s.Format("%s|%s", s.GetString(), g_s[b].GetString());
            m = ModelFormat("%s|%s", mine.c_str(), other.c_str());
            break;
        case 2:
            s.Format("%d %x %c %*d", n, static_cast<unsigned>(n), n & 0x7F ? n & 0x7F : 'x', width,
                     n);
            m = ModelFormat("%d %x %c %*d", n, static_cast<unsigned>(n), n & 0x7F ? n & 0x7F : 'x',
                            width, n);
            break;
        default:
            s.Format("%.*s%*s", n, g_s[b].GetString(), width, s.GetString());
            m = ModelFormat("%.*s%*s", n, other.c_str(), width, mine.c_str());
        }
        break;
    }
    case 13: {  // +=
        if (m.size() > kLongest) break;
        switch (in.Byte() % 3) {
        case 0: {
            const TextArg t = ReadTextArg(in);
            s += t.ptr();
            m += t.value();
            break;
        }
        case 1: {
            const int b = in.Slot();
            const std::string add = g_m[b];
            s += g_s[b];
            m += add;
            break;
        }
        default: {
            const char ch = in.Char();
            s += ch;
            m += ch;
        }
        }
        break;
    }
    case 14: {  // operator+
        const int b = in.Slot();
        if (g_m[b].size() > kLongest) break;
        const TextArg t = ReadTextArg(in);
        const std::string left = m, right = g_m[b];
        switch (in.Byte() % 3) {
        case 0:
            s = s + g_s[b];
            m = left + right;
            break;
        case 1:
            s = g_s[b] + t.ptr();
            m = right + t.value();
            break;
        default: s = t.ptr() + g_s[b]; m = t.value() + right;
        }
        break;
    }
    case 15: {  // GetBuffer(n), bytes written from some place in the text on, ReleaseBuffer
        const int n = in.Integer();
        if (n > static_cast<int>(kLongest)) {
            // Too long for any text, or merely too long for this target.
            if (n >= INT_MAX - 1)
                FUZZ_REQUIRE(Throws<std::bad_alloc>([&] { s.GetBuffer(n); }),
                             "GetBuffer past the longest text did not throw");
            break;
        }
        const std::size_t room = std::max<std::size_t>(std::max(n, 0), m.size());
        char* p = n == -2 ? s.GetBuffer() : s.GetBuffer(n);
        FUZZ_REQUIRE(std::memcmp(p, m.data(), m.size()) == 0 && p[m.size()] == '\0',
                     "GetBuffer lost the text");
        const std::size_t at = std::min<std::size_t>(in.Byte(), m.size());
        const std::string bytes = in.Text().substr(0, room - at);
        std::memcpy(p + at, bytes.data(), bytes.size());
        // The bytes known from here on: the text, overwritten, then a NUL
        // where the writing ended past the old text.
        std::string known = m;
        known.replace(at, std::min(bytes.size(), m.size() - at), bytes);
        if (at + bytes.size() >= m.size()) p[at + bytes.size()] = '\0';
        const int release = in.Integer();
        if (release < 0) {
            s.ReleaseBuffer(release == -1 ? -1 : INT_MIN);
            m = CPart(known);
        } else {
            const std::size_t length =
                std::min<std::size_t>(static_cast<std::size_t>(release), known.size());
            s.ReleaseBuffer(static_cast<int>(length));
            m = known.substr(0, length);
        }
        break;
    }
    case 16: {  // GetBufferSetLength(n), the new bytes then written
        const int n = in.Integer();
        if (n >= INT_MAX - 1) {
            FUZZ_REQUIRE(Throws<std::bad_alloc>([&] { s.GetBufferSetLength(n); }),
                         "GetBufferSetLength past the longest text did not throw");
            break;
        }
        if (n < 0 || n > static_cast<int>(kLongest)) break;
        const char fill = in.Char();
        char* p = s.GetBufferSetLength(n);
        if (static_cast<std::size_t>(n) > m.size())
            std::memset(p + m.size(), fill, std::size_t(n) - m.size());
        m.resize(std::size_t(n), fill);
        break;
    }
    }
}

// An index into the array: mostly one of its elements or just past them.
INT_PTR ReadIndex(Program& in) {
    const int v = in.Integer();
    if (v == INT_MAX) return INTPTR_MAX;
    if (v == INT_MIN) return INTPTR_MIN;
    return v;
}

void RunArrayOperation(int op, Program& in) {
    CStringArray& a = *g_a;
    switch (op) {
    case 0: {  // Add a text, a string or one of the array's own elements
        if (static_cast<INT_PTR>(g_am.size()) >= kMostElements) break;
        switch (in.Byte() % 3) {
        case 0: {
            const TextArg t = ReadTextArg(in);
            FUZZ_REQUIRE(a.Add(t.ptr()) == static_cast<INT_PTR>(g_am.size()),
                         "Add gave another index");
            g_am.push_back(t.value());
            break;
        }
        case 1: {
            const int b = in.Slot();
            FUZZ_REQUIRE(a.Add(g_s[b]) == static_cast<INT_PTR>(g_am.size()),
                         "Add gave another index");
            g_am.push_back(g_m[b]);
            break;
        }
        default: {
            if (g_am.empty()) break;
            const std::size_t i = in.Byte() % g_am.size();
            const std::string value = g_am[i];
            FUZZ_REQUIRE(a.Add(a[static_cast<INT_PTR>(i)]) == static_cast<INT_PTR>(g_am.size()),
                         "Add gave another index");
            g_am.push_back(value);
        }
        }
        break;
    }
    case 1: {  // SetAtGrow(i, a text or an element)
        const INT_PTR i = ReadIndex(in);
        const bool own = in.Byte() & 1;
        TextArg t;
        std::size_t j = 0;
        if (own && !g_am.empty()) {
            j = in.Byte() % g_am.size();
        } else {
            t = ReadTextArg(in);
        }
        if (i < 0) {
            FUZZ_REQUIRE(Throws<std::out_of_range>([&] { a.SetAtGrow(i, t.ptr()); }),
                         "SetAtGrow(negative) did not throw");
            break;
        }
        if (i == INTPTR_MAX) {
            FUZZ_REQUIRE(Throws<std::bad_alloc>([&] { a.SetAtGrow(i, t.ptr()); }),
                         "SetAtGrow past every size did not throw");
            break;
        }
        if (i >= kMostElements) break;
        if (own && !g_am.empty()) {
            const std::string value = g_am[j];
            a.SetAtGrow(i, a[static_cast<INT_PTR>(j)]);
            if (static_cast<std::size_t>(i) >= g_am.size()) g_am.resize(std::size_t(i) + 1);
            g_am[std::size_t(i)] = value;
        } else {
            a.SetAtGrow(i, t.ptr());
            if (static_cast<std::size_t>(i) >= g_am.size()) g_am.resize(std::size_t(i) + 1);
            g_am[std::size_t(i)] = t.value();
        }
        break;
    }
    case 2: {  // SetSize(n, step), the step from the caller's likely and unlikely ones
        const INT_PTR n = ReadIndex(in);
        static const INT_PTR kSteps[] = {-1,
                                         0,
                                         1,
                                         2,
                                         3,
                                         7,
                                         64,
                                         1024,
                                         INTPTR_MAX,
                                         INTPTR_MAX / 2,
                                         static_cast<INT_PTR>(SIZE_MAX / sizeof(CStringT) + 1)};
        const INT_PTR step = kSteps[in.Byte() % (sizeof kSteps / sizeof kSteps[0])];
        if (n < 0) {
            FUZZ_REQUIRE(Throws<std::invalid_argument>([&] { a.SetSize(n, step); }),
                         "SetSize(negative) did not throw");
            break;
        }
        if (n == INTPTR_MAX) {
            FUZZ_REQUIRE(Throws<std::bad_alloc>([&] { a.SetSize(n, step); }),
                         "SetSize past every size did not throw");
            break;
        }
        if (n > kMostElements) break;
        a.SetSize(n, step);
        g_am.resize(static_cast<std::size_t>(n));
        break;
    }
    case 3: {  // GetAt, ElementAt, operator[], SetAt
        const INT_PTR i = ReadIndex(in);
        const TextArg t = ReadTextArg(in);
        const bool inside = i >= 0 && i < static_cast<INT_PTR>(g_am.size());
        if (!inside) {
            FUZZ_REQUIRE(Throws<std::out_of_range>([&] { (void)a.GetAt(i); }) &&
                             Throws<std::out_of_range>([&] { (void)a.ElementAt(i); }) &&
                             Throws<std::out_of_range>([&] { a.SetAt(i, t.ptr()); }),
                         "an index outside the array did not throw");
            break;
        }
        FUZZ_REQUIRE(&a.GetAt(i) == &a.ElementAt(i) && &a[i] == &a.GetAt(i),
                     "the accessors reach different elements");
        const std::string value = t.value();
        if (in.Byte() & 1) {
            a.SetAt(i, t.ptr());
        } else {
            a.SetAt(i, CStringT(t.ptr()));
        }
        g_am[std::size_t(i)] = value;
        break;
    }
    case 4:  // RemoveAll
        a.RemoveAll();
        g_am.clear();
        break;
    case 5: {  // an element changed in place, or shared with a string and then changed
        if (g_am.empty()) break;
        const std::size_t i = in.Byte() % g_am.size();
        const int b = in.Slot();
        if (in.Byte() & 1) {
            if (g_am[i].size() > kLongest) break;
            const TextArg t = ReadTextArg(in);
            a[static_cast<INT_PTR>(i)] += t.ptr();
            g_am[i] += t.value();
        } else {
            g_s[b] = a[static_cast<INT_PTR>(i)];
            g_m[b] = g_am[i];
        }
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Program in(data, size);
    CStringArray array;
    g_a = &array;
    g_am.clear();
    for (int i = 0; i < 4; ++i) {
        g_s[i].Empty();
        g_m[i].clear();
    }
    constexpr int kStringOperations = 17, kArrayOperations = 6;
    int steps = 0;
    while (!in.done() && steps++ < 256) {
        const int op = in.Byte() % (kStringOperations + kArrayOperations);
        fuzz::SetContext("operation %d, step %d", op, steps);
        if (op < kStringOperations) {
            RunStringOperation(op, in);
        } else {
            RunArrayOperation(op - kStringOperations, in);
        }
        CheckAll();
    }
    // The strings outlive the input: drop their blocks, so that a leak of
    // one shows as a leak.
    for (CStringT& s : g_s) s.Empty();
    g_a = nullptr;
    return 0;
}
