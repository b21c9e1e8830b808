// The script machine against Lua 5.4 on the same loops, and the compiler
// against the text reader on the same files; messages to a thing's linked
// cogs against starting the same handlers directly, and the per-frame pass.
//
// Messages: the sample level with 512 cogs, every thing link of the level
// table used, 1, 16 or 512 of them naming the thing the message goes to and
// the rest another; ns per handler run, against veskCogVM_StartMessage on
// the same cogs. Pass: veskCog_Tick over 200 cogs, a third idle, a third
// pulsing every pass and a third asleep; µs per pass.
//
// Loop: 4 M iterations of `x = x + half(i) * 3 - i / 7` in a while loop,
// `half` a native function on both sides (a verb here, a C function held in
// a Lua local there); ns/iteration. Vectors: 1 M iterations of five calls of
// the general vector verbs and a little arithmetic on their results; Lua
// calls C functions doing the same sums on three numbers, taking and giving
// a vector as three values (a script vector is a value, not an object).
// Compile: 200 generated scripts of 500 lines each; lines per second,
// against reading the same files line by line.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgCog.h"
#include "dgSample.h"

namespace {

constexpr int kLoop = 4000000;
constexpr int kVectorLoop = 1000000;

tHostServices g_hs;
std::string g_dir, g_loopScript, g_vectorScript;
std::vector<std::string> g_files;
int64_t g_lines = 0;

void verbHalf(tCog* cog) {
    veskCogVM_PushFlex(cog, veskCogVM_PopFlex(cog) * 0.5f);
}

int luaHalf(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) * 0.5);
    return 1;
}

// The vector verbs' sums, on three numbers each.
double luaArg(lua_State* L, int i) {
    return luaL_checknumber(L, i);
}
int luaVectorAdd(lua_State* L) {
    for (int k = 1; k <= 3; ++k) lua_pushnumber(L, luaArg(L, k) + luaArg(L, k + 3));
    return 3;
}
int luaVectorSub(lua_State* L) {
    for (int k = 1; k <= 3; ++k) lua_pushnumber(L, luaArg(L, k) - luaArg(L, k + 3));
    return 3;
}
int luaVectorScale(lua_State* L) {
    double s = luaArg(L, 4);
    for (int k = 1; k <= 3; ++k) lua_pushnumber(L, luaArg(L, k) * s);
    return 3;
}
int luaVectorDot(lua_State* L) {
    double d = 0;
    for (int k = 1; k <= 3; ++k) d += luaArg(L, k) * luaArg(L, k + 3);
    lua_pushnumber(L, d);
    return 1;
}
int luaVectorLen(lua_State* L) {
    double x = luaArg(L, 1), y = luaArg(L, 2), z = luaArg(L, 3);
    lua_pushnumber(L, std::sqrt(x * x + y * y + z * z));
    return 1;
}

void perIteration(benchmark::State& state, int64_t perRun) {
    state.SetItemsProcessed(state.iterations() * perRun);
    // Seconds per loop iteration, printed with its prefix (ns).
    state.counters["per_iteration"] =
        benchmark::Counter((double)(state.iterations() * perRun),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs the chunk's function with n, the globals set first.
void runLua(benchmark::State& state, const char* chunk, int n) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const luaL_Reg functions[] = {{"half", luaHalf},           {"vectoradd", luaVectorAdd},
                                  {"vectorsub", luaVectorSub}, {"vectorscale", luaVectorScale},
                                  {"vectordot", luaVectorDot}, {"vectorlen", luaVectorLen}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
    if (luaL_dostring(L, chunk) != 0) {
        state.SkipWithError("the Lua chunk does not load");
        lua_close(L);
        return;
    }
    int run = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run);
        lua_pushinteger(L, n);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
    perIteration(state, n);
}

// Runs the script's startup handler; `result` names the symbol read back.
void runCog(benchmark::State& state, const std::string& path, const char* result, int n) {
    tCogScript script;
    if (!veskCogParse_LoadScript(path.c_str(), &script, 0)) {
        state.SkipWithError("the script does not compile");
        return;
    }
    tCog cog;
    veskCog_InitCog(&cog, &script);
    const tCogSymbol* out = veskCogParse_FindSymbol(script.symbols, result);
    for (auto _ : state) {
        veskCogVM_StartMessage(&cog, 0);
        benchmark::DoNotOptimize(cog.symbols->symbols[out->id].value.f);
    }
    veskCog_FreeCog(&cog);
    veskCog_FreeScript(&script);
    perIteration(state, n);
}

void BM_CogLoop(benchmark::State& state) {
    runCog(state, g_loopScript, "x", kLoop);
}

void BM_LuaLoop(benchmark::State& state) {
    runLua(state,
           "local half = half\n"
           "return function(n)\n"
           "  local x, i = 0, 0\n"
           "  while i < n do x = x + half(i) * 3 - i / 7; i = i + 1 end\n"
           "  return x\n"
           "end\n",
           kLoop);
}

void BM_CogVectors(benchmark::State& state) {
    runCog(state, g_vectorScript, "d", kVectorLoop);
}

void BM_LuaVectors(benchmark::State& state) {
    runLua(state,
           "local vadd, vsub, vscale, vdot, vlen =\n"
           "  vectoradd, vectorsub, vectorscale, vectordot, vectorlen\n"
           "return function(n)\n"
           "  local px, py, pz, vx, vy, vz = 0, 0, 0, 1, 2, 3\n"
           "  local d, i = 0, 0\n"
           "  while i < n do\n"
           "    px, py, pz = vadd(px, py, pz, vscale(vx, vy, vz, 0.001))\n"
           "    d = d + vdot(px, py, pz, vx, vy, vz) - vlen(vsub(px, py, pz, vx, vy, vz)) * 0.5\n"
           "    i = i + 1\n"
           "  end\n"
           "  return d\n"
           "end\n",
           kVectorLoop);
}

void BM_CogCompile(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& f : g_files) {
            tCogScript script;
            int ok = veskCogParse_LoadScript(f.c_str(), &script, 0);
            benchmark::DoNotOptimize(ok);
            veskCog_FreeScript(&script);
        }
    }
    state.SetItemsProcessed(state.iterations() * g_lines);
}

void BM_TextReader(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& f : g_files) {
            stdConffile_Open(f.c_str());
            int n = 0;
            while (stdConffile_ReadLine()) ++n;
            stdConffile_Close();
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * g_lines);
}

// ---- Cogs in the sample level --------------------------------------------

constexpr int kLevelCogs = 512;
constexpr int kTickCogs = 200;
constexpr int kUser0 = 27;

std::string g_levelDir;

int quiet(const char*, ...) {
    return 0;
}

// The engine started in a scratch folder with the script system's group, the
// sample level open with kLevelCogs cogs that link nothing themselves.
tWorld* levelWorld() {
    static tWorld* world = [] {
        g_levelDir = benchFolder() + "/coglevel";
        for (const auto& list :
             {dg::sampleMaterials(), dg::sampleLevels(), dg::sampleWorldResources(),
              dg::sampleAnimation(), dg::sampleSounds()})
            for (const dg::SampleFile& f : list) dg::writeFile(g_levelDir + "/" + f.path, f.bytes);
        dg::writeFile(g_levelDir + "/misc/cmp/sample.cmp",
                      dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
        dg::CogFile bench;
        bench.symbols = {{"thing", "t", std::string("-1"), {}},
                         {"message", "user0", {}, {}},
                         {"message", "pulse", {}, {}}};
        bench.code = "user0: pulse: return;\n";
        dg::writeCog(g_levelDir + "/cog/bench.cog", bench);
        dg::VxlFile f = dg::sampleLevel1();
        f.cogScripts = {"bench.cog"};
        f.cogs.assign(kLevelCogs, dg::VxlCog{"bench.cog", {}, ""});
        f.cogCount = kLevelCogs;
        dg::writeFile(g_levelDir + "/vxl/bench.vxl", dg::vxlText(f));
        std::filesystem::current_path(g_levelDir);
        g_hs.printStatus = g_hs.printInfo = g_hs.printWarning = quiet;
        static tEngineServices services{};
        veskCog_FillServices(&services.script);
        veskMain_SetServices(&services);
        if (!veskMain_Startup(&g_hs) || !veskMain_LoadStatic("static.vxl") ||
            !veskMain_OpenLevel("bench.vxl"))
            return (tWorld*)nullptr;
        return veskWorld_pCurWorld;
    }();
    return world;
}

// The level's link table full: `matching` links to thing 3, the rest to
// thing 4.
tThing* linkThings(tWorld* w, int matching) {
    veskCog_links.numThings = 0;
    for (int i = 0; i < COG_MAX_LINKS; ++i)
        veskCog_LinkThing(&w->cogs[i], &w->things[i < matching ? 3 : 4], 0, 0x401);
    return &w->things[3];
}

void perRun(benchmark::State& state, int64_t runs) {
    state.SetItemsProcessed(state.iterations() * runs);
    state.counters["per_run"] =
        benchmark::Counter((double)(state.iterations() * runs),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ThingMessage(benchmark::State& state) {
    tWorld* w = levelWorld();
    if (!w) return state.SkipWithError("the level does not open");
    const int n = (int)state.range(0);
    tThing* thing = linkThings(w, n);
    for (auto _ : state) veskCog_SendMessageToThing(thing, nullptr, kUser0);
    perRun(state, n);
}

void BM_StartMessage(benchmark::State& state) {
    tWorld* w = levelWorld();
    if (!w) return state.SkipWithError("the level does not open");
    const int n = (int)state.range(0);
    for (auto _ : state)
        for (int i = 0; i < n; ++i) veskCogVM_StartMessage(&w->cogs[i], 0);
    perRun(state, n);
}

void BM_CogTick(benchmark::State& state) {
    tWorld* w = levelWorld();
    if (!w) return state.SkipWithError("the level does not open");
    const uint32_t all = w->numCogs;
    w->numCogs = kTickCogs;
    for (int i = 0; i < kTickCogs; ++i) {
        tCog& c = w->cogs[i];
        c.flags &= ~(uint32_t)(COGFLAG_PULSE | COGFLAG_TIMER);
        c.runState = COGRUN_IDLE;
        if (i % 3 == 1) {
            c.flags |= COGFLAG_PULSE;
            c.pulsePeriod = 1;
            c.nextPulse = 0;
        } else if (i % 3 == 2) {
            c.runState = COGRUN_SLEEPING;
            c.waitWord = 0xFFFFFFF0u;
        }
    }
    for (auto _ : state) {
        veskTime_gameMs += 20;
        veskCog_Tick();
    }
    w->numCogs = all;
    state.SetItemsProcessed(state.iterations());
    state.counters["per_pass"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ThingMessage)->Arg(1)->Arg(16)->Arg(512);
BENCHMARK(BM_StartMessage)->Arg(1)->Arg(16)->Arg(512);
BENCHMARK(BM_CogTick);

BENCHMARK(BM_CogLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CogVectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaVectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CogCompile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextReader)->Unit(benchmark::kMillisecond);

struct Setup {
    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&g_hs));
        veskCog_Startup();
        veskCog_RegisterVerb(veskCog_pGlobals, verbHalf, "half");
        g_dir = benchFolder() + "/cog";
        dg::CogFile loop;
        loop.symbols = {{"message", "startup", {}, {}}};
        loop.code = "startup:\n"
                    "    x = 0; i = 0;\n"
                    "    while (i < 4000000) { x = x + half(i) * 3 - i / 7; i = i + 1; }\n"
                    "    return;\n";
        g_loopScript = g_dir + "/loop.cog";
        dg::writeCog(g_loopScript, loop);
        dg::CogFile vectors;
        vectors.symbols = {{"message", "startup", {}, {}}};
        vectors.code = "startup:\n"
                       "    p = '0 0 0'; v = '1 2 3'; d = 0; i = 0;\n"
                       "    while (i < 1000000) {\n"
                       "        p = VectorAdd(p, VectorScale(v, 0.001));\n"
                       "        d = d + VectorDot(p, v) - VectorLen(VectorSub(p, v)) * 0.5;\n"
                       "        i = i + 1;\n"
                       "    }\n"
                       "    return;\n";
        g_vectorScript = g_dir + "/vectors.cog";
        dg::writeCog(g_vectorScript, vectors);
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            std::string text = dg::cogText(dg::cogRandomScript(seed, 500));
            for (char c : text) g_lines += c == '\n';
            std::string path = g_dir + "/s" + std::to_string(seed) + ".cog";
            dg::writeFile(path, text);
            g_files.push_back(path);
        }
        benchRatio("BM_CogLoop", "BM_LuaLoop");
        benchRatio("BM_CogVectors", "BM_LuaVectors");
        benchRatio("BM_CogCompile", "BM_TextReader");
        for (const char* n : {"1", "16", "512"})
            benchRatio((std::string("BM_ThingMessage/") + n).c_str(),
                       (std::string("BM_StartMessage/") + n).c_str());
    }
    ~Setup() {
        if (!g_levelDir.empty()) {
            veskMain_CloseLevel();
            veskMain_FreeStatic();
            veskMain_Shutdown();
        }
        veskCog_Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
        if (!g_levelDir.empty()) std::filesystem::remove_all(g_levelDir, ec);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
