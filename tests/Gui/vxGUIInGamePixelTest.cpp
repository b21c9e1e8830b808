// Pixels of the in-game menu, the objectives and the tally in the
// hand-drawn glyphs, pinned by the CRCs of reviewed pictures.
#include "InGameFixture.h"

namespace {

class vxGUIInGamePixelTest : public InGameTest {
protected:
    static void shot(tGUIMenu* menu, const char* name, uint32_t crc) {
        SCOPED_TRACE(name);
        vxGUIRender_Open(menu);
        vxGUIRender_Redraw(menu);
        screenCrc(name, crc);
        vxGUIRender_Close(menu);
    }
};

TEST_F(vxGUIInGamePixelTest, TheInLevelScreens) {
    vxGUIEsc_UpdateVisibility();
    shot(vxGUIEsc_GetMenu(), "esc", 0xb6b3bd06);
    // A dead player's menu has no save.
    player.flags = THINGF_DEAD;
    vxGUIEsc_UpdateVisibility();
    shot(vxGUIEsc_GetMenu(), "esc-dead", 0x01c4d68d);

    vxGUI_SetLevelFile("level1.vxl");
    vxGUIObjectives_Fill();
    shot(vxGUIObjectives_GetMenu(), "objectives-none", 0x9da504f7);
    goalTexts({{"GOAL_00010", "FIND THE WAY OUT OF THE HALL"},
               {"GOAL_00011", "REACH THE STORE BEHIND THE COURT AND TAKE WHAT LIES THERE BEFORE "
                              "THE GUARDS COME BACK"},
               {"GOAL_00012", "FIND THE LANDING"},
               {"GOAL_00013", "NOT LISTED"}});
    setBin(VXGUIOBJECTIVES_BIN_BASE, 10);
    setBin(VXGUIOBJECTIVES_BIN_FLAGS + 0, VXGOAL_SHOWN | VXGOAL_DONE);
    setBin(VXGUIOBJECTIVES_BIN_FLAGS + 1, VXGOAL_SHOWN);
    setBin(VXGUIOBJECTIVES_BIN_FLAGS + 2, VXGOAL_SHOWN | VXGOAL_BOLD);
    setBin(VXGUIOBJECTIVES_BIN_SECRETS, 1);
    setBin(VXGUIOBJECTIVES_BIN_MAX_SECRETS, 2);
    vxGUIObjectives_Fill();
    shot(vxGUIObjectives_GetMenu(), "objectives", 0xddf015e9);

    setBin(VXFORCE_BIN_RANK, 3);
    setBin(VXGUITALLY_BIN_STARS, 5);
    vxGUITally_Fill();
    shot(vxGUITally_GetMenu(), "tally", 0x25bad2a0);
    // More stars than fit: the row fills the width and stops.
    setBin(VXGUITALLY_BIN_STARS, 40);
    shot(vxGUITally_GetMenu(), "tally-full", 0x1a808b06);
}

} // namespace
