// The game layer over the engine's recording neighbours on the sample
// level: the display in memory, the screens recording what the game asks of
// them, the program active, and the game view and mode machine started.
#pragma once

#include <string>
#include <vector>

#include "EngineFake.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxScreens.h"
#include "Main/vxWin.h"
#include "MemoryDisplay.h"
#include "Platform/stdWindow.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"

namespace game {

inline std::vector<std::string> g_screens; // what was asked of the screens
inline int g_menuDepth = 0;
inline int g_movieEnded = 0; // the cut-scene's step reports the end
inline int g_moviePlays = 1; // the cut-scene starts
// Called by the script system's "startup" broadcast, as a level's scripts
// would run at the start of play.
inline void (*g_onStartup)() = nullptr;

inline void screen(const std::string& what) {
    g_screens.push_back(what);
}

inline void recordScreens(tGameScreens* s) {
    s->menuDepth = [] { return g_menuDepth; };
    s->setMenuAbort = [](int a) { screen("abort " + std::to_string(a)); };
    s->openMenuDisplay = [](const char* bg) {
        return screen(std::string("menu display ") + bg), 1;
    };
    s->closeMenuDisplay = [] { screen("menu display closed"); };
    s->dialog = [](const char* t, const char* x) { screen(std::string("dialog ") + t + " " + x); };
    s->dialogWhy = [](const char* t, const char* x, const char* why) {
        screen(std::string("dialog ") + t + " " + x + " (" + why + ")");
    };
    s->mainMenu = [] { return screen("main menu"), 1; };
    s->cutsceneList = [] { return screen("cut-scene list"), 1; };
    s->inGameMenu = [] { return screen("in-game menu"), 1; };
    s->tally = [] { return screen("tally"), 1; };
    s->forcePowers = [](int spend) { return screen("force " + std::to_string(spend)), 1; };
    s->synchronizing = [] { return screen("synchronizing"), 1; };
    s->multiTally = [] { return screen("multiplayer tally"), 1; };
    s->showVersion = [] { screen("version screen"); };
    s->showLevel = [](const char* file, const char16_t*) {
        screen(std::string("loading ") + file);
    };
    s->closeLoading = [] { screen("loading closed"); };
    s->playCutscene = [](const char* path) {
        return screen(std::string("play ") + path), g_moviePlays;
    };
    s->tickCutscene = [] { return g_movieEnded; };
    s->stopCutscene = [] { return screen("stop"), 1; };
    s->drawPaused = [] { screen("paused line"); };
}

inline int count(const std::vector<std::string>& calls, const std::string& what) {
    int n = 0;
    for (const std::string& c : calls) n += c == what;
    return n;
}

inline void activate(int active) {
    stdWindow_WndProc(nullptr, WM_ACTIVATEAPP, active, 0);
    stdWindow_WndProc(nullptr, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

// The engine's neighbours recording, with a players stand-in that makes
// the level's first player thing the local player.
inline tEngineServices services(bool multiplayer) {
    tEngineServices s = fake::services(multiplayer);
    fake::g_players.multiplayer = multiplayer;
    s.players.setLocal = [](int slot) {
        fake::note("player.local " + std::to_string(slot));
        tWorld* w = veskWorld_pCurWorld;
        for (uint32_t i = 0; w && i < w->sizeThings; ++i)
            if (w->things[i].type == THING_PLAYER) {
                w->playerThing = w->cameraFocus = &w->things[i];
                return;
            }
    };
    s.script.broadcastMessage = [](int m, int, int, int, int) {
        fake::note("cog.broadcast " + std::to_string(m));
        if (m == COGMSG_STARTUP && g_onStartup) g_onStartup();
    };
    return s;
}

class GameTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_screens.clear();
        g_menuDepth = g_movieEnded = 0;
        g_moviePlays = 1;
        g_onStartup = nullptr;
        display.outputs = {memoryDisplay_Output("Screen", {{640, 480}})};
        memoryDisplay_Install(&display);
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(hs);
        vxScreens_Install(recordScreens);
        vxMain_options = tMainOptions{};
        vxMain_ResetPlayerOptions();
        vxMain_startLevel[0] = vxMain_startEpisode[0] = 0;
        savedPHS_ = vxMain_pHS;
        vxMain_pHS = hs;
    }
    void TearDown() override {
        vxMode_Shutdown();
        vxGame_Shutdown();
        veskMain_FreeStatic();
        vxScreens_Install(nullptr);
        gfxRender_Shutdown();
        gfxDrawList_Reset();
        gfxDrawList_SetRasterEntries(nullptr);
        memoryDisplay_Install(nullptr);
        activate(0);
        vxMain_pHS = savedPHS_;
        g_onStartup = nullptr;
        EngineTest::TearDown();
    }
    // The engine, the game view and the mode machine, the program active.
    void startGame(bool multiplayer = false) {
        tEngineServices s = services(multiplayer);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        vxGame_ResetDisplaySettings();
        vxGame_Startup();
        vxMode_Startup();
        activate(1);
        fake::g_calls.clear();
    }
    // One idle pass, `ms` of host time after the last.
    static void pass(uint32_t ms = 10) {
        fake::g_clock += ms;
        vxMode_Tick();
    }
    // Passes until the mode is current with nothing pending (at most n).
    static bool reach(int mode, int n = 8) {
        for (int i = 0; i < n; ++i) {
            if (vxMode_state.mode == mode && !vxMode_state.pending) return true;
            pass();
        }
        return vxMode_state.mode == mode && !vxMode_state.pending;
    }
    MemoryDisplay display;

private:
    tHostServices* savedPHS_ = nullptr;
};

} // namespace game
