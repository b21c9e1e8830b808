// A recording stand-in for the script system, the AI and the players layer,
// and a host clock the tests set: what the engine's top level calls of its
// neighbours is listed by name, with the arguments that matter.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Platform/stdSound.h"
#include "SampleLevel.h"
#include "TestHost.h"
#include "dgBytes.h"
#include "dgSample.h"

namespace fake {

inline std::vector<std::string> g_calls;
inline std::vector<std::string> g_console;
inline std::vector<std::string> g_log;
// Start-up answers by entry name ("cog", "ai", "aiclass", "net", "netmsg");
// 1 when not given.
inline std::map<std::string, int> g_answers;
inline tPlayerValues g_players;
inline uint32_t g_clock;

inline uint32_t clock() {
    return g_clock;
}

// Live blocks of the host allocator, counted around the default entries.
inline int64_t g_live;
inline void* (*g_alloc)(size_t);
inline void (*g_free)(void*);
inline void* (*g_realloc)(void*, size_t);
inline void* countAlloc(size_t size) {
    void* p = g_alloc(size);
    if (p) ++g_live;
    return p;
}
inline void countFree(void* p) {
    if (p) --g_live;
    g_free(p);
}
inline void* countRealloc(void* p, size_t size) {
    void* q = g_realloc(p, size);
    if (!p && q) ++g_live;
    return q;
}

inline void note(const std::string& what) {
    g_calls.push_back(what);
}
inline int answer(const char* name) {
    auto it = g_answers.find(name);
    return it == g_answers.end() ? 1 : it->second;
}

// Every entry the top level calls, recording itself.
inline tEngineServices services(bool withPlayers = false) {
    g_players = tPlayerValues{};
    tEngineServices s{};
    s.script = {
        .startup = [] { return note("cog.startup"), answer("cog"); },
        .shutdown = [] { note("cog.shutdown"); },
        .openLevel = [] { note("cog.open"); },
        .closeLevel = [] { note("cog.close"); },
        .broadcastMessage = [](int m, int, int, int,
                               int) { note("cog.broadcast " + std::to_string(m)); },
        .tick = [] { note("cog.tick"); },
        .checkPlayerAction =
            [](int action, int, float) {
                note("cog.playeraction " + std::to_string(action));
                return 1;
            },
    };
    s.ai = {
        .startup = [] { return note("ai.startup"), answer("ai"); },
        .shutdown = [] { note("ai.shutdown"); },
        .open = [] { note("ai.open"); },
        .close = [] { note("ai.close"); },
        .tick = [](float) { note("ai.tick"); },
        .hearingOpen = [] { note("aihearing.open"); },
        .hearingClose = [] { note("aihearing.close"); },
        .classStartup = [] { return note("aiclass.startup"), answer("aiclass"); },
        .classShutdown = [] { note("aiclass.shutdown"); },
    };
    s.players = {
        .values = withPlayers ? &g_players : nullptr,
        .freeSlot = [](int slot) { note("player.free " + std::to_string(slot)); },
        .setLocal = [](int slot) { note("player.local " + std::to_string(slot)); },
        .respawn = [](tThing*) { note("player.respawn"); },
        .close = [] { note("player.close"); },
        .newScreenEffects = [] { note("player.effects"); },
        .inventoryResetLevel = [](tThing*) { note("inventory.reset"); },
        .controlOpen = [] { note("control.open"); },
        .controlClose = [] { note("control.close"); },
        .controlTick = [](float, uint32_t) { note("control.tick"); },
        .consolePrint = [](const char* text) { g_console.push_back(text); },
        .consoleLog = [](const char* text) { g_log.push_back(text); },
        .consoleSkipLines = [] { note("console.skip"); },
    };
    s.game = {
        .netMsgStartup = [] { return note("netmsg.startup"), answer("netmsg"); },
        .netMsgShutdown = [] { note("netmsg.shutdown"); },
        .netStartup = [] { return note("net.startup"), answer("net"); },
        .netShutdown = [] { note("net.shutdown"); },
        .netMsgReceive = [] { note("netmsg.receive"); },
        .netStartGame = [] { note("net.startgame"); },
        .multiUpdate = [](uint32_t) { note("multi.update"); },
        .multiSendJoinAccept =
            [](int slot, int id, int target) {
                note("multi.joinaccept " + std::to_string(slot) + " " + std::to_string(id) + " " +
                     std::to_string(target));
            },
        .saveSave =
            [](const char* name, int overwrite, int, int) {
                note(std::string("save ") + name + " " + std::to_string(overwrite));
                return 1;
            },
        .saveTick = [] { note("save.tick"); },
        .syncSendSector = [](tSector*, int target,
                             uint32_t) { note("sync.sector " + std::to_string(target)); },
        .syncSendSectorFlags = [](tSector*, int target,
                                  uint32_t) { note("sync.sectorflags " + std::to_string(target)); },
        .syncSendSurface = [](tSurface*, int target,
                              uint32_t) { note("sync.surface " + std::to_string(target)); },
    };
    return s;
}

// The engine's host: the clock under the test's hand, the allocator
// counted, sound rendered into memory, and the working folder a temporary
// one holding the sample levels, materials and colormap. The engine's
// find-or-load operations are the renderer's load hooks, as the scene
// driver's start-up makes them, so that what a model or sprite names lands
// in the world's lists even before the engine starts. The engine is shut
// down again at the end.
class EngineTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        hs->clockMs = clock;
        g_alloc = hs->memAlloc;
        g_free = hs->memFree;
        g_realloc = hs->memRealloc;
        hs->memAlloc = countAlloc;
        hs->memFree = countFree;
        hs->memRealloc = countRealloc;
        g_live = 0;
        g_clock = 1000;
        g_calls.clear();
        g_console.clear();
        g_log.clear();
        g_answers.clear();
        veskMain_SetStepTrace(nullptr);
        veskMain_SetServices(nullptr);
        oldMaterialHook_ = gfxMaterial_SetLoadHook(veskMaterial_Load);
        oldModelHook_ = gfxModel_SetLoadHook(veskModel_Load);
        stdSound_UseLoopback(22050);
        for (const dg::SampleFile& f : sampleLevelFiles())
            ASSERT_EQ(dg::writeFile(tempPath(f.path), f.bytes), 1);
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(tempDir());
    }
    void TearDown() override {
        veskMain_CloseLevel();
        veskMain_Shutdown();
        veskMain_SetStepTrace(nullptr);
        veskMain_SetServices(nullptr);
        gfxMaterial_SetLoadHook(oldMaterialHook_);
        gfxModel_SetLoadHook(oldModelHook_);
        stdSound_UseLoopback(0);
        std::filesystem::current_path(oldDir_);
        HostTest::TearDown();
    }
    // Writes "vxl/<name>".
    void writeLevel(const std::string& name, const dg::VxlFile& file) {
        ASSERT_EQ(dg::writeFile(tempPath("vxl/" + name), dg::vxlText(file)), 1);
    }
    void start(bool withPlayers = false) {
        tEngineServices s = services(withPlayers);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        g_calls.clear();
    }

private:
    std::filesystem::path oldDir_;
    tMaterialLoadHook oldMaterialHook_ = nullptr;
    tModelLoadHook oldModelHook_ = nullptr;
};

// The engine's own start-up on the sample level, the cameras with it: the
// player stands at the start, the world's player and the cameras' focus,
// seen through its eyes.
class SampleLevelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player = sampleLevel_Open(hs);
        ASSERT_NE(player, nullptr) << testSinks().error;
    }
    void TearDown() override {
        sampleLevel_Close();
        EngineTest::TearDown();
    }
    // One engine tick, `ms` of host time after the last.
    static void tick(uint32_t ms = 20) {
        g_clock += ms;
        veskMain_Tick();
    }

    tThing* player = nullptr;
};

} // namespace fake
