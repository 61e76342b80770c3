// A small host of the library for the application-path tests: started from
// wherever a test put it, it writes what the library says about its own
// executable to the file named by its argument, one line each: directory,
// file name, full path.
//
// Its first calls come from several threads at once, each starting with
// another of the three functions, so that the caches are created and filled
// concurrently; it fails (status 1) when the threads do not agree.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Toolbelt.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int kThreads = 12;
    std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(3));
    std::atomic<int> waiting{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++waiting;
            while (!go) std::this_thread::yield();
            for (int k = 0; k < 3; ++k) {
                const int which = (i + k) % 3;
                const CStringT text = which == 0   ? GetAppExePath()
                                      : which == 1 ? GetAppExeFileName()
                                                   : GetAppExePathName();
                results[i][which] = text.GetString();
            }
        });
    }
    while (waiting < kThreads) std::this_thread::yield();
    go = true;
    for (std::thread& t : threads) t.join();
    for (int i = 1; i < kThreads; ++i)
        if (results[i] != results[0]) return 1;

    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 3;
    for (const std::string& line : results[0]) std::fprintf(out, "%s\n", line.c_str());
    return std::fclose(out) == 0 ? 0 : 3;
}
