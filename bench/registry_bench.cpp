// The linux registry store under RegisterFileRelation's five keys: how a
// call's cost grows with the store (each change rewrites the whole file
// under its lock), and how much of it is the two fsyncs of each change.
//
//   build/linux/bin/registry_bench
//
// BM_RegisterFileType/N: one file type into a store of N keys (the desktop
// side left out: it is the same whatever the store holds).
// BM_RewritesWith(out)Fsync/N: the file work alone of a call's ten changes,
// with and without the fsyncs; their difference is the fsyncs' share.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/registry_store.h"
#include "shell/file_types.h"

namespace {

void NoDesktop(const char*, const char*, const char*, const char*, const char*) {}

const toolbelt::RegistryCalls kStoreOnly = {toolbelt::kPlatformRegistryCalls.create_key,
                                            toolbelt::kPlatformRegistryCalls.set_value,
                                            toolbelt::kPlatformRegistryCalls.close_key, NoDesktop};

// A scratch store of `keys` keys, the environment pointed at it.
std::string MakeStore(int keys) {
    char folder[] = "/tmp/toolbelt-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return std::string();
    setenv("XDG_CONFIG_HOME", folder, 1);
    toolbelt::posix::UpdateRegistryStore([keys](toolbelt::posix::RegistryStore& store) {
        for (int i = 0; i < keys; ++i) store.Add("Filler" + std::to_string(i)).has_default = true;
        return true;
    });
    return folder;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
        fclose(f);
    }
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    if (sync) fsync(fd);
    close(fd);
}

void BM_RegisterFileType(benchmark::State& state) {
    const std::string folder = MakeStore(static_cast<int>(state.range(0)));
    const std::string store = folder + "/toolbelt/classes.reg";
    // Each call starts from the same store: the one the call grew is put
    // back outside the timing.
    const std::string original = ReadAll(store);
    for (auto _ : state) {
        toolbelt::RegisterFileType(".bench", "C:\\Tools\\viewer.exe", "BenchFile",
                                   "C:\\Tools\\viewer.exe,0", "Bench type", kStoreOnly);
        state.PauseTiming();
        WriteAll(store, original, false);
        state.ResumeTiming();
    }
    state.counters["store_bytes"] = static_cast<double>(original.size());
    std::system(("rm -rf " + folder).c_str());
}

// The file work of one call's ten changes (every key of a new type created,
// then set) without the reading and the store's text: written, fsynced or
// not, renamed, the folder fsynced or not.  The difference of the two is
// what the fsyncs cost.
void Rewrites(benchmark::State& state, bool sync) {
    const std::string folder = MakeStore(static_cast<int>(state.range(0)));
    const std::string store = folder + "/toolbelt/classes.reg";
    const std::string bytes = ReadAll(store);
    const int dir = open((folder + "/toolbelt").c_str(), O_RDONLY | O_DIRECTORY);
    for (auto _ : state) {
        for (int change = 0; change < 10; ++change) {
            WriteAll(store + ".tmp", bytes, sync);
            rename((store + ".tmp").c_str(), store.c_str());
            if (sync) fsync(dir);
        }
    }
    close(dir);
    std::system(("rm -rf " + folder).c_str());
}

void BM_RewritesWithFsync(benchmark::State& state) { Rewrites(state, true); }
void BM_RewritesWithoutFsync(benchmark::State& state) { Rewrites(state, false); }

BENCHMARK(BM_RegisterFileType)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewritesWithFsync)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewritesWithoutFsync)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
