// A small generator for tests that make texts of their own: splitmix64, so
// that every run, on every platform, tests the same texts.
#ifndef TOOLBELT_TESTS_SUPPORT_RANDOM_H
#define TOOLBELT_TESTS_SUPPORT_RANDOM_H

#include <cstdint>

namespace toolbelt_test {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

private:
    std::uint64_t state_;
};

}  // namespace toolbelt_test

#endif
