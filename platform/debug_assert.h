// Internal preconditions, checked where a broken one should stop the
// process at once: the Debug builds (linux-asan) and the fuzz build, which
// compiles with NDEBUG undefined.  Release builds compile them away, so they
// may sit in the hot loops.  They state what a caller inside the library
// must already have made true; outside input is never checked with them.
#ifndef TOOLBELT_PLATFORM_DEBUG_ASSERT_H
#define TOOLBELT_PLATFORM_DEBUG_ASSERT_H

#if defined(NDEBUG)
#  define TOOLBELT_DEBUG_ASSERT(condition) static_cast<void>(0)
#else
#  include <cstdio>
#  include <cstdlib>
#  define TOOLBELT_DEBUG_ASSERT(condition)                                                       \
    ((condition) ? static_cast<void>(0)                                                          \
                 : (std::fprintf(stderr, "%s:%d: broken precondition: %s\n", __FILE__, __LINE__, \
                                 #condition),                                                    \
                    std::abort()))
#endif

#endif
