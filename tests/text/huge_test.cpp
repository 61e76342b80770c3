// The text family at the sizes where lengths stop fitting: results at and
// past the longest CStringT the library makes (2^31 - 64 bytes), inputs past
// 2^31 bytes, and conversions past 2^29 UTF-16 units, where four bytes per
// unit no longer fit an int.  Each test holds a few GiB for seconds, so CTest
// runs them one at a time (label huge); they skip where the memory is not
// there, or cannot be addressed at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "support/sanitizers.h"
#include "support/test_support.h"
#include "support/url_access.h"

#if !defined(_WIN32)
#  include <sys/resource.h>
#endif

using toolbelt_test::Bytes;
using toolbelt_test::Hex;

namespace {

// The longest CStringT result, as Toolbelt.h states it.
constexpr std::size_t kLimit = 0x7FFFFFC0;
// Past what an int counts.
constexpr std::size_t kPastInt = (std::size_t(1) << 31) + 64;
// Past what room for four bytes per UTF-16 unit allows in an int.
constexpr std::size_t kPastFourPerUnit = (std::size_t(1) << 29) + 1;

constexpr unsigned long long kGiB = 1ull << 30;
// The most one test holds at once (an input, a decoded copy, a result),
// with room to spare.
constexpr unsigned long long kNeeded = 8 * kGiB;

using toolbelt_test::kSanitized;

// Why this process cannot run a test of these sizes, or "".
std::string HugeSkipReason() {
    if (sizeof(void*) < 8)
        return "a 32-bit process cannot address texts of 2 GiB and their results";
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return "no /proc/meminfo to tell the memory available";
    unsigned long long kib = 0;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(f);
    if (!found) return "/proc/meminfo does not tell MemAvailable";
    if (kib * 1024 < kNeeded)
        return "needs 8 GiB of available memory, MemAvailable is " +
               std::to_string(kib / (1024 * 1024)) + " GiB";
    return "";
}

// A fault at these sizes (a length cut to an int, a size that wrapped)
// tends to run through far more memory than any test here needs.  A ceiling
// on the address space turns that into a failed allocation in this process
// rather than a choice for the system's out-of-memory killer.  Not under
// AddressSanitizer, whose shadow takes terabytes of address space.
const bool g_address_space_capped = [] {
#if defined(_WIN32)
    return false;
#else
    if (kSanitized || sizeof(void*) < 8) return false;
    const rlimit cap = {12 * kGiB, 12 * kGiB};
    return setrlimit(RLIMIT_AS, &cap) == 0;
#endif
}();

#define TOOLBELT_REQUIRE_HUGE_MEMORY() \
  if (const std::string reason = HugeSkipReason(); !reason.empty()) GTEST_SKIP() << reason

// For the tests whose conversions take minutes in a sanitizer build, where
// the other huge tests still run.
#define TOOLBELT_SKIP_SLOW_UNDER_SANITIZER() \
  if (kSanitized) GTEST_SKIP() << "a conversion of 2 GiB takes minutes under AddressSanitizer"

// head, n copies of fill and tail, in a string of exactly that size: built
// in place, without the copy that growing a string of gigabytes would make.
std::string Text(const std::string& head, std::size_t n, char fill, const std::string& tail = "") {
    std::string text;
    text.reserve(head.size() + n + tail.size());
    text += head;
    text.append(n, fill);
    text += tail;
    return text;
}

// A CStringT of n copies of c, made in place.
CStringT Filled(std::size_t n, char c) {
    CStringT s;
    std::memset(s.GetBuffer(static_cast<int>(n)), c, n);
    s.ReleaseBuffer(static_cast<int>(n));
    return s;
}

// A few bytes at both ends of a long result, which is all a failure needs
// to show.
std::string Ends(const char* p, std::size_t n) {
    if (n <= 16) return Hex(std::string(p, n));
    return Hex(std::string(p, 8)) + " ... " + Hex(std::string(p + n - 8, 8));
}
std::string Ends(const CStringT& s) {
    return Ends(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}
std::string Ends(const std::string& s) { return Ends(s.data(), s.size()); }

}  // namespace

TEST(HugeCStringResults, AsciiUpToTheLimitAndNoFurther) {
    // ASCII converts to itself without the platform: only the result's
    // length stands between it and a CStringT.  The text ends at a NUL put
    // where each case wants it.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    std::string text(kPastInt, 'a');
    text[1] = '+';
    const struct {
        std::size_t length;
        bool fits;
    } cases[] = {{kLimit, true}, {kLimit + 1, false}, {kPastInt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        text[c.length - 1] = 'z';
        if (c.length < text.size()) text[c.length] = '\0';
        const std::size_t want = c.fits ? c.length : 0;
        {
            CStringT out("kept");
            if (c.fits) {
                EXPECT_TRUE(CUrlCode::URL_Decode(text.c_str(), out));
                EXPECT_EQ(static_cast<std::size_t>(out.GetLength()), want);
                EXPECT_EQ(Ends(out), Ends(std::string("a a") + std::string(13, 'a') + "z"));
            } else {
                EXPECT_THROW(CUrlCode::URL_Decode(text.c_str(), out), std::bad_alloc);
                EXPECT_EQ(out, "kept");
            }
        }
        {
            // The decoder with a failure value of its own answers false.
            CStringT out("kept");
            EXPECT_EQ(HostUrlCode::URL_UTF8_Decode(text.c_str(), out), c.fits);
            EXPECT_EQ(static_cast<std::size_t>(out.GetLength()), c.fits ? want : 4u);
        }
        if (c.fits) {
            EXPECT_EQ(static_cast<std::size_t>(Utf8ToStringT(&text[0]).GetLength()), want);
            EXPECT_EQ(static_cast<std::size_t>(UrlDecode(text.c_str()).GetLength()), want);
        } else {
            EXPECT_THROW(Utf8ToStringT(&text[0]), std::bad_alloc);
            EXPECT_THROW(UrlDecode(text.c_str()), std::bad_alloc);
        }
        text[c.length - 1] = 'a';
        if (c.length < text.size()) text[c.length] = 'a';
    }
}

TEST(HugeCStringResults, FromACStringPastTheLimit) {
    // The host's string holds a few bytes more than the library gives back.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    CStringT source = Filled(kLimit + 1, 'a');
    EXPECT_THROW(UTF8Convert(source, 65001, 0), std::bad_alloc);
    CStringT out("kept");
    EXPECT_THROW(HostUrlCode::ConvertUtf8ToANSI(source, out), std::bad_alloc);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(static_cast<std::size_t>(source.GetLength()), kLimit + 1);
}

TEST(HugeConversions, PastFourBytesPerUnit) {
    // 2^29 + 1 UTF-16 units, one of them not ASCII: the text must be
    // converted, and nothing of it may be lost.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    TOOLBELT_THREAD_CODE_PAGE(scope, 65001);
    std::string raw = Text(Bytes("C3 A9"), kPastFourPerUnit - 1, 'a');
    const std::string want_ends = Ends(raw);
    EXPECT_EQ(Ends(Utf8ToStringT(&raw[0])), want_ends);
    const std::string escaped = Text("%C3%A9", kPastFourPerUnit - 1, 'a');
    EXPECT_EQ(Ends(UrlDecode(escaped.c_str())), want_ends);
    EXPECT_EQ(Ends(URLDecode(escaped)), want_ends);
}

TEST(HugeConversions, NonAsciiPastTheLimit) {
    // A conversion whose result is too long for a CStringT is refused; the
    // decoder whose result is a std::string has no such limit.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    TOOLBELT_SKIP_SLOW_UNDER_SANITIZER();
    TOOLBELT_THREAD_CODE_PAGE(scope, 65001);
    std::string text = Text(Bytes("C3 A9"), kPastInt - 2, 'a');
    EXPECT_THROW(Utf8ToStringT(&text[0]), std::bad_alloc);
    CStringT out("kept");
    EXPECT_FALSE(HostUrlCode::URL_UTF8_Decode(text.c_str(), out));
    EXPECT_EQ(out, "kept");
    const std::string want_ends = Ends(text);
    const std::string decoded = URLDecode(text);
    EXPECT_EQ(decoded.size(), text.size());
    EXPECT_EQ(Ends(decoded), want_ends);
}

TEST(HugeConversions, ResultsThatGrowPastTheLimit) {
    // Each input fits a CStringT, its result does not: a UTF-8 byte that is
    // no character becomes the three bytes of U+FFFD, and 1252's euro sign
    // (80) the three bytes of U+20AC: past 2^31 bytes in all, more than the
    // platform's own counts can hold.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(65001u);
    const std::size_t n = (std::size_t(1) << 31) / 3 + 1;
    {
        CStringT malformed = Filled(n, '\xFF');
        CStringT out("kept");
        EXPECT_THROW(HostUrlCode::ConvertUtf8ToANSI(malformed, out), std::bad_alloc);
        EXPECT_EQ(out, "kept");
    }
    {
        CStringT euros = Filled(n, '\x80');
        EXPECT_THROW(UTF8Convert(euros, 1252, 65001), std::bad_alloc);
    }
}

TEST(HugeURLEncode, ResultUpToTheLimit) {
    // Room for three bytes per input byte passes the limit from 715,827,861
    // bytes on.  Letters stay one byte, so a longer text may still fit.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    {
        const std::size_t below = 715827880, above = 715827883;  // either side of (INT_MAX - 1) / 3
        CStringT text = Filled(below, 'a');
        EXPECT_EQ(static_cast<std::size_t>(URLEncode(text).GetLength()), below);
        std::memset(text.GetBuffer(static_cast<int>(above)) + below, 'a', above - below);
        text.ReleaseBuffer(static_cast<int>(above));
        EXPECT_EQ(static_cast<std::size_t>(URLEncode(text).GetLength()), above);
    }
    // 715,827,861 escapes and a letter make exactly the limit; one more
    // letter is too many.
    const std::size_t escapes = (kLimit - 1) / 3;
    CStringT text = Filled(escapes + 2, '-');
    text.GetBuffer()[escapes] = 'a';
    text.ReleaseBuffer(static_cast<int>(escapes + 1));
    {
        CStringT encoded = URLEncode(text);
        ASSERT_EQ(static_cast<std::size_t>(encoded.GetLength()), kLimit);
        EXPECT_EQ(std::string(encoded.GetString(), 6), "%2D%2D");
        EXPECT_EQ(std::string(encoded.GetString() + kLimit - 4, 4), "%2Da");
    }
    text.GetBuffer(static_cast<int>(escapes + 2))[escapes + 1] = 'a';
    text.ReleaseBuffer(static_cast<int>(escapes + 2));
    EXPECT_THROW(URLEncode(text), std::bad_alloc);
}

TEST(HugeURL_IS_UTF8, PastAnInt) {
    // More UTF-16 units than an int counts: the answer is still counted, not
    // given up.
    TOOLBELT_REQUIRE_HUGE_MEMORY();
    std::string text = Text("", kPastInt, 'a', Bytes("E4 B8 AD"));
    EXPECT_TRUE(HostUrlCode::URL_IS_UTF8(text.c_str()));
    // E4 B8 E4: a character cut short, with a count of high bytes that
    // still divides by three, so that only the count of units can tell.
    text[text.size() - 1] = '\xE4';
    EXPECT_FALSE(HostUrlCode::URL_IS_UTF8(text.c_str()));
}
