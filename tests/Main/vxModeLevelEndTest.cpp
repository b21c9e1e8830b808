// The level end: the tally, then the force-power screen to spend stars
// earned or left over, then the episode's next entry; Quit on either goes
// to the main menu.
#include <gtest/gtest.h>

#include <cstring>

#include "GameFixture.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxEpisode.h"
#include "Main/vxPlayer.h"

namespace {

using game::g_screens;

// The two results are read when the stubbed screens run, not when they are installed, so a case
// can change them after SetUp; -1 stands for Quit.
int g_tallyResult = 1;
int g_forceResult = 1;

void screens(tGameScreens* s) {
    game::recordScreens(s);
    // The comma first records the call in g_screens, then yields the result as the screen's
    // answer.
    s->tally = [] { return game::screen("tally"), g_tallyResult; };
    s->forcePowers = [](int spend) {
        return game::screen("force " + std::to_string(spend)), g_forceResult;
    };
}

class vxModeLevelEndTest : public game::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        vxScreens_Install(screens);
        startGame();
        memset(&veskPlayer_aSlots[0], 0, sizeof veskPlayer_aSlots[0]);
        veskPlayer_pLocal = &veskPlayer_aSlots[0];
        // Level 1 won leads to level 2.
        entries_[0] = {10, 1, 1, VXEPISODE_LEVEL, "a.vxl", {}, 20, 20};
        entries_[1] = {20, 1, 2, VXEPISODE_LEVEL, "b.vxl", {}, -1, -1};
        vxEpisode_cur = {1, 2, 0, entries_};
    }
    void TearDown() override {
        // vxEpisode_cur points into entries_, a member of this fixture, so it is cleared before
        // the fixture goes away.
        vxEpisode_cur = {};
        veskPlayer_pLocal = nullptr;
        GameTest::TearDown();
    }
    tEpisodeEntry entries_[3] = {};
};

TEST_F(vxModeLevelEndTest, StarsAreSpentBeforeTheEpisodeGoesOn) {
    struct Case {
        const char* why;
        float earned, spendable;
        int tally, force;
        bool forceShown;
        int next;
    };
    const Case cases[] = {
        {"no stars", 0, 0, 1, 1, false, VXMODE_PLAY},
        {"stars earned", 2, 0, 1, 1, true, VXMODE_PLAY},
        {"stars left over", 0, 1, 1, 1, true, VXMODE_PLAY},
        {"tally quit", 2, 0, -1, 1, false, VXMODE_MAIN_MENU},
        {"force quit", 2, 0, 1, -1, true, VXMODE_MAIN_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An earlier case that was played through has moved the episode on to entry 1; without
        // this the next one would start from "b.vxl".
        vxEpisode_cur.current = 0;
        vxMode_SetTakeNext();
        veskPlayer_SetBinValue(VXFORCE_BIN_STARS_EARNED, c.earned);
        veskPlayer_SetBinValue(VXFORCE_BIN_STARS, c.spendable);
        g_tallyResult = c.tally;
        g_forceResult = c.force;
        g_screens.clear();
        // The change is written straight into the state, so one pass enters the level end, runs
        // its screens and leaves the following mode pending but not yet entered.
        vxMode_state.next = VXMODE_LEVEL_END;
        vxMode_state.pending = 1;
        pass();
        EXPECT_EQ(vxMode_state.mode, VXMODE_LEVEL_END);
        EXPECT_EQ(game::count(g_screens, "tally"), 1);
        // The screen is handed 1 whether 2 stars were earned or 1 was left over: the argument is
        // not the number of stars.
        EXPECT_EQ(game::count(g_screens, "force 1"), c.forceShown ? 1 : 0);
        EXPECT_EQ(vxMode_state.pending, 1);
        EXPECT_EQ(vxMode_state.next, c.next);
        if (c.next == VXMODE_PLAY) EXPECT_STREQ(vxMode_state.levelName, "b.vxl");
        vxMode_Startup();
    }
}

} // namespace
