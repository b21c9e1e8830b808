// The main menu's choices and the cut-scene replay list, the game modes
// they ask for read from the mode machine.
#include <filesystem>

#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUIMain.h"
#include "Gui/vxGUIPlayer.h"
#include "Gui/vxGUISaveLoad.h"
#include "Gui/vxGUISingle.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "ScreenFixture.h"
#include "dgProfile.h"

namespace {

class vxGUIMainTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"s0open", "THE OPENING"}});
        dg::ProfileFile p;
        p.watched = {{"vxrintro.san", 1}, {"s0open.san", 1}, {"gone.san", 1}};
        put("player/Tester/Tester.plr", dg::profileText(p));
        put("video/s0open.san", "a movie");
        veskPlayer_SetCurrentName(u"Tester");
        for (auto f :
             {vxGUISaveLoad_Startup, vxGUIPlayer_Startup, vxGUISingle_Startup, vxGUIMain_Startup})
            ASSERT_EQ(f(), 1);
        vxGUIMain_ResetFirstRun();
        vxMode_Startup();
        openDisplay();
    }
    void TearDown() override {
        vxGUI_CloseDisplay();
        vxMode_Shutdown();
        vxGUIMain_Shutdown();
        vxGUISingle_Shutdown();
        vxGUIPlayer_Shutdown();
        vxGUISaveLoad_Shutdown();
        vxPlayer_ShutdownProfile();
        vxMain_options.bDevMode = 0;
        ScreenTest::TearDown();
    }
    // Past the first run's player choice.
    static void firstRunDone() { answer(1); }
};

TEST_F(vxGUIMainTest, EachChoiceLeavesOrShowsTheMenuAgain) {
    struct Case {
        std::vector<int> answers; // the main menu's and what it opens
        int leaves;               // the mode asked for, or the result
        std::vector<std::string> menus;
    };
    const Case cases[] = {
        // Setup (its hub left at once), then the player choice, then the
        // credits.
        {{13, -1, 14, 1, 16},
         VXMODE_CREDITS,
         {"GUI_CHOOSEPLAYER", "GUI_SINGLEPLAYER", "GUI_SETUP", "GUI_SINGLEPLAYER",
          "GUI_CHOOSEPLAYER", "GUI_SINGLEPLAYER"}},
        // Quit refused, then the replay list.
        {{12, -1, 15},
         VXMODE_REPLAY_LIST,
         {"GUI_CHOOSEPLAYER", "GUI_SINGLEPLAYER", "GUI_CANCEL", "GUI_SINGLEPLAYER"}},
        // Single player cancelled: the main menu again.
        {{10, -1, 16},
         VXMODE_CREDITS,
         {"GUI_CHOOSEPLAYER", "GUI_SINGLEPLAYER", "GUI_SINGLEPLAYER", "GUI_SINGLEPLAYER"}},
    };
    for (const Case& c : cases) {
        vxMode_Startup();
        vxGUIMain_ResetFirstRun();
        menus().clear();
        firstRunDone();
        for (int a : c.answers) answer(a);
        vxGUIMain_Show();
        EXPECT_TRUE(allAnswered());
        EXPECT_EQ(vxMode_state.next, c.leaves);
        EXPECT_EQ(vxMode_state.pending, 1);
        EXPECT_EQ(menus(), c.menus);
        EXPECT_EQ(vxGUI_GetDisplayNesting(), 1); // what it opened it closed
    }
}

TEST_F(vxGUIMainTest, QuitConfirmedClosesTheWindowAndAModeRequestEndsTheMenu) {
    firstRunDone();
    answer(12);
    answer(1); // yes
    EXPECT_EQ(vxGUIMain_Show(), 12);
    // A request while the menu runs: the loop ends with -1 and the menu
    // leaves for it.
    answer([](tGUIMenu*) {
        vxMode_RequestCredits();
        return -1;
    });
    EXPECT_EQ(vxGUIMain_Show(), -1);
    EXPECT_TRUE(allAnswered());
}

TEST_F(vxGUIMainTest, TheReplayListShowsOnlyInDeveloperMode) {
    firstRunDone();
    bool shown = true;
    answer([&](tGUIMenu* m) {
        shown = m->elements[4].visible;
        return 16;
    });
    vxGUIMain_Show();
    EXPECT_FALSE(shown);
    vxMode_Startup(); // the credits asked for are taken
    vxMain_options.bDevMode = 1;
    answer([&](tGUIMenu* m) {
        shown = m->elements[4].visible;
        return 16;
    });
    vxGUIMain_Show();
    EXPECT_TRUE(shown);
}

TEST_F(vxGUIMainTest, TheReplayListPlaysWatchedMoviesThatAreThere) {
    std::vector<std::string> shown;
    answer([&](tGUIMenu* m) {
        shown = rows(&m->elements[1]);
        m->elements[1].value = 2; // gone.san: logged, the list again
        return 1;
    });
    answer([](tGUIMenu* m) {
        m->elements[1].value = 1;
        return 1;
    });
    vxGUIMain_ShowCutscenes();
    // The start-up movies are listed by the profile's creation; a movie
    // without a text shows its name.
    EXPECT_EQ(shown, (std::vector<std::string>{"vxrintro", "THE OPENING", "gone"}));
    EXPECT_TRUE(allAnswered());
    EXPECT_NE(testSinks().error.find("Cannot find cutscene 'video\\gone.san'"), std::string::npos);
    EXPECT_EQ(vxMode_state.next, VXMODE_REPLAY);
    EXPECT_NE(std::string(vxMode_state.levelName).find("s0open.san"), std::string::npos);
    // Cancel goes back to the main menu.
    vxMode_Startup();
    answer(-1);
    vxGUIMain_ShowCutscenes();
    EXPECT_EQ(vxMode_state.next, VXMODE_MAIN_MENU);
}

} // namespace

namespace {

// The three menus a player meets first, as they first show: the player
// choice of the first run, the main menu, the single-player menu.
TEST_F(vxGUIMainTest, TheFirstMenusPictured) {
    writeStrings({{"GUI_SINGLEPLAYER", "SINGLE PLAYER"},
                  {"GUI_MULTIPLAYER", "MULTIPLAYER"},
                  {"GUI_QUIT", "QUIT"},
                  {"GUI_CHOOSEPLAYER", "PLAYER"},
                  {"GUI_VIEWCUTSCENES", "CUT-SCENES"},
                  {"GUI_SETUP", "SETUP"},
                  {"GUI_CREDITS", "CREDITS"},
                  {"GUI_NEWPLAYER", "NEW PLAYER"},
                  {"GUI_REMOVE", "REMOVE"},
                  {"GUI_NAME", "NAME"},
                  {"GUI_DIFFICULTY", "DIFFICULTY"},
                  {"GUI_EASY", "EASY"},
                  {"GUI_MED", "MEDIUM"},
                  {"GUI_HARD", "HARD"},
                  {"GUI_NEWGAME", "NEW GAME"},
                  {"GUI_LOAD", "LOAD"},
                  {"GUI_DEBUG_PLAY", "ANY LEVEL"}});
    for (auto f : {vxGUIMain_Shutdown, vxGUISingle_Shutdown, vxGUIPlayer_Shutdown}) f();
    for (auto f : {vxGUIPlayer_Startup, vxGUISingle_Startup, vxGUIMain_Startup}) ASSERT_EQ(f(), 1);
    vxGUIMain_ResetFirstRun();
    const auto picture = [](const char* name, uint32_t crc, int result) {
        return [=](tGUIMenu* menu) {
            vxGUIRender_Redraw(menu);
            screenCrc(name, crc);
            return result;
        };
    };
    answer(picture("player", 0xf5f5716f, 1));
    answer(picture("main", 0xc63808ac, 10));
    answer(picture("single", 0xe206abec, -1));
    answer(16);
    vxGUIMain_Show();
    EXPECT_TRUE(allAnswered());
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_CHOOSEPLAYER", "GUI_SINGLEPLAYER",
                                                 "GUI_SINGLEPLAYER", "GUI_SINGLEPLAYER"}));
}

} // namespace
