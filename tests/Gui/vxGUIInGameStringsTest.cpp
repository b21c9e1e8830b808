// Every text key the in-level screens show is in the sample content's
// "ui\vxstrings.uni", the rank titles of both sides included.
#include <string>
#include <vector>

#include "Gui/vxGUIEsc.h"
#include "Gui/vxGUIObjectives.h"
#include "Gui/vxGUITally.h"
#include "ScreenFixture.h"
#include "dgGob.h"

namespace {

class vxGUIInGameStringsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (const dg::GobMember& m : dg::sampleArchiveMembers())
            if (m.name == "ui\\vxstrings.uni") writeFile("ui/vxstrings.uni", m.data);
        vxStrings_Shutdown();
        vxStrings_Startup();
    }
};

TEST_F(vxGUIInGameStringsTest, EveryKeyOfTheScreensIsInTheSampleStrings) {
    std::vector<std::string> keys = {
        // Looked up by the code rather than bound to an element.
        "GUI_RESTART_MISSION", "GUI_CONFIRM_RESTART", "GUI_ABORT_GAME",    "GUI_CONFIRM_ABORT",
        "GUI_CONFIRM_ABORTCD", "GUI_NO_OBJECTIVES",   "GUI_SECRETS_FOUND", "GUI_NO_SECRETS"};
    for (int rank = 0; rank <= 8; ++rank)
        for (const char* side : {"L", "D"})
            keys.push_back("RANK_" + std::to_string(rank) + "_" + side);
    for (tGUIMenu* menu : {vxGUIEsc_GetMenu(), vxGUIObjectives_GetMenu(), vxGUITally_GetMenu()})
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            if (e->key) keys.push_back(e->key);
    for (const std::string& key : keys) EXPECT_NE(vxStrings_Find(key.c_str()), nullptr) << key;
}

} // namespace
