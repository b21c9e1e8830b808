/*
 * Checks the order in which the engine starts, opens a level, ticks, draws, closes and shuts down.
 * A trace callback logs each step under the name of its order, while the fake services log the
 * calls that reach the engine's neighbours, and the tests compare these logs with fixed lists.
 * Both logs are global, so they are cleared before the call under test. The engine is started
 * before a level is opened, and the words of veskMain_state decide which steps a tick or a draw
 * runs.
 */
#include "Engine/veskMain.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/veskEvent.h"
#include "Engine/veskTime.h"
#include "EngineFake.h"

namespace {

using fake::g_calls;
using Strings = std::vector<std::string>;

// Filled by traceAll in the order the steps run, with all orders mixed; stepsOf picks one order
// out.
Strings g_steps;

// "order:step", with "-" after an empty step.
void traceAll(const char* order, const char* step, int ran) {
    g_steps.push_back(std::string(order) + ":" + step + (ran ? "" : "-"));
}

// Returns the steps of one order with its name cut off. The colon takes part in the comparison, so
// an order whose name merely begins the same is left out. The "-" of an empty step stays in the
// text, so an expected list of plain names also demands that none of those steps was empty.
Strings stepsOf(const std::string& order) {
    Strings out;
    for (const std::string& s : g_steps)
        if (s.compare(0, order.size() + 1, order + ":") == 0)
            out.push_back(s.substr(order.size() + 1));
    return out;
}

class veskMainTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_steps.clear();
        veskMain_SetStepTrace(traceAll);
    }
};

// The shutdown test reverses this list and drops its last entry, so weapon has to stay last.
const Strings kStartupSteps = {
    "strings",  "event", "world",   "render",   "collision", "thing",   "netmsg",     "net",
    "cog",      "ai",    "sprite",  "particle", "puppet",    "aiclass", "soundclass", "material",
    "template", "model", "animate", "sound",    "cdmusic",   "weapon",
};

TEST_F(veskMainTest, StartupRunsEveryStepInOrderAndClearsTheState) {
    tEngineServices s = fake::services();
    veskMain_SetServices(&s);
    // Nonzero values go in first, so the zeros checked below prove that start-up clears the state.
    veskMain_state.mode = 7;
    veskMain_state.difficulty = 2;
    EXPECT_EQ(veskMain_Startup(hs), 1);
    EXPECT_EQ(veskMain_started, 1);
    EXPECT_EQ(stepsOf("startup"), kStartupSteps);
    // Just five of the 22 steps call out to a neighbour; the others leave no entry in this log.
    EXPECT_EQ(g_calls, (Strings{"netmsg.startup", "net.startup", "cog.startup", "ai.startup",
                                "aiclass.startup"}));
    EXPECT_EQ(veskMain_state.mode, 0);
    EXPECT_EQ(veskMain_state.difficulty, 0);

    // Without neighbours every start-up of theirs is empty and succeeds.
    veskMain_Shutdown();
    veskMain_SetServices(nullptr);
    EXPECT_EQ(veskMain_Startup(hs), 1);
}

TEST_F(veskMainTest, OneFailedStartupStillRunsTheRest) {
    struct Case {
        const char* name;
        const char* entry; // answers `value`
        int value;
        bool eventsStarted; // veskEvent_Startup already ran
    } cases[] = {
        {"script core answers 0", "cog", 0, false},
        {"AI classes answer 2", "aiclass", 2, false},
        {"network session answers 0", "net", 0, false},
        {"timed events started before", nullptr, 0, true},
    };
    for (const Case& c : cases) {
        // Each case begins from a stopped engine with no forced answers left over. An AI class
        // answer of 2 fails start-up although it is not zero, and an event module that is already
        // running makes it fail too. In each case start-up returns 0 and leaves veskMain_started
        // at 0, but still goes through the full list.
        veskMain_Shutdown();
        fake::g_answers.clear();
        if (c.entry) fake::g_answers[c.entry] = c.value;
        if (c.eventsStarted) veskEvent_Startup();
        tEngineServices s = fake::services();
        veskMain_SetServices(&s);
        g_steps.clear();
        veskMain_state.submodeFlags = 8;
        EXPECT_EQ(veskMain_Startup(hs), 0) << c.name;
        EXPECT_EQ(veskMain_started, 0) << c.name;
        EXPECT_EQ(stepsOf("startup"), kStartupSteps) << c.name;
        EXPECT_EQ(veskMain_state.submodeFlags, 0u) << c.name;
    }
}

TEST_F(veskMainTest, ShutdownRunsTheStartupsInReverseWithoutWeapons) {
    start();
    veskMain_Shutdown();
    // rbegin() + 1 skips weapon, the last start-up, which has no step in the shutdown order.
    Strings expected(kStartupSteps.rbegin() + 1, kStartupSteps.rend());
    EXPECT_EQ(stepsOf("shutdown"), expected);
    EXPECT_EQ(g_calls, (Strings{"aiclass.shutdown", "ai.shutdown", "cog.shutdown", "net.shutdown",
                                "netmsg.shutdown"}));
    EXPECT_EQ(veskMain_started, 0);
}

const Strings kRunningTick = {"cdmusic", "time",    "soundmixer", "event", "netmsg",
                              "ai",      "animate", "control",    "thing", "playeraction",
                              "cog",     "console", "multi",      "save"};

// Works on a copy, so the shared list stays whole and calls can be nested to take out two steps.
Strings without(Strings steps, const std::string& step) {
    std::erase(steps, step);
    return steps;
}

TEST_F(veskMainTest, TickStepsByState) {
    // In a running tick netmsg appears with an active session, mode 2 leaves out control and debug
    // bit 1 leaves out ai. Submode 8 pauses: the tick returns 1 and follows its own short list,
    // which has netmsg even without a session and is the same with mode 2 and the debug bit set.
    struct Case {
        const char* name;
        int32_t mode;
        uint32_t submode, debug;
        int session;
        int result;
        Strings steps;
    } cases[] = {
        {"running", 1, 0, 0, 0, 0, without(kRunningTick, "netmsg")},
        {"session active", 1, 0, 0, 1, 0, kRunningTick},
        {"without control input", 2, 0, 0, 0, 0,
         without(without(kRunningTick, "netmsg"), "control")},
        {"AI off", 1, 0, 1, 0, 0, without(without(kRunningTick, "netmsg"), "ai")},
        {"paused", 1, 8, 0, 0, 1, {"time", "netmsg", "animate", "thing", "console"}},
        {"paused without control input, AI off",
         2,
         8,
         1,
         0,
         1,
         {"time", "netmsg", "animate", "thing", "console"}},
    };
    start(true);
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    for (const Case& c : cases) {
        veskMain_state.mode = c.mode;
        veskMain_state.submodeFlags = c.submode;
        veskMain_state.debugModeFlags = c.debug;
        fake::g_players.sessionActive = c.session;
        uint32_t frames = veskMain_frameCount, stamp = veskMain_visitStamp;
        g_steps.clear();
        g_calls.clear();
        fake::g_clock += 20;
        // A paused tick leaves the frame count and the visit stamp as they were, yet time still
        // moves: the frame lasts 20 ms either way.
        EXPECT_EQ(veskMain_Tick(), c.result) << c.name;
        EXPECT_EQ(stepsOf(c.result ? "pausedtick" : "tick"), c.steps) << c.name;
        EXPECT_EQ(veskMain_frameCount, frames + (c.result ? 0 : 1)) << c.name;
        EXPECT_EQ(veskMain_visitStamp, stamp + (c.result ? 0 : 1)) << c.name;
        EXPECT_EQ(veskTime_frameMs, 20u) << c.name;
    }
    // The player-action check asks for action 31 once a running frame.
    veskMain_state = tEngineState{};
    // The last case left the engine paused; a fresh state with mode 1 makes this a running tick.
    veskMain_state.mode = 1;
    g_calls.clear();
    veskMain_Tick();
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "cog.playeraction 31"), g_calls.end());
}

TEST_F(veskMainTest, VisitStampWrapsToOne) {
    start();
    // 0xFFFFFFFF + 1 wraps to 0 in 32 bits; 0 is skipped and the stamp goes on at 1.
    veskMain_visitStamp = 0xFFFFFFFFu;
    veskMain_NextVisitStamp();
    EXPECT_EQ(veskMain_visitStamp, 1u);
    veskMain_NextVisitStamp();
    EXPECT_EQ(veskMain_visitStamp, 2u);
}

TEST_F(veskMainTest, OpensResetTheClockButTheSavedGameOpen) {
    start();
    // The saved-game open must keep these 5000 ms, while the plain open goes back to 0. The total
    // is set again after the close, so the 0 checked later comes from the open itself.
    veskTime_SetTotal(5000);
    ASSERT_EQ(veskMain_OpenSavedLevel("level1.vxl"), 1);
    EXPECT_EQ(veskTime_gameMs, 5000u);
    veskMain_CloseLevel();
    veskTime_SetTotal(5000);
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    EXPECT_EQ(veskTime_gameMs, 0u);
    EXPECT_EQ(veskMain_state.mode, 1);
    EXPECT_EQ(veskMain_levelOpen, 1);
    EXPECT_EQ(veskMain_frameCount, 0u);
    EXPECT_EQ(veskMain_visitStamp, 1u);
}

// The calls that the three kinds of open share. Each open puts its own steps around them, and a
// restart runs just these, without the world step.
const Strings kOpenCalls = {"stamps", "event",   "animate",   "ai",     "soundmixer",
                            "cog",    "control", "aihearing", "render", "weapon"};

TEST_F(veskMainTest, OpenOrders) {
    start(true);
    struct Case {
        const char* name;
        int (*open)(const char*);
        Strings before, after;
    } cases[] = {
        {"single player", veskMain_OpenLevel, {"world", "time", "players"}, {"time"}},
        {"saved game", veskMain_OpenSavedLevel, {"world"}, {}},
        {"multiplayer", veskMain_OpenMultiLevel, {"world"}, {"time", "net"}},
    };
    // Single player, for example, runs world, time and players, then the ten shared calls, then
    // time again: 14 steps. A saved game has no time step at all, which fits its clock being kept.
    for (const Case& c : cases) {
        g_steps.clear();
        ASSERT_EQ(c.open("level1.vxl"), 1) << c.name;
        Strings expected = c.before;
        expected.insert(expected.end(), kOpenCalls.begin(), kOpenCalls.end());
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(stepsOf("open"), expected) << c.name;
        veskMain_CloseLevel();
    }
    // The network game starts once the modules are open.
    g_calls.clear();
    // This level is left open, since the restart below works on it.
    veskMain_OpenMultiLevel("level1.vxl");
    EXPECT_EQ(g_calls,
              (Strings{"ai.open", "cog.open", "control.open", "aihearing.open", "net.startgame"}));

    // A restart reruns the level-open calls and keeps the mode word.
    g_steps.clear();
    // A full open sets the mode to 1, so finding 5 afterwards shows that the restart left the word
    // alone.
    veskMain_state.mode = 5;
    EXPECT_EQ(veskMain_RestartLevel(), 1);
    EXPECT_EQ(stepsOf("open"), kOpenCalls);
    EXPECT_EQ(veskMain_state.mode, 5);
}

TEST_F(veskMainTest, CloseRunsOnceInOrder) {
    start();
    veskMain_OpenLevel("level1.vxl");
    // 9 is 8 + 1, so the check for 0 covers the pause bit and a second one beside it.
    veskMain_state.submodeFlags = 9;
    g_steps.clear();
    g_calls.clear();
    veskMain_CloseLevel();
    EXPECT_EQ(stepsOf("close"),
              (Strings{"cdmusic", "render", "aihearing", "control", "cog", "soundmixer", "world",
                       "ai", "animate", "event", "player", "weapon"}));
    EXPECT_EQ(veskMain_state.mode, 0);
    EXPECT_EQ(veskMain_state.submodeFlags, 0u);
    EXPECT_EQ(veskMain_levelOpen, 0);
    g_steps.clear();
    // veskMain_levelOpen is already 0 here, and a repeated close runs no step.
    veskMain_CloseLevel();
    EXPECT_TRUE(g_steps.empty());
}

TEST_F(veskMainTest, BeginPlay) {
    start(true);
    // The autosave name is built from the level's name in lower case with its extension changed,
    // so Level1.VXL gives _VXAUTO_level1.vxs.
    veskMain_OpenLevel("Level1.VXL");
    g_calls.clear();
    veskMain_BeginPlay();
    // The autosave is written there and then, before any tick moves a thing.
    EXPECT_EQ(g_calls, (Strings{"inventory.reset", "cog.broadcast 3", "save _VXAUTO_level1.vxs 1",
                                "save.tick"}));

    // In multiplayer no autosave is written; the local player respawns and joinaccept is sent
    // instead. Slot 3 and id 77 are values that can be recognised in the joinaccept calls, which
    // are expected twice.
    fake::g_players.multiplayer = 1;
    fake::g_players.localSlot = 3;
    fake::g_players.localPlayerId = 77;
    g_calls.clear();
    veskMain_BeginPlay();
    EXPECT_EQ(g_calls, (Strings{"inventory.reset", "cog.broadcast 3", "player.respawn",
                                "multi.joinaccept 3 77 -1", "multi.joinaccept 3 77 -1"}));
}

TEST_F(veskMainTest, PausedDrawDrawsNothing) {
    start();
    veskMain_OpenLevel("level1.vxl");
    uint32_t stamp = veskMain_visitStamp;
    // While bit 8 is set the draw runs none of its steps, so the visit stamp stays put. With the
    // bit cleared, the stamp step comes first and raises it by one.
    veskMain_state.submodeFlags = 8;
    g_steps.clear();
    veskMain_Draw();
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(veskMain_visitStamp, stamp);
    veskMain_state.submodeFlags = 0;
    veskMain_Draw();
    EXPECT_EQ(stepsOf("draw"), (Strings{"stamp", "camera", "sky", "scene"}));
    EXPECT_EQ(veskMain_visitStamp, stamp + 1);
}

TEST_F(veskMainTest, SmallOperations) {
    // The title keeps 31 characters, so this one is cut after "thi". A null title leaves it empty.
    veskMain_SetWorldTitle("a title that is longer than thirty-one characters");
    EXPECT_STREQ(veskMain_worldTitle, "a title that is longer than thi");
    veskMain_SetWorldTitle(nullptr);
    EXPECT_STREQ(veskMain_worldTitle, "");
    veskMain_EndLevel();
    EXPECT_EQ(veskMain_state.mode, 5);
    veskMain_RequestAdvance();
    EXPECT_EQ(veskMain_advanceRequest, 1);
    // The request is a global that outlives the test, so it is put back to 0.
    veskMain_advanceRequest = 0;
}

} // namespace
