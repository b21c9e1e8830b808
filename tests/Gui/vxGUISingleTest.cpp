// The single-player menu: a new game of the only single-player episode at
// once, the episode menu when there are more, debug play over an episode's
// level folder or its entries, and the load tab.
#include <filesystem>

#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUISaveLoad.h"
#include "Gui/vxGUISingle.h"
#include "Main/vxEpisode.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxRes.h"
#include "ScreenFixture.h"
#include "dgEpisode.h"

namespace {

class vxGUISingleTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"EP_ONE", "FIRST EPISODE"}, {"EP_NET", "NET EPISODE"}});
        episode("one", "EP_ONE", 1);
        episode("net", "EP_NET", 2);
        put("misc/cogStrings.uni", dg::uniTable({{"lvla", 0, "LEVEL A"}}));
        veskPlayer_SetCurrentName(u"Tester");
        vxMain_pHS = hs;
        ASSERT_EQ(vxGUISaveLoad_Startup(), 1);
        ASSERT_EQ(vxGUISingle_Startup(), 1);
        vxRes_Startup(hs, "");
        vxMode_Startup();
    }
    void TearDown() override {
        vxMode_Shutdown();
        vxRes_Shutdown();
        vxGUISingle_Shutdown();
        vxGUISaveLoad_Shutdown();
        vxEpisode_Free(&vxEpisode_cur);
        vxMain_options.bDevMode = 0;
        vxMain_pHS = nullptr;
        ScreenTest::TearDown();
    }
    void episode(const std::string& name, const std::string& title, int type) {
        dg::EpisodeFile e;
        e.titleKey = title;
        e.type = type;
        e.entries = {{10, 1, 1, "LEVEL", "lvla.vxl", 0, 0, 20, 20},
                     {20, 1, 1, "CUT", "mid.san", 0, 0, 30, 30},
                     {30, 1, 2, "LEVEL", "lvlb.vxl", 0, 0, -1, -1}};
        put("episode/" + name + "/episode.vx", dg::episodeText(e));
    }
    static tGUIElement* list(int menu) { return &vxGUISingle_GetMenu(menu)->elements[6]; }
};

TEST_F(vxGUISingleTest, TheOnlySinglePlayerEpisodeStartsWithoutItsList) {
    answer(VXGUISINGLE_NEW);
    EXPECT_EQ(vxGUISingle_Show(), 1);
    EXPECT_EQ(menus(), std::vector<std::string>{"GUI_SINGLEPLAYER"});
    EXPECT_STREQ(vxRes_GetEpisodeName(), "one");
    EXPECT_EQ(vxMode_state.pending, 1);
    EXPECT_EQ(vxGUISingle_GetEpisodeType("net"), 2);
    EXPECT_EQ(vxGUISingle_GetEpisodeType("none"), 0);
}

// In the sample's own title font, descenders and all, the title ends
// above the background's rule.
TEST_F(vxGUISingleTest, TheTitleStandsClearOfTheRule) {
    useSampleFonts();
    // Its menus bound at start-up: bound again over the new toolkit's pictures.
    vxGUISingle_Shutdown();
    ASSERT_EQ(vxGUISingle_Startup(), 1);
    openDisplay();
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(rulePixelsCovered(menu), 0);
        return -1;
    });
    EXPECT_EQ(vxGUISingle_Show(), -1);
    vxGUI_CloseDisplay();
}

TEST_F(vxGUISingleTest, WithMoreTheEpisodeMenuRunsAndItsTabsLeadOn) {
    episode("two", "EP_ONE", 1);
    std::vector<std::string> shown;
    answer(VXGUISINGLE_NEW);
    answer([&](tGUIMenu*) {
        shown = rows(list(1));
        return VXGUISINGLE_LOAD; // the load tab from the episode menu
    });
    answer(-1); // the load screen: Cancel
    answer(-1); // the hub: Cancel
    EXPECT_EQ(vxGUISingle_Show(), -1);
    EXPECT_EQ(shown, (std::vector<std::string>{"FIRST EPISODE", "FIRST EPISODE"}));
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_SINGLEPLAYER", "GUI_SINGLEPLAYER",
                                                 "GUI_SLENTERGAMENAME", "GUI_SINGLEPLAYER"}));
}

TEST_F(vxGUISingleTest, DebugPlayListsTheLevelFolderOrElseTheEntries) {
    vxMain_options.bDevMode = 1;
    std::vector<std::string> episodes, levels;
    // From the entries: "one" has no level folder.
    answer(VXGUISINGLE_DEBUG);
    answer([&](tGUIMenu*) {
        episodes = rows(list(1));
        list(1)->value = 1; // "one" (folders by name: net, one)
        return 1;
    });
    answer([&](tGUIMenu*) {
        levels = rows(list(2));
        list(2)->value = 1;
        return 1;
    });
    EXPECT_EQ(vxGUISingle_Show(), 1);
    EXPECT_EQ(episodes, (std::vector<std::string>{"NET EPISODE", "FIRST EPISODE"}));
    EXPECT_EQ(levels, (std::vector<std::string>{"LEVEL A", "lvlb"}));
    EXPECT_STREQ(vxMode_state.levelName, "lvlb.vxl");
    EXPECT_EQ(vxMode_state.next, VXMODE_PLAY);

    // From the folder, when it holds levels.
    put("episode/one/vxl/zed.vxl", "x");
    tGUIStrList rowsOf;
    vxGUIRender_NewStrList(&rowsOf, 4, 1);
    tGUIElement box = *list(2);
    ASSERT_EQ(vxEpisode_Load(&vxEpisode_cur), 1);
    vxGUISingle_FillLevelList(&rowsOf, &box, 0, "one", &vxEpisode_cur);
    EXPECT_EQ(rows(&box), std::vector<std::string>{"zed"});
    vxGUISingle_FreeLevelNames(&rowsOf);
    vxGUIRender_FreeStrList(&rowsOf);
}

} // namespace
