// The script machine against Lua 5.4 on the same loop, and the compiler
// against the text reader on the same files.
//
// Loop: 4 M iterations of `x = x + half(i) * 3 - i / 7` in a while loop,
// `half` a native function on both sides (a verb here, a C function held in
// a Lua local there); ns/iteration. Compile: 200 generated scripts of 500
// lines each; lines per second, against reading the same files line by line.
#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "General/stdConffile.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCog.h"

namespace {

constexpr int kLoop = 4000000;

tHostServices g_hs;
std::string g_dir, g_loopScript;
std::vector<std::string> g_files;
int64_t g_lines = 0;

void verbHalf(tCog* cog) {
    veskCogVM_PushFlex(cog, veskCogVM_PopFlex(cog) * 0.5f);
}

int luaHalf(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) * 0.5);
    return 1;
}

void perIteration(benchmark::State& state, int64_t perRun) {
    state.SetItemsProcessed(state.iterations() * perRun);
    // Seconds per loop iteration, printed with its prefix (ns).
    state.counters["per_iteration"] =
        benchmark::Counter((double)(state.iterations() * perRun),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CogLoop(benchmark::State& state) {
    tCogScript script;
    if (!veskCogParse_LoadScript(g_loopScript.c_str(), &script, 0)) {
        state.SkipWithError("the loop script does not compile");
        return;
    }
    tCog cog;
    veskCog_InitCog(&cog, &script);
    float x = 0;
    for (auto _ : state) {
        veskCogVM_StartMessage(&cog, 0);
        x = cog.symbols->symbols[1].value.f; // x, the first name of the code
        benchmark::DoNotOptimize(x);
    }
    veskCog_FreeCog(&cog);
    veskCog_FreeScript(&script);
    perIteration(state, kLoop);
}

void BM_LuaLoop(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaHalf);
    lua_setglobal(L, "half");
    const char* chunk = "local half = half\n"
                        "return function(n)\n"
                        "  local x, i = 0, 0\n"
                        "  while i < n do x = x + half(i) * 3 - i / 7; i = i + 1 end\n"
                        "  return x\n"
                        "end\n";
    if (luaL_dostring(L, chunk) != 0) {
        state.SkipWithError("the Lua chunk does not load");
        lua_close(L);
        return;
    }
    int run = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run);
        lua_pushinteger(L, kLoop);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
    perIteration(state, kLoop);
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

BENCHMARK(BM_CogLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CogCompile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextReader)->Unit(benchmark::kMillisecond);

struct Setup {
    Setup() {
        stdPlatform_Startup(stdHost_Initialize(&g_hs));
        veskCog_Startup();
        veskCog_RegisterVerb(veskCog_pGlobals, verbHalf, "half");
        g_dir = (std::filesystem::temp_directory_path() / "orvane-bench-cog").string();
        dg::CogFile loop;
        loop.symbols = {{"message", "startup", {}, {}}};
        loop.code = "startup:\n"
                    "    x = 0; i = 0;\n"
                    "    while (i < 4000000) { x = x + half(i) * 3 - i / 7; i = i + 1; }\n"
                    "    return;\n";
        g_loopScript = g_dir + "/loop.cog";
        dg::writeCog(g_loopScript, loop);
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            std::string text = dg::cogText(dg::cogRandomScript(seed, 500));
            for (char c : text) g_lines += c == '\n';
            std::string path = g_dir + "/s" + std::to_string(seed) + ".cog";
            dg::writeFile(path, text);
            g_files.push_back(path);
        }
        benchRatio("BM_CogLoop", "BM_LuaLoop");
        benchRatio("BM_CogCompile", "BM_TextReader");
    }
    ~Setup() {
        veskCog_Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
} g_setup;

} // namespace
