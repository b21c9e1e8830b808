// Cogs in a world: the engine started with the script system's group and
// the recording neighbours of the engine's tests, a verb "record" that notes
// what the running cog's message was, and levels and scripts written into the
// working folder.
#pragma once

#include <string>
#include <vector>

#include "../Engine/EngineFake.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "dgCog.h"

// What "record" saw: the cog, its message with sender, source and link, the
// first parameter, the game time and the popped value.
struct CogRecord {
    std::string cog;
    int message, senderType, sender, sourceType, source, linkId;
    float p0;
    uint32_t gameMs;
    float value;
};

inline std::vector<CogRecord> g_records;
// Network cog messages the client sent: "message target".
inline std::vector<std::string> g_sent;

// A cog that records its own index for the messages of the engine's tests
// and answers `answer` when `answers` is set. Its references: a thing (with
// the options given), a sector (link id 4) and a surface (link id 5).
inline dg::CogFile recorderScript(const char* thingOptions) {
    dg::CogFile f;
    f.symbols = {{"thing", "t", std::nullopt, {}},
                 {"sector", "s", std::nullopt, {"linkid=4"}},
                 {"surface", "f", std::nullopt, {"linkid=5"}},
                 {"int", "answers", std::nullopt, {}},
                 {"flex", "answer", std::nullopt, {}}};
    if (*thingOptions) f.symbols[0].options = {thingOptions};
    for (const char* m : {"activated", "startup", "damaged", "pulse", "touched", "entered", "user0",
                          "trigger", "playeraction"})
        f.symbols.push_back({"message", m, std::nullopt, {}});
    f.code = "activated: startup: damaged: pulse: touched: entered: user0: trigger: playeraction:\n"
             "  record(getselfcog());\n"
             "  if (answers) returnex(answer);\n"
             "  return;\n";
    return f;
}

class CogLevelTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_records.clear();
        g_sent.clear();
    }

    // The engine started with the script system in place of the recording
    // script neighbour (the players' values given when asked for), the
    // other entries amended as the test asks.
    void startScripts(bool withPlayers = false, void (*amend)(tEngineServices*) = nullptr) {
        tEngineServices s = fake::services(withPlayers);
        s.script = {};
        veskCog_FillServices(&s.script);
        s.game.syncSendCogMessage = [](int cog, int message, int, int, int, int, int, float, float,
                                       float, float, int target) {
            g_sent.push_back(std::to_string(cog) + " " + std::to_string(message) + " " +
                             std::to_string(target));
        };
        if (amend) amend(&s);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        veskCog_RegisterVerb(veskCog_pGlobals, record, "record");
        fake::g_calls.clear();
        // The compiler keeps its node pool and scanner buffer from the first
        // compile on: made here, they are not counted as a world's.
        dg::CogFile warm;
        warm.symbols = {{"message", "startup", std::nullopt, {}}};
        warm.code = "startup: if (x) x = 1; return;";
        writeScript("warm.cog", warm);
        tCogScript compiled;
        ASSERT_EQ(veskCogParse_LoadScript(tempPath("cog/warm.cog").c_str(), &compiled, 0), 1);
        veskCog_FreeScript(&compiled);
    }

    void writeScript(const std::string& name, const dg::CogFile& file) {
        ASSERT_EQ(dg::writeCog(tempPath("cog/" + name), file), 1);
    }

    // Records of one message id, in order.
    static std::vector<CogRecord> recordsOf(int message) {
        std::vector<CogRecord> out;
        for (const CogRecord& r : g_records)
            if (r.message == message) out.push_back(r);
        return out;
    }

    // The engine's tick on a clock that advances `ms` first.
    static void tick(uint32_t ms = 20) {
        fake::g_clock += ms;
        veskMain_Tick();
    }

    static tCog* cog(int index) { return veskCog_GetCog(index); }

    // Runs the code as the handler of "user0" of a cog outside the worlds
    // (index 100), its symbols declared first. 1, or 0 when it does not
    // compile.
    int run(const std::string& code, const std::vector<dg::CogSymbol>& symbols = {}) {
        dg::CogFile f;
        f.symbols = symbols;
        f.symbols.push_back({"message", "user0", std::nullopt, {}});
        f.code = "user0:\n" + code;
        writeScript("run.cog", f);
        freeRunner();
        if (!veskCogParse_LoadScript(tempPath("cog/run.cog").c_str(), &runnerScript, 0) ||
            !veskCog_InitCog(&runner, &runnerScript))
            return 0;
        runner.index = 100;
        if (setup) setup(&runner);
        veskCogVM_StartMessage(&runner, runnerScript.numHandlers - 1);
        return 1;
    }
    void freeRunner() {
        veskCog_FreeCog(&runner);
        veskCog_FreeScript(&runnerScript);
    }
    void TearDown() override {
        freeRunner();
        EngineTest::TearDown();
    }

    tCogScript runnerScript{};
    tCog runner{};
    void (*setup)(tCog* cog) = nullptr; // called before the runner starts

public:
    // A symbol's value in the cog's table, by name.
    static const tCogValue* value(tCog* c, const char* name) {
        const tCogSymbolTable* t = c->script->symbols;
        for (int32_t i = 0; i < t->count; ++i)
            if (t->symbols[i].name && std::string(t->symbols[i].name) == name)
                return &c->symbols->symbols[i].value;
        return nullptr;
    }

private:
    static void record(tCog* c) {
        const float v = veskCogVM_PopFlex(c);
        g_records.push_back({c->name, c->message, c->senderType, c->senderIndex, c->sourceType,
                             c->sourceIndex, c->linkId, c->params[0], veskTime_gameMs, v});
    }
};
