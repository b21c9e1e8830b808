// The game view's frame of the sample level from the player start (software,
// 640 x 480 in 8-bit colour, the display in memory): the whole frame of the
// game view, palette effects, buffer locks and the present with its
// conversion into the screen's pixels included, against the bare frame of
// the engine's draw entry on the same view and canvas.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskCamera.h"
#include "Engine/veskRender.h"
#include "Main/vxGame.h"
#include "MemoryDisplay.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "SampleLevel.h"

namespace {

struct Setup {
    tHostServices hs;
    std::string dir, old;
    MemoryDisplay display;
    int ok = 0;

    Setup() {
        old = std::filesystem::current_path().string();
        dir = benchengine::start(&hs, ("orvane-bench-vxgame-" + std::to_string(getpid())).c_str());
        display.outputs = {memoryDisplay_Output("Screen", {{640, 480}})};
        memoryDisplay_Install(&display);
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(&hs);
        if (!vxGame_Startup() || !veskMain_OpenLevel("level1.vxl") || !sampleLevel_TakePlayer())
            return;
        tWorld* w = veskWorld_pCurWorld;
        vxGame_displaySettings.viewSize = VXGAME_NUM_VIEW_SIZES - 1;
        ok = vxGame_OpenDisplay(w->colormaps[0].palette);
    }
    ~Setup() {
        vxGame_Shutdown();
        gfxRender_Shutdown();
        gfxDrawList_SetRasterEntries(nullptr);
        memoryDisplay_Install(nullptr);
        benchengine::stop(dir);
        std::filesystem::current_path(old);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_GameDraw(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the game view did not open");
    for (auto _ : state) vxGame_Draw();
    state.SetItemsProcessed(state.iterations());
    state.counters["sectors"] = veskRender_scene.numVisible;
    state.counters["polygons"] = gfxDrawList_GetDrawnCount();
    state.counters["presents"] = setup().display.presents;
}

void BM_SceneDraw(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the game view did not open");
    for (auto _ : state) {
        gfxRender_BeginFrame();
        veskMain_Draw();
        gfxRender_EndFrame();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sectors"] = veskRender_scene.numVisible;
    state.counters["polygons"] = gfxDrawList_GetDrawnCount();
}

BENCHMARK(BM_GameDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneDraw)->Unit(benchmark::kMicrosecond);

const bool kRatio = [] {
    benchRatio("BM_GameDraw", "BM_SceneDraw");
    return true;
}();

} // namespace
