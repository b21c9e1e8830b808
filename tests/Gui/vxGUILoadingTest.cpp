// The loading screens: the level texts, the bar's two scales and the level
// screen's picture.
#include <cmath>

#include "Engine/veskWorld.h"
#include "General/stdStrTable.h"
#include "Gui/vxGUILoading.h"
#include "ScreenFixture.h"

namespace {

class vxGUILoadingTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"level2", "FROM THE GAME"},
                      {"GUI_VERSION", "V %d.%d%c%s"},
                      {"GUI_NOTICE1", "MADE BY THE PROJECT"},
                      {"GUI_NOTICE2", "NO RIGHTS RESERVED"}});
        put("misc/cogStrings.uni",
            dg::uniTable({{"level1", 0, "THE FIRST ROOMS"},
                          {"level1_TEXT_00", 0, "^BRIEF"},
                          {"level1_TEXT_01", 0, "FIND THE DOOR AND LEAVE BY IT"},
                          {"level1_TEXT_03", 0, "MIND THE GUARDS"}}));
        ASSERT_EQ(vxGUILoading_Startup(), 1);
    }
    void TearDown() override {
        vxGUILoading_Shutdown();
        ScreenTest::TearDown();
    }
};

TEST_F(vxGUILoadingTest, LevelTextsComeFromTheTableThenTheGameThenTheName) {
    tStrTable table{};
    ASSERT_EQ(stdStrTable_Load(&table, "misc\\cogStrings.uni"), 1);
    // Folders, extension and case do not matter; the lines keep their gaps.
    EXPECT_EQ(narrow(vxGUILoading_GetLevelTexts(&table, "episode\\x\\LEVEL1.VXL")),
              "THE FIRST ROOMS");
    EXPECT_EQ(narrow(vxGUILoading_GetLine(0)), "^BRIEF");
    EXPECT_EQ(narrow(vxGUILoading_GetLine(1)), "FIND THE DOOR AND LEAVE BY IT");
    EXPECT_EQ(vxGUILoading_GetLine(2), nullptr);
    EXPECT_EQ(narrow(vxGUILoading_GetLine(3)), "MIND THE GUARDS");
    EXPECT_EQ(vxGUILoading_GetLine(20), nullptr);
    EXPECT_EQ(narrow(vxGUILoading_GetLevelTexts(&table, "level2.vxl")), "FROM THE GAME");
    EXPECT_EQ(vxGUILoading_GetLine(0), nullptr);
    EXPECT_EQ(narrow(vxGUILoading_GetLevelTexts(nullptr, "Level3.vxl")), "level3");
    // A name longer than a key is cut, never overrun.
    EXPECT_EQ(narrow(vxGUILoading_GetLevelTexts(&table, std::string(300, 'a').c_str())),
              std::string(63, 'a'));
    stdStrTable_Free(&table);
    // The current level's title reads the scripts' strings.
    EXPECT_EQ(narrow(vxGUILoading_LevelTitle("level1.vxl")), "THE FIRST ROOMS");
}

TEST_F(vxGUILoadingTest, TheBarScalesTheStaticLoadAndShowsTheLevelsAsItIs) {
    vxGUILoading_ShowVersion();
    ASSERT_EQ(vxGUILoading_GetScreen(), VXGUILOADING_STARTUP);
    EXPECT_EQ(narrow(vxGUILoading_GetMenu(VXGUILOADING_STARTUP)->elements[4].text), "V 1.0 ");
    struct Case {
        float percent;
        int bar;
    };
    // The static world loads in the last 40 percent: the bar stays at 5
    // until 61 and is full at 80.
    for (const Case& c : {Case{0, 5}, Case{61, 5}, Case{61.9f, 5}, Case{62, 10}, Case{79, 95},
                          Case{80, 100}, Case{100, 100}, Case{NAN, 5}, Case{1e30f, 100}}) {
        vxGUILoading_OnProgress(c.percent);
        EXPECT_EQ(vxGUILoading_GetBar(), c.bar) << c.percent;
    }
    vxGUILoading_ShowLevel("level1.vxl", nullptr);
    ASSERT_EQ(vxGUILoading_GetScreen(), VXGUILOADING_LEVEL);
    for (const Case& c :
         {Case{0, 0}, Case{37.5f, 37}, Case{100, 100}, Case{250, 100}, Case{-4, 0}}) {
        vxGUILoading_OnProgress(c.percent);
        EXPECT_EQ(vxGUILoading_GetBar(), c.bar) << c.percent;
    }
    vxGUILoading_Close();
    EXPECT_EQ(vxGUILoading_GetScreen(), VXGUILOADING_NONE);
    EXPECT_FALSE(vxGUI_IsDisplayOpen());
    // Closed, the callback is gone and a late report changes nothing.
    vxGUILoading_OnProgress(50);
    EXPECT_EQ(vxGUILoading_GetBar(), 0);
}

TEST_F(vxGUILoadingTest, TheLevelScreenShowsItsTitleBarAndDescription) {
    vxGUILoading_ShowLevel("level1.vxl", nullptr);
    vxGUILoading_OnProgress(40);
    screenCrc("loading-level", 0x8b68bd9b);
    vxGUILoading_Close();
    // A given title stands in for the level's own.
    vxGUILoading_ShowLevel("level1.vxl", u"SAVED GAME");
    EXPECT_EQ(narrow(vxGUILoading_GetMenu(VXGUILOADING_LEVEL)->elements[0].text), "SAVED GAME");
    screenCrc("loading-level-titled", 0xdc6788bf);
    vxGUILoading_Close();
    vxGUILoading_ShowVersion();
    vxGUILoading_OnProgress(70);
    screenCrc("loading-startup", 0xcd7f11a6);
    vxGUILoading_Close();
}

} // namespace
