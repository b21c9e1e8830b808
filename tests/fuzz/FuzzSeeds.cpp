// Seeds for every fuzz program, whichever driver it links.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FuzzTarget.h"

// Writes a target's starting inputs to a folder when the command line asks, then ends the process
// before any fuzzing. The weak fuzzSeeds gives none, and a target's own definition replaces it at
// link time.
__attribute__((weak)) std::vector<std::string> fuzzSeeds() {
    return {};
}

int fuzzWriteSeeds(const char* folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return -1;
    std::vector<std::string> seeds = fuzzSeeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        snprintf(name, sizeof name, "seed-%03zu", i);
        std::string path = (std::filesystem::path(folder) / name).string();
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return -1;
        bool ok = fwrite(seeds[i].data(), 1, seeds[i].size(), f) == seeds[i].size();
        // Closing comes first in the test so that a short write still releases the file; fclose
        // also reports buffered bytes that failed to flush.
        if (fclose(f) != 0 || !ok) return -1;
    }
    return (int)seeds.size();
}

void fuzzSeedFlag(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--write-seeds=", 14) != 0) continue;
        int n = fuzzWriteSeeds(argv[i] + 14);
        if (n < 0) {
            fprintf(stderr, "fuzz: cannot write the seeds into %s\n", argv[i] + 14);
            exit(1);
        }
        printf("fuzz: %d seeds written into %s\n", n, argv[i] + 14);
        // Ends with 0 even for zero seeds; only a negative count is failure.
        exit(0);
    }
}
