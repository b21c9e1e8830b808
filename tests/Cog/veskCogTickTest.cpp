// The per-frame pass on the engine's tick (20 ms a tick): pulses, timers,
// timer events, sleeps and waits; things' pulses and timers; "cogstatus";
// a cog's state from outside; and the sample level's door, switch and trap.
#include <cstring>

#include "CogLevel.h"
#include "Engine/veskMain.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTrackThing.h"

namespace {

enum { kTimer = 4, kPulse = 13, kUser0 = 27 };

dg::CogFile clockScript() {
    dg::CogFile f;
    f.symbols = {{"thing", "t", std::string("3"), {}}, {"thing", "door", std::string("10"), {}}};
    for (const char* m :
         {"user0", "user1", "user2", "user3", "user4", "user5", "user6", "user7", "pulse", "timer"})
        f.symbols.push_back({"message", m, std::nullopt, {}});
    f.code =
        "user0: setpulse(0.5); return;\n"
        "user1: setpulse(0); return;\n"
        "user2: settimer(1.0); settimer(0.3); return;\n"
        "user3: settimerex(0, 1, 1.5, 2.5); settimerex(-0.001, 2, 0, 0);\n"
        "       settimerex(0.0019, 3, 0, 0); return;\n"
        "user4: settimerex(0.1, 9, 0, 0); settimerex(0.1, 9, 0, 0); settimerex(0.1, 8, 0, 0);\n"
        "       killtimerex(0); killtimerex(9); return;\n"
        "user5: sleep(0.0015); record(-1); return;\n"
        "user6: movetoframe(door, 1, 8); waitforstop(door); record(getcurframe(door));\n"
        "       return;\n"
        "user7: waitforstop(door); record(-7); return;\n"
        "pulse: timer: record(getsenderid()); return;\n";
    return f;
}

class veskCogTickTest : public CogLevelTest {
protected:
    void openLevel(const dg::VxlFile& f) {
        startScripts();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        writeLevel("tick.vxl", f);
        ASSERT_EQ(veskMain_OpenLevel("tick.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
        veskMain_BeginPlay();
        g_records.clear();
    }
    void openClock() {
        writeScript("clock.cog", clockScript());
        dg::VxlFile f = sampleLevelWithoutClassCogs();
        f.cogScripts = {"clock.cog"};
        f.cogs = {{"clock.cog", {}, ""}};
        openLevel(f);
    }
    static void user(int n) { veskCog_SendMessage(cog(0), kUser0 + n, 0, 0, 0, 0, 0); }
    // Ticks until the game time reaches `ms`.
    static void runTo(uint32_t ms) {
        while (veskTime_gameMs < ms) tick();
    }
    // The game times of the records of one message.
    static std::vector<uint32_t> times(int message) {
        std::vector<uint32_t> out;
        for (const CogRecord& r : recordsOf(message)) out.push_back(r.gameMs);
        return out;
    }

    tWorld* w = nullptr;
};

TEST_F(veskCogTickTest, PulsesTimersAndSleeps) {
    openClock();
    ASSERT_EQ(veskTime_gameMs, 0u);
    // A pulse of 0.5 s every 500 ms of game time; 0 stops it.
    user(0);
    runTo(1600);
    user(1);
    runTo(3000);
    EXPECT_EQ(times(kPulse), (std::vector<uint32_t>{500, 1000, 1500}));
    // A second "settimer" replaces the first.
    g_records.clear();
    user(2);
    runTo(5000);
    EXPECT_EQ(times(kTimer), (std::vector<uint32_t>{3300}));
    EXPECT_EQ(cog(0)->flags & COGFLAG_TIMER, 0u);

    // Timer events: 0 s is due at once, -0.001 s is none, 0.0019 s is 1 ms;
    // each comes from the cog itself, with its id and two parameters.
    g_records.clear();
    user(3);
    tick();
    std::vector<CogRecord> fired = recordsOf(kTimer);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].linkId, 1);
    EXPECT_EQ(fired[0].p0, 1.5f);
    EXPECT_EQ(fired[0].senderType, COGTYPE_COG);
    EXPECT_EQ(fired[0].sender, 0);
    EXPECT_EQ(fired[1].linkId, 3);
    // One "killtimerex" takes both events of id 9 (0 takes none).
    g_records.clear();
    user(4);
    runTo(veskTime_gameMs + 200);
    fired = recordsOf(kTimer);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].linkId, 8);

    // A sleep of 0.0015 s is 1 ms: the next tick wakes it.
    g_records.clear();
    const uint32_t slept = veskTime_gameMs;
    user(5);
    EXPECT_EQ(cog(0)->runState, COGRUN_SLEEPING);
    EXPECT_EQ(cog(0)->waitWord, slept + 1);
    tick();
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].gameMs, slept + 20);
    EXPECT_EQ(cog(0)->runState, COGRUN_IDLE);

    // A disabled sleeper waits for its enabling.
    g_records.clear();
    user(5);
    cog(0)->flags |= COGFLAG_DISABLED;
    runTo(veskTime_gameMs + 100);
    EXPECT_TRUE(g_records.empty());
    cog(0)->flags &= ~(uint32_t)COGFLAG_DISABLED;
    tick();
    EXPECT_EQ(g_records.size(), 1u);
}

// Engine mode 2 or a paused game: no cog pulses, times out or wakes.
TEST_F(veskCogTickTest, NothingRunsInModeTwoOrPaused) {
    openClock();
    user(0);
    user(2);
    veskMain_state.mode = ENGINE_MODE_NO_CONTROLS;
    runTo(1200);
    EXPECT_TRUE(g_records.empty());
    veskMain_state.mode = ENGINE_MODE_RUNNING;
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_PAUSED;
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_TRUE(g_records.empty());
    veskMain_state.submodeFlags &= ~(uint32_t)ENGINE_SUBMODE_PAUSED;
    tick();
    // Both were due long ago: each runs once.
    EXPECT_EQ(recordsOf(kPulse).size(), 1u);
    EXPECT_EQ(recordsOf(kTimer).size(), 1u);
}

// A thing's pulse and timer reach its linked cogs from the thing update.
TEST_F(veskCogTickTest, ThingPulseAndTimer) {
    openClock();
    tThing& t = w->things[3];
    t.flags |= THINGF_PULSE | THINGF_TIMER;
    t.pulsePeriod = 200;
    t.nextPulse = 200;
    t.timerTime = 300;
    runTo(700);
    std::vector<CogRecord> pulses = recordsOf(kPulse);
    EXPECT_EQ(times(kPulse), (std::vector<uint32_t>{200, 400, 600}));
    EXPECT_EQ(pulses[0].senderType, COGTYPE_THING);
    EXPECT_EQ(pulses[0].sender, 3);
    EXPECT_EQ(times(kTimer), (std::vector<uint32_t>{300}));
    EXPECT_FALSE(t.flags & THINGF_TIMER);
}

// "waitforstop" holds the cog while the door moves; on a door standing
// still it goes on at once. A wait word from a save or a peer that names
// nothing on a path wakes the cog.
TEST_F(veskCogTickTest, WaitsForAPathThing) {
    openClock();
    user(6);
    EXPECT_EQ(cog(0)->runState, COGRUN_WAITING);
    EXPECT_EQ(cog(0)->waitWord, 10u);
    runTo(1000);
    EXPECT_TRUE(g_records.empty());
    runTo(4000);
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].value, 1.0f);
    g_records.clear();
    user(7);
    EXPECT_EQ(g_records.size(), 1u);
    EXPECT_EQ(cog(0)->runState, COGRUN_IDLE);

    for (uint32_t word : {99999u, 1u, w->sizeThings - 1}) { // out of the array, not a path, free
        tCog* c = cog(0);
        c->runState = COGRUN_WAITING;
        c->waitWord = word;
        c->pc = c->script->codeLength - 1;
        tick();
        EXPECT_EQ(c->runState, COGRUN_IDLE) << word;
    }
}

TEST_F(veskCogTickTest, CogStatus) {
    openClock();
    fake::g_console.clear();
    veskCog_StatusCommand("0");
    ASSERT_GE(fake::g_console.size(), 3u);
    EXPECT_EQ(fake::g_console[0], "Cog #0: Name:clock.cog  Script clock.cog\n");
    EXPECT_EQ(fake::g_console[1], "  Symbol 0: 't' ");
    EXPECT_EQ(fake::g_console[2], " = 3\n");
    EXPECT_EQ(fake::g_console.back(), " = 4\n"); // the last symbol: message "timer"
    for (const char* bad : {"-1", "1", "x", "", "99999999999999999999"}) {
        fake::g_console.clear();
        veskCog_StatusCommand(bad);
        EXPECT_EQ(fake::g_console, (std::vector<std::string>{"Error, bad parameters.\n"})) << bad;
    }
}

// A cog state from a save or a peer: values of the types scripts hold and
// run states the machine knows; anything else changes nothing.
TEST_F(veskCogTickTest, StateFromOutside) {
    openClock();
    tCog* c = cog(0);
    const int32_t n = c->symbols->count;
    std::vector<tCogValue> values;
    for (int32_t i = 0; i < n; ++i) values.push_back(c->symbols->symbols[i].value);
    tCogState st{};
    st.runState = COGRUN_SLEEPING;
    st.flags = COGFLAG_PULSE;
    st.waitWord = 5000;
    st.pulsePeriod = 100;
    st.nextPulse = 40;
    st.numSymbols = n;
    st.symbols = values.data();
    values[0] = veskCog_FlexValue(2.5f);
    values[1] = veskCog_VectorValue(1, 2, 3);
    const struct {
        const char* name;
        int32_t runState, count, type;
        int ok;
    } cases[] = {
        {"run state -1", -1, n, COGVALUE_FLEX, 0},
        {"run state 5", 5, n, COGVALUE_FLEX, 0},
        {"one symbol short", 2, n - 1, COGVALUE_FLEX, 0},
        {"a verb", 2, n, COGVALUE_VERB, 0},
        {"a symbol id", 2, n, COGVALUE_SYMBOL, 0},
        {"type 6", 2, n, 6, 0},
        {"type -1", 2, n, -1, 0},
        {"flex", 2, n, COGVALUE_FLEX, 1},
    };
    for (const auto& k : cases) {
        const tCog before = *c;
        st.runState = k.runState;
        st.numSymbols = k.count;
        values[2].type = k.type;
        EXPECT_EQ(veskCog_SetState(c, &st), k.ok) << k.name;
        if (!k.ok) {
            EXPECT_EQ(memcmp(&before, c, sizeof before), 0) << k.name;
            EXPECT_NE(c->symbols->symbols[0].value.type, COGVALUE_FLEX) << k.name;
        }
    }
    EXPECT_EQ(c->runState, COGRUN_SLEEPING);
    EXPECT_EQ(c->waitWord, 5000u);
    EXPECT_EQ(c->symbols->symbols[0].value.f, 2.5f);
    EXPECT_EQ(c->symbols->symbols[1].value.v[2], 3.0f);
    // It runs on from that state: pulses, and wakes at 5000.
    c->pc = c->script->codeLength - 1;
    runTo(5100);
    EXPECT_EQ(c->runState, COGRUN_IDLE);
    EXPECT_FALSE(recordsOf(kPulse).empty());
}

// The sample level's scripts on the engine tick: the door opens when
// activated and closes again; the switch beside it does the same through
// "user0" and lights while it does; entering the ramp starts the trap.
TEST_F(veskCogTickTest, SampleDoorSwitchAndTrap) {
    openLevel(dg::sampleLevel1());
    tThing* player = &w->things[0];
    w->playerThing = player;
    tThing* door = &w->things[10];
    tCog* doorCog = cog(0);
    const float closedX = door->pos.x;
    auto isOpen = [&] { return value(doorCog, "isopen")->i; };

    // Facing the door from the hall, by its leaf (at x 8.95): a body
    // reaches a tenth beyond its size.
    ASSERT_EQ(sampleLevel_Place(player, {"door", {8.6f, 4.0f, 0.9f}, 0.0f, -90.0f}), 1);
    veskPlayerAction_Activate(player);
    EXPECT_EQ(isOpen(), 1);
    runTo(2000);
    EXPECT_GT(door->pos.x, closedX + 1.0f);
    runTo(4000); // arrived at frame 1, waiting
    EXPECT_EQ(door->moveInfo.path.curFrame, 1);
    EXPECT_TRUE(doorCog->flags & COGFLAG_TIMER);
    runTo(10000); // closed again
    EXPECT_EQ(door->moveInfo.path.curFrame, 0);
    EXPECT_NEAR(door->pos.x, closedX, 1e-4f);
    EXPECT_EQ(isOpen(), 0);

    // The switch on the wall: lit, the door told, dark again after 1.5 s.
    const int button = dg::sampleSwitchSurface(dg::sampleLevel1());
    tSurface* sw = &w->surfaces[button];
    EXPECT_TRUE(sw->flags & SURFACE_SCRIPT_LINKS);
    ASSERT_EQ(sampleLevel_Place(player, {"switch", {8.2f, 4.65f, 0.9f}, 0.0f, 0.0f}), 1);
    veskPlayerAction_Activate(player);
    EXPECT_EQ(sw->face.cel, 1);
    EXPECT_EQ(cog(1)->runState, COGRUN_SLEEPING);
    EXPECT_EQ(isOpen(), 1);
    runTo(veskTime_gameMs + 1600);
    EXPECT_EQ(sw->face.cel, 0);
    EXPECT_EQ(cog(1)->runState, COGRUN_IDLE);
    runTo(veskTime_gameMs + 8000);
    EXPECT_EQ(isOpen(), 0);

    // The ramp's trap: entering starts its pulses, which hurt the player
    // six times and stop.
    tCog* trap = cog(2);
    EXPECT_FALSE(trap->flags & COGFLAG_PULSE);
    const float health = player->typeInfo.actor.health;
    ASSERT_EQ(sampleLevel_Place(player, {"ramp", {23.0f, 4.0f, 1.15f}, 0.0f, 0.0f}), 1);
    // Placed without a word to the scripts: it enters the sector anew.
    tSector* ramp = player->sector;
    veskThing_LeaveSector(player);
    veskThing_EnterSector(player, ramp, 0, 0);
    EXPECT_TRUE(trap->flags & COGFLAG_PULSE);
    EXPECT_EQ(value(trap, "victim")->i, 0);
    runTo(veskTime_gameMs + 5000);
    EXPECT_FALSE(trap->flags & COGFLAG_PULSE);
    EXPECT_EQ(value(trap, "pulses")->f, 7.0f); // a sum is a flex
    EXPECT_LT(player->typeInfo.actor.health, health);
}

} // namespace
