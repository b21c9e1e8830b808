// The general verbs that need no world: the running cog, the clock, math,
// the engine state words and the system date.
#include <cmath>
#include <ctime>

#include "Cog/veskCogVerbsGeneral.h"
#include "CogLevel.h"
#include "CogTestSupport.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "General/stdRand.h"

namespace {

using veskCogVerbsGeneralTest = CogTest;

// Each row's script is run and the numbers it hands to out are compared, in order, with the row's
// list. The rows hold the odd cases: pow with a zero base gives 0 even for pow(0, 0), where the C
// library gives 1, angles are in degrees, and normalizing a zero vector leaves it zero.
TEST_F(veskCogVerbsGeneralTest, VerbsRunFromScripts) {
    // The clock's seconds are its own word: here apart from the milliseconds.
    veskTime_gameMs = 12345;
    // Set apart from veskTime_gameMs so that a verb reading the wrong clock shows up:
    // getflexgametime gives this 7.5, while getleveltime gives 12345 ms / 1000 = 12.345.
    veskTime_gameSecs = 7.5f;
    const struct {
        // The bit verbs take masks, not bit numbers: bitset(5, 2) is 5 | 2 = 7, bittest(6, 3) is 6
        // & 3 = 2, bitclear(7, 2) is 7 & ~2 = 5. Parameters outside 0 to 3 read as -9999. Heap
        // cells read as 0 before heapnew, outside its size and after heapfree, and a second
        // heapnew(2) clears what the first one held.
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
        // The sizes must match before the loop below indexes both lists by the same i.
        ASSERT_EQ(out.size(), c.out.size()) << c.code;
        // A tolerance, because values such as sin(90) or 12.345 need not come out exact in a
        // float.
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5f) << c.code;
    }
}

TEST_F(veskCogVerbsGeneralTest, MessageFieldsOfTheRunningCog) {
    ASSERT_EQ(compile("startup: out(getsenderref()); out(getsendertype()); out(getsenderid());"
                      "out(getsourceref()); out(getsourcetype()); out(getselfcog()); returnex(4);",
                      &script, {{"message", "startup", {}, {}}}),
              1);
    // veskCog_InitCog puts VESK_NO_ANSWER into returnValue, so a handler that gives no answer can
    // be told from one that does. The message fields are filled in after it and before the handler
    // starts.
    ASSERT_EQ(veskCog_InitCog(&cog, &script), 1);
    EXPECT_EQ(cog.returnValue, VESK_NO_ANSWER);
    // getsenderid reads linkId, not the sender's index, so the two get different values here.
    cog.senderIndex = 11, cog.senderType = 3, cog.linkId = 5, cog.sourceIndex = 12;
    cog.sourceType = 9, cog.index = 0x8002;
    // The 0 picks the script's first handler; it is a handler's position, not a message id.
    veskCogVM_StartMessage(&cog, 0);
    EXPECT_EQ(out, (std::vector<float>{11, 3, 5, 12, 9, (float)0x8002}));
    // returnex(4) has replaced the no-answer value.
    EXPECT_EQ(cog.returnValue, 4.0f);
}

// Times are seconds, turned into whole milliseconds and added to the game clock. Zero and negative
// times sleep 100 ms instead, so 500 becomes 600; 0.0015 s is 1.5 ms, cut to 1, giving 501.
TEST_F(veskCogVerbsGeneralTest, SleepSetsTheWakeTime) {
    veskTime_gameMs = 500;
    const struct {
        const char* arg;
        // Unsigned, because the longest sleep is held at INT32_MAX milliseconds and adding the
        // clock's 500 to that would overflow a signed word.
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
        // The out(1) behind the sleep has not run: the handler stopped at the verb.
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(veskCogVerbsGeneralTest, EngineStateWords) {
    // Mode and difficulty are only read by the script, so they are written here directly.
    veskMain_state.mode = 2;
    veskMain_state.difficulty = 1;
    ASSERT_EQ(run("out(getveskmode()); out(getdifficulty());"
                  "setsubmodeflags(5); clearsubmodeflags(1); out(getsubmodeflags());"
                  "setdebugmodeflags(0x102); cleardebugmodeflags(2); out(getdebugmodeflags());"
                  "setmapmodeflags(0x42); clearmapmodeflags(0x40); out(getmapmodeflags());"),
              1);
    // Set ors bits in and clear takes them out: 5 without 1 is 4, 0x102 without 2 is 0x100, 0x42
    // without 0x40 is 2.
    EXPECT_EQ(out, (std::vector<float>{2, 1, 4, 0x100, 2}));
    EXPECT_EQ(veskMain_state.submodeFlags, 4u);
    EXPECT_EQ(veskMain_state.debugModeFlags, 0x100u);
    EXPECT_EQ(veskMain_state.mapModeFlags, 2u);
    // The neighbouring word stays untouched by the flag verbs.
    EXPECT_EQ(veskMain_state.loadFlags, 0u);
}

TEST_F(veskCogVerbsGeneralTest, RandomValuesAndSystemTime) {
    // A fixed seed gives the same 200 numbers and vector on each run.
    stdRand_Seed(7);
    ASSERT_EQ(run("i = 0; while (i < 200) { out(rand()); i = i + 1; } v = randvec();"
                  "out(vectorx(v)); out(vectory(v)); out(vectorz(v));"),
              1);
    // Covers the 200 rand values and the three parts of randvec; both ends of the range are
    // allowed.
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
    // tm_year counts from 1900, while getsysdate gives the full year. The month counts from 1,
    // unlike tm_mon, and the hour is the first part of getsystime.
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

// ---- Verbs that reach other cogs, things and the console ----------------

namespace {

enum { kUser0 = 27, kTrigger = 40 };

// Opens a level with two cogs of one recording script, so a test can see which cog a message
// reached and with what fields. In each cog's value list the first entry is the thing it is linked
// to, the fourth the number it records and the fifth its answer: cog 0 hangs on thing 3, cog 1 on
// thing 0, the local player, and answers 2.
class veskCogVerbsGeneralLevelTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        writeScript("recorder.cog", recorderScript(""));
        startScripts(true);
        fake::g_players.numSlots = 1;
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        dg::VxlFile f = dg::sampleLevel1();
        f.cogScripts = {"recorder.cog"};
        f.cogs = {{"recorder.cog", {"3", "-1", "-1", "0", "0"}, ""},
                  {"recorder.cog", {"0", "-1", "-1", "1", "2"}, ""}};
        writeLevel("verbs.vxl", f);
        ASSERT_EQ(veskMain_OpenLevel("verbs.vxl"), 1) << testSinks().error;
        // Taken only now, since opening the level is what makes its world current.
        w = veskWorld_pCurWorld;
        fake::g_players.localThing = &w->things[0];
        // Drops what loading printed, so console() holds only the test's own lines.
        fake::g_console.clear();
    }
    // The numbers of the cogs that recorded a message, in the order they did so.
    static std::vector<int> who() {
        std::vector<int> out;
        for (const CogRecord& r : g_records) out.push_back((int)r.value);
        return out;
    }
    // Ends each printed entry with a bar, so a comparison also checks where one print stops and
    // the next begins.
    std::string console() const {
        std::string s;
        for (const std::string& line : fake::g_console) s += line + "|";
        return s;
    }

    tWorld* w = nullptr;
};

TEST_F(veskCogVerbsGeneralLevelTest, MessagesToCogs) {
    // From this cog (type 9), with its own source; 45 and -1 are no
    // messages these verbs send.
    runner.sourceType = 3;
    ASSERT_EQ(run("sendmessage(1, user0); sendmessage(1, 45); sendmessage(1, -1);"
                  "sendmessage(7, user0);"),
              1);
    // Only the first call arrives: 45 and -1 are refused, and there is no cog 7.
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].senderType, COGTYPE_COG);
    EXPECT_EQ(g_records[0].sender, 100);
    // The answer of the target is pushed; nothing when there is no target.
    g_records.clear();
    ASSERT_EQ(run("sendmessageex(1, user0, 1.5, 0, 0, 0);"), 1);
    // The script does not use the answer, so it is still on the stack after the run.
    ASSERT_EQ(runner.stackCount, 1);
    EXPECT_EQ(runner.stack[0].f, 2.0f);
    EXPECT_EQ(g_records[0].p0, 1.5f);
    ASSERT_EQ(run("sendmessageex(1, 46, 0, 0, 0, 0); sendmessageex(-1, user0, 0, 0, 0, 0);"), 1);
    // A refused message and a missing target push nothing at all, not even a default.
    EXPECT_EQ(runner.stackCount, 0);
}

// Things in a radius: equal distance counts, a player needs bit 0x400 of
// the mask, a thing marked for removal is never reached.
TEST_F(veskCogVerbsGeneralLevelTest, MessageToThingsInARadius) {
    const tVector3 crate = w->things[3].pos, player = w->things[0].pos;
    const std::vector<dg::CogSymbol> at = {{"vector", "at", std::nullopt, {}}};
    // Static because the setup lambda captures nothing; each case stores its centre here before
    // run, and the lambda copies it into the script's first symbol, at.
    static tVector3 s_at;
    setup = [](tCog* c) {
        c->symbols->symbols[0].value = veskCog_VectorValue(s_at.x, s_at.y, s_at.z);
    };
    // With radius 0 the centre lies exactly on the thing, at distance 0, and still reaches it. The
    // crate answers to mask bit 0x80, so 0x7f misses it, and 0xff misses the player for want of
    // 0x400. Message 45 and a centre that is no vector reach nothing.
    const struct {
        tVector3 pos;
        const char* call;
        std::vector<int> reached;
    } cases[] = {
        {crate, "sendmessageexradius(at, 0, 0x80, user0, 1, 2, 3, 4);", {0}},
        {crate, "sendmessageexradius(at, 0, 0x7f, user0, 1, 2, 3, 4);", {}},
        {player, "sendmessageexradius(at, 0, 0xff, user0, 1, 2, 3, 4);", {}},
        {player, "sendmessageexradius(at, 0, 0x400, user0, 1, 2, 3, 4);", {1}},
        {player, "sendmessageexradius(at, 1000, 0xffff, user0, 1, 2, 3, 4);", {0, 1}},
        {player, "sendmessageexradius(at, 1000, 0xffff, 45, 1, 2, 3, 4);", {}},
        {player, "sendmessageexradius(5, 1000, 0xffff, user0, 1, 2, 3, 4);", {}},
    };
    for (const auto& c : cases) {
        g_records.clear();
        s_at = c.pos;
        ASSERT_EQ(run(c.call, at), 1);
        EXPECT_EQ(who(), c.reached) << c.call;
        // Unlike sendmessageex, the radius form leaves no answer on the stack.
        EXPECT_EQ(runner.stackCount, 0) << c.call;
    }
    g_records.clear();
    // The call below is the one that reached the crate in the first case, so only this flag can
    // account for the silence.
    w->things[3].flags |= THINGF_REMOVE;
    s_at = crate;
    ASSERT_EQ(run("sendmessageexradius(at, 0, 0x80, user0, 1, 2, 3, 4);", at), 1);
    EXPECT_TRUE(g_records.empty());
    w->things[3].flags &= ~THINGF_REMOVE;
}

// "trigger" from the local player: to every machine and every cog here, or
// only here when the local player is the destination; another thing gets
// nothing.
TEST_F(veskCogVerbsGeneralLevelTest, Triggers) {
    ASSERT_EQ(run("sendtrigger(-1, 5, 1, 2, 3, 4);"), 1);
    // One message goes out, and both cogs here run it too, though neither is named as a target.
    EXPECT_EQ(g_sent, (std::vector<std::string>{"-1 40 -1"}));
    ASSERT_EQ(who(), (std::vector<int>{0, 1}));
    EXPECT_EQ(g_records[0].senderType, COGTYPE_THING);
    EXPECT_EQ(g_records[0].sender, 0);
    EXPECT_EQ(g_records[0].source, 5);
    EXPECT_EQ(g_records[0].p0, 1.0f);
    g_records.clear();
    g_sent.clear();
    ASSERT_EQ(run("sendtrigger(0, 5, 1, 2, 3, 4); sendtrigger(3, 5, 1, 2, 3, 4);"), 1);
    EXPECT_TRUE(g_sent.empty());
    // Both records come from the call to thing 0, the local player; the call to thing 3 adds none.
    EXPECT_EQ(who(), (std::vector<int>{0, 1}));
}

TEST_F(veskCogVerbsGeneralLevelTest, MasterActionCogsAndFlags) {
    // -1 as a cog clears the master or action cog, and the getter then gives -1. The flag verbs on
    // -1 change nothing and getcogflags(-1) gives -1. On cog 1, 0x30 without 0x20 leaves 0x10.
    ASSERT_EQ(run("setmastercog(1); record(getmastercog()); setmastercog(-1);"
                  "record(getmastercog());"
                  "setactioncog(1, 7); record(getactioncog()); setactioncog(-1, 4);"
                  "record(getactioncog());"
                  "record(getcogflags(-1)); setcogflags(-1, 2); clearcogflags(-1, 2);"
                  "setcogflags(1, 0x30); clearcogflags(1, 0x20); record(getcogflags(1));"),
              1);
    std::vector<float> values;
    for (const CogRecord& r : g_records) values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<float>{1, -1, 1, -1, -1, 0x10}));
    // The mask is stored even when the action cog is cleared: the last call passed -1 and 4.
    EXPECT_EQ(veskCog_actionMask, 4u);
}

// Scripts' texts are printed as they stand, numbers whole however long.
TEST_F(veskCogVerbsGeneralLevelTest, Printing) {
    // print takes text, not a format, so the percent signs survive; print(5) has no text and
    // prints nothing. The script runs on past debugbreak to the last printint.
    ASSERT_EQ(run("print(\"100%s%n\"); print(5); printint(-5); printflex(1e30);"
                  "printvector('100 200 300'); printvector(5); debugbreak(); printint(1);"),
              1);
    EXPECT_EQ(console(), "100%s%n|-5|1000000015047466219876688855040.000000|"
                         "<100.000000 200.000000 300.000000>|Bad vector|1|");
}

// Pulse and timer traces, with the trace flag.
TEST_F(veskCogVerbsGeneralLevelTest, TimingTraces) {
    // The traces depend on the cog's own flag, so it is set before the script starts.
    setup = [](tCog* c) { c->flags |= COGFLAG_TRACE; };
    ASSERT_EQ(run("setpulse(0.5); setpulse(0); settimer(2); settimer(-1);"), 1);
    const std::string text = console();
    for (const char* line :
         {"Cog run.cog: Pulse set to 0.500000 seconds.\n", "Cog run.cog: Pulse disabled.\n",
          "Cog run.cog: Timer set for 2.000000 seconds.\n", "Cog run.cog: Timer cancelled.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // setpulse(0) and settimer(-1) take back the flags set by the calls before them.
    EXPECT_EQ(runner.flags & (COGFLAG_PULSE | COGFLAG_TIMER), 0u);
}

} // namespace
