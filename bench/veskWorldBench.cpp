// Loading a generated level of about 2000 sectors (45 x 45 rooms, each
// joined to its east neighbour, the first column also northwards), in MB/s
// of level text, against the text reader alone reading the same file line
// by line. The materials are the static world's, so the level's loads find
// them in the hash, as a level's shared materials do in the game.
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchMain.h"
#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace {

// One table for the whole run: Setup fills it, then hands it to the platform and the engine.
tHostServices g_hs;
std::string g_dir;
// Length of the generated level text, set by Setup; both benchmarks divide the same byte count by
// their time, so their rates compare directly.
int64_t g_bytes = 0;

constexpr int kSide = 45;

// Stands in for the host's status, info and warning printers, so that message output is not part
// of the measured load.
int quiet(const char*, ...) {
    return 0;
}

dg::VxlFile bigLevel() {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    std::vector<dg::VxlBox> boxes;
    std::vector<dg::VxlDoor> doors;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Rooms are 6 units square and touch: x = 2 spans 12 to 18, and x = 3 starts at 18, on
            // the shared wall.
            float x0 = (float)x * 6, y0 = (float)y * 6;
            dg::VxlBox b{{x0, y0, 0}, {x0 + 6, y0 + 6, 4}, 0, 1, 2};
            b.coloredLight = (x + y) % 3 == 0;
            boxes.push_back(b);
            // Row by row, the order in which the boxes were pushed: x = 3, y = 2 is box 93.
            int i = y * kSide + x;
            // The test on x keeps the last room of a row from being joined to i + 1, which is the
            // first room of the next row.
            if (x + 1 < kSide) doors.push_back({i, i + 1, y0 + 2, y0 + 4, 0, 3});
            // One northward door per row is enough to connect everything: 45 * 44 + 44 = 2024
            // doors for 2025 rooms.
            if (x == 0 && y + 1 < kSide) doors.push_back({i, i + kSide, x0 + 2, x0 + 4, 0, 3});
        }
    return dg::vxlFromBoxes(f, boxes, doors);
}

void BM_LoadLevel(benchmark::State& state) {
    for (auto _ : state) {
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        if (!veskWorld_Load(w, "big.vxl")) {
            state.SkipWithError("the level did not load");
            break;
        }
        // Inside the timed loop, so a measured pass is a load together with its release.
        veskWorld_Close();
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

void BM_ReadText(benchmark::State& state) {
    for (auto _ : state) {
        stdConffile_Open("vxl\\big.vxl");
        int n = 0;
        while (stdConffile_ReadLine()) ++n;
        stdConffile_Close();
        // Keeps the line count in use, so the loop's result cannot be optimised away.
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

struct Setup {
    Setup() {
        stdHost_Initialize(&g_hs);
        g_hs.printStatus = g_hs.printInfo = g_hs.printWarning = quiet;
        stdPlatform_Startup(&g_hs);
        g_dir = benchFolder() + "/world";
        for (const dg::SampleFile& f : dg::sampleMaterials())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        dg::writeFile(g_dir + "/misc/cmp/sample.cmp",
                      dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
        dg::VxlFile shared = dg::sampleStaticWorld();
        // Holds the three materials that bigLevel names, besides its own default one.
        shared.materials = {{"dflt.mat"}, {"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
        dg::writeFile(g_dir + "/vxl/static.vxl", dg::vxlText(shared));
        std::string text = dg::vxlText(bigLevel());
        g_bytes = (int64_t)text.size();
        dg::writeFile(g_dir + "/vxl/big.vxl", text);
        // Both benchmarks open the level by a relative name, so the folder must be current before
        // the engine starts.
        std::filesystem::current_path(g_dir);
        veskMain_Startup(&g_hs);
        veskMain_LoadStatic("static.vxl");
        std::printf("level: %d sectors, %.1f MB\n", kSide * kSide, (double)g_bytes / 1e6);
        benchRatio("BM_LoadLevel", "BM_ReadText");
    }
    ~Setup() {
        veskMain_FreeStatic();
        veskMain_Shutdown();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
