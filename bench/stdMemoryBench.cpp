// Allocator churn shaped like a level load: many small records and names of
// 8 to 256 bytes, a third of them freed again in random order, the rest freed
// at the end, against the C library's malloc on the same sequence. Each runs
// twice: with the heap trimming the host start-up sets, and with the C
// library's own (a 128 KiB threshold), which gives the pages of every chunk
// handed back to the heap back to the system as well.
#include <malloc.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdMemory.h"
#include "General/stdPlatform.h"

namespace {

struct Op {
    uint32_t size;  // allocate this many bytes, or
    int32_t freeAt; // free the live block at this index (-1: allocate)
};

const std::vector<Op>& churn() {
    static std::vector<Op> ops = [] {
        std::vector<Op> v;
        std::mt19937 rng(42);
        size_t live = 0;
        for (int i = 0; i < 30000; ++i) {
            if (live > 0 && rng() % 3 == 0) {
                v.push_back({0, (int32_t)(rng() % live)});
                --live;
            } else {
                v.push_back({(uint32_t)(8 + rng() % 249), -1});
                ++live;
            }
        }
        return v;
    }();
    return ops;
}

template <typename Alloc, typename Free>
void runChurn(benchmark::State& state, Alloc alloc, Free release) {
    const std::vector<Op>& ops = churn();
    std::vector<void*> live;
    live.reserve(ops.size());
    for (auto _ : state) {
        for (const Op& op : ops) {
            if (op.freeAt < 0) {
                void* p = alloc(op.size);
                static_cast<char*>(p)[0] = 1;
                live.push_back(p);
            } else {
                release(live[op.freeAt]);
                live[op.freeAt] = live.back();
                live.pop_back();
            }
        }
        for (void* p : live) release(p);
        live.clear();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)ops.size());
}

// The C library's threshold for the length of one benchmark, then the
// host's again (through the host start-up that set it).
struct LibraryTrimming {
    LibraryTrimming() { mallopt(M_TRIM_THRESHOLD, 128 * 1024); }
    ~LibraryTrimming() {
        static tHostServices hs;
        stdHost_Initialize(&hs);
    }
};

void BM_PoolChurn(benchmark::State& state) {
    runChurn(state, stdMemory_Alloc, stdMemory_Free);
}
void BM_MallocChurn(benchmark::State& state) {
    runChurn(state, malloc, free);
}
void BM_PoolChurnTrimmed(benchmark::State& state) {
    LibraryTrimming trimming;
    runChurn(state, stdMemory_Alloc, stdMemory_Free);
}
void BM_MallocChurnTrimmed(benchmark::State& state) {
    LibraryTrimming trimming;
    runChurn(state, malloc, free);
}

BENCHMARK(BM_PoolChurn);
BENCHMARK(BM_MallocChurn);
BENCHMARK(BM_PoolChurnTrimmed);
BENCHMARK(BM_MallocChurnTrimmed);

struct Setup {
    Setup() {
        static tHostServices hs;
        stdPlatform_Startup(stdHost_Initialize(&hs));
        benchRatio("BM_PoolChurn", "BM_MallocChurn");
        benchRatio("BM_PoolChurnTrimmed", "BM_MallocChurnTrimmed");
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
