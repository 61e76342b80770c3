// A caller's output buffer with room past what a function may write, every
// byte '#' beforehand, so that a test sees what was written and where.
#ifndef TOOLBELT_TESTS_SUPPORT_GUARDED_BUFFER_H
#define TOOLBELT_TESTS_SUPPORT_GUARDED_BUFFER_H

#include <cstring>

namespace toolbelt_test {

struct GuardedBuffer {
    char bytes[32];
    GuardedBuffer() { std::memset(bytes, '#', sizeof bytes); }
    bool Untouched() const {
        for (char c : bytes)
            if (c != '#') return false;
        return true;
    }
};

}  // namespace toolbelt_test

#endif
