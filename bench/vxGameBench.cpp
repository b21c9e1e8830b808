// The game view's frame of the sample level from the player start (software,
// 640 x 480 in 8-bit colour, the display in memory): the whole frame of the
// game view, palette effects, buffer locks and the present with its
// conversion into the screen's pixels included, against the bare frame of
// the engine's draw entry on the same view and canvas; and what is drawn
// over the scene (HUD with its panels and a changing number, message
// lines) against that scene.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskCamera.h"
#include "Engine/veskRender.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxDevConsole.h"
#include "Main/vxGame.h"
#include "Main/vxHud.h"
#include "Main/vxHudInventory.h"
#include "MemoryDisplay.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "SampleLevel.h"
#include "dgHud.h"

namespace {

struct Setup {
    tHostServices hs;
    std::string dir, old;
    MemoryDisplay display;
    int ok = 0;

    Setup() {
        old = std::filesystem::current_path().string();
        dir = benchengine::start(&hs, ("orvane-bench-vxgame-" + std::to_string(getpid())).c_str());
        // The HUD's files with the sample content's message fonts.
        std::vector<dg::SampleFile> hud;
        std::string error;
        if (!dg::hudFiles(true, &hud, &error)) hud = dg::hudTestFiles();
        for (const dg::SampleFile& f : hud) dg::writeFile(dir + "/" + f.path, f.bytes);
        display.outputs = {memoryDisplay_Output("Screen", {{640, 480}})};
        memoryDisplay_Install(&display);
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(&hs);
        if (!vxGame_Startup() || !veskMain_OpenLevel("level1.vxl") || !sampleLevel_TakePlayer())
            return;
        tWorld* w = veskWorld_pCurWorld;
        // The full screen with the HUD's status panels.
        vxGame_displaySettings.viewSize = VXGAME_NUM_VIEW_SIZES - 2;
        vxDevConsole_Startup();
        ok = vxGame_OpenDisplay(w->colormaps[0].palette);
    }
    ~Setup() {
        vxGame_Shutdown();
        vxDevConsole_Shutdown();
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

// The HUD, the inventory HUD and the message lines of one frame: a
// permanent line and a plain one on screen, the health changing every
// frame so that its number and gauge are drawn again.
void BM_HudDraw(benchmark::State& state) {
    if (!setup().ok) return state.SkipWithError("the game view did not open");
    tThing* player = veskPlayer_GetLocalThing();
    vxDevConsole_SetMessageNarrow(VXMSG_STATS, "60.000");
    vxDevConsole_AddMessage(u"A plain message line");
    int64_t n = 0;
    for (auto _ : state) {
        if (player) player->typeInfo.actor.health = (float)(50 + (n++ & 31));
        vxDevConsole_RenderLines();
        vxHudInventory_Clear(vxGame_GetDrawBuffer(), vxGame_GetCanvas());
        vxHud_Prepare();
        vxHud_Draw();
        vxDevConsole_DrawLines();
        vxHudInventory_Draw(vxGame_GetDrawBuffer(), player);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GameDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneDraw)->Unit(benchmark::kMicrosecond);

const bool kRatio = [] {
    benchRatio("BM_GameDraw", "BM_SceneDraw");
    benchRatio("BM_HudDraw", "BM_SceneDraw");
    return true;
}();

} // namespace
