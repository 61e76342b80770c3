// CStringT: the operations the library and its hosts rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#  include <sys/mman.h>
#  include <unistd.h>
#endif

#include "afx.h"

namespace {

#if defined(__linux__)
// A C string longer than INT_MAX bytes ('a's, then a NUL) in 1 MiB of
// memory: one memory file of 'a's mapped over and over, then a page of
// zeros, so that the text costs address space and no RAM.
class HugeText {
public:
    explicit HugeText(std::size_t mebibytes) : size_((mebibytes << 20) + kPage) {
        const int letters = memfd_create("letters", MFD_CLOEXEC),
                  zeros = memfd_create("zeros", MFD_CLOEXEC);
        void* base =
            mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (letters >= 0 && zeros >= 0 && base != MAP_FAILED && ftruncate(letters, kMiB) == 0 &&
            ftruncate(zeros, kPage) == 0) {
            const std::string fill(kMiB, 'a');
            bool mapped = pwrite(letters, fill.data(), kMiB, 0) == static_cast<ssize_t>(kMiB);
            char* const at = static_cast<char*>(base);
            for (std::size_t i = 0; mapped && i < mebibytes; ++i)
                mapped = mmap(at + (i << 20), kMiB, PROT_READ, MAP_SHARED | MAP_FIXED, letters,
                              0) != MAP_FAILED;
            if (mapped && mmap(at + (mebibytes << 20), kPage, PROT_READ, MAP_SHARED | MAP_FIXED,
                               zeros, 0) != MAP_FAILED)
                text_ = at;
        }
        if (base != MAP_FAILED && !text_) munmap(base, size_);
        base_ = text_ ? base : nullptr;
        if (letters >= 0) close(letters);
        if (zeros >= 0) close(zeros);
    }
    ~HugeText() {
        if (base_) munmap(base_, size_);
    }
    HugeText(const HugeText&) = delete;
    HugeText& operator=(const HugeText&) = delete;

    const char* c_str() const { return text_; }

private:
    static constexpr std::size_t kMiB = std::size_t(1) << 20;
    static constexpr std::size_t kPage = 4096;
    std::size_t size_;
    void* base_ = nullptr;
    const char* text_ = nullptr;
};
#endif

}  // namespace

TEST(CStringT, ConstructAndAssign) {
    CStringT empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty, "");
    CStringT null(static_cast<const char*>(nullptr));
    EXPECT_EQ(null.GetLength(), 0);
    CStringT a("abc");
    EXPECT_EQ(a.GetLength(), 3);
    EXPECT_STREQ(a.GetString(), "abc");
    CStringT b(a);
    EXPECT_EQ(b, "abc");
    b = "longer text";
    EXPECT_EQ(a, "abc");
    a = b;
    EXPECT_EQ(a, "longer text");
    a = static_cast<const char*>(nullptr);
    EXPECT_EQ(a, "");
    // Assigning a string's own text to it.
    b = b.GetString() + 7;
    EXPECT_EQ(b, "text");
}

TEST(CStringT, CopyOnWrite) {
    CStringT a("shared");
    CStringT b(a);
    EXPECT_EQ(a.GetString(), b.GetString()) << "a copy shares the text";
    b += "!";
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(b, "shared!");
    CStringT c(a);
    c.Replace('s', 'S');
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(c, "Shared");
    CStringT d(a);
    char* p = d.GetBuffer(10);
    p[0] = 'X';
    d.ReleaseBuffer();
    EXPECT_EQ(a, "shared");
    EXPECT_EQ(d, "Xhared");
}

TEST(CStringT, SetString) {
    // Exactly the bytes given, NULs among them; null or a negative length
    // gives the empty text.
    CStringT s;
    s.SetString("ab\0cd", 5);
    EXPECT_EQ(std::string(s.GetString(), static_cast<std::size_t>(s.GetLength())),
              std::string("ab\0cd", 5));
    s.SetString(nullptr, 3);
    EXPECT_EQ(s.GetLength(), 0);
    s.SetString("xyz", -1);
    EXPECT_EQ(s.GetLength(), 0);

    // A string of its own with room is written in place; a shared one is
    // copied first, and its sharer keeps the old text.
    CStringT own("a longer text");
    const char* const block = own.GetString();
    own.SetString("short", 5);
    EXPECT_EQ(own, "short");
    EXPECT_EQ(own.GetString(), block);
    own.SetString("", 0);
    EXPECT_EQ(own, "");
    CStringT sharer(own = "shared");
    own.SetString("other", 5);
    EXPECT_EQ(own, "other");
    EXPECT_EQ(sharer, "shared");
    own.SetString("a text longer than the block", 28);
    EXPECT_EQ(own, "a text longer than the block");

    // From inside itself, in place and into a larger block.
    own.SetString(own.GetString() + 2, 4);
    EXPECT_EQ(own, "text");
    CStringT whole("abc");
    whole.SetString(whole.GetString() + 1, 2);
    EXPECT_EQ(whole, "bc");
    CStringT grow("abc");
    CStringT keep(grow);
    grow.SetString(grow.GetString(), 3);
    EXPECT_EQ(grow, "abc");
    EXPECT_EQ(keep, "abc");
}

TEST(CStringT, LeftRightMid) {
    // Counts and starts outside the text are clamped to it.
    const CStringT s("C:\\App\\host.exe");
    struct Case {
        const char* call;
        CStringT result;
        const char* expected;
    };
    const Case cases[] = {
        {"Left(7)", s.Left(7), "C:\\App\\"},
        {"Left(0)", s.Left(0), ""},
        {"Left(-3)", s.Left(-3), ""},
        {"Left(100)", s.Left(100), "C:\\App\\host.exe"},
        {"Right(8)", s.Right(8), "host.exe"},
        {"Right(0)", s.Right(0), ""},
        {"Right(100)", s.Right(100), "C:\\App\\host.exe"},
        {"Mid(3, 3)", s.Mid(3, 3), "App"},
        {"Mid(7)", s.Mid(7), "host.exe"},
        {"Mid(20, 3)", s.Mid(20, 3), ""},
        {"Mid(-1, 2)", s.Mid(-1, 2), "C:"},
        {"Mid(12, 50)", s.Mid(12, 50), "exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
}

TEST(CStringT, FindAndCompare) {
    const CStringT s("a\\b\\c");
    struct Case {
        const char* call;
        int result;
        int expected;
    };
    const Case finds[] = {
        {"Find('\\')", s.Find('\\'), 1},
        {"Find('\\', 2)", s.Find('\\', 2), 3},
        {"Find('\\', 4)", s.Find('\\', 4), -1},
        {"Find('z')", s.Find('z'), -1},
        {"Find(\"b\\\\\")", s.Find("b\\"), 2},
        {"ReverseFind('\\')", s.ReverseFind('\\'), 3},
        {"ReverseFind in a text without one", CStringT("abc").ReverseFind('\\'), -1},
    };
    for (const Case& c : finds) EXPECT_EQ(c.result, c.expected) << c.call;
    // Compare gives the sign of the first differing byte, read unsigned,
    // and tells case apart.
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    const Case compares[] = {
        {"equal", sign(s.Compare("a\\b\\c")), 0},
        {"'A' against 'a'", sign(CStringT("A").Compare("a")), -1},
        {"0xE9 against 'e'", sign(CStringT("\xE9").Compare("e")), 1},
        {"abc against ABC", sign(CStringT("abc").Compare("ABC")), 1},
    };
    for (const Case& c : compares) EXPECT_EQ(c.result, c.expected) << c.call;
}

TEST(CStringT, Replace) {
    struct Case {
        const char* text;
        const char* old_text;
        const char* new_text;
        int count;
        const char* result;
    };
    const Case cases[] = {
        // Matches are taken left to right and do not overlap.
        {"aaaa", "aa", "b", 2, "bb"},
        {"%20a%20%20", "%20", " ", 3, " a  "},
        {"x+y+z", "+", " plus ", 2, "x plus y plus z"},
        // Nothing to look for, or nothing found: the text stays.
        {"x plus y", "", "q", 0, "x plus y"},
        {"x plus y", "nothing", "q", 0, "x plus y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": '" + c.old_text + "' -> '" + c.new_text + "'");
        CStringT s(c.text);
        EXPECT_EQ(s.Replace(c.old_text, c.new_text), c.count);
        EXPECT_EQ(s, c.result);
    }
    CStringT v("a+b+");
    EXPECT_EQ(v.Replace('+', ' '), 2) << "the character form";
    EXPECT_EQ(v, "a b ");
}

TEST(CStringT, FormatAndConcatenate) {
    CStringT s;
    s.Format("%d.%d.%d.%d", 1, 0, 0, 1);
    EXPECT_EQ(s, "1.0.0.1");
    s.Format("%s", "50% off");
    EXPECT_EQ(s, "50% off");
    s.Format("%s!", s.GetString());
    EXPECT_EQ(s, "50% off!");
    CStringT a("dir");
    CStringT b = a + "\\file";
    EXPECT_EQ(b, "dir\\file");
    EXPECT_EQ("x" + a, "xdir");
    a += a;
    EXPECT_EQ(a, "dirdir");
    a += 'c';
    EXPECT_EQ(a, "dirdirc");
    std::string big;
    CStringT grow;
    for (int i = 0; i < 10000; ++i) {
        grow += "ab";
        big += "ab";
    }
    EXPECT_EQ(std::string(grow.GetString()), big);
}

TEST(CStringT, IndexAndBuffer) {
    CStringT s("abc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[3], '\0');
    EXPECT_THROW(s.GetAt(4), std::out_of_range);
    EXPECT_THROW(s.GetAt(-1), std::out_of_range);
    CStringT buf;
    char* p = buf.GetBuffer(16);
    ASSERT_NE(p, nullptr);
    std::snprintf(p, 17, "%s", "written");
    buf.ReleaseBuffer(-1);
    EXPECT_EQ(buf.GetLength(), 7);
    EXPECT_EQ(buf, "written");
    p = buf.GetBuffer(3);
    p[2] = '\0';
    buf.ReleaseBuffer();
    EXPECT_EQ(buf, "wr");
    CStringT with_nul("ab\0cd", 5);
    EXPECT_EQ(with_nul.GetLength(), 5);
}

TEST(CStringT, ConcurrentCopiesOfOneString) {
    // Copies of one string made and dropped on many threads at once: the
    // shared count must end where it started.
    const CStringT original("shared between threads");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CStringT copy(original);
                CStringT second = copy;
                if (i % 7 == 0) second += "x";
                if (copy != "shared between threads") ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    CStringT after(original);
    after += "!";
    EXPECT_EQ(original, "shared between threads");
}

TEST(CStringT, FormatFollowsC99) {
    // Format is the runtime's C99 printf on both platforms (on windows
    // mingw-w64's, not msvcrt's, which has no long double of gcc's size and
    // other length modifiers): the rules the compiler checks calls by.
    CStringT s;
    s.Format("%lld|%llu", LLONG_MIN, ULLONG_MAX);
    EXPECT_EQ(s, "-9223372036854775808|18446744073709551615");
    s.Format("%zu|%td|%jd", sizeof(std::uint64_t), std::ptrdiff_t{-3}, INTMAX_MAX);
    EXPECT_EQ(s, "8|-3|9223372036854775807");
    s.Format("%hhd|%hhu|%hd", 300, -1, 65537);
    EXPECT_EQ(s, "44|255|1");
    s.Format("%.1Lf|%g|%5.2s|%-3c|%%", 2.25L, 0.5, "abc", 'x');
    EXPECT_EQ(s, "2.2|0.5|   ab|x  |%");
    EXPECT_THROW(s.Format(static_cast<const char*>(nullptr)), std::invalid_argument);
}

// Growth that the longest text cannot hold throws std::bad_alloc, with the
// string left as it was; no request is cut short or dropped.
TEST(CStringT, GrowthPastTheLongestText) {
    const std::string hits(4096, '+');
    const std::string half(std::size_t(1) << 19, 'x');  // 4096 of them: 2^31 bytes
    struct Case {
        const char* what;
        std::function<void(CStringT&)> call;
    };
    const Case cases[] = {
        {"Replace(char*) to 2^31 bytes", [&](CStringT& s) { s.Replace("+", half.c_str()); }},
        {"GetBuffer(INT_MAX)", [](CStringT& s) { s.GetBuffer(INT_MAX); }},
        {"GetBufferSetLength(INT_MAX)", [](CStringT& s) { s.GetBufferSetLength(INT_MAX); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStringT s(hits.c_str());
        EXPECT_THROW(c.call(s), std::bad_alloc);
        EXPECT_EQ(std::string(s.GetString()), hits);
    }
}

TEST(CStringT, TextsLongerThanAnInt) {
#if !defined(__linux__)
    GTEST_SKIP()
        << "a text longer than INT_MAX bytes needs more address space than a 32-bit process has";
#else
    // 2 GiB and 1 MiB of 'a's.
    const HugeText huge(2049);
    if (!huge.c_str())
        GTEST_SKIP() << "could not map a text of 2 GiB (memfd_create or mmap refused)";
    const char* const h = huge.c_str();
    struct Case {
        const char* what;
        std::function<void(CStringT&)> call;
    };
    const Case cases[] = {
        {"CStringT(text)", [=](CStringT&) { CStringT t(h); }},
        {"operator=", [=](CStringT& s) { s = h; }},
        {"operator+=", [=](CStringT& s) { s += h; }},
        {"CStringT + text", [=](CStringT& s) { s = s + h; }},
        {"text + CStringT", [=](CStringT& s) { s = h + s; }},
        {"Replace(char*)", [=](CStringT& s) { s.Replace("b", h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStringT s("abc");
        EXPECT_THROW(c.call(s), std::bad_alloc);
        EXPECT_EQ(s, "abc");
    }
    CStringArray a;
    a.Add("kept");
    EXPECT_THROW(a.Add(h), std::bad_alloc);
    ASSERT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a[0], "kept");
#endif
}
