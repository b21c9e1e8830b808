// Load speed of the sample materials (MB/s of file bytes), against reading
// the same files whole with stdio: the cost of parsing and of making the
// level buffers over the plain read.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Render/gfxMaterial.h"
#include "dgBytes.h"
#include "dgSample.h"

namespace {

tHostServices g_hs;
std::string g_dir;
std::vector<std::string> g_paths;
// Total size of the files in g_paths. Setup appends to both, so it must run only once, or the
// files would be loaded and counted twice.
int64_t g_bytes = 0;

// One pass loads every sample, so it counts as g_bytes bytes and g_paths.size() items. Each
// material is freed before the next one loads, and the freeing is timed too.
void BM_MaterialLoad(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& path : g_paths) {
            tMaterial* mat = gfxMaterial_Load(path.c_str(), 0, 0);
            if (!mat) state.SkipWithError("a sample material did not load");
            gfxMaterial_Free(mat);
        }
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.SetItemsProcessed(state.iterations() * (int64_t)g_paths.size());
}

void BM_MaterialFread(benchmark::State& state) {
    // Each file must fit in this megabyte: fread would cut a longer one short while g_bytes still
    // counted its full size.
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        for (const std::string& path : g_paths) {
            FILE* f = fopen(path.c_str(), "rb");
            size_t n = fread(buf.data(), 1, buf.size(), f);
            fclose(f);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.SetItemsProcessed(state.iterations() * (int64_t)g_paths.size());
}

BENCHMARK(BM_MaterialLoad);
BENCHMARK(BM_MaterialFread);

// Writes the samples to a folder of their own, so that the destructor can delete the whole tree
// without touching other benchmarks' files.
struct Setup {
    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&g_hs));
        g_dir = benchFolder() + "/material";
        for (const dg::SampleFile& f : dg::sampleMaterials()) {
            g_paths.push_back(g_dir + "/" + f.path);
            dg::writeFile(g_paths.back(), f.bytes);
            g_bytes += (int64_t)f.bytes.size();
        }
        benchRatio("BM_MaterialLoad", "BM_MaterialFread");
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
