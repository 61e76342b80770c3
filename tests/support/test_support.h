// Helpers shared by the test programs.
#ifndef TOOLBELT_TESTS_SUPPORT_TEST_SUPPORT_H
#define TOOLBELT_TESTS_SUPPORT_TEST_SUPPORT_H

#include <string>

namespace toolbelt_test {

// "E4 B8 AD" -> the three bytes.
std::string Bytes(const char* hex);

// The bytes as two-digit hex, for failure messages: "E4 B8 AD".
std::string Hex(const std::string& bytes);

// The platform's system ANSI code page (what CP_ACP means).
unsigned SystemCodePage();

// Makes the calling thread's ANSI code page (CP_THREAD_ACP) 936 or 1252 for
// the object's lifetime: on Windows through the thread locale, elsewhere
// through the thread's C locale.  ok() is false, with the reason in
// reason(), when the platform cannot (a locale not generated).
class ScopedThreadCodePage {
public:
    explicit ScopedThreadCodePage(unsigned code_page);
    ~ScopedThreadCodePage();
    ScopedThreadCodePage(const ScopedThreadCodePage&) = delete;
    ScopedThreadCodePage& operator=(const ScopedThreadCodePage&) = delete;

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }

private:
    bool ok_ = false;
    std::string reason_;
    void* saved_ = nullptr;
    void* made_ = nullptr;
    unsigned long saved_lcid_ = 0;
};

}  // namespace toolbelt_test

// Skips the test, with the reason, unless the thread's code page could be set.
#define TOOLBELT_THREAD_CODE_PAGE(var, cp)       \
  ::toolbelt_test::ScopedThreadCodePage var(cp); \
  if (!var.ok()) GTEST_SKIP() << var.reason()

// Skips the test unless the process runs with the system code page cp (the
// tests run once more with a locale environment for 936 and for 1252).
#define TOOLBELT_REQUIRE_SYSTEM_CODE_PAGE(cp)                                    \
  if (::toolbelt_test::SystemCodePage() != (cp))                                 \
  GTEST_SKIP() << "needs the system code page " << (cp) << ", this process has " \
               << ::toolbelt_test::SystemCodePage() << " (see the test program's locale runs)"

#endif
