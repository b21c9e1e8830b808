// The script core: start-up, the global table, the verb tables in their
// order, the engine's services and cogs made without a world.
#include <string>
#include <vector>

#include "CogTestSupport.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"

namespace {

using veskCogTest = CogTest;

TEST_F(veskCogTest, GlobalTableHoldsMessagesAndGlobals) {
    EXPECT_EQ(veskCog_pGlobals->baseId, COG_GLOBAL_BASE);
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "activate")->value.i, 1);
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "activated")->value.i, 1);
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "playeraction")->value.i, 44);
    tCogSymbol* g = veskCogParse_FindSymbol(veskCog_pGlobals, "global15");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->value.type, COGVALUE_FLEX);
    EXPECT_STREQ(veskCog_MessageTraceName(16), "load");
    EXPECT_STREQ(veskCog_MessageTraceName(45), "***MISSING***");
    EXPECT_STREQ(veskCog_MessageTraceName(-1), "***MISSING***");
    EXPECT_STREQ(veskCog_MessageTraceName(56), "***MISSING***");
}

std::vector<std::string> g_order;

TEST_F(veskCogTest, SevenVerbTablesInTheirOrder) {
    veskCog_Shutdown();
    g_order.clear();
    tCogVerbTables tables = {
        .general = [](tCogSymbolTable*) { g_order.push_back("general"); },
        .thing = [](tCogSymbolTable*) { g_order.push_back("thing"); },
        .ai = [](tCogSymbolTable*) { g_order.push_back("ai"); },
        .surface = [](tCogSymbolTable*) { g_order.push_back("surface"); },
        .sound = [](tCogSymbolTable*) { g_order.push_back("sound"); },
        .sector = [](tCogSymbolTable*) { g_order.push_back("sector"); },
        .player =
            [](tCogSymbolTable* t) {
                g_order.push_back("player");
                veskCog_RegisterVerb(
                    t, [](tCog*) {}, "PlayerVerb");
            },
    };
    veskCog_SetVerbTables(&tables);
    ASSERT_EQ(veskCog_Startup(), 1);
    EXPECT_EQ(g_order, (std::vector<std::string>{"general", "thing", "ai", "surface", "sound",
                                                 "sector", "player"}));
    // The player table's verb comes before the message names.
    EXPECT_STREQ(veskCog_pGlobals->symbols[0].name, "playerverb");
    EXPECT_STREQ(veskCog_pGlobals->symbols[1].name, "activate");
    veskCog_Shutdown();
    veskCog_SetVerbTables(nullptr);
    ASSERT_EQ(veskCog_Startup(), 1);
    EXPECT_STREQ(veskCog_pGlobals->symbols[0].name, "sleep");
}

TEST_F(veskCogTest, StartupReportsAFailedTable) {
    veskCog_Shutdown();
    tHostServices saved = *hs;
    hs->memAlloc = [](size_t) -> void* { return nullptr; };
    EXPECT_EQ(veskCog_Startup(), 0);
    *hs = saved;
    EXPECT_NE(testSinks().error.find("Could not allocate COG symboltable\n"), std::string::npos);
    EXPECT_EQ(veskCog_started, 0);
    ASSERT_EQ(veskCog_Startup(), 1);
}

// The engine starts and stops the script core through the group veskCog
// fills, and the verbs read the engine's own clock and state.
TEST_F(veskCogTest, EngineRunsTheScriptGroup) {
    veskCog_Shutdown();
    tEngineServices s{};
    veskCog_FillServices(&s.script);
    // Every entry of the group is filled.
    const tScriptServices& g = s.script;
    const void* entries[] = {
        (void*)g.startup,
        (void*)g.shutdown,
        (void*)g.openLevel,
        (void*)g.closeLevel,
        (void*)g.freeWorldCogs,
        (void*)g.loadCogsSection,
        (void*)g.loadScriptsSection,
        (void*)g.newCogFromScript,
        (void*)g.broadcastMessage,
        (void*)g.sendMessage,
        (void*)g.sendMessageEx,
        (void*)g.sendMessageToThing,
        (void*)g.sendMessageToThingEx,
        (void*)g.sendMessageToSector,
        (void*)g.sendMessageToSurface,
        (void*)g.sendMessageToSurfaceEx,
        (void*)g.thingTick,
        (void*)g.tick,
        (void*)g.checkPlayerAction,
        (void*)g.getCogFlags,
        (void*)g.setCogFlags,
        (void*)g.getScriptCode,
        (void*)g.getMemorySizes,
    };
    static_assert(sizeof entries / sizeof entries[0] * sizeof(void*) == sizeof(tScriptServices));
    for (const void* e : entries) EXPECT_NE(e, nullptr);
    veskMain_SetServices(&s);
    ASSERT_EQ(veskMain_Startup(hs), 1);
    EXPECT_EQ(veskCog_started, 1);
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "sleep")->value.type, COGVALUE_VERB);
    registerTestVerbs();

    veskTime_Reset();
    veskTime_ForceDelta(40);
    veskMain_EndLevel();
    ASSERT_EQ(run("out(getgametime()); out(getflexgametime()); out(getveskmode());"
                  "setsubmodeflags(8);"),
              1);
    EXPECT_EQ(out, (std::vector<float>{40, 40 * 0.001f, ENGINE_MODE_ENDED}));
    EXPECT_EQ(veskMain_state.submodeFlags, (uint32_t)ENGINE_SUBMODE_PAUSED);
    // The flags entries reach a cog the engine knows only as opaque.
    veskServices_cur.script.setCogFlags(&cog, 0x41);
    EXPECT_EQ(veskServices_cur.script.getCogFlags(&cog), 0x41u);

    veskMain_Shutdown();
    veskMain_SetServices(nullptr);
    EXPECT_EQ(veskCog_started, 0);
    EXPECT_EQ(veskCog_pGlobals, nullptr);
}

// A cog made from a script without any world: its own table copy, the
// script's name and flags, idle with an empty stack, and no answer.
TEST_F(veskCogTest, CogsMadeAndFreedWithoutAWorld) {
    dg::CogFile f;
    f.flags = "0x240";
    f.symbols = {{"flex", "speed", std::string("2"), {}}, {"message", "startup", {}, {}}};
    f.code = "startup: speed = speed + 1; heapnew(4); return;";
    ASSERT_EQ(load(f, &script), 1);
    tCog second{};
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    ASSERT_EQ(veskCog_InitCog(&second, &script), 1);
    EXPECT_EQ(cog.flags, 0x240u);
    EXPECT_STREQ(cog.name, "test.cog");
    EXPECT_EQ(cog.runState, COGRUN_IDLE);
    EXPECT_EQ(cog.returnValue, VESK_NO_ANSWER);
    EXPECT_EQ(cog.symbols->sharedNames, 1);
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(value("speed")->f, 3.0f);
    EXPECT_EQ(cog.heapCount, 4);
    // The other cog's copy is untouched, and so is the script's table.
    EXPECT_EQ(second.symbols->symbols[0].value.f, 2.0f);
    EXPECT_EQ(script.symbols->symbols[0].value.f, 2.0f);
    veskCog_FreeCog(&second);
    veskCog_FreeCog(&cog);
    EXPECT_EQ(cog.heap, nullptr);
    EXPECT_EQ(cog.symbols, nullptr);
}

// The sample scripts orvane-mkdata writes compile, with handlers placed.
TEST_F(veskCogTest, SampleScriptsCompile) {
    for (const auto& [name, file] : dg::sampleCogScripts()) {
        veskCog_FreeScript(&script);
        ASSERT_EQ(load(file, &script), 1) << name << testSinks().error;
        for (int32_t i = 0; i < script.numHandlers; ++i)
            EXPECT_GE(script.handlers[i].codePos, 0) << name;
    }
    // And so does seeded code of every form.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        veskCog_FreeScript(&script);
        ASSERT_EQ(load(dg::cogRandomScript(seed, 200), &script), 1)
            << seed << testSinks().error << dg::cogRandomScript(seed, 200).code;
        ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
        for (int32_t h = 0; h < script.numHandlers; ++h) {
            veskCogVM_SetJumpBudget(5000);
            cog.runState = COGRUN_IDLE;
            cog.depth = 0;
            veskCogVM_StartMessage(&cog, h);
        }
        veskCog_FreeCog(&cog);
    }
}

} // namespace
