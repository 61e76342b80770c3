// Starting threads so that their first steps overlap.
#ifndef TOOLBELT_TESTS_CONCURRENCY_RUN_TOGETHER_H
#define TOOLBELT_TESTS_CONCURRENCY_RUN_TOGETHER_H

#include <atomic>
#include <thread>
#include <vector>

namespace toolbelt_test {

// Runs body(index) on count threads and waits for them.  Each thread waits
// until all have started before it calls body: a thread started later would
// otherwise find the first call's work done, and a first-use race would
// never be run.
template <typename Body>
void RunTogether(int count, Body body) {
    std::atomic<int> waiting{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            ++waiting;
            while (waiting.load() < count) std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace toolbelt_test

#endif
