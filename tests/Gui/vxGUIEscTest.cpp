// The in-game menu: which buttons a network game, a dead player and held
// weapons leave, and where each choice goes, read from the mode machine.
#include <cstring>
#include <string>
#include <vector>

#include "Gameplay/veskSave.h"
#include "InGameFixture.h"

namespace {

class vxGUIEscTest : public InGameTest {
protected:
    static bool shown(int id) {
        const tGUIElement* e = vxGUIRender_FindElement(vxGUIEsc_GetMenu(), id);
        return e && e->visible;
    }
};

TEST_F(vxGUIEscTest, ButtonsFollowTheGameAndThePlayer) {
    struct Case {
        bool multi, dead, held;
        bool objectives, load, save, restart;
    };
    const Case cases[] = {
        {false, false, false, true, true, true, true},
        {true, false, false, false, false, false, false},
        // A dead player may load and restart but not save.
        {false, true, false, true, true, false, true},
        {false, false, true, true, false, false, false},
        {false, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.multi) + std::to_string(c.dead) + std::to_string(c.held));
        veskMain_state.submodeFlags = c.multi ? ENGINE_SUBMODE_MULTIPLAYER : 0;
        player.flags = c.dead ? THINGF_DEAD : 0;
        player.typeInfo.actor.typeFlags = c.held ? ACTOR_WEAPONS_HELD : 0;
        vxGUIEsc_UpdateVisibility();
        EXPECT_EQ(shown(VXGUIESC_OBJECTIVES), c.objectives);
        EXPECT_EQ(shown(VXGUIESC_LOAD), c.load);
        EXPECT_EQ(shown(VXGUIESC_SAVE), c.save);
        EXPECT_EQ(shown(VXGUIESC_RESTART), c.restart);
        for (int id :
             {VXGUIESC_MAP, VXGUIESC_POWERS, VXGUIESC_RETURN, VXGUIESC_SETUP, VXGUIESC_ABORT})
            EXPECT_TRUE(shown(id)) << id;
    }
}

TEST_F(vxGUIEscTest, EachChoiceReturnsToTheMenuOrLeavesThroughAModeRequest) {
    struct Case {
        const char* why;
        std::vector<int> answers; // the menu's and those of what it opens
        int result;
        int next; // the mode asked for; -1 none
        size_t runs;
    };
    const Case cases[] = {
        {"back to the game", {VXGUIESC_RETURN}, VXGUIESC_RETURN, VXMODE_PLAY, 1},
        // Abort refused, then confirmed.
        {"abort", {VXGUIESC_ABORT, -1, VXGUIESC_ABORT, 1}, VXGUIESC_ABORT, VXMODE_MAIN_MENU, 4},
        // The objectives, setup, a cancelled load and save: the menu again.
        {"screens and back",
         {VXGUIESC_OBJECTIVES, 1, VXGUIESC_SETUP, -1, VXGUIESC_LOAD, -1, VXGUIESC_SAVE, -1,
          VXGUIESC_RETURN},
         VXGUIESC_RETURN,
         VXMODE_PLAY,
         9},
        {"restart refused", {VXGUIESC_RESTART, -1, VXGUIESC_RETURN}, 1, VXMODE_PLAY, 3},
        {"restart", {VXGUIESC_RESTART, 1}, VXGUIESC_RESTART, VXMODE_PLAY, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        vxMode_Startup();
        menus().clear();
        for (int a : c.answers) answer(a);
        EXPECT_EQ(vxGUIEsc_Show(), c.result);
        EXPECT_TRUE(allAnswered());
        EXPECT_EQ(menus().size(), c.runs);
        EXPECT_EQ(vxMode_state.pending, c.next >= 0 ? 1 : 0);
        if (c.next >= 0) EXPECT_EQ(vxMode_state.next, c.next);
        EXPECT_EQ(vxGUI_GetDisplayNesting(), 1);
    }
}

TEST_F(vxGUIEscTest, RestartAsksForTheLevelsAutosave) {
    // A save whose header reads: a load in play checks it first.
    std::string save(VESKSAVE_HEADER_SIZE, '\0');
    memcpy(save.data(), &VESKSAVE_VERSION, sizeof VESKSAVE_VERSION);
    put("player/TESTER/_VXAUTO_.vxs", save);
    veskMain_levelOpen = 1;
    answer(VXGUIESC_RESTART);
    answer(1);
    EXPECT_EQ(vxGUIEsc_Show(), VXGUIESC_RESTART);
    veskMain_levelOpen = 0;
    EXPECT_EQ(veskSave_request.request, SAVE_REQUEST_LOAD);
    EXPECT_EQ(veskSave_request.announce, 0);
    EXPECT_NE(std::string(veskSave_request.path).find("_VXAUTO_.vxs"), std::string::npos);
    veskSave_request = {};
}

TEST_F(vxGUIEscTest, EscapeGoesBackToTheGameAndAModeChangeEndsTheMenu) {
    answer([](tGUIMenu* m) { return m->escapeElement ? m->escapeElement->id : 0; });
    EXPECT_EQ(vxGUIEsc_Show(), VXGUIESC_RETURN);
    vxMode_Startup();
    answer([](tGUIMenu*) {
        vxMode_RequestCredits();
        return -1;
    });
    EXPECT_EQ(vxGUIEsc_Show(), -1);
    EXPECT_EQ(vxMode_state.next, VXMODE_CREDITS);
    // A request made under a screen it opened: the menu does not run again.
    vxMode_Startup();
    answer(VXGUIESC_SETUP);
    answer([](tGUIMenu*) {
        vxMode_RequestCredits();
        return -1;
    });
    EXPECT_EQ(vxGUIEsc_Show(), -1);
    EXPECT_TRUE(allAnswered());
}

} // namespace
