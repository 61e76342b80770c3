// Whether this test program is built with AddressSanitizer: its shadow memory
// and checks make the largest allocations and the longest runs impractical,
// so the tests that need them skip there with the reason.
#ifndef TOOLBELT_TESTS_SUPPORT_SANITIZERS_H
#define TOOLBELT_TESTS_SUPPORT_SANITIZERS_H

namespace toolbelt_test {

// GCC defines __SANITIZE_ADDRESS__; clang says so through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#  else
constexpr bool kSanitized = false;
#  endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace toolbelt_test

#endif
