// The general verbs that need no world: the running cog, the clock, math,
// the engine state words and the system date.
#include <cmath>
#include <ctime>

#include "Cog/veskCogVerbsGeneral.h"
#include "CogTestSupport.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "General/stdRand.h"

namespace {

using veskCogVerbsGeneralTest = CogTest;

TEST_F(veskCogVerbsGeneralTest, VerbsRunFromScripts) {
    // The clock's seconds are its own word: here apart from the milliseconds.
    veskTime_gameMs = 12345;
    veskTime_gameSecs = 7.5f;
    const struct {
        const char* code;
        std::vector<float> out;
    } cases[] = {
        {"out(getgametime()); out(getflexgametime()); out(getleveltime());",
         {12345, 7.5f, 12.345f}},
        {"out(pow(0, 0)); out(pow(2, 0)); out(pow(0, 2)); out(pow(2, 10));", {0, 1, 0, 1024}},
        {"out(sin(90)); out(cos(0)); out(tan(0));", {1, 1, 0}},
        {"out(vectorlen(vectorset(3, 4, 0))); out(vectordot('1 2 3', '4 5 6'));", {5, 32}},
        {"v = vectorcross('1 0 0', '0 1 0'); out(vectorz(v)); out(vectorx(vectoradd(v, '2 0 0')));",
         {1, 2}},
        {"out(vectory(vectorsub('1 5 1', '1 2 1'))); out(vectorz(vectorscale('1 1 2', 3)));",
         {3, 6}},
        {"out(vectordist('1 1 1', '1 1 3')); out(vectorequal('1 2 3', '1 2 3'));"
         "out(vectorequal('1 2 3', '1 2 4'));",
         {2, 1, 0}},
        {"v = vectornorm('0 0 0'); out(vectorlen(v)); out(vectorx(vectornorm('0 5 0')) == 0);"
         "out(vectory(vectornorm('0 5 0')));",
         {0, 1, 1}},
        // A value that is no vector is the zero vector.
        {"out(vectorlen(5)); out(vectorx());", {0, 0}},
        {"out(bitset(5, 2)); out(bittest(6, 3)); out(bitclear(7, 2));", {7, 2, 5}},
        {"out(getparam(4)); out(getparam(-1)); setparam(1, 7); out(getparam(1)); setparam(4, 9);",
         {-9999, -9999, 7}},
        {"out(heapget(0)); heapset(3, 1); heapnew(3); heapset(3, 1); heapset(2, 'x'); "
         "out(heapget(3));"
         "heapset(1, 4.5); out(heapget(1)); out(vectorz(heapget(2)));",
         {0, 0, 4.5f, 0}},
        {"heapnew(2); heapset(1, '1 2 9'); out(vectorz(heapget(1))); heapnew(2); "
         "out(vectorz(heapget(1)));"
         "heapfree(); out(heapget(1)); heapnew(-3); heapnew(2000000000); out(heapget(0));",
         {9, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        out.clear();
        ASSERT_EQ(run(c.code), 1) << c.code << testSinks().error;
        ASSERT_EQ(out.size(), c.out.size()) << c.code;
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5f) << c.code;
    }
}

TEST_F(veskCogVerbsGeneralTest, MessageFieldsOfTheRunningCog) {
    ASSERT_EQ(compile("startup: out(getsenderref()); out(getsendertype()); out(getsenderid());"
                      "out(getsourceref()); out(getsourcetype()); out(getselfcog()); returnex(4);",
                      &script, {{"message", "startup", {}, {}}}),
              1);
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    EXPECT_EQ(cog.returnValue, VESK_NO_ANSWER);
    cog.senderIndex = 11, cog.senderType = 3, cog.linkId = 5, cog.sourceIndex = 12;
    cog.sourceType = 9, cog.index = 0x8002;
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(out, (std::vector<float>{11, 3, 5, 12, 9, (float)0x8002}));
    EXPECT_EQ(cog.returnValue, 4.0f);
}

TEST_F(veskCogVerbsGeneralTest, SleepSetsTheWakeTime) {
    veskTime_gameMs = 500;
    const struct {
        const char* arg;
        uint32_t wake;
    } cases[] = {{"0", 600},
                 {"-5", 600},
                 {"0.0015", 501},
                 {"2", 2500},
                 {"1e30", 500u + (uint32_t)INT32_MAX}};
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("sleep(") + c.arg + "); out(1);"), 1);
        EXPECT_EQ(cog.runState, COGRUN_SLEEPING) << c.arg;
        EXPECT_EQ(cog.waitWord, c.wake) << c.arg;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(veskCogVerbsGeneralTest, EngineStateWords) {
    veskMain_state.mode = 2;
    veskMain_state.difficulty = 1;
    ASSERT_EQ(run("out(getveskmode()); out(getdifficulty());"
                  "setsubmodeflags(5); clearsubmodeflags(1); out(getsubmodeflags());"
                  "setdebugmodeflags(0x102); cleardebugmodeflags(2); out(getdebugmodeflags());"
                  "setmapmodeflags(0x42); clearmapmodeflags(0x40); out(getmapmodeflags());"),
              1);
    EXPECT_EQ(out, (std::vector<float>{2, 1, 4, 0x100, 2}));
    EXPECT_EQ(veskMain_state.submodeFlags, 4u);
    EXPECT_EQ(veskMain_state.debugModeFlags, 0x100u);
    EXPECT_EQ(veskMain_state.mapModeFlags, 2u);
    EXPECT_EQ(veskMain_state.loadFlags, 0u);
}

TEST_F(veskCogVerbsGeneralTest, RandomValuesAndSystemTime) {
    stdRand_Seed(7);
    ASSERT_EQ(run("i = 0; while (i < 200) { out(rand()); i = i + 1; } v = randvec();"
                  "out(vectorx(v)); out(vectory(v)); out(vectorz(v));"),
              1);
    for (float f : out) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_EQ(32767.0f * 3.0518509e-05f, 1.0f); // the top value reaches 1.0 exactly
    out.clear();
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    ASSERT_EQ(run("d = getsysdate(); out(vectorx(d)); out(vectory(d)); out(vectorz(d));"
                  "h = getsystime(); out(vectorx(h));"),
              1);
    EXPECT_EQ(out[0], (float)(t.tm_year + 1900));
    EXPECT_GE(out[1], 1.0f);
    EXPECT_LE(out[1], 12.0f);
    EXPECT_GE(out[2], 1.0f);
    EXPECT_LE(out[3], 23.0f);
}

// The table's order fixes the verbs' ids: "sleep" is the first global.
TEST_F(veskCogVerbsGeneralTest, RegistrationOrder) {
    EXPECT_STREQ(veskCog_pGlobals->symbols[0].name, "sleep");
    EXPECT_STREQ(veskCog_pGlobals->symbols[1].name, "pow");
    EXPECT_EQ(veskCogParse_FindSymbol(veskCog_pGlobals, "getsystime")->value.type, COGVALUE_VERB);
}

} // namespace
