// Load speed of the sample colormap (all tables, 213824 bytes) and of one
// with only its light table, in MB/s of file bytes, against reading the same
// file whole with stdio.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Render/gfxColormap.h"
#include "dgBytes.h"
#include "dgSample.h"

namespace {

tHostServices g_hs;
std::string g_dir, g_full, g_light;
int64_t g_fullBytes = 0, g_lightBytes = 0;

// Loads and frees the map in every pass, so both costs are in the measured time. The file's size
// in bytes sets the rate and also tells the two files apart.
void load(benchmark::State& state, const std::string& path, int64_t bytes) {
    for (auto _ : state) {
        tColormap cm;
        gfxColormap_Load(path.c_str(), &cm);
        // Zero flags count as a failure only for the full file (213824 > 17216). The light-only
        // file is exactly 17216 bytes long and has its flags zeroed on purpose, so it passes.
        if (cm.flags == 0 && bytes > 17216) state.SkipWithError("the sample colormap did not load");
        gfxColormap_FreeEntry(&cm);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ColormapLoadFull(benchmark::State& state) {
    load(state, g_full, g_fullBytes);
}

void BM_ColormapLoadLight(benchmark::State& state) {
    load(state, g_light, g_lightBytes);
}

void BM_ColormapFread(benchmark::State& state) {
    // One megabyte takes the whole file in a single fread, and is allocated before the timed loop.
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        FILE* f = fopen(g_full.c_str(), "rb");
        size_t n = fread(buf.data(), 1, buf.size(), f);
        fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * g_fullBytes);
}

BENCHMARK(BM_ColormapLoadFull);
BENCHMARK(BM_ColormapLoadLight);
BENCHMARK(BM_ColormapFread);

struct Setup {
    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&g_hs));
        g_dir = benchFolder() + "/colormap";
        dg::SampleFile full = dg::sampleColormap();
        g_full = g_dir + "/" + full.path;
        g_fullBytes = (int64_t)full.bytes.size();
        dg::writeFile(g_full, full.bytes);
        // The light-table-only kind is the full file's first 17216 bytes
        // with flags 0.
        std::string light = full.bytes.substr(0, 17216);
        light[8] = light[9] = light[10] = light[11] = 0;
        g_light = g_dir + "/light.cmp";
        g_lightBytes = (int64_t)light.size();
        dg::writeFile(g_light, light);
        benchRatio("BM_ColormapLoadFull", "BM_ColormapFread");
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
};
// Stands below the strings and sizes that Setup fills, because objects at namespace scope in one
// file are initialised in the order they are defined.
const bool g_setup = benchSetUp<Setup>();

} // namespace
