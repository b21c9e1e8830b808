// Every text key the front end's screens show is in the sample content's
// "ui\vxstrings.uni", and the translated formats hold exactly the
// conversions their screens give them.
#include "General/stdString.h"
#include "Gui/vxGUILoading.h"
#include "Gui/vxGUISaveLoad.h"
#include "ScreenFixture.h"
#include "dgEpisode.h"
#include "dgFrontEnd.h"
#include "dgGob.h"

namespace {

class vxGUIFrontEndStringsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (const dg::GobMember& m : dg::sampleArchiveMembers())
            if (m.name == "ui\\vxstrings.uni") writeFile("ui/vxstrings.uni", m.data);
        vxStrings_Shutdown();
        vxStrings_Startup();
        vxGUILoading_Startup();
        vxGUISaveLoad_Startup();
    }
    void TearDown() override {
        vxGUISaveLoad_Shutdown();
        vxGUILoading_Shutdown();
        ScreenTest::TearDown();
    }
};

TEST_F(vxGUIFrontEndStringsTest, EveryKeyOfTheScreensIsInTheSampleStrings) {
    std::vector<const char*> keys = {// Looked up by the code rather than bound to an element.
                                     "GUI_SLSAVEGAME",
                                     "GUI_SLLOADGAME",
                                     "GUI_SLCONFIRM_DELETE",
                                     "GUI_SLOVERWRITE",
                                     "GUI_SLCONFIRM_OVERWRITE",
                                     "GUI_CSLMUSTENTERNAME",
                                     "GUI_SLHEALTH",
                                     "GUI_SLSHIELDS",
                                     "GUI_VERSION",
                                     "GUI_PAUSED",
                                     "ERROR"};
    for (tGUIMenu* menu : {vxGUILoading_GetMenu(VXGUILOADING_STARTUP),
                           vxGUILoading_GetMenu(VXGUILOADING_LEVEL), vxGUISaveLoad_GetMenu()})
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            if (e->key) keys.push_back(e->key);
    for (const char* key : keys) EXPECT_NE(vxStrings_Find(key), nullptr) << key;
}

TEST_F(vxGUIFrontEndStringsTest, TranslatedFormatsHoldTheirConversions) {
    struct Case {
        const char* key;
        const char* conversions;
    };
    for (const Case& c :
         {Case{"ERR_CANNOT_SET_PLAYER", "s"}, Case{"GUI_CONFIRM_REMOVE_PLAYER", "s"},
          Case{"GUI_SLHEALTH", "dd"}, Case{"GUI_SLSHIELDS", "d"}, Case{"GUI_VERSION", "ddcs"}}) {
        const char16_t* text = vxStrings_Find(c.key);
        ASSERT_NE(text, nullptr) << c.key;
        EXPECT_EQ(stdString_WideFormatMatches(text, c.conversions), 1) << c.key;
    }
    // A translation with other conversions is shown as it stands, never used
    // as a format.
    writeStrings({{"GUI_SLHEALTH", "%s of %n"}});
    char16_t out[64];
    EXPECT_EQ(narrow(vxStrings_Format(out, 64, "GUI_SLHEALTH", "dd", 5, 9)), "%s of %n");
}

// The loading screen of every level of the sample episode shows its title
// and briefing from the episode's own table, which is the one found while
// the episode is mounted.
TEST_F(vxGUIFrontEndStringsTest, EveryEpisodeLevelHasItsTitleAndBriefing) {
    for (const dg::SampleFile& f : dg::sampleEpisodeFiles(true))
        if (f.path.ends_with("cogStrings.uni")) put("episode.uni", f.bytes);
    tStrTable table{};
    ASSERT_EQ(stdStrTable_Load(&table, "episode.uni"), 1);
    int levels = 0;
    for (const dg::EpisodeEntry& e : dg::sampleEpisode().entries) {
        if (e.kind != "LEVEL") continue;
        ++levels;
        std::string key = e.file.substr(0, e.file.find('.'));
        ASSERT_NE(stdStrTable_Find(&table, key.c_str()), nullptr) << key;
        EXPECT_EQ(narrow(vxGUILoading_GetLevelTexts(&table, e.file.c_str())),
                  narrow(stdStrTable_Find(&table, key.c_str())));
        ASSERT_NE(vxGUILoading_GetLine(0), nullptr) << e.file;
        EXPECT_EQ(vxGUILoading_GetLine(0)[0], u'^') << e.file << ": a heading first";
        EXPECT_NE(vxGUILoading_GetLine(1), nullptr) << e.file;
    }
    EXPECT_GT(levels, 0);
    stdStrTable_Free(&table);
}

} // namespace
