// The state messages and saved games: THINGPOS, THINGSTATE and THINGFULL
// built and handled on the sample level's things (messages/s); and the save
// and load of the sample level mid-play against fwrite and fread of the same
// bytes (bytes/s).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Ai/veskAI.h"
#include "BenchEngine.h"
#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "Gameplay/veskSync.h"

namespace {

// Brings the sample level to a repeatable mid-play state, then times its messages and its saved
// game from there. The builders leave their result in the shared veskNetMsg_msg, so build() copies
// it out and handleLoop() puts it back before each dispatch. Setup saves the level once as
// level.vxs, which the load and fread benchmarks read, and keeps the same bytes in g_bytes, whose
// size gives the byte count for all four file benchmarks.
tHostServices g_hs;
std::string g_dir;
// The engine's time in milliseconds, read through g_hs.clockMs. It moves only in Setup's tick loop
// and stands still while the benchmarks run.
uint32_t g_clock = 1000;
std::string g_bytes; // the save of the sample level
tThing* g_player = nullptr;
tThing* g_door = nullptr;

// Searches the records up to and including lastThing and returns the first match. Free records are
// skipped because they may still hold an old name. Returns null when nothing matches.
tThing* named(const char* name) {
    tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (w->things[i].type != THING_FREE && !strcmp(w->things[i].name, name))
            return &w->things[i];
    return nullptr;
}

// The builder's body, kept for the handler's runs.
struct Built {
    uint16_t id;
    std::string body;
};

// Runs the builder once in file mode and copies the id and body out of the shared message, which
// the next builder or handler run overwrites.
template <typename F> Built build(F builder) {
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    builder();
    veskNetMsg_SetMode(0);
    // The length is passed explicitly because the body is binary: a zero byte in it must not end
    // the string.
    return {veskNetMsg_msg.id,
            std::string((const char*)veskNetMsg_msg.data, veskNetMsg_msg.length)};
}

template <typename F> void buildLoop(benchmark::State& state, F builder) {
    // The mode is set once around the loop, so that switching it is not part of the measured time.
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    for (auto _ : state) {
        builder();
        benchmark::DoNotOptimize(veskNetMsg_msg.length);
    }
    veskNetMsg_SetMode(0);
    state.SetItemsProcessed(state.iterations());
}

// Dispatches the same message again and again. A zero return from the dispatcher counts as a
// failure, and failures are reported after the loop.
void handleLoop(benchmark::State& state, const Built& b) {
    tNetMsg& m = veskNetMsg_msg;
    int failed = 0;
    for (auto _ : state) {
        // All the fields are filled in anew on each pass, since the message is shared and a
        // handler may change it. The copy of the body is therefore part of the measured time.
        m.id = b.id;
        m.sender = 0;
        m.length = (uint32_t)b.body.size();
        memcpy(m.data, b.body.data(), b.body.size());
        failed += !veskNetMsg_Dispatch(&m);
    }
    state.SetItemsProcessed(state.iterations());
    if (failed) state.SkipWithError("the handler refused its own message");
}

void BM_BuildThingPos(benchmark::State& state) {
    buildLoop(state, [] { veskSync_SendThingPos(g_player, -1, 1); });
}
void BM_HandleThingPos(benchmark::State& state) {
    // The message is built while the argument is evaluated, before handleLoop starts, so the timed
    // loop holds the handling without the building.
    handleLoop(state, build([] { veskSync_SendThingPos(g_door, -1, 1); }));
}
void BM_BuildThingState(benchmark::State& state) {
    buildLoop(state, [] { veskSync_SendThingState(g_player, -1, 0xFF); });
}
void BM_HandleThingState(benchmark::State& state) {
    handleLoop(state, build([] { veskSync_SendThingState(g_player, -1, 0xFF); }));
}
void BM_BuildThingFull(benchmark::State& state) {
    buildLoop(state, [] { veskSync_SendThingFull(g_door, -1, 0xFF); });
}
void BM_HandleThingFull(benchmark::State& state) {
    handleLoop(state, build([] { veskSync_SendThingFull(g_door, -1, 0xFF); }));
}

// Reads the raw bytes, with no newline translation and no skipping of whitespace. A file that
// cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes to its own file, so that level.vxs stays as Setup saved it for the load and fread
// benchmarks.
void BM_Save(benchmark::State& state) {
    for (auto _ : state)
        if (!veskSave_WriteFile("bench.vxs")) state.SkipWithError("the save failed");
    state.SetBytesProcessed(state.iterations() * (int64_t)g_bytes.size());
}

// The peer of BM_Save: opening, writing and closing are all timed. A short write counts as a
// failure, as does a file that does not open.
void BM_Fwrite(benchmark::State& state) {
    for (auto _ : state) {
        FILE* f = fopen("peer.vxs", "wb");
        if (!f || fwrite(g_bytes.data(), 1, g_bytes.size(), f) != g_bytes.size())
            state.SkipWithError("fwrite failed");
        if (f) fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)g_bytes.size());
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state)
        if (!veskSave_LoadFile("level.vxs")) state.SkipWithError("the load failed");
    state.SetBytesProcessed(state.iterations() * (int64_t)g_bytes.size());
}

void BM_Fread(benchmark::State& state) {
    // Allocated once outside the loop, so the reads are timed without the allocation.
    std::string buf(g_bytes.size(), '\0');
    for (auto _ : state) {
        FILE* f = fopen("level.vxs", "rb");
        if (!f || fread(buf.data(), 1, buf.size(), f) != buf.size())
            state.SkipWithError("fread failed");
        if (f) fclose(f);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)g_bytes.size());
}

BENCHMARK(BM_BuildThingPos);
BENCHMARK(BM_HandleThingPos);
BENCHMARK(BM_BuildThingState);
BENCHMARK(BM_HandleThingState);
BENCHMARK(BM_BuildThingFull);
BENCHMARK(BM_HandleThingFull);
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fread)->Unit(benchmark::kMicrosecond);

struct Setup {
    Setup() {
        // Value-initialized, so any service the four fill functions leave alone is zero.
        tEngineServices s{};
        veskCog_FillServices(&s.script);
        veskAI_FillServices(&s.ai);
        veskPlayer_FillServices(&s.players);
        veskNetMsg_FillServices(&s.game);
        veskMain_SetServices(&s);
        veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
        g_dir = benchengine::start(&g_hs, "orvane-bench-save");
        for (const dg::SampleFile& f : dg::sampleAiClasses())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        // Replaces the host's clock with the hand-driven one before the level opens, so play does
        // not depend on how fast the machine runs.
        g_hs.clockMs = [] { return g_clock; };
        if (!veskCamera_Startup() || !veskMain_OpenLevel("level1.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        veskCamera_Open();
        veskMain_BeginPlay();
        // Mid-play: two hundred ticks of the level's scripts and enemies.
        for (int i = 0; i < 200; ++i) {
            // The clock moves before the tick, so each tick sees 20 ms more than the last: 200
            // ticks take it from 1000 to 5000.
            g_clock += 20;
            veskMain_Tick();
        }
        g_player = veskPlayer_GetLocalThing();
        g_door = named("door1");
        // Saved after the ticks and read straight back, so g_bytes is the mid-play state and not
        // the freshly opened level.
        if (!veskSave_WriteFile("level.vxs")) std::printf("the save failed\n");
        g_bytes = readAll("level.vxs");
        std::printf("the sample level mid-play saves as %zu bytes\n", g_bytes.size());
        benchRatio("BM_Save", "BM_Fwrite");
        benchRatio("BM_Load", "BM_Fread");
    }
    ~Setup() {
        veskCamera_Shutdown();
        benchengine::stop(g_dir);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
