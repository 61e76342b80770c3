// Writes the PE fixtures of the file-version tests into a folder, as seeds
// for the fuzz target of the version reader (fuzz/make-seeds.sh runs it).
//
//   pe_fixture_seeds FOLDER
#include <cstdio>
#include <string>

#include "support/pe_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pe_fixture_seeds FOLDER\n");
        return 2;
    }
    for (const auto& [name, bytes] : toolbelt_test::pe::SeedFixtures()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
