// A small generator for tests and benchmarks that make texts of their own:
// splitmix64, so that every run, on every platform, uses the same texts.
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
    // True with probability p: the top 53 bits as a double in [0, 1).
    bool Chance(double p) { return (Next() >> 11) * (1.0 / 9007199254740992.0) < p; }

private:
    std::uint64_t state_;
};

}  // namespace toolbelt_test

#endif
