// A standalone driver for the fuzz targets: feeds the target's seeds, then
// random mutations of them (bit flips, byte changes, cuts, duplicated and
// removed spans, boundary integers). Deterministic for a given --seed.
//
//   fuzz_<name> [--runs=N] [--seed=S]   N mutations (3000) from seed S (1)
//   fuzz_<name> --write-seeds=DIR       writes the seeds and ends
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "FuzzTarget.h"

namespace {

void mutate(std::string& s, std::mt19937& rng) {
    int edits = 1 + (int)(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        size_t n = s.size();
        switch (rng() % 8) {
        case 0: // flip a bit
            if (n) s[rng() % n] ^= (char)(1u << (rng() % 8));
            break;
        case 1: // random byte
            if (n) s[rng() % n] = (char)rng();
            break;
        case 2: // cut the tail
            if (n) s.resize(rng() % n);
            break;
        case 3: { // duplicate a span
            if (!n) break;
            size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 64);
            s.insert(at, s.substr(at, len));
            break;
        }
        case 4: { // remove a span
            if (!n) break;
            size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 64);
            s.erase(at, len);
            break;
        }
        case 5: { // boundary 32-bit value
            if (n < 4) break;
            static const uint32_t kValues[] = {0,      1,          0x7F,        0x80,       0xFF,
                                               0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
            uint32_t v = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
            memcpy(&s[rng() % (n - 3)], &v, 4);
            break;
        }
        case 6: // append junk
            for (int i = 0, k = (int)(rng() % 16); i < k; ++i) s.push_back((char)rng());
            break;
        default: // small arithmetic on a byte
            if (n) s[rng() % n] += (char)((int)(rng() % 9) - 4);
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    fuzzSeedFlag(argc, argv);
    long runs = 3000;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--runs=", 7) == 0) runs = atol(argv[i] + 7);
        if (strncmp(argv[i], "--seed=", 7) == 0) seed = (unsigned)atol(argv[i] + 7);
    }
    std::vector<std::string> seeds = fuzzSeeds();
    seeds.push_back(std::string());
    for (const std::string& s : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    std::mt19937 rng(seed);
    for (long r = 0; r < runs; ++r) {
        std::string s = seeds[rng() % seeds.size()];
        mutate(s, rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    printf("fuzz: %zu seeds, %ld mutations, no fault\n", seeds.size(), runs);
    return 0;
}
